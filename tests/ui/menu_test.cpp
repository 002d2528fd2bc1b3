// The menu commands: saving the card, About, the help joke.
#include <filesystem>

#include "card/card_composer.h"
#include "graphics/bmp_reader.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

using MenuTest = UiTest;

Bitmap loadBmp(const std::string& path) {
  const auto bytes = test::readAll(path);
  return decodeBmp(std::span<const std::byte>(bytes))->toBitmap();
}

TEST_F(MenuTest, SaveWritesTheCardComposedFromThePreview) {
  const std::string photo = writePhoto("foto.bmp");
  retype(Form1->Edit7, photo);
  retype(Form1->Edit1, "Mario");
  retype(Form1->Edit2, "Rossi");
  retype(Form1->Edit3, "Supermario");
  type(Form1->ComboBox1, "31");
  W(Form1->ComboBox1)->setCurrentIndex(30);
  W(Form1->ComboBox2)->setCurrentIndex(11);
  click(Form1->Button2);
  ASSERT_TRUE(QTest::qWaitFor([] { return Form2->Label3->caption() == "28"; }, 2000));

  // Entries changed after the last activation do not reach the card.
  ASSERT_TRUE(focus(Form1));
  retype(Form1->Edit3, "Later");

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
  EXPECT_EQ(dir.entries().size(), 2u) << "the photo and the card, no temporary file left";

  card::CardFace expected;
  expected.dayCode = "28";
  expected.monthCode = "43";
  expected.nickname = "Supermario";
  expected.fullName = "Mario Rossi";
  expected.photo = decodeBmp(std::span<const std::byte>(test::readAll(photo)));
  const Bitmap saved = loadBmp(target);
  EXPECT_EQ(saved.width(), 361);
  EXPECT_EQ(saved.height(), 210);
  EXPECT_TRUE(saved == card::composeCard(expected));
  EXPECT_TRUE(saved == card::composeCard(Form2->cardFace()));
  // The hidden composition surface keeps the card and sizes itself to it.
  ASSERT_NE(Form1->Image1->picture().graphic(), nullptr);
  EXPECT_EQ(W(Form1->Image1)->size(), QSize(361, 210));
  EXPECT_FALSE(W(Form1->Image1)->isVisible());

  // Saving again over the same name replaces the file without a question.
  retype(Form1->Edit3, "Again");
  ASSERT_TRUE(focus(Form2));
  ASSERT_TRUE(focus(Form1));
  answerWithFile(target);
  chooseMenu(Form1->File1, Form1->Salvacome1);
  EXPECT_TRUE(boxes.empty());
  expected.nickname = "Again";
  EXPECT_TRUE(loadBmp(target) == card::composeCard(expected));
}

TEST_F(MenuTest, SaveBeforeAnyPreviewShowsTheInitialCard) {
  const std::string target = dir.file("nuova.bmp");
  answerWithFile(target);
  chooseMenu(Form1->File1, Form1->Salvacome1);
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(loadBmp(target) == card::composeCard(card::CardFace{}));
}

TEST_F(MenuTest, CancelledSaveWritesNothingButComposes) {
  answerCancel();
  chooseMenu(Form1->File1, Form1->Salvacome1);
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_TRUE(boxes.empty());
  ASSERT_NE(Form1->Image1->picture().graphic(), nullptr);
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

TEST_F(MenuTest, AboutShowsTheCreditsAndOkClosesThem) {
  chooseMenu(Form1->Help1, Form1->About1);
  ASSERT_TRUE(QTest::qWaitForWindowActive(W(Form3), 2000));
  EXPECT_TRUE(W(Form1)->isVisible()) << "About does not wait: the main window stays usable";
  EXPECT_EQ(Form3->Label1->caption().rfind("Applicazione creata da ", 0), 0u);
  EXPECT_EQ(Form3->Label3->caption(), "Distribuita dalla...");
  ASSERT_NE(Form3->Image1->picture().graphic(), nullptr);
  EXPECT_EQ(Form3->Image1->picture().width(), 140);
  EXPECT_EQ(Form3->Image1->picture().height(), 189);
  const QFontInfo ok(W(Form3->Button1)->font());
  EXPECT_TRUE(ok.bold());
  EXPECT_EQ(ok.pixelSize(), 27);
  EXPECT_TRUE(ok.family().contains("Comic")) << ok.family().toStdString();
  click(Form3->Button1);
  EXPECT_FALSE(W(Form3)->isVisible());
  chooseMenu(Form1->Help1, Form1->About1);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(W(Form3), 2000));
}

TEST_F(MenuTest, HelpOnlyLaughs) {
  chooseMenu(Form1->Help1, Form1->Guidainlinea1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Hahaha!!! Siete davvero degli illusi! ^^;");
  EXPECT_EQ(boxes[0].title, kTitle);
  EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(boxes[0].buttons, 1);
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
