#pragma once
// The window tests' hands and eyes, in the forms' own terms: what a user does to the program's
// windows (clicks, keys, picks from a list, menus, another window clicked) and what the native
// windows then show (texts, states, places, pixels, the boxes that came up). Each backend drives
// its own native controls behind it: qt_driver.cpp through Qt's test events on the Qt widgets,
// win32_driver.cpp through window messages to the Win32 windows. The tests in this folder are
// written once against it and run on both.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/controls.h"
#include "forms/form.h"
#include "forms/menu.h"
#include "graphics/bitmap.h"

namespace kovo::formstest {

// The keys the tests press.
enum class Key { Enter, KeypadEnter, Escape, Tab, BackTab, Space, F10, Alt, Left, Right, Up, Down, Home, End, Backspace };

enum class BoxIcon { None, Error, Other };

// A message or error box as the user saw it.
struct SeenBox {
  std::string title;
  std::string text;  // as shown, without the breaks the box put between its lines
  BoxIcon icon = BoxIcon::None;
  int buttons = 0;
};

class Driver {
 public:
  virtual ~Driver() = default;
  // The driver of the backend this test program is built with.
  static Driver& instance();

  // --- What the user does.
  // A left click in the middle of the control (a button presses, a field takes the focus).
  virtual void click(forms::Control& control) = 0;
  // A click on item `index` of a radio group.
  virtual void clickItem(forms::RadioGroup& group, int index) = 0;
  // Keys into an edit field or a combo box's field, one character after the other, at its
  // cursor; the control takes the focus first.
  virtual void type(forms::Control& control, std::string_view utf8) = 0;
  // Everything in the field selected (what the user's Ctrl+A does), so typing replaces it.
  virtual void selectAll(forms::Control& control) = 0;
  void retype(forms::Control& control, std::string_view utf8) {
    selectAll(control);
    if (utf8.empty())
      pressKey(control, Key::Backspace);
    else
      type(control, utf8);
  }
  // `utf8` put on the clipboard, the field's text selected and the clipboard pasted over it with
  // the keys (Ctrl+V).
  virtual void pasteOver(forms::Control& control, std::string_view utf8) = 0;
  // Opens the drop-down list with a click and takes item `index` from it.
  virtual void pickItem(forms::ComboBox& box, int index) = 0;
  // A key where the keyboard focus is in `form` (an open menu of it has the keyboard first).
  virtual void pressKey(forms::Form& form, Key key) = 0;
  // The control takes the focus, then the key.
  virtual void pressKey(forms::Control& control, Key key) = 0;
  // Moves into `form` as a click in it does when another window of the program was active;
  // true once it is the active window.
  virtual bool activate(forms::Form& form) = 0;
  // The user goes to a window of another program and comes back to `form` (Alt+Tab, say):
  // no move between the program's windows. True once `form` is active again.
  virtual bool returnFromElsewhere(forms::Form& form) = 0;
  // The window manager, on its own, activates `form` (no click, no key): what some do late, in
  // answer to a box or dialog that closed before.
  virtual void managerActivates(forms::Form& form) = 0;
  // The user closes the window with its title bar's close box.
  virtual void closeBox(forms::Form& form) = 0;
  // The user minimises the window with its title bar's button.
  virtual void minimize(forms::Form& form) = 0;
  virtual bool minimized(const forms::Form& form) = 0;
  // Opens `menu` of the window's menu bar and chooses `item` in it, as the user does: on Qt a
  // click on the bar, then the arrows and Enter; on Win32 F10, the arrows and Enter (the menu
  // loop of Windows takes no posted clicks).
  virtual void chooseMenu(forms::MenuItem& menu, forms::MenuItem& item) = 0;

  // --- The answers to what comes up modally.
  // Every box is recorded in `boxes` and closed with its OK button; `duringBox` runs while it is
  // up, `afterBox` once it has closed (what a window manager may do then).
  std::vector<SeenBox> boxes;
  std::function<void(const SeenBox&)> duringBox;
  std::function<void()> afterBox;
  // The next file dialog takes `path` as the user types it into its name field and confirms;
  // with nothing, the user cancels. A file dialog with no answer queued fails the test.
  void answerNextDialog(std::optional<std::string> path) { dialogAnswers_.push_back(std::move(path)); }
  std::size_t unusedDialogAnswers() const { return dialogAnswers_.size(); }
  // The file dialogs that came up, as many as were answered.
  int dialogsSeen = 0;

  // --- What the native windows show.
  // An edit field's or combo box's text, a button's, check box's or radio group's caption, a
  // label's caption.
  virtual std::string text(const forms::Control& control) = 0;
  virtual bool visible(const forms::Control& control) = 0;
  virtual bool enabled(const forms::Control& control) = 0;
  // The place and size in the window's client area, in layout pixels (96 dpi).
  virtual forms::Box box(const forms::Control& control) = 0;
  virtual bool checked(const forms::CheckBox& box) = 0;
  // The radio item checked, -1 for none.
  virtual int checkedItem(const forms::RadioGroup& group) = 0;
  virtual std::string caption(const forms::Form& form) = 0;
  virtual bool visible(const forms::Form& form) = 0;
  // The program's active window, null when none of its forms is.
  virtual forms::Form* activeForm() = 0;
  // The control with the keyboard focus (a radio group for any of its items), or null.
  virtual forms::Control* focusedControl() = 0;
  // The client area's pixels as the window shows them, at the screen's scale.
  virtual Bitmap grab(const forms::Form& form) = 0;

  // Runs the program's events until `done` holds or `ms` milliseconds have passed.
  virtual bool waitFor(const std::function<bool()>& done, int ms) = 0;
  void settle(int ms) { (void)waitFor([] { return false; }, ms); }

  // Between tests: nothing left open or queued.
  virtual void reset() {
    boxes.clear();
    duringBox = {};
    afterBox = {};
    dialogAnswers_.clear();
    dialogsSeen = 0;
  }

 protected:
  // The answer for the file dialog now up (nothing: cancel); false when none was queued.
  bool takeDialogAnswer(std::optional<std::string>& answer) {
    if (dialogAnswers_.empty()) return false;
    answer = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    ++dialogsSeen;
    return true;
  }

 private:
  std::deque<std::optional<std::string>> dialogAnswers_;
};

// Sets up what the windows depend on (platform, locale, scale, folders of the run's own) and
// starts the backend; kept until the program ends. Defined by each driver.
struct BackendKeeper {
  virtual ~BackendKeeper() = default;
};
std::unique_ptr<BackendKeeper> startTestBackend(int& argc, char** argv);

}  // namespace kovo::formstest
