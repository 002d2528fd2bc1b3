#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "forms/application.h"
#include "forms/qt/qt_application.h"
#include "forms/qt/qt_peers.h"
#include "graphics/bmp_writer.h"
#include "qt_test_run.h"
#include "temp_dir.h"
#include "test_photo.h"

namespace kovo::uitest {

// The Qt widget of a window or control of the program (its peer in the Qt backend).
using forms::qt::widgetOf;
template <class T>
auto* W(T* neutral) {
  return widgetOf(*neutral);
}
// The Qt object of any component (null for one without: a file dialog).
inline QObject* Q(forms::Object* o) {
  if (auto* form = dynamic_cast<forms::Form*>(o)) return widgetOf(*form);
  if (auto* control = dynamic_cast<forms::Control*>(o)) return forms::qt::anyWidgetOf(*control);
  if (auto* item = dynamic_cast<forms::MenuItem*>(o)) return widgetOf(*item);
  if (auto* timer = dynamic_cast<forms::Timer*>(o)) return widgetOf(*timer);
  return nullptr;
}

inline constexpr const char* kTitle = "Kovo Card Generator v2.0";

// A message or error box as the user saw it.
struct SeenBox {
  std::string title;
  std::string text;
  QMessageBox::Icon icon;
  int buttons;
  bool centred;
  bool measuresVisible;  // Edit8 at the moment the box was up
  int width;
  bool buttonIcons;  // some button of the box carries an icon
  int lines;          // of its text as shown
  bool textShown;     // every line fits inside the text's label
  bool onScreen;      // the box lies inside the screen's available area
  bool programIcon;   // the title bar shows the main window's icon
};

// The box's text as shown, in its lines.
inline QStringList shownLines(const QMessageBox& box) {
  return box.text().split(QRegularExpression(QStringLiteral("[\\n\\x{2028}]")));
}

// Starts the program's three windows as main() does and answers every modal dialog: boxes are
// recorded and closed with OK, file dialogs take the answers queued by the test.
class UiTest : public ::testing::Test {
 protected:
  using FileAnswer = std::function<void(QFileDialog&)>;

