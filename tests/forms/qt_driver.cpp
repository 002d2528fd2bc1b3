// The tests' driver on the Qt backend: Qt's test events on the peers' widgets, the boxes and file
// dialogs answered through the backend's modal hook, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "driver.h"
#include "forms/application.h"
#include "forms/backend.h"
#include "forms/label.h"
#include "forms/qt/qt_application.h"
#include "forms/qt/qt_peers.h"
#include "forms/qt/qt_text.h"
#include "../ui/qt_test_run.h"

namespace kovo::formstest {
namespace {

using forms::qt::anyWidgetOf;
using forms::qt::widgetOf;

// Maps each test key to its Qt code; Enter and KeypadEnter stay apart because Qt gives the main
// key Key_Return and the keypad's Key_Enter. A value outside the cases ends as Key_unknown.
Qt::Key qtKey(Key k) {
  switch (k) {
    case Key::Enter: return Qt::Key_Return;
    case Key::KeypadEnter: return Qt::Key_Enter;
    case Key::Escape: return Qt::Key_Escape;
    case Key::Tab: return Qt::Key_Tab;
    case Key::BackTab: return Qt::Key_Backtab;
    case Key::Space: return Qt::Key_Space;
    case Key::F10: return Qt::Key_F10;
    case Key::Alt: return Qt::Key_Alt;
    case Key::Left: return Qt::Key_Left;
    case Key::Right: return Qt::Key_Right;
    case Key::Up: return Qt::Key_Up;
    case Key::Down: return Qt::Key_Down;
    case Key::Home: return Qt::Key_Home;
    case Key::End: return Qt::Key_End;
    case Key::Backspace: return Qt::Key_Backspace;
  }
  return Qt::Key_unknown;
}

// Where the user's keys for a control go: a combo box's field.
QWidget* keysOf(const forms::Control& c) {
  QWidget* w = anyWidgetOf(c);
  // An editable combo box takes its typing in an inner line edit, so that is returned; one without
  // a line edit takes the keys itself.
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) return combo->lineEdit();
  return w;
}

// Plays the user on the real widgets: input methods bring the control's window to the front, then
// send QTest events, and the query methods read the widgets' state back. Modal dialogs arrive
// through the hook in answer(), which records and closes them while the code that opened them is
// still waiting. Most waits are capped at 2000 ms, and several drop their result, so a missed
// activation shows up in a test's later expectations.
class QtDriver : public Driver {
 public:
  QtDriver() {
    // The hook holds this, so the destructor replaces it with an empty one before the driver is
    // gone.
    forms::setModalHook([this](QDialog& d) { answer(d); });
  }
  ~QtDriver() override { forms::setModalHook({}); }

