// The picture dialogs at a place without a path (the side bar's "Computer"): with no file name
// the dialog is never accepted, however it is asked to (its button, Enter), so the photo path
// keeps its file and no save is tried without a name.
#include <QAbstractItemView>
#include <QUrl>

#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

class DialogPlacesTest : public UiTest {
 protected:
  // In the dialog: the side bar's "Computer", the name field emptied, the dialog asked to
  // accept. Records whether it stayed open.
  void answerAcceptAtComputer() {
    answerCancel([this](QFileDialog& fd) {
      auto* side = fd.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
      ASSERT_NE(side, nullptr);
      int computer = -1;
      for (int row = 0; row < side->model()->rowCount(); ++row) {
        const QUrl url = side->model()->index(row, 0).data(Qt::UserRole + 1).toUrl();
        if (url.scheme() == QStringLiteral("file") && url.toLocalFile().isEmpty()) computer = row;
      }
      ASSERT_GE(computer, 0) << "no Computer in the side bar";
      QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, side->visualRect(side->model()->index(computer, 0)).center());
      auto* nameEdit = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(nameEdit, nullptr);
      nameEdit->clear();
      // What the dialog's Open or Save button, and Enter on it, run.
      static_cast<QDialog&>(fd).accept();
      stayed = fd.isVisible() && fd.result() != QDialog::Accepted;
    });
  }
  bool stayed = false;
};

TEST_F(DialogPlacesTest, NoNameAtComputerKeepsThePhotoPath) {
  const std::string before = Form1->Edit7->text();
  answerAcceptAtComputer();
  click(Form1->Button1);
  EXPECT_TRUE(stayed) << "the dialog was accepted without a file name";
  EXPECT_EQ(Form1->Edit7->text(), before);
}

TEST_F(DialogPlacesTest, NoNameAtComputerTriesNoSave) {
  answerAcceptAtComputer();
  chooseMenu(Form1->File1, Form1->Salvacome1);
  EXPECT_TRUE(stayed) << "the dialog was accepted without a file name";
  for (const SeenBox& b : boxes) ADD_FAILURE() << "a box: " << b.text;
}

}  // namespace
}  // namespace kovo::uitest
