// The preview window: filling the card at each real move of the focus into it from another
// window of the program, never at a box's closing, and the previous card kept when the photo
// fails, with the error box's text rule.
#include "forms/label.h"
#include "forms/settings.h"
#include "forms_fixture.h"
#include "graphics/bitmap_font.h"

namespace kovo::formstest {
namespace {

struct Texts {
  std::string day, month, nick, name;
};

class PreviewTest : public FormsTest {
 protected:
  void expectTexts(const Texts& t) {
    EXPECT_EQ(d.text(*Form2->Label3), t.day);
    EXPECT_EQ(d.text(*Form2->Label5), t.month);
    EXPECT_EQ(d.text(*Form2->Label6), t.nick);
    EXPECT_EQ(d.text(*Form2->Label7), t.name);
    EXPECT_EQ(d.text(*Form2->Label1), "0001");
    EXPECT_EQ(d.text(*Form2->Label2), "-");
    EXPECT_EQ(d.text(*Form2->Label4), "-");
  }
  // Day and month as list indices.
  void fillEntries(const std::string& first, const std::string& surname, const std::string& nick, int day, int month) {
    d.retype(*Form1->Edit1, first);
    d.retype(*Form1->Edit2, surname);
    d.retype(*Form1->Edit3, nick);
    d.pickItem(*Form1->ComboBox1, day);
    d.pickItem(*Form1->ComboBox2, month);
  }
};

TEST_F(PreviewTest, GenerateShowsThePreviewAndFillsTheCard) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  fillEntries("Mario", "Rossi", "Supermario", 30, 11);
  generate();
  ASSERT_TRUE(d.visible(*Form2));
  EXPECT_EQ(d.activeForm(), Form2);
  EXPECT_TRUE(d.boxes.empty());
  expectTexts({"28", "43", "Supermario", "Mario Rossi"});
  ASSERT_NE(Form2->Image2->picture().graphic(), nullptr);
  EXPECT_EQ(Form2->Image2->picture().width(), 20);
  // Right-justified: the full name keeps its right edge at 323 whatever its length.
  EXPECT_EQ(Form2->Label7->box().left + Form2->Label7->box().width, 323);
  EXPECT_EQ(Form2->Label6->box().left, 128);
  EXPECT_EQ(Form2->Label3->box().left, 59);
}

TEST_F(PreviewTest, NothingSelectedGivesTheCodesOfIndexMinusOne) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  generate();
  expectTexts({"245", "88", "", " "});
}

TEST_F(PreviewTest, UpperCaseExtensionLoadsLikeLowerCase) {
  d.retype(*Form1->Edit7, writePhoto("FOTO.BMP"));
  generate();
  EXPECT_TRUE(d.boxes.empty());
  EXPECT_NE(Form2->Image2->picture().graphic(), nullptr);
}

TEST_F(PreviewTest, RefreshesWhenTheFocusComesBackFromTheMainWindowOrAbout) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  fillEntries("Anna", "Bianchi", "Annina", 0, 0);
  generate();
  expectTexts({"238", "86", "Annina", "Anna Bianchi"});

  ASSERT_TRUE(d.activate(*Form1));
  fillEntries("Luca", "Verdi", "Lucky", 19, 1);
  expectTexts({"238", "86", "Annina", "Anna Bianchi"});  // nothing happens while the focus is away
  ASSERT_TRUE(d.activate(*Form2));
  expectTexts({"105", "88", "Lucky", "Luca Verdi"});

  // From the About window too.
  d.chooseMenu(*Form1->Help1, *Form1->About1);
  ASSERT_TRUE(d.waitFor([this] { return d.activeForm() == Form3; }, 2000));
  d.retype(*Form1->Edit3, "Via About");
  ASSERT_TRUE(d.activate(*Form3));
  ASSERT_TRUE(d.activate(*Form2));
  EXPECT_EQ(d.text(*Form2->Label6), "Via About");
  EXPECT_TRUE(d.boxes.empty());
  // Shown again by the generate button while it is open: the same.
  d.retype(*Form1->Edit3, "Ancora");
  generate();
  EXPECT_EQ(d.text(*Form2->Label6), "Ancora");
}