  // A click in a window that is not the active one makes it active first, as the window
  // manager does.
  void clickIn(forms::Form& form) {
    // Activating only when needed matters: a further activation would press the mouse on the form
    // again and could disturb the focus a test has set up.
    if (!widgetOf(form)->isActiveWindow()) (void)activate(form);
  }
  void click(forms::Control& c) override {
    clickIn(c.form());
    QTest::mouseClick(anyWidgetOf(c), Qt::LeftButton);
  }
  void clickItem(forms::RadioGroup& g, int index) override {
    QRadioButton* b = widgetOf(g)->button(index);
    // ASSERT returns from this method on failure, so the null button is never clicked.
    ASSERT_NE(b, nullptr) << "no item " << index;
    clickIn(g.form());
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The control takes the keyboard focus, its window first moved into as the user's click does.
  void focus(forms::Control& c) {
    QWidget* w = keysOf(c);
    // A control that already has the focus is left alone, so repeated typing causes no new focus
    // change.
    if (w->hasFocus()) return;
    if (!w->window()->isActiveWindow()) (void)activate(c.form());
    w->setFocus(Qt::MouseFocusReason);
    (void)QTest::qWaitFor([w] { return w->hasFocus(); }, 2000);
  }
  // Each code point goes out as one key event carrying text, with no key code. A character outside
  // the basic plane, such as U+1F600, takes two UTF-16 units in QString but still arrives in one
  // event.
  void type(forms::Control& c, std::string_view utf8) override {
    focus(c);
    QWidget* w = keysOf(c);
    // One key per character (a whole code point, never half of a surrogate pair).
    for (char32_t cp : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4())
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString::fromUcs4(&cp, 1), Qt::NoModifier);
  }
  void selectAll(forms::Control& c) override {
    focus(c);
    QTest::keySequence(keysOf(c), QKeySequence::SelectAll);
  }
  void pasteOver(forms::Control& c, std::string_view utf8) override {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    // The selection is made after the clipboard is filled and before the paste, so the pasted text
    // replaces the old content instead of joining it.
    selectAll(c);
    QTest::keySequence(keysOf(c), QKeySequence::Paste);
  }
  void pickItem(forms::ComboBox& box, int index) override {
    QComboBox* combo = widgetOf(box);
    ASSERT_TRUE(index >= 0 && index < combo->count()) << index << " is no item";
    clickIn(box.form());
    // The click lands 4 pixels inside the right edge, at half height, where the drop-down arrow
    // is: for a combo 100 wide and 20 high, at (96, 10). In an editable combo a click further left
    // would only place the caret.
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 4, combo->height() / 2));
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000)) << "the list did not open";
    // The user moves to the item and takes it with Enter (a click right after the opening click
    // is, rightly, not taken as a choice).
    list->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 2000)) << "the list did not close";
  }
  void pressKey(forms::Form& form, Key key) override {
    // An open popup, such as a menu or a combo's list, gets the key first, as it would from a real
    // keyboard.
    QWidget* target = QApplication::activePopupWidget();
    if (!target) {
      QWidget* focus = QApplication::focusWidget();
      // The focused widget is used only when it belongs to this form; with the focus in another
      // window or nowhere, the key goes to the form's own widget.
      target = focus && focus->window() == widgetOf(form) ? focus : widgetOf(form);
    }
    QTest::keyClick(target, qtKey(key));
  }
  void pressKey(forms::Control& c, Key key) override {
    focus(c);
    QTest::keyClick(keysOf(c), qtKey(key));
  }
  bool activate(forms::Form& form) override {
    QWidget* w = widgetOf(form);
    // The press, then the window manager's activation.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(1, 1));
    // Press and release both come before activateWindow, at the corner point (1, 1).
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(1, 1));
    w->activateWindow();
    return QTest::qWaitForWindowActive(w, 2000);
  }
  bool returnFromElsewhere(forms::Form& form) override {
    // The window lives on the stack, so it disappears on return, by which time the form is active
    // again unless a wait failed.
    QWidget elsewhere;  // a window that is none of the program's forms
    elsewhere.resize(50, 50);
    elsewhere.show();
    elsewhere.activateWindow();
    if (!QTest::qWaitForWindowActive(&elsewhere, 2000)) return false;
    widgetOf(form)->activateWindow();
    return QTest::qWaitForWindowActive(widgetOf(form), 2000);
  }
  // Unlike activate(), this sends no mouse press and does not wait, so it stands for a change the
  // user did not ask for; callers settle or wait afterwards.
  void managerActivates(forms::Form& form) override { widgetOf(form)->activateWindow(); }
  void closeBox(forms::Form& form) override {
    QWidget* w = widgetOf(form);
    clickIn(form);
    // What the window manager sends for the close box.
    QCloseEvent close;
    QApplication::sendEvent(w, &close);
    // Sending the event directly skips QWidget::close(), which would hide the window itself, so an
    // accepted close is completed here. A refused one leaves the window showing.
    if (close.isAccepted()) w->hide();
  }
  void minimize(forms::Form& form) override {
    QWidget* w = widgetOf(form);
    w->showMinimized();
    (void)QTest::qWaitFor([w] { return w->isMinimized(); }, 2000);
  }
  bool minimized(const forms::Form& form) override { return widgetOf(form)->isMinimized(); }
  void chooseMenu(forms::MenuItem& menu, forms::MenuItem& item) override {
    test::chooseFromMenuBar(widgetOf(menu.bar()), widgetOf(menu), forms::qt::actionOf(menu)->dropDown(),
                            widgetOf(item));
  }

  // Reads what the widget displays, not the form object's property, except for labels. A control
  // of another kind adds a test failure and gives an empty string.
  std::string text(const forms::Control& c) override {
    if (auto* e = dynamic_cast<const forms::Edit*>(&c)) return widgetOf(*e)->text().toStdString();
    if (auto* b = dynamic_cast<const forms::ComboBox*>(&c)) return widgetOf(*b)->currentText().toStdString();
    if (auto* b = dynamic_cast<const forms::Button*>(&c)) return widgetOf(*b)->text().toStdString();
    if (auto* b = dynamic_cast<const forms::CheckBox*>(&c)) return widgetOf(*b)->text().toStdString();
    if (auto* g = dynamic_cast<const forms::RadioGroup*>(&c)) return widgetOf(*g)->title().toStdString();
    if (auto* l = dynamic_cast<const forms::Label*>(&c)) return l->caption();  // its pixels are ours
    ADD_FAILURE() << c.name() << " shows no text";
    return {};
  }
  bool visible(const forms::Control& c) override { return anyWidgetOf(c)->isVisible(); }
  bool enabled(const forms::Control& c) override { return anyWidgetOf(c)->isEnabled(); }
  forms::Box box(const forms::Control& c) override {
    const QRect g = anyWidgetOf(c)->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
  }
  bool checked(const forms::CheckBox& b) override { return widgetOf(b)->isChecked(); }
  int checkedItem(const forms::RadioGroup& g) override {
    auto* w = widgetOf(g);
    for (int i = 0; i < w->count(); ++i)
      if (w->button(i)->isChecked()) return i;
    return -1;
  }
  std::string caption(const forms::Form& f) override { return widgetOf(f)->windowTitle().toStdString(); }
  bool visible(const forms::Form& f) override { return widgetOf(f)->isVisible(); }
  forms::Form* activeForm() override { return forms::qt::formOf(QApplication::activeWindow()); }
  // The focus may sit on an inner widget, such as a combo's line edit, so a control also matches
  // when its widget is an ancestor of the focused one. Null means no focus, a window that is no
  // form, or a focus outside the form's controls.
  forms::Control* focusedControl() override {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return nullptr;
    forms::Form* form = forms::qt::formOf(focus->window());
    if (!form) return nullptr;
    for (forms::Control* c : form->controls()) {
      QWidget* w = anyWidgetOf(*c);
      if (w && (w == focus || w->isAncestorOf(focus))) return c;
    }
    return nullptr;
  }
  Bitmap grab(const forms::Form& f) override {
    // Format_ARGB32 makes each scan line an array of 32-bit QRgb values, alpha in the top byte,
    // which the cast below relies on.
    const QImage shot = widgetOf(f)->client()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    Bitmap b(shot.width(), shot.height());
    for (int y = 0; y < shot.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      for (int x = 0; x < shot.width(); ++x) b.setPixel(x, y, line[x]);
    }
    return b;
  }
  bool waitFor(const std::function<bool()>& done, int ms) override { return QTest::qWaitFor(done, ms); }

  void reset() override {
    // Popups and the clipboard outlive a single test, so both are cleared here too; a menu left
    // open would otherwise receive the next test's keys.
    Driver::reset();
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QGuiApplication::clipboard()->clear();
  }

 private:
  // Runs inside the modal call. Unexpected dialogs are rejected as well as reported, so that a
  // test fails instead of hanging on an open dialog.
  void answer(QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      QString text = box->text();
      // With the separators removed, "ab", U+2028, "cd" is recorded as "abcd", so tests can
      // compare against the unbroken message.
      text.remove(QChar(0x2028));  // the breaks of the lines shown
      const BoxIcon icon = box->icon() == QMessageBox::NoIcon     ? BoxIcon::None
                           : box->icon() == QMessageBox::Critical ? BoxIcon::Error
                                                                  : BoxIcon::Other;
      // Recorded before the button is pressed, so duringBox sees the entry while the box is still
      // open.
      boxes.push_back({box->windowTitle().toStdString(), text.toStdString(), icon,
                       static_cast<int>(box->buttons().size())});
      if (duringBox) duringBox(boxes.back());
      if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        QTest::mouseClick(ok, Qt::LeftButton);
      else
        box->reject();
      // Runs once the box has been answered but before the hook returns, which lets a test move
      // the activation before the opening code continues.
      if (afterBox) afterBox();
      return;
    }
    if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
      std::optional<std::string> path;
      // There are three outcomes: no answer prepared is a failure, an answer without a path
      // cancels the dialog, and a path is typed in.
      if (!takeDialogAnswer(path)) {
        ADD_FAILURE() << "unexpected file dialog";
        fd->reject();
      } else if (!path) {
        fd->reject();
      } else {
        test::typeIntoFileDialog(*fd, *path);
      }
      return;
    }
    ADD_FAILURE() << "unexpected dialog";
    d.reject();
  }
};

