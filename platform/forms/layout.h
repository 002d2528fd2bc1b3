#pragma once
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "accessibility.h"
#include "application.h"
#include "controls.h"
#include "dialogs.h"
#include "form.h"
#include "image.h"
#include "label.h"
#include "menu.h"
#include "settings.h"
#include "timer.h"

// Window layouts as data: a table per window lists the window's settings and every control with
// its settings and its event handler; loading the table creates the controls, fills the
// window's fields and binds the handlers.
namespace kovo::forms {

template <class F>
using Handler = void (F::*)(Object* Sender);

template <class F>
struct ControlDef;

template <class F>
using Maker = std::unique_ptr<Object> (*)(F& form, const ControlDef<F>& def);

// What a row's `control<&TForm::Field>` stands for: the maker of the field's kind of control,
// the field's name (the control's name in the window) and the settings that kind reads.
template <class F>
struct ControlKind {
  Maker<F> make;
  std::string_view name;
  SettingSet reads;
};

// One row of a window layout: the control, its settings (without a name: the field gives it)
// and its click, change or timer event.
template <class F>
struct ControlDef {
  ControlDef(const ControlKind<F>& kind, Settings s, Handler<F> handler = nullptr)
      : make(kind.make), reads(kind.reads), settings(std::move(s)), event(handler) {
    if (!settings.name.empty())
      throw std::logic_error(std::string(kind.name) + ": a layout row takes its name from its field, not from .name");
    settings.name = kind.name;
  }
  Maker<F> make;
  SettingSet reads;
  Settings settings;
  Handler<F> event = nullptr;
};

template <class F>
struct FormDef {
  std::string_view name;
  Box box;  // outer position, client size
  BorderStyle border = BorderStyle::Single;
  std::string_view caption;
  Color color = kovo::clWhite;
  FontDef font{};
  PictureSource icon = nullptr;  // an .ico the program carries
  Handler<F> onActivate = nullptr;
  std::vector<ControlDef<F>> controls;
};

namespace detail {
template <class M>
struct FieldOf;
template <class C, class T>
struct FieldOf<T* C::*> {
  using Form = C;
  using Type = T;
};

template <class T>
concept HasEvent = requires(T& t) { t.onEvent(std::function<void()>{}); };

// The name of the member `Field` points to, as the compiler spells the template argument
// ("Field = &TForm1::Edit7" in GCC's and Clang's signatures; GCC adds "; ..." after it).
template <auto Field>
consteval std::string_view fieldName() {
  const std::string_view signature = __PRETTY_FUNCTION__;
  const std::string_view key = "Field = ";
  const std::size_t at = signature.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view argument = signature.substr(at + key.size());
  argument = argument.substr(0, argument.find_first_of(";]"));
  const std::size_t scope = argument.rfind("::");
  return scope == std::string_view::npos ? std::string_view{} : argument.substr(scope + 2);
}

consteval bool isIdentifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

template <auto Field>
consteval std::string_view checkedFieldName() {
  constexpr std::string_view name = fieldName<Field>();
  static_assert(isIdentifier(name), "this compiler spells a member pointer argument in a way fieldName does not read");
  return name;
}

// Creates the control of the field's type and fills the field.
template <auto Field>
std::unique_ptr<Object> make(typename FieldOf<decltype(Field)>::Form& form,
                             const ControlDef<typename FieldOf<decltype(Field)>::Form>& def) {
  using F = typename FieldOf<decltype(Field)>::Form;
  using T = typename FieldOf<decltype(Field)>::Type;
  std::unique_ptr<T> made(T::create(form, def.settings));
  T* c = made.get();
  form.*Field = c;
  if constexpr (HasEvent<T>) {
    if (def.event) {
      const Handler<F> h = def.event;
      c->onEvent([&form, c, h] { Application::dispatch([&] { (form.*h)(c); }); });
    }
  } else {
    if (def.event) throw std::logic_error(std::string(def.settings.name) + " has no event");
  }
  return made;
}

void setIcon(Form& form, PictureSource icon);
// The tab chain: the controls with a tab stop, by their positions in the order.
void applyTabOrder(Form& form, std::vector<std::pair<int, Control*>> stops);
std::string accessibleNameFor(const Form& form, const Settings& s);
// The accessible name, the heading and the backend's last touches of a control a row made.
void finishRow(Form& form, Object& made, const Settings& s);
// Throws std::logic_error naming the window, the control and the first setting `s` gives that
// the control's kind does not read.
void refuseUnreadSettings(std::string_view window, const Settings& s, SettingSet reads);
}  // namespace detail

// The control of one table row, named once: `control<&TForm1::Edit7>` is the field Edit7, an
// edit, called "Edit7" in its window.
template <auto Field>
inline constexpr ControlKind<typename detail::FieldOf<decltype(Field)>::Form> control{
    &detail::make<Field>, detail::checkedFieldName<Field>(), detail::FieldOf<decltype(Field)>::Type::kSettings};

template <class F>
void loadLayout(F& form, const FormDef<F>& def) {
  form.setName(def.name);
  form.setBorderStyle(def.border);
  form.setCaption(std::string(def.caption));
  form.setColor(def.color);
  form.setFont(def.font);
  form.setBounds(def.box.left, def.box.top, def.box.width, def.box.height);
  detail::setIcon(form, def.icon);

  std::vector<std::pair<int, Control*>> stops;
  for (const ControlDef<F>& c : def.controls) detail::refuseUnreadSettings(def.name, c.settings, c.reads);
  for (const ControlDef<F>& c : def.controls) {
    Object* made = form.registerComponent(c.settings.name, c.make(form, c));
    detail::finishRow(form, *made, c.settings);
    if (auto* control = dynamic_cast<Control*>(made); control && c.settings.tab >= 0)
      stops.emplace_back(c.settings.tab, control);
  }
  detail::applyTabOrder(form, std::move(stops));
  if (def.onActivate) {
    const Handler<F> h = def.onActivate;
    form.setActivateHandler([&form, h] { (form.*h)(&form); });
  }
}

}  // namespace kovo::forms