TEST_F(PreviewTest, ClosingAndShowingAgainIsAMoveIntoIt) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  d.retype(*Form1->Edit3, "Primo");
  generate();
  EXPECT_EQ(d.text(*Form2->Label6), "Primo");
  d.click(*Form2->Button1);  // "Chiudi l'anteprima"
  EXPECT_FALSE(d.visible(*Form2));
  EXPECT_EQ(d.text(*Form2->Label6), "Primo") << "the closed window keeps its card";
  d.retype(*Form1->Edit3, "Secondo");
  generate();
  EXPECT_TRUE(d.visible(*Form2));
  EXPECT_EQ(d.text(*Form2->Label6), "Secondo");
}

// Another program's window in between is no move between the program's windows.
TEST_F(PreviewTest, ComingBackFromAnotherProgramDoesNotRefresh) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  generate();
  ASSERT_EQ(d.text(*Form2->Label6), "");
  Form1->Edit3->setText("Changed");
  d.settle(500);  // the user looks at the card a while before going elsewhere
  ASSERT_TRUE(d.returnFromElsewhere(*Form2));
  d.settle(50);
  EXPECT_EQ(d.text(*Form2->Label6), "");
  // From the main window it does.
  ASSERT_TRUE(d.activate(*Form1));
  ASSERT_TRUE(d.activate(*Form2));
  EXPECT_EQ(d.text(*Form2->Label6), "Changed");
  EXPECT_TRUE(d.boxes.empty());
}

// After the error box the preview is still the window the focus was last in: a visit to another
// program, once the box is long gone, runs nothing either; a move from the main window tries again.
TEST_F(PreviewTest, AfterTheErrorBoxComingBackFromAnotherProgramDoesNotRefresh) {
  d.retype(*Form1->Edit7, dir.file("manca.bmp"));
  generate();
  ASSERT_EQ(d.boxes.size(), 1u);
  d.settle(500);  // the user reads the box, closes it, and goes elsewhere
  ASSERT_TRUE(d.returnFromElsewhere(*Form2));
  d.settle(50);
  EXPECT_EQ(d.boxes.size(), 1u) << "coming back from another program ran the activation";
  ASSERT_TRUE(d.activate(*Form1));
  ASSERT_TRUE(d.activate(*Form2));
  EXPECT_TRUE(d.waitFor([this] { return d.boxes.size() == 2; }, 2000)) << "a move from the main window tries again";
}

// The card's labels are painted from our own pixels: the window shows exactly what the neutral
// part drew for the full name, at its place.
TEST_F(PreviewTest, TheWindowShowsTheLabelsPixels) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  fillEntries("Mario", "Rossi", "Supermario", 30, 11);
  generate();
  ASSERT_TRUE(d.boxes.empty());
  const Bitmap shot = d.grab(*Form2);
  ASSERT_EQ(shot.width(), 354);
  ASSERT_EQ(shot.height(), 246);
  for (forms::Label* label : {Form2->Label7, Form2->Label6}) {
    SCOPED_TRACE(label->name());
    const Bitmap own = label->render();
    const forms::Box b = label->box();
    ASSERT_EQ(own.width(), b.width);
    int differ = 0;
    for (int y = 0; y < own.height(); ++y)
      for (int x = 0; x < own.width(); ++x)
        if ((own.pixel(x, y) >> 24) == 0xFF && (shot.pixel(b.left + x, b.top + y) | 0xFF000000u) != own.pixel(x, y))
          ++differ;
    EXPECT_EQ(differ, 0);
  }
}

// A full name wider than any bitmap may be (7,000 "W" are 77,000 pixels): the window shows its
// right end, up to the label's right edge at 323, and nothing fails in a paint.
TEST_F(PreviewTest, AFullNameFarWiderThanTheWindowShowsItsVisibleEnd) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  const BitmapFont& font = BitmapFont::regular();
  for (std::size_t n : {std::size_t{8000}, std::size_t{100000}}) {
    SCOPED_TRACE(n);
    const std::string first(n, 'W');
    Form1->Edit1->setText(first);  // pasted, say
    Form1->Edit2->setText("Rossi");
    ASSERT_TRUE(d.activate(*Form1));
    d.click(*Form1->Button2);
    ASSERT_TRUE(d.waitFor([&] { return d.text(*Form2->Label7).size() == n + 6; }, 2000));
    EXPECT_TRUE(d.boxes.empty());
    const std::string full = first + " Rossi";
    EXPECT_EQ(Form2->Label7->box().width, font.textWidth(full));
    EXPECT_EQ(Form2->Label7->box().left + Form2->Label7->box().width, 323);
    // On the screen: the text's last 323 pixels, on the label's colour, but where the photo (made
    // after the label) lies over it.
    const forms::Box photo = Form2->Image2->box();
    const Bitmap shot = d.grab(*Form2);
    ASSERT_EQ(shot.width(), 354);
    ASSERT_EQ(shot.height(), 246);
    Bitmap end(323, 13, opaque(Form2->Label7->backColor()));
    font.draw(end, 323 - font.textWidth(full), 0, full, opaque(Form2->Label7->fontColor()));
    const int top = Form2->Label7->box().top;
    int differ = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 323; ++x)
        if (x < photo.left || x >= photo.left + photo.width) differ += opaque(shot.pixel(x, top + y)) != end.pixel(x, y);
    EXPECT_EQ(differ, 0);
    Form2->Close();
  }
}