// The run's folder, removed at the end, after the backend.
class QtKeeper : public BackendKeeper {
 public:
  // Ends the backend while the folder still exists. The member order agrees: run_ is declared
  // after folder and so would be destroyed first.
  ~QtKeeper() override { run_.reset(); }
  const test::RunFolder folder{"kovo-forms"};
  std::unique_ptr<forms::BackendRun> run_;
};

}  // namespace

Driver& Driver::instance() {
  // Built on the first call, which also installs the modal hook; later calls return the same
  // driver.
  static QtDriver driver;
  return driver;
}

std::unique_ptr<BackendKeeper> startTestBackend(int& argc, char** argv) {
  // What the windows depend on is pinned: the scale here, the platform, the locale and the run's
  // folders by pinQtRun.
  setenv("QT_SCALE_FACTOR", "1", 1);
  // The environment has to be settled before startBackend, because Qt reads its scaling variables
  // as the application starts.
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  auto keeper = std::make_unique<QtKeeper>();
  test::pinQtRun(keeper->folder);
  // Started only after pinQtRun, so that the backend comes up with the pinned settings; the keeper
  // then owns the run and ends it.
  keeper->run_ = forms::startBackend(argc, argv);
  (void)Driver::instance();  // answers the boxes from now on
  return keeper;
}

}  // namespace kovo::formstest
