// The menu bar by keyboard on Qt: F10 or a lone Alt into the bar, the arrows there, Escape out,
// and the menu that has the keyboard drawn highlighted.
#include <QMenu>
#include <QMenuBar>

#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

using KeysTest = UiTest;

// Presses `key` where the keyboard's focus is, as the user's key would arrive.
void press(Qt::Key key) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, key);
}

struct EntryCase {
  const char* what;
  Qt::Key key;
};

const EntryCase kEntries[] = {{"F10", Qt::Key_F10}, {"lone Alt", Qt::Key_Alt}};

TEST_F(KeysTest, F10AndALoneAltMoveIntoTheMenuBar) {
  QMenuBar* bar = W(Form1->MainMenu1);
  QMenu* file = W(Form1->File1)->dropDown();
  QMenu* help = W(Form1->Help1)->dropDown();
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.what);
    Form1->Edit2->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return W(Form1->Edit2)->hasFocus(); }, 2000));
    press(c.key);
    // The first menu is highlighted, not yet open; the bar has the keyboard.
    EXPECT_EQ(bar->activeAction(), W(Form1->File1));
    EXPECT_FALSE(file->isVisible());
    EXPECT_TRUE(bar->hasFocus());
    press(Qt::Key_Right);
    EXPECT_EQ(bar->activeAction(), W(Form1->Help1));
    press(Qt::Key_Left);
    EXPECT_EQ(bar->activeAction(), W(Form1->File1));
    // Enter opens the highlighted menu on its first item; Right goes on to the next menu.
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 2000)) << "Enter opens File";
    EXPECT_EQ(file->activeAction(), W(Form1->Salvacome1));
    QTest::keyClick(file, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([help] { return help->isVisible(); }, 2000)) << "Right moves to Help";
    EXPECT_FALSE(file->isVisible());
    // Escape closes the menu, a second one leaves the bar for the field that had the focus.
    QTest::keyClick(help, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([help] { return !help->isVisible(); }, 2000));
    press(Qt::Key_Escape);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return W(Form1->Edit2)->hasFocus(); }, 2000)) << "the focus goes back";
    EXPECT_TRUE(boxes.empty());
  }
}

// The bar's item that has the keyboard is drawn highlighted: after F10 or a lone Alt, along the
// arrows, and after Escape from an open menu; and nothing is once the bar lets the keyboard go.
TEST_F(KeysTest, TheMenuThatHasTheKeyboardIsDrawnHighlighted) {
  QMenuBar* bar = W(Form1->MainMenu1);
  const QColor highlight = bar->palette().color(QPalette::Highlight);
  // The share of a menu's place on the bar painted in the highlight colour.
  auto highlighted = [&](forms::MenuItem* menu) {
    const QImage shot = bar->grab().toImage();
    const QRect r = bar->actionGeometry(W(menu));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += shot.pixelColor(x, y) == highlight;
    return n * 4 > r.width() * r.height();
  };
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.what);
    Form1->Edit1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return W(Form1->Edit1)->hasFocus(); }, 2000));
    EXPECT_FALSE(highlighted(Form1->File1));
    press(c.key);
    EXPECT_TRUE(highlighted(Form1->File1));
    EXPECT_FALSE(highlighted(Form1->Help1));
    press(Qt::Key_Right);
    EXPECT_FALSE(highlighted(Form1->File1));
    EXPECT_TRUE(highlighted(Form1->Help1));
    press(Qt::Key_Down);
    QMenu* help = W(Form1->Help1)->dropDown();
    ASSERT_TRUE(QTest::qWaitFor([help] { return help->isVisible(); }, 2000));
    QTest::keyClick(help, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([help] { return !help->isVisible(); }, 2000));
    EXPECT_EQ(bar->activeAction(), W(Form1->Help1));
    EXPECT_TRUE(highlighted(Form1->Help1)) << "after Escape from the open menu";
    press(Qt::Key_Escape);
    EXPECT_FALSE(highlighted(Form1->Help1));
    EXPECT_FALSE(highlighted(Form1->File1));
  }
}

}  // namespace
}  // namespace kovo::uitest