  void SetUp() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    app_ = std::make_unique<forms::Application>();
    app_->setTitle(kTitle);
    app_->createForm(Form1);
    app_->createForm(Form2);
    app_->createForm(Form3);
    forms::setModalHook([this](QDialog& d) { answer(d); });
    Form1->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W(Form1)));
  }

  void TearDown() override {
    forms::setModalHook({});
    app_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    EXPECT_TRUE(fileAnswers_.empty()) << "a queued file dialog answer was not used";
  }

  void answer(QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      const QRect screen = box->screen()->geometry();
      const QPoint off = box->frameGeometry().center() - screen.center();
      if (std::abs(off.x()) > 1 || std::abs(off.y()) > 1)
        std::fprintf(stderr, "box at %d,%d %dx%d screen %d,%d %dx%d\n", box->x(), box->y(), box->width(), box->height(),
                     screen.x(), screen.y(), screen.width(), screen.height());
      bool icons = false;
      for (QAbstractButton* b : box->buttons()) icons = icons || !b->icon().isNull();
      // Every line of the text inside its label, and the box inside the screen.
      const QStringList lines = shownLines(*box);
      bool shown = true;
      if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetrics fm(label->font());
        for (const QString& line : lines) shown = shown && fm.horizontalAdvance(line) <= label->contentsRect().width();
        shown = shown && label->contentsRect().height() >= int(lines.size()) * fm.lineSpacing();
      } else {
        shown = false;
      }
      const bool onScreen = box->screen()->availableGeometry().contains(box->frameGeometry());
      const auto iconImage = [](const QIcon& i) { return i.pixmap(QSize(32, 32)).toImage(); };
      const bool programIcon = Form1 && !box->windowIcon().isNull() &&
                               iconImage(box->windowIcon()) == iconImage(W(Form1)->windowIcon());
      QString text = box->text();
      text.remove(QChar(0x2028));  // the breaks of the lines shown
      boxes.push_back({box->windowTitle().toStdString(), text.toStdString(), box->icon(),
                       static_cast<int>(box->buttons().size()), std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                       Form1 && W(Form1->Edit8)->isVisible(), box->width(), icons, int(lines.size()), shown, onScreen,
                       programIcon});
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      if (ok) QTest::mouseClick(ok, Qt::LeftButton);
      else box->reject();
      if (afterBox) afterBox();
      return;
    }
    if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
      if (fileAnswers_.empty()) {
        ADD_FAILURE() << "unexpected file dialog";
        fd->reject();
        return;
      }
      FileAnswer a = std::move(fileAnswers_.front());
      fileAnswers_.pop_front();
      a(*fd);
      return;
    }
    ADD_FAILURE() << "unexpected dialog";
    d.reject();
  }

  // The user types `path` into the dialog's file name field and confirms.
  void answerWithFile(const std::string& path, std::function<void(QFileDialog&)> inspect = {}) {
    fileAnswers_.push_back([path, inspect](QFileDialog& fd) {
      if (inspect) inspect(fd);
      test::typeIntoFileDialog(fd, path);
    });
  }
  // Confirms `path` without the dialog's own checks, as a path the dialog cannot check would be.
  void answerDirect(const std::string& path) {
    fileAnswers_.push_back([path](QFileDialog& fd) {
      fd.selectFile(QString::fromStdString(path));
      static_cast<QDialog&>(fd).done(QDialog::Accepted);
    });
  }
  void answerCancel(std::function<void(QFileDialog&)> inspect = {}) {
    fileAnswers_.push_back([inspect](QFileDialog& fd) {
      if (inspect) inspect(fd);
      fd.reject();
    });
  }

  static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
  static void click(forms::Control* c) { click(forms::qt::anyWidgetOf(*c)); }
  static void type(QWidget* w, const std::string& text) {
    QTest::keyClicks(w, QString::fromStdString(text));
  }
  static void type(forms::Control* c, const std::string& text) { type(forms::qt::anyWidgetOf(*c), text); }
  static void retype(QLineEdit* w, const std::string& text) {
    w->clear();
    type(w, text);
  }
  static void retype(forms::Edit* e, const std::string& text) { retype(W(e), text); }

  // Opens `menu` on the main menu with the mouse and clicks `item`.
  static void chooseMenu(forms::MenuItem* menu, forms::MenuItem* item) {
    test::chooseFromMenuBar(W(Form1->MainMenu1), W(menu), W(menu)->dropDown(), W(item));
  }

  // Opens the drop-down list with a click on its arrow, moves to the item `text` and takes it
  // with Enter (a click right after the opening click is, rightly, not taken as a choice).
  static void pickFromList(QComboBox* box, const std::string& text) {
    const int index = box->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << text << " is no item";
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000)) << "the list did not open";
    const QModelIndex item = box->model()->index(index, 0);
    list->setCurrentIndex(item);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 2000)) << "the list did not close";
  }
  static void pickFromList(forms::ComboBox* box, const std::string& text) { pickFromList(W(box), text); }

  // Moves the focus to `w` as a click on another window of the program would: the press, then
  // the window manager's activation.
  static bool focus(QWidget* w) {
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(1, 1));
    w->activateWindow();
    return QTest::qWaitForWindowActive(w, 2000);
  }
  static bool focus(forms::Form* form) { return focus(W(form)); }
  static bool focus(forms::Control* c) { return focus(forms::qt::anyWidgetOf(*c)); }

  // A small photo: a coloured pattern saved as a 24-bit BMP.
  std::string writePhoto(const std::string& name, int w = 20, int h = 30) {
    const std::string path = dir.file(name);
    test::writePatternPhoto(path, w, h);
    return path;
  }

 public:
  test::TempDir dir;
  std::vector<SeenBox> boxes;
  // Run as each box has closed: what a window manager does then.
  std::function<void()> afterBox;

 private:
  std::unique_ptr<forms::Application> app_;
  std::deque<FileAnswer> fileAnswers_;
};

}  // namespace kovo::uitest
