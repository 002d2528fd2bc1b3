// A desktop theme that sets fonts of its own once the program runs (qt6ct does, as it starts and
// whenever its settings change): the menus, boxes and dialogs stay in the windows' one face.
#include <QMenu>
#include <QMessageBox>

#include "forms/qt/qt_fonts.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

class OneFaceTest : public UiTest {
 protected:
  void SetUp() override {
    saved_ = QApplication::font();
    savedMenu_ = QApplication::font("QMenu");
    UiTest::SetUp();
  }
  void TearDown() override {
    UiTest::TearDown();
    QApplication::setFont(saved_);
    QApplication::setFont(savedMenu_, "QMenu");
  }

 private:
  QFont saved_, savedMenu_;
};

TEST_F(OneFaceTest, AThemesFontsGiveWayToTheWindowsFace) {
  // What such a theme does: a general font, and one for the menus.
  const QFont theme(QStringLiteral("DejaVu Sans"), 14);
  QApplication::setFont(theme);
  QApplication::setFont(theme, "QMenu");
  QTest::qWait(20);
  EXPECT_EQ(QApplication::font().family().toStdString(), forms::kOutlineFamily);
  EXPECT_EQ(W(Form1->File1)->dropDown()->font().family().toStdString(), forms::kOutlineFamily);
  QMessageBox box;
  EXPECT_EQ(box.font().family().toStdString(), forms::kOutlineFamily);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  EXPECT_EQ(dialog.font().family().toStdString(), forms::kOutlineFamily);
}

}  // namespace
}  // namespace kovo::uitest
