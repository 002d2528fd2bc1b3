#pragma once
// The interface between the forms' neutral part and a platform's backend (Qt on Linux, Win32 on
// Windows). Included by the neutral .cpp files and by backends; never by ui/.
//
// The neutral classes (form.h, controls.h, label.h, image.h, menu.h, timer.h, dialogs.h) own each
// window's and control's state and every rule of the program. Each of them makes one peer through
// backend() when it is made and owns it (std::unique_ptr); the peer shows the native thing and
// tells its neutral object what the user did, through the calls marked "peer -> neutral" in the
// neutral headers (Form::peerActivated, Edit has none, ComboBox::peerPicked/peerTyped,
// RadioGroup::peerChose, CheckBox::peerClicked, Button::peerClicked, MenuItem::peerTriggered,
// Timer::peerTicked, Application::userActedIn ...). A peer never runs a handler itself: the
// neutral object applies its rule and runs the handler through Application::dispatch.
//
// Units: every box and size is in layout pixels at 96 dpi, in the window's client coordinates; a
// backend scales them with the screen. Texts are UTF-8.
//
// A window's neutral objects are destroyed before the window's peer, the later ones first, so a
// control's peer goes before the form's peer it lives in; a peer destroys its native thing.
//
// A backend reaches its own peers from the neutral objects: Control::controlPeer() (any control),
// each kind's peer() (Edit::peer() is its EditPeer ...), Form::peer(), MenuItem::peer(),
// Timer::peer(); it downcasts what it made itself (the form's native window for a control's
// parent: static_cast<ItsFormPeer&>(control.form().peer())).
//
// The build compiles one backend. Its platform set-up file (qt/qt_platform.cpp, later
// win32/win32_platform.cpp) defines backend(), windowsUnavailable() and startBackend() below;
// platform/forms/CMakeLists.txt names its library in KOVO_FORMS_BACKEND.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_dialog.h"
#include "graphics/bitmap.h"
#include "settings.h"

namespace kovo::forms {

class Application;
class Button;
class CheckBox;
class ComboBox;
class Control;
class Edit;
class Form;
class Image;
class Label;
class MainMenu;
class MenuItem;
class RadioGroup;
class Timer;

struct ControlPeer {
  virtual ~ControlPeer() = default;
  // Place and size in the client area.
  virtual void setBounds(const Box& box) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual void setFocus() = 0;
  virtual bool hasFocus() const = 0;
  // What assistive technology calls the control (a combo box's edit field goes by it too).
  virtual void setAccessibleName(const std::string& utf8) = 0;
  // The label whose caption names this control (its peer), for assistive technology's
  // labelled-by relation.
  virtual void setHeading(ControlPeer& heading) = 0;
  // The layout has made, named and headed the control from `s`: a backend's last touches
  // (colours kept readable whatever the desktop's theme, focus rings).
  virtual void layoutRowDone(const Settings& s) = 0;
};

// An edit field. Made showing settings' box, font, visibility, enabled state and text colour;
// the neutral Edit then sets the limit and the text.
struct EditPeer : ControlPeer {
  virtual std::string text() const = 0;
  virtual void setText(const std::string& utf8) = 0;
  // Called only with a limit (n > 0): the neutral Edit keeps 0 as no limit.
  virtual void setMaxLength(int n) = 0;
};

// An editable drop-down list. Made with settings' items (Settings::items, rows of
// Settings::itemHeight when > 0, ComboBox::kVisibleRows visible), the item owner.itemIndex()
// selected, and with none selected the prompt (Settings::text) in its field, shown from its
// beginning. Tells the owner peerPicked(i) when an item is selected (from the list, by the keys,
// the wheel or the program) and peerTyped() when the user edits the text.
struct ComboPeer : ControlPeer {
  virtual std::string text() const = 0;
  virtual void setText(const std::string& utf8) = 0;
  virtual int count() const = 0;
};

// A frame with its caption (Settings::text) and one radio button per item; the owner's
// itemAccessibleName(i) names item i. Tells the owner peerChose(i) when item i becomes checked.
struct RadioPeer : ControlPeer {
  // Checks item `index`, or none with -1, without telling the owner.
  virtual void setChecked(int index) = 0;
};

struct CheckPeer : ControlPeer {
  virtual bool checked() const = 0;
  virtual void setChecked(bool checked) = 0;
};

// A push button: a click, Space, or Enter while it has the focus presses it (peerClicked).
struct ButtonPeer : ControlPeer {
  virtual void setText(const std::string& utf8) = 0;
};

// A label or an image: the neutral part draws its pixels (Label::render, Image::render, a
// kovo::Bitmap at 96 dpi with alpha 0 where it draws nothing); the peer shows them.
struct PaintedPeer : ControlPeer {
  // Its pixels changed: repaint soon.
  virtual void invalidate() = 0;
};

// The window's menu bar, above its client area.
struct MenuBarPeer : ControlPeer {};

// A menu of the bar (owner.parentMenu() null) or an item of one; owner.isSeparator() makes a
// line without text. Tells the owner peerTriggered() when chosen.
struct MenuItemPeer {
  virtual ~MenuItemPeer() = default;
};

// A message timer on the user-interface thread: peerTicked() once per interval while running.
struct TimerPeer {
  virtual ~TimerPeer() = default;
  virtual void start(int intervalMs) = 0;
  virtual void stop() = 0;
  virtual bool running() const = 0;
};

// A window. Made hidden; tells the owner peerActivated() when it becomes the active window,
// peerClosing() when it is closed (by the user or by close()), peerHidden() when the program hid
// it, and Application::userActedIn(owner) on a mouse press or key press in it.
struct FormPeer {
  virtual ~FormPeer() = default;
  virtual void setName(const std::string& name) = 0;
  virtual void setCaption(const std::string& utf8) = 0;
  virtual void setBorderStyle(BorderStyle style) = 0;
  // The frame's outer corner at (box.left, box.top), the client area box.width x box.height.
  virtual void setBounds(const Box& box) = 0;
  // The client area's colour (already renderColor()ed).
  virtual void setColor(Color color) = 0;
  virtual void setFont(const FontDef& font) = 0;
  // The window's icon: the decoded .ico's picture and the file's bytes.
  virtual void setIcon(const Bitmap& image, std::span<const std::byte> ico) = 0;
  // Visible without waiting, in front and with the focus; placed on the screen the first time.
  virtual void show() = 0;
  // Closes the window (peerClosing follows) and hides it.
  virtual void close() = 0;
  virtual bool visible() const = 0;
  // Brings it to the front with the focus.
  virtual void activate() = 0;
  // The controls the Tab key visits, in this order.
  virtual void setTabChain(const std::vector<ControlPeer*>& chain) = 0;
  // The window's accessible description (Form::description()) changed.
  virtual void descriptionChanged() = 0;
};

enum class BoxKind { Notice, Error };

class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::unique_ptr<FormPeer> makeForm(Form& owner) = 0;
  virtual std::unique_ptr<EditPeer> makeEdit(Edit& owner, const Settings& s) = 0;
  virtual std::unique_ptr<ComboPeer> makeComboBox(ComboBox& owner, const Settings& s) = 0;
  virtual std::unique_ptr<RadioPeer> makeRadioGroup(RadioGroup& owner, const Settings& s) = 0;
  virtual std::unique_ptr<CheckPeer> makeCheckBox(CheckBox& owner, const Settings& s) = 0;
  virtual std::unique_ptr<ButtonPeer> makeButton(Button& owner, const Settings& s) = 0;
  virtual std::unique_ptr<PaintedPeer> makeLabel(Label& owner) = 0;
  virtual std::unique_ptr<PaintedPeer> makeImage(Image& owner) = 0;
  virtual std::unique_ptr<MenuBarPeer> makeMainMenu(MainMenu& owner) = 0;
  virtual std::unique_ptr<MenuItemPeer> makeMenuItem(MenuItem& owner) = 0;
  virtual std::unique_ptr<TimerPeer> makeTimer(Timer& owner) = 0;

