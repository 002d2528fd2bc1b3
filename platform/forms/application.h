#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QDialog;
class QObject;

namespace kovo::forms {

class Form;

// True when Qt has somewhere to show windows: an X or Wayland display, or a platform chosen
// explicitly with QT_QPA_PLATFORM (offscreen for tests).
bool displayAvailable();
// The text printed when there is none.
std::string noDisplayMessage(const std::string& program);

// Qt's widgets draw broken windows at scale factors below 1: such a factor in QT_SCALE_FACTOR or
// QT_SCREEN_SCALE_FACTORS is set to 1 in the environment before Qt reads it. Returns the notice
// to print, empty when nothing was changed.
std::string scaleBelowOneTakenAsOne();

// Creates Qt's application object, scaled in proportion with the screen, registers the outline
// faces and makes the windows' font every control's font.
std::unique_ptr<QApplication> startQt(int& argc, char** argv);

// Called with every modal dialog of the program (message box, error box, file dialog) once it
// is on screen. Tests answer dialogs through it; the program leaves it unset.
using ModalHook = std::function<void(QDialog& dialog)>;
ModalHook setModalHook(ModalHook hook);

// The application object: title, the windows in the order they were created (the first is the
// main window), the event loop, and the one dispatcher every event handler runs through.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& instance();
  static bool exists();

  const std::string& title() const { return title_; }
  void setTitle(std::string utf8) { title_ = std::move(utf8); }

  // Creates a window of class T and fills the program's reference to it.
  template <class T>
  void createForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    adopt(std::move(form));
  }

  Form* mainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  const std::vector<std::unique_ptr<Form>>& forms() const { return forms_; }

  // Shows the main window and runs the loop until the main window closes.
  int run();
  // Ends the loop (the main window closed).
  void terminate();
  bool terminated() const { return terminated_; }

  // Runs an event handler; a failure leaves it and shows the error box.
  static void dispatch(const std::function<void()>& handler);

  // Runs a modal dialog: centres message boxes on the screen and hands the dialog to the hook.
  static int execModal(QDialog& dialog, bool centreOnScreen);

  // The window activation rule: the handler of a window runs when the focus comes from another
  // window of the program, not back from another program or from a box shown over it.
  void windowActivated(Form& form);
  void windowHidden(Form& form);
  // A window is about to be shown and brought to the front.
  void showing(Form& form);
  // The user pressed a mouse button or a key in `form`.
  void userActedIn(Form& form);

 private:
  void adopt(std::unique_ptr<Form> form);
  // After a modal box or dialog closed: the focus back to the window it covered.
  void returnFocus(Form* covered);
  void settleAfter(int ms);

  std::string title_;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* lastActive_ = nullptr;
  Form* returning_ = nullptr;  // the window the focus goes back to after a box
  bool shownOnPurpose_ = false;  // returning_ is a window being shown, not one a box covered
  unsigned returnRound_ = 0;
  QObject* guard_ = nullptr;  // owned by Qt's application object
  bool terminated_ = false;
};

// A notice: application title, the message, no icon, one OK button, centred on the screen,
// modal. Returns when it is closed.
void ShowMessage(const std::string& utf8);
// The error box of the dispatcher: application title, error icon, the message with the period rule.
void ShowError(const std::string& message);

}  // namespace kovo::forms
