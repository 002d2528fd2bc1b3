/*
 * Builds the main menu and its items from layout rows. The bar enters itself in the form, and each
 * item looks up its bar and its parent there, so the bar's row comes first and a menu's row before
 * those of its items.
 */
#include "menu.h"

#include <stdexcept>

#include "backend.h"
#include "form.h"

namespace kovo::forms {

MainMenu::MainMenu(Form& form, const Settings& s) : Control(form, s), peer_(backend().makeMainMenu(*this)) {
  form.setMainMenu(*this);
}

MainMenu::~MainMenu() = default;

ControlPeer& MainMenu::controlPeer() const { return *peer_; }

namespace {

MainMenu& barOf(Form& form, const Settings& s) {
  if (!form.mainMenu()) throw std::logic_error("menu " + std::string(s.name) + " needs a main menu first");
  return *form.mainMenu();
}

MenuItem* ownerOf(Form& form, const Settings& s) {
  if (s.parent.empty()) return nullptr;
  auto* owner = dynamic_cast<MenuItem*>(form.component(s.parent));
  // An owner that has a parent itself is refused, so menus go one level deep.
  if (!owner || owner->parentMenu()) throw std::logic_error("menu item " + std::string(s.name) + " has no menu");
  return owner;
}

}  // namespace

// The members are set in declared order: separator_ needs parent_, text_ needs separator_, and the
// peer is made last, from a filled item.
MenuItem::MenuItem(Form& form, const Settings& s)
    : Object(s.name),
      form_(form),
      parent_(ownerOf(form, s)),
      bar_(barOf(form, s)),
      separator_(parent_ && s.text == "-"),
      text_(separator_ ? std::string() : std::string(s.text)),
      peer_(backend().makeMenuItem(*this)) {}

MenuItem::~MenuItem() = default;

void MenuItem::peerTriggered() {
  if (onClick_) onClick_();
}

}  // namespace kovo::forms
