// The menus on Qt: the save dialog's options, a save into a missing folder, the About button's
// face, the menus' items.
#include <filesystem>

#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

using MenuTest = UiTest;

// The save dialog is Qt's own with the layout's filter, no overwrite prompt and no default
// extension; saving again over the same name asks nothing (the card it writes is tested on both
// backends in tests/forms).
TEST_F(MenuTest, TheSaveDialogTakesTheFilterAndThePlatformsDefaults) {
  const std::string target = dir.file("tessera");  // no extension is added
  answerWithFile(target, [](QFileDialog& fd) {
    EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(fd.nameFilters(), QStringList{"Bitmaps (*.bmp)"});
    EXPECT_TRUE(fd.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(fd.defaultSuffix().isEmpty());
  });
  chooseMenu(Form1->File1, Form1->Salvacome1);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(W(Form1->Image1)->size(), QSize(361, 210));
  answerWithFile(target);
  chooseMenu(Form1->File1, Form1->Salvacome1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dir.entries().size(), 1u);
}

TEST_F(MenuTest, SaveIntoAMissingFolderShowsTheErrorAndKeepsTheSurface) {
  const std::string target = dir.file("manca") + "/tessera.bmp";
  answerDirect(target);
  chooseMenu(Form1->File1, Form1->Salvacome1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Cannot create file ", 0), 0u) << boxes[0].text;
  EXPECT_TRUE(boxes[0].text.ends_with("manca/tessera.bmp.")) << boxes[0].text;
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_NE(Form1->Image1->picture().graphic(), nullptr);
  EXPECT_TRUE(dir.entries().empty());
}

// The About window's button speaks in the system's Comic face, bold, 27 pixels (the window
// itself is tested on both backends in tests/forms).
TEST_F(MenuTest, AboutsButtonIsInTheComicFace) {
  chooseMenu(Form1->Help1, Form1->About1);
  ASSERT_TRUE(QTest::qWaitForWindowActive(W(Form3), 2000));
  const QFontInfo ok(W(Form3->Button1)->font());
  EXPECT_TRUE(ok.bold());
  EXPECT_EQ(ok.pixelSize(), 27);
  EXPECT_TRUE(ok.family().contains("Comic")) << ok.family().toStdString();
}

TEST_F(MenuTest, MenusHoldTheirItemsAndSeparators) {
  auto texts = [](forms::MenuItem* menu) {
    std::vector<std::string> out;
    for (QAction* a : W(menu)->dropDown()->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  };
  EXPECT_EQ(texts(Form1->File1), (std::vector<std::string>{"Salva come...", "-", "Exit"}));
  EXPECT_EQ(texts(Form1->Help1), (std::vector<std::string>{"About...", "-", "Guida in linea"}));
  const auto top = W(Form1->MainMenu1)->actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->text().toStdString(), "File");
  EXPECT_EQ(top[1]->text().toStdString(), "Help");
}

}  // namespace
}  // namespace kovo::uitest
