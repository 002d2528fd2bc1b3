// The menu commands, chosen with the mouse and with the keys: saving the card through the save
// dialog, Exit, About and the help joke; and texts of any script from the keys to the card.
#include <filesystem>
#include <functional>
#include <memory>

#include "card/card_composer.h"
#include "forms/backend.h"
#include "forms/colors.h"
#include "forms_fixture.h"
#include "graphics/bmp_reader.h"

namespace kovo::formstest {
namespace {

class MenuTest : public FormsTest {
 protected:
  // Runs the program's event loop, `act` done once it runs, and checks that `act` ended the
  // program: the loop returned 0 and the main window is gone. A watchdog, so a broken command
  // fails instead of hanging; it does nothing after this test.
  void expectTheProgramEnds(std::function<void()> act) {
    auto alive = std::make_shared<bool>(true);
    bool watchdog = false;
    forms::backend().after(50, [alive, act] {
      if (*alive) act();
    });
    forms::backend().after(5000, [alive, &watchdog] {
      if (!*alive) return;
      watchdog = true;
      forms::backend().quitLoop();
    });
    const int rc = forms::Application::instance().run();
    *alive = false;
    EXPECT_FALSE(watchdog);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(forms::Application::instance().terminated());
    EXPECT_FALSE(d.visible(*Form1));
  }
};

Bitmap loadBmp(const std::string& path) {
  const auto bytes = test::readAll(path);
  return decodeBmp(std::span<const std::byte>(bytes))->toBitmap();
}

TEST_F(MenuTest, SaveWritesTheCardOfThePreviewsLastActivation) {
  const std::string photo = writePhoto("foto.bmp");
  d.retype(*Form1->Edit7, photo);
  d.retype(*Form1->Edit1, "Mario");
  d.retype(*Form1->Edit2, "Rossi");
  d.retype(*Form1->Edit3, "Supermario");
  d.pickItem(*Form1->ComboBox1, 30);
  d.pickItem(*Form1->ComboBox2, 11);
  generate();
  ASSERT_EQ(d.text(*Form2->Label3), "28");

  // Entries changed after the last activation do not reach the card.
  ASSERT_TRUE(d.activate(*Form1));
  d.retype(*Form1->Edit3, "Later");

  const std::string target = dir.file("tessera");  // no extension is added
  d.answerNextDialog(target);
  d.chooseMenu(*Form1->File1, *Form1->Salvacome1);
  EXPECT_EQ(d.dialogsSeen, 1);
  EXPECT_TRUE(d.boxes.empty()) << (d.boxes.empty() ? "" : d.boxes[0].text);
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
  EXPECT_EQ(Form1->Image1->box().width, 361);
  EXPECT_EQ(Form1->Image1->box().height, 210);
  EXPECT_FALSE(d.visible(*Form1->Image1));

  // Saving again over the same name replaces the file without a question.
  ASSERT_TRUE(d.activate(*Form2));
  ASSERT_TRUE(d.activate(*Form1));
  d.answerNextDialog(target);
  d.chooseMenu(*Form1->File1, *Form1->Salvacome1);
  EXPECT_TRUE(d.boxes.empty());
  expected.nickname = "Later";
  EXPECT_TRUE(loadBmp(target) == card::composeCard(expected));
}

TEST_F(MenuTest, SaveBeforeAnyPreviewWritesTheInitialCardAndCancelWritesNothing) {
  d.answerNextDialog(std::nullopt);
  d.chooseMenu(*Form1->File1, *Form1->Salvacome1);
  EXPECT_EQ(d.dialogsSeen, 1);
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_TRUE(d.boxes.empty());
  EXPECT_NE(Form1->Image1->picture().graphic(), nullptr) << "the card is composed before the dialog";
  const std::string target = dir.file("nuova.bmp");
  d.answerNextDialog(target);
  d.chooseMenu(*Form1->File1, *Form1->Salvacome1);
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(loadBmp(target) == card::composeCard(card::CardFace{}));
}

TEST_F(MenuTest, ExitEndsTheEventLoop) {
  expectTheProgramEnds([this] { d.chooseMenu(*Form1->File1, *Form1->Exit1); });
}

// The close box hides a secondary window, which lives on; the main window's ends the program.
TEST_F(MenuTest, TheCloseBoxHidesASecondaryWindowAndEndsTheProgramOnTheMainOne) {
  for (forms::Form* f : std::initializer_list<forms::Form*>{Form3, Form2}) {
    SCOPED_TRACE(f->name());
    f->Show();
    ASSERT_TRUE(d.waitFor([&] { return d.activeForm() == f; }, 2000));
    d.closeBox(*f);
    EXPECT_FALSE(d.visible(*f));
    EXPECT_FALSE(forms::Application::instance().terminated());
  }
  EXPECT_TRUE(d.visible(*Form1));
  expectTheProgramEnds([this] { d.closeBox(*Form1); });
}

// Closing the preview keeps its card: a save afterwards writes the card of its last activation.
TEST_F(MenuTest, SaveAfterThePreviewClosedWritesItsLastCard) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  d.retype(*Form1->Edit3, "Ultimo");
  generate();
  d.click(*Form2->Button1);
  ASSERT_FALSE(d.visible(*Form2));
  d.retype(*Form1->Edit3, "Dopo");
  const std::string target = dir.file("chiusa.bmp");
  d.answerNextDialog(target);
  d.chooseMenu(*Form1->File1, *Form1->Salvacome1);
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(loadBmp(target) == card::composeCard(Form2->cardFace()));
  EXPECT_EQ(Form2->cardFace().nickname, "Ultimo");
}

TEST_F(MenuTest, AboutShowsTheCreditsWithoutWaitingAndOkClosesThem) {
  d.chooseMenu(*Form1->Help1, *Form1->About1);
  ASSERT_TRUE(d.waitFor([this] { return d.activeForm() == Form3; }, 2000));
  EXPECT_TRUE(d.visible(*Form1)) << "About does not wait: the main window stays usable";
  EXPECT_EQ(d.caption(*Form3), "About...");
  EXPECT_EQ(d.text(*Form3->Label1).rfind("Applicazione creata da ", 0), 0u);
  EXPECT_EQ(d.text(*Form3->Label3), "Distribuita dalla...");
  ASSERT_NE(Form3->Image1->picture().graphic(), nullptr);
  EXPECT_EQ(Form3->Image1->picture().width(), 140);
  EXPECT_EQ(Form3->Image1->picture().height(), 189);
  d.type(*Form1->Edit1, "ancora");
  EXPECT_EQ(d.text(*Form1->Edit1), "ancora");
  ASSERT_TRUE(d.activate(*Form3));
  d.click(*Form3->Button1);
  EXPECT_FALSE(d.visible(*Form3));
  EXPECT_FALSE(forms::Application::instance().terminated());
  d.chooseMenu(*Form1->Help1, *Form1->About1);
  EXPECT_TRUE(d.waitFor([this] { return d.visible(*Form3); }, 2000));
  EXPECT_TRUE(d.boxes.empty());
}

TEST_F(MenuTest, HelpOnlyLaughs) {
  d.chooseMenu(*Form1->Help1, *Form1->Guidainlinea1);
  ASSERT_EQ(d.boxes.size(), 1u);
  EXPECT_EQ(d.boxes[0].text, "Hahaha!!! Siete davvero degli illusi! ^^;");
  EXPECT_EQ(d.boxes[0].title, kTitle);
  EXPECT_EQ(d.boxes[0].icon, BoxIcon::None);
  EXPECT_EQ(d.boxes[0].buttons, 1);
}

// F10 or a lone Alt into the bar, the arrows to "Guida in linea", Enter; Escape twice gives the
// keyboard back to the field that had it.
TEST_F(MenuTest, TheKeysReachTheMenuCommands) {
  for (Key entry : {Key::F10, Key::Alt}) {
    SCOPED_TRACE(entry == Key::F10 ? "F10" : "Alt");
    d.boxes.clear();
    d.click(*Form1->Edit2);
    ASSERT_EQ(d.focusedControl(), Form1->Edit2);
    d.pressKey(*Form1, entry);
    d.pressKey(*Form1, Key::Right);  // Help
    d.pressKey(*Form1, Key::Down);   // opens it on "About..."
    d.pressKey(*Form1, Key::Down);   // over the separator
    d.pressKey(*Form1, Key::Enter);
    ASSERT_TRUE(d.waitFor([this] { return !d.boxes.empty(); }, 2000));
    EXPECT_EQ(d.boxes[0].text, "Hahaha!!! Siete davvero degli illusi! ^^;");

    ASSERT_TRUE(d.activate(*Form1));
    d.click(*Form1->Edit2);
    d.pressKey(*Form1, entry);
    d.pressKey(*Form1, Key::Down);  // File open
    d.pressKey(*Form1, Key::Escape);
    d.pressKey(*Form1, Key::Escape);
    EXPECT_TRUE(d.waitFor([this] { return d.focusedControl() == Form1->Edit2; }, 2000)) << "the focus goes back";
    d.type(*Form1->Edit2, "x");
    EXPECT_EQ(d.text(*Form1->Edit2), "x");
    d.retype(*Form1->Edit2, "");
    EXPECT_EQ(d.boxes.size(), 1u);
  }
}

// What the user types in any script stays in the field as the same characters, and the card
// gets the same UTF-8 bytes from it (drawn in Windows-1252, "?" where it has no character).
struct ScriptCase {
  const char* name;
  const char* first;
  const char* nick;
};
const ScriptCase kScripts[] = {
    {"Italian", "Niccolò Pietà", "Così¡"},
    {"Cyrillic and Greek", "Жанна Ἀλέξανδρος", "Ёжик"},
    {"CJK and beyond the BMP", "漢字 かな 𝄞😀", "한국어"},
};

class ScriptTest : public FormsTest {
 protected:
  // Types the case into the entries and shows the preview.
  void typeAndGenerate(const ScriptCase& c) {
    ASSERT_TRUE(d.activate(*Form1));
    d.retype(*Form1->Edit1, c.first);
    d.retype(*Form1->Edit2, "");
    d.retype(*Form1->Edit3, c.nick);
    EXPECT_EQ(d.text(*Form1->Edit1), c.first);
    EXPECT_EQ(Form1->Edit1->text(), c.first);
    EXPECT_EQ(d.text(*Form1->Edit3), c.nick);
    EXPECT_EQ(Form1->Edit3->text(), c.nick);
    d.retype(*Form1->ComboBox3, c.nick);
    EXPECT_EQ(d.text(*Form1->ComboBox3), c.nick);
    EXPECT_EQ(Form1->ComboBox3->text(), c.nick);
    generate();
    ASSERT_TRUE(d.boxes.empty());
    EXPECT_EQ(Form2->cardFace().fullName, std::string(c.first) + " ");
    EXPECT_EQ(Form2->cardFace().nickname, c.nick);
    EXPECT_EQ(d.text(*Form2->Label7), std::string(c.first) + " ");
  }
};

TEST_F(ScriptTest, TextsOfAnyScriptSurviveInTheFieldsAndReachTheCard) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.name);
    typeAndGenerate(c);
  }
  // The captions with "¡" and "ì" as the windows show them.
  EXPECT_EQ(d.caption(*Form2), "Yuor Card ^_^");
  Form1->Timer1->stop();
  Form1->setCaption(kCaptionB);
  EXPECT_EQ(d.caption(*Form1), "Kovo ¡!¡-Card Generator v2.0-¡!¡");
}

TEST_F(ScriptTest, TheSavedCardIsComposedFromTheSameBytes) {
  const std::string photo = writePhoto("foto.bmp");
  d.retype(*Form1->Edit7, photo);
  for (const ScriptCase& c : kScripts) {
    SCOPED_TRACE(c.name);
    typeAndGenerate(c);
    const std::string target = dir.file("card.bmp");
    ASSERT_TRUE(d.activate(*Form1));
    d.answerNextDialog(target);
    d.chooseMenu(*Form1->File1, *Form1->Salvacome1);
    ASSERT_TRUE(d.boxes.empty());
    ASSERT_TRUE(std::filesystem::exists(target));
    card::CardFace expected;
    expected.dayCode = "245";
    expected.monthCode = "88";
    expected.nickname = c.nick;
    expected.fullName = std::string(c.first) + " ";
    expected.photo = decodeBmp(std::span<const std::byte>(test::readAll(photo)));
    EXPECT_TRUE(loadBmp(target) == card::composeCard(expected));
  }
}

}  // namespace
}  // namespace kovo::formstest
