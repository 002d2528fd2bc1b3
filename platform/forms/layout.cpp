/*
 * Holds the steps of loading a layout that do not depend on the window's class. The loader sets
 * the icon, checks the settings of all rows before it makes a control, finishes each row once its
 * component is registered, and sets the tab order last. A heading is looked up among the
 * components registered so far, so its row must come before the rows that name it.
 */
#include "layout.h"

#include <stdexcept>

#include "backend.h"
#include "graphics/ico_reader.h"

namespace kovo::forms::detail {

void setIcon(Form& form, PictureSource icon) {
  if (!icon) return;
  // The icon is the program's own: a fault in it is a fault of the build, so it stops start-up
  // with the reason instead of leaving a window without its icon.
  const std::span<const std::byte> bytes = icon();
  Bitmap image;
  try {
    image = decodeIco(bytes)->image();
  } catch (const std::exception& e) {
    throw std::runtime_error(form.name() + ": the window icon cannot be read: " + e.what());
  }
  form.peer().setIcon(image, bytes);
}

void applyTabOrder(Form& form, std::vector<std::pair<int, Control*>> stops) {
  // Stable, so rows with equal positions keep their table order: positions 2, 0, 2 give the second
  // row, then the first, then the third.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ControlPeer*> chain;
  chain.reserve(stops.size());
  for (const auto& [tab, c] : stops) chain.push_back(&c->controlPeer());
  form.peer().setTabChain(chain);
}

void refuseUnreadSettings(std::string_view window, const Settings& s, SettingSet reads) {
  for (unsigned i = 0; i < kSettingCount; ++i) {
    const auto setting = static_cast<Setting>(i);
    if (!reads.has(setting) && isSet(s, setting))
      throw std::logic_error(std::string(window) + ": " + std::string(s.name) + " sets " +
                             std::string(settingName(setting)) + ", which its kind of control does not read");
  }
}

std::string accessibleNameFor(const Form& form, const Settings& s) {
  std::string name;
  if (!s.headedBy.empty()) {
    if (auto* heading = dynamic_cast<Label*>(form.component(s.headedBy))) name = heading->caption();
  }
  // The row's own name follows the heading's caption: "Size" and "width" give "Size width". The
  // row's text serves only when both are empty.
  if (!s.accessibleName.empty()) {
    if (!name.empty()) name += ' ';
    name += s.accessibleName;
  }
  if (name.empty()) name = std::string(s.text);
  return name;
}

void finishRow(Form& form, Object& made, const Settings& s) {
  auto* control = dynamic_cast<Control*>(&made);
  // Components that are not controls, such as menu items, have nothing to finish.
  if (!control) return;
  // A label is named by its caption.
  if (!dynamic_cast<Label*>(control)) control->setAccessibleName(accessibleNameFor(form, s));
  if (auto* heading = dynamic_cast<Control*>(s.headedBy.empty() ? nullptr : form.component(s.headedBy)))
    control->controlPeer().setHeading(heading->controlPeer());
  control->controlPeer().layoutRowDone(s);
}

}  // namespace kovo::forms::detail
