#pragma once
#include <functional>
#include <memory>
#include <string>

#include "controls.h"
#include "settings.h"

namespace kovo::forms {

struct MenuBarPeer;
struct MenuItemPeer;

// The window's main menu, shown above its client area. The keyboard reaches it: F10 or a lone
// Alt highlights its first menu, Left and Right move along the bar, Down or Enter opens the
// highlighted menu, Escape goes back to the control that had the focus.
class MainMenu : public Control {
 public:
  static constexpr SettingSet kSettings{};
  MainMenu(Form& form, const Settings& s);
  ~MainMenu() override;
  static MainMenu* create(Form& form, const Settings& s) { return new MainMenu(form, s); }
  MenuBarPeer& peer() const { return *peer_; }
  ControlPeer& controlPeer() const override;

 private:
  std::unique_ptr<MenuBarPeer> peer_;
};

// A menu of the main menu (no parent in the layout) or an item of one; "-" makes a separator,
// which is a line only.
class MenuItem : public Object {
 public:
  static constexpr SettingSet kSettings{Setting::Text, Setting::Parent};
  MenuItem(Form& form, const Settings& s);
  ~MenuItem() override;
  static MenuItem* create(Form& form, const Settings& s) { return new MenuItem(form, s); }

  Form& form() const { return form_; }
  // The menu this item belongs to; null for a menu of the main menu.
  MenuItem* parentMenu() const { return parent_; }
  MainMenu& bar() const { return bar_; }
  // A separator keeps no text.
  const std::string& text() const { return text_; }
  bool isSeparator() const { return separator_; }
  void onEvent(std::function<void()> handler) { onClick_ = std::move(handler); }
  MenuItemPeer& peer() const { return *peer_; }

  // peer -> neutral: the user chose the item.
  void peerTriggered();

 private:
  Form& form_;
  MenuItem* parent_ = nullptr;
  MainMenu& bar_;
  bool separator_;
  std::string text_;
  std::function<void()> onClick_;
  std::unique_ptr<MenuItemPeer> peer_;
};

}  // namespace kovo::forms
