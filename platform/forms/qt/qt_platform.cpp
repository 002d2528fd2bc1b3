// The platform set-up of the Qt backend: the program's windows are Qt widgets.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "forms/application.h"
#include "forms/backend.h"
#include "qt_accessibility.h"
#include "qt_application.h"
#include "qt_backend.h"
#include "qt_dialogs.h"
#include "qt_peers.h"
#include "startup_probe.h"

namespace kovo::forms {
namespace {

// While the focus goes back after a box, a click or key of the user's in another of our windows
// is a real move there: every press in one of them is told to the application.
class UserActions : public QObject {
 public:
  // Installed on the application object, the filter sees events bound for any object of the main
  // thread before the object does, so Qt's application object must exist by now.
  explicit UserActions(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) && Application::exists()) {
      // Qt also delivers a press to the window's QWindow, which fails this cast and is skipped. A
      // press that a widget ignores goes on to its parent and is told again.
      if (auto* w = qobject_cast<QWidget*>(watched))
        if (Form* form = qt::formOf(w->window())) Application::instance().userActedIn(*form);
    }
    // The filter only watches: returning true would swallow the event before its target got it.
    return false;
  }
};

// Forwards the neutral backend calls to the Qt peer factories and the application's event loop.
class QtBackend : public Backend {
 public:
  std::unique_ptr<FormPeer> makeForm(Form& owner) override {
    installAccessibility();
    return qt::makeFormPeer(owner);
  }
  std::unique_ptr<EditPeer> makeEdit(Edit& owner, const Settings& s) override { return qt::makeEditPeer(owner, s); }
  std::unique_ptr<ComboPeer> makeComboBox(ComboBox& owner, const Settings& s) override {
    return qt::makeComboPeer(owner, s);
  }
  std::unique_ptr<RadioPeer> makeRadioGroup(RadioGroup& owner, const Settings& s) override {
    return qt::makeRadioPeer(owner, s);
  }
  std::unique_ptr<CheckPeer> makeCheckBox(CheckBox& owner, const Settings& s) override {
    return qt::makeCheckPeer(owner, s);
  }
  std::unique_ptr<ButtonPeer> makeButton(Button& owner, const Settings& s) override {
    return qt::makeButtonPeer(owner, s);
  }
  std::unique_ptr<PaintedPeer> makeLabel(Label& owner) override { return qt::makeLabelPeer(owner); }
  std::unique_ptr<PaintedPeer> makeImage(Image& owner) override { return qt::makeImagePeer(owner); }
  std::unique_ptr<MenuBarPeer> makeMainMenu(MainMenu& owner) override { return qt::makeMenuBarPeer(owner); }
  std::unique_ptr<MenuItemPeer> makeMenuItem(MenuItem& owner) override { return qt::makeMenuItemPeer(owner); }
  std::unique_ptr<TimerPeer> makeTimer(Timer& owner) override { return qt::makeTimerPeer(owner); }

  // The probe goes on the main form's widget, so that form must have its Qt peer before this call.
  void aboutToRun(Form& main) override { armStartupProbe(*qt::widgetOf(main)); }
  int runLoop() override { return QApplication::exec(); }
  // Makes the running loop return 0 once control is back in it; with no loop running it does
  // nothing.
  void quitLoop() override { QCoreApplication::exit(0); }
  void after(int ms, std::function<void()> task) override {
    // The application object is the task's context: the task is dropped if that object goes first.
    // Even with 0 ms the task waits for the event loop instead of running inside this call.
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(task));
  }
  void watchUserActions() override {
    // Repeated calls keep one filter, so a press isn't told twice over. The QPointer turns null
    // when the application object deletes the filter, so it never dangles in this longer-lived
    // backend.
    if (!actions_) actions_ = new UserActions(QCoreApplication::instance());
  }
  Form* activeForm() const override { return qt::formOf(QApplication::activeWindow()); }
  bool modalUp() const override { return QApplication::activeModalWidget() != nullptr; }
  void showBox(BoxKind kind, const std::string& title, const std::string& text) override {
    // The qualification matters: a bare showBox would find this member and call itself without
    // end.
    forms::showBox(kind, title, text);
  }
  std::optional<std::string> runFileDialog(const FileDialogRequest& request) override {
    return runPictureDialog(request);
  }

 private:
  QPointer<UserActions> actions_;  // owned by Qt's application object
};

// Holds the QApplication for as long as the caller keeps the run, so widgets must be gone before
// it is released.
class QtRun : public BackendRun {
 public:
  explicit QtRun(std::unique_ptr<QApplication> app) : app_(std::move(app)) {}

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace

Backend& backend() {
  // Made at the first call; its construction needs no QApplication yet.
  static QtBackend qt;
  return qt;
}

std::string windowsUnavailable(const std::string& program) {
  return displayAvailable() ? std::string() : noDisplayMessage(program);
}

// QApplication keeps referring to argc and argv, so both must outlive the returned object.
std::unique_ptr<BackendRun> startBackend(int& argc, char** argv) { return std::make_unique<QtRun>(startQt(argc, argv)); }

}  // namespace kovo::forms