// After the error box of a bad photo the focus is back in the preview, on the control it was on,
// so one click on "Chiudi l'anteprima" closes it: whether the box's closing leaves no window with
// the focus or the window manager hands it to the main window.
TEST_F(PreviewTest, AfterTheErrorBoxOneClickClosesThePreview) {
  struct Case {
    const char* name;
    std::function<void()> managerAfterBox;
  };
  const Case cases[] = {{"focus nowhere", {}}, {"main window focused", [this] { d.managerActivates(*Form1); }}};
  d.retype(*Form1->Edit7, dir.file("manca.bmp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.boxes.clear();
    d.afterBox = c.managerAfterBox;
    ASSERT_TRUE(d.activate(*Form1));
    d.click(*Form1->Button2);
    ASSERT_TRUE(d.waitFor([this] { return !d.boxes.empty(); }, 2000));
    ASSERT_TRUE(d.waitFor([this] { return d.activeForm() == Form2; }, 2000)) << "the focus did not come back";
    d.settle(50);
    EXPECT_EQ(d.activeForm(), Form2);
    EXPECT_EQ(d.focusedControl(), Form2->Button1);
    d.afterBox = {};
    d.click(*Form2->Button1);
    EXPECT_FALSE(d.visible(*Form2));
    EXPECT_EQ(d.boxes.size(), 1u) << "the click brought the error box again";
  }
}

// The generate button shows the preview with the focus, and it keeps it when the window manager,
// late, hands the focus to the main window (its answer to a box or dialog closed just before);
// the user's own click on the main window does move it.
TEST_F(PreviewTest, TheShownPreviewKeepsTheFocusAgainstALateChoiceOfTheWindowManager) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  d.retype(*Form1->Edit3, "Primo");
  generate();
  ASSERT_EQ(d.activeForm(), Form2);
  d.managerActivates(*Form1);
  d.settle(100);
  EXPECT_TRUE(d.waitFor([this] { return d.activeForm() == Form2; }, 2000));
  ASSERT_TRUE(d.activate(*Form1));  // the user's click
  d.retype(*Form1->Edit3, "Secondo");
  ASSERT_TRUE(d.activate(*Form2));
  EXPECT_EQ(d.text(*Form2->Label6), "Secondo");
  EXPECT_TRUE(d.boxes.empty());
}

