#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovo::forms {

class Form;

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

  // Creates a window of class T and fills the program's reference to it (the first window
  // created is the main window). After makeLaterFormsAfterFirstPaint, a window after the main one
  // is made, and its reference filled, once the main window has been painted, or before the
  // first event handler runs if that comes sooner; until then the reference stays as it was.
  template <class T>
  void createForm(T*& reference) {
    auto make = [this, &reference] {
      auto form = std::make_unique<T>();
      reference = form.get();
      adopt(std::move(form));
    };
    if (deferLater_ && !forms_.empty())
      waiting_.push_back(std::move(make));
    else
      make();
  }
  // From now on the windows after the main one wait for its first paint (above). A failure in
  // making them later goes to `failed`, with the loop ended; run() then returns 1.
  void makeLaterFormsAfterFirstPaint(std::function<void(const std::exception&)> failed);
  // Makes the windows still waiting, in the order they were asked for.
  void makeWaitingForms();

  Form* mainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
  const std::vector<std::unique_ptr<Form>>& forms() const { return forms_; }

  // Shows the main window and runs the loop until the main window closes.
  int run();
  // Ends the loop (the main window closed).
  void terminate();
  bool terminated() const { return terminated_; }

  // Runs an event handler; a failure leaves it and shows the error box.
  static void dispatch(const std::function<void()>& handler);

  // The window activation rule: the handler of a window runs when the focus comes from another
  // window of the program, not back from another program or from a box shown over it.
  void windowActivated(Form& form);
  void windowHidden(Form& form);
  // A window is about to be shown and brought to the front.
  void showing(Form& form);
  // The user pressed a mouse button or a key in `form`.
  void userActedIn(Form& form);

  // A backend brackets every modal box and dialog with these: `active` is the window active as
  // it opens (null when none of ours is); returns the window it covers, which the focus goes back
  // to when it closes.
  Form* modalOpening(Form* active);
  void modalClosed(Form* covered);

 private:
  void adopt(std::unique_ptr<Form> form);
  // After a modal box or dialog closed: the focus back to the window it covered.
  void returnFocus(Form* covered);
  void settleAfter(int ms);
  void watch();

  std::string title_;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* lastActive_ = nullptr;
  Form* returning_ = nullptr;  // the window the focus goes back to after a box
  bool shownOnPurpose_ = false;  // returning_ is a window being shown, not one a box covered
  unsigned returnRound_ = 0;
  bool watching_ = false;
  // Tasks the backend runs later hold this weakly: they do nothing once the application is gone.
  std::shared_ptr<Application*> self_;
  bool terminated_ = false;
  bool deferLater_ = false;
  std::vector<std::function<void()>> waiting_;  // the windows waiting for the main one's paint
  std::function<void(const std::exception&)> waitingFailed_;
  bool failed_ = false;  // making a waiting window failed: the program ends with 1
};

// A notice: application title, the message, no icon, one OK button, centred on the screen,
// modal. Returns when it is closed.
void ShowMessage(const std::string& utf8);
// The error box of the dispatcher: application title, error icon, the message with the period rule.
void ShowError(const std::string& message);

// What a box shows of a text: all of it up to 8000 UTF-16 units; a longer one (a pasted path of a
// megabyte) keeps its first and last 4000 around an ellipsis, no character cut in two.
std::string shownInBox(const std::string& utf8);

}  // namespace kovo::forms