  // The main window is about to be shown by Application::run (start-up probes arm here).
  virtual void aboutToRun(Form& main) = 0;
  // Whether the windows after the main one are better made once the main window has been
  // painted: where each native window costs many round trips (Win32 under Wine), they would
  // hold up the first paint. runProgram asks (Application::makeLaterFormsAfterFirstPaint).
  virtual bool defersLaterForms() const { return false; }
  // Runs `task` once on the user-interface thread, after `main`'s first paint has been shown.
  virtual void afterFirstPaint(Form& main, std::function<void()> task) {
    (void)main;
    after(0, std::move(task));
  }
  // Runs the event loop until quitLoop(); returns the program's exit code.
  virtual int runLoop() = 0;
  virtual void quitLoop() = 0;
  // Runs `task` once on the user-interface thread after `ms` milliseconds.
  virtual void after(int ms, std::function<void()> task) = 0;
  // From now on, report mouse and key presses in the program's windows through
  // Application::userActedIn. Repeating it changes nothing.
  virtual void watchUserActions() = 0;

  // The active window, when it is one of the program's forms.
  virtual Form* activeForm() const = 0;
  // A box or dialog is up.
  virtual bool modalUp() const = 0;

  // A modal box with the title and text as given (the neutral part has made them), one OK
  // button, centred on the screen; a notice has no icon, an error the error icon. Returns when it
  // is closed. Brackets the box with Application::modalOpening/modalClosed.
  virtual void showBox(BoxKind kind, const std::string& title, const std::string& text) = 0;
  // Runs a picture file dialog modally (bracketed as a box is); the path chosen, or nothing.
  virtual std::optional<std::string> runFileDialog(const FileDialogRequest& request) = 0;
};

// The backend the build chose, provided by its platform set-up file (qt/qt_platform.cpp,
// win32/win32_platform.cpp).
Backend& backend();

// Empty when the backend can show windows; otherwise what to print (on Linux: no display, and
// how to run the program anyway). `program` names the program in the text.
std::string windowsUnavailable(const std::string& program);

// What a started backend keeps until the program ends; destroying it shuts the backend down.
class BackendRun {
 public:
  virtual ~BackendRun() = default;
};

// Starts the backend for a program with these arguments: scaling, the program's faces, the
// windows' language. Throws std::runtime_error when a part the program carries cannot be used
// (only a damaged build); the backend can still show the error box then.
std::unique_ptr<BackendRun> startBackend(int& argc, char** argv);

}  // namespace kovo::forms