// The generate button brings back a minimised preview, and "About..." a minimised About window,
// in front and with the focus.
TEST_F(PreviewTest, ShowingAMinimisedWindowRestoresIt) {
  d.retype(*Form1->Edit7, writePhoto("foto.bmp"));
  struct Case {
    forms::Form* window;
    std::function<void()> show;
  };
  const Case cases[] = {{Form2, [this] { d.click(*Form1->Button2); }},
                        {Form3, [this] { d.chooseMenu(*Form1->Help1, *Form1->About1); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->name());
    c.show();
    ASSERT_TRUE(d.waitFor([&] { return d.activeForm() == c.window; }, 2000));
    d.minimize(*c.window);
    ASSERT_TRUE(d.minimized(*c.window));
    ASSERT_TRUE(d.activate(*Form1));
    c.show();
    EXPECT_TRUE(d.waitFor([&] { return !d.minimized(*c.window); }, 2000)) << "still minimised";
    EXPECT_TRUE(d.waitFor([&] { return d.activeForm() == c.window; }, 2000));
    EXPECT_TRUE(d.visible(*c.window));
  }
  EXPECT_TRUE(d.boxes.empty());
}

// A megabyte of photo path fails as any missing photo does; the box shows the text's beginning
// and end around an ellipsis, with the period its rule gives.
TEST_F(PreviewTest, AMegabytePathFailsWithABoxOfAFewScreenfuls) {
  const std::string path = dir.file(std::string(1'000'000, 'd') + ".bmp");
  Form1->Edit7->setText(path);
  EXPECT_EQ(d.text(*Form1->Edit7).size(), path.size());
  d.click(*Form1->Button2);
  ASSERT_TRUE(d.waitFor([this] { return !d.boxes.empty(); }, 5000));
  ASSERT_EQ(d.boxes.size(), 1u);
  const std::string& shown = d.boxes[0].text;
  EXPECT_LE(shown.size(), 8010u);
  EXPECT_EQ(shown.rfind("Cannot open file ", 0), 0u) << shown.substr(0, 40);
  EXPECT_TRUE(shown.ends_with("dddd.bmp.")) << shown.substr(shown.size() - 40);
  EXPECT_NE(shown.find("\u2026"), std::string::npos);
  EXPECT_EQ(Form1->Edit7->text(), path);
}

struct PhotoFailure {
  const char* name;
  std::function<std::string(FormsTest&)> path;  // as typed into the photo path
  std::string boxText;                          // %s: the path
};

void PrintTo(const PhotoFailure& c, std::ostream* os) { *os << c.name; }

class PhotoFailureTest : public PreviewTest, public ::testing::WithParamInterface<PhotoFailure> {};

TEST_P(PhotoFailureTest, ErrorBoxAndThePreviousTextsStay) {
  const PhotoFailure& c = GetParam();
  const std::string path = c.path(*this);
  d.retype(*Form1->Edit7, path);
  fillEntries("Mario", "Rossi", "Nickname", 2, 2);
  generate();
  ASSERT_TRUE(d.visible(*Form2));
  ASSERT_EQ(d.boxes.size(), 1u);
  const std::size_t at = c.boxText.find("%s");
  const std::string expected =
      at == std::string::npos ? c.boxText : c.boxText.substr(0, at) + path + c.boxText.substr(at + 2);
  EXPECT_EQ(d.boxes[0].text, expected);
  EXPECT_EQ(d.boxes[0].title, kTitle);
  EXPECT_EQ(d.boxes[0].icon, BoxIcon::Error);
  EXPECT_EQ(d.boxes[0].buttons, 1);
  expectTexts({"000", "00", "Nick", "Nome-cognome"});
  EXPECT_EQ(Form2->Image2->picture().graphic(), nullptr);

  // The box closed: the focus back in the preview runs nothing again.
  d.settle(150);
  EXPECT_EQ(d.boxes.size(), 1u) << "closing the error box ran the activation again";

  // A real move of the focus between our windows does: the next attempt, with a good photo.
  ASSERT_TRUE(d.activate(*Form1));
  d.retype(*Form1->Edit7, writePhoto("buona.bmp"));
  ASSERT_TRUE(d.activate(*Form2));
  EXPECT_EQ(d.boxes.size(), 1u);
  expectTexts({"224", "77", "Nickname", "Mario Rossi"});
  const Graphic* good = Form2->Image2->picture().graphic();
  EXPECT_NE(good, nullptr);

  // And a failure now keeps those texts and that photo.
  ASSERT_TRUE(d.activate(*Form1));
  d.retype(*Form1->Edit7, path);
  fillEntries("X", "Y", "Z", 8, 8);
  ASSERT_TRUE(d.activate(*Form2));
  ASSERT_TRUE(d.waitFor([this] { return d.boxes.size() == 2; }, 2000));
  EXPECT_EQ(d.boxes[1].text, expected);
  expectTexts({"224", "77", "Nickname", "Mario Rossi"});
  EXPECT_EQ(Form2->Image2->picture().graphic(), good);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PhotoFailureTest,
    ::testing::Values(
        PhotoFailure{"DefaultPath", [](FormsTest&) { return std::string("C:\\windows\\nuvole.bmp"); },
                     "Cannot open file %s."},
        PhotoFailure{"EmptyPath", [](FormsTest&) { return std::string(); }, "Unknown picture file extension (.)"},
        PhotoFailure{"UnknownExtension", [](FormsTest&) { return std::string("photo.jpeg"); },
                     "Unknown picture file extension (.jpeg)"},
        PhotoFailure{"Folder",
                     [](FormsTest& self) {
                       std::filesystem::create_directory(self.dir.file("cartella.bmp"));
                       return self.dir.file("cartella.bmp");
                     },
                     "Cannot open file %s."},
        PhotoFailure{"DamagedBitmap",
                     [](FormsTest& self) {
                       const std::string p = self.dir.file("rotta.bmp");
                       test::writeAll(p, std::vector<std::byte>(30, std::byte{0x42}));
                       return p;
                     },
                     "Bitmap image is not valid."}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kovo::formstest
