#pragma once
#include <QAction>
#include <QMenuBar>
#include <functional>

#include "settings.h"

class QMenu;

namespace kovo::forms {

class Form;

// The window's main menu, shown above its client area. The keyboard reaches it: F10 or a lone
// Alt highlights its first menu, Left and Right move along the bar, Down or Enter opens the
// highlighted menu, Escape goes back to the control that had the focus.
class MainMenu : public QMenuBar {
 public:
  static constexpr SettingSet kSettings{};
  MainMenu(Form& form, const Settings& s);
  static MainMenu* create(Form& form, const Settings& s) { return new MainMenu(form, s); }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Form& form_;
};

// A menu of the main menu (no parent in the layout) or an item of one; "-" makes a separator,
// which is a line only.
class MenuItem : public QAction {
 public:
  static constexpr SettingSet kSettings{Setting::Text, Setting::Parent};
  MenuItem(Form& form, const Settings& s);
  static MenuItem* create(Form& form, const Settings& s) { return new MenuItem(form, s); }
  // The drop-down of a menu of the main menu; null for an item.
  QMenu* dropDown() const { return dropDown_; }
  void onEvent(std::function<void()> handler);

 private:
  QMenu* dropDown_ = nullptr;
};

}  // namespace kovo::forms
