// The preview window's activation: filling the card, refreshing on a real move of the focus, and
// keeping the previous card when the photo fails.
#include "forms/settings.h"
#include "forms/qt/qt_text.h"
#include "graphics/bitmap_font.h"
#include "graphics/bmp_reader.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

struct Texts {
  std::string day, month, nick, name;
};

void expectTexts(const Texts& t) {
  EXPECT_EQ(Form2->Label3->caption(), t.day);
  EXPECT_EQ(Form2->Label5->caption(), t.month);
  EXPECT_EQ(Form2->Label6->caption(), t.nick);
  EXPECT_EQ(Form2->Label7->caption(), t.name);
  EXPECT_EQ(Form2->Label1->caption(), "0001");
  EXPECT_EQ(Form2->Label2->caption(), "-");
  EXPECT_EQ(Form2->Label4->caption(), "-");
}

class PreviewTest : public UiTest {
 protected:
  void fillEntries(const std::string& first, const std::string& surname, const std::string& nick, const char* day,
                   const char* month) {
    retype(Form1->Edit1, first);
    retype(Form1->Edit2, surname);
    retype(Form1->Edit3, nick);
    pickFromList(Form1->ComboBox1, day);
    pickFromList(Form1->ComboBox2, month);
  }
  void generate() {
    click(Form1->Button2);
    // After an error box over it no window may be active, so this only waits.
    (void)QTest::qWaitFor([this] { return W(Form2)->isActiveWindow() || !boxes.empty(); }, 2000);
  }
};

TEST_F(PreviewTest, GenerateShowsThePreviewAndFillsTheCard) {
  const std::string photo = writePhoto("foto.bmp");
  retype(Form1->Edit7, photo);
  fillEntries("Mario", "Rossi", "Supermario", "31", "12");
  generate();
  ASSERT_TRUE(W(Form2)->isVisible());
  EXPECT_TRUE(boxes.empty());
  expectTexts({"28", "43", "Supermario", "Mario Rossi"});
  ASSERT_NE(Form2->Image2->picture().graphic(), nullptr);
  EXPECT_EQ(Form2->Image2->picture().width(), 20);
  // Right-justified: the full name keeps its right edge at 323 whatever its length.
  EXPECT_EQ(W(Form2->Label7)->geometry().right() + 1, 323);
  EXPECT_EQ(W(Form2->Label6)->x(), 128);
  EXPECT_EQ(W(Form2->Label3)->x(), 59);
}

TEST_F(PreviewTest, NothingSelectedGivesTheCodesOfIndexMinusOne) {
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  W(Form1->Edit1)->clear();
  generate();
  expectTexts({"245", "88", "", " "});
}

TEST_F(PreviewTest, UpperCaseExtensionLoadsLikeLowerCase) {
  const std::string photo = writePhoto("FOTO.BMP");
  retype(Form1->Edit7, photo);
  generate();
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(Form2->Image2->picture().graphic(), nullptr);
}

TEST_F(PreviewTest, RefreshesWhenTheFocusComesBackFromTheMainWindow) {
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  fillEntries("Anna", "Bianchi", "Annina", "1", "1");
  generate();
  expectTexts({"238", "86", "Annina", "Anna Bianchi"});

  ASSERT_TRUE(focus(Form1));
  fillEntries("Luca", "Verdi", "Lucky", "20", "2");
  expectTexts({"238", "86", "Annina", "Anna Bianchi"});  // nothing happens while the focus is away
  ASSERT_TRUE(focus(Form2));
  expectTexts({"105", "88", "Lucky", "Luca Verdi"});

  // From the About window too.
  Form3->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(W(Form3)));
  retype(Form1->Edit3, "Via About");
  ASSERT_TRUE(focus(Form2));
  EXPECT_EQ(Form2->Label6->caption(), "Via About");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PreviewTest, RefocusingTheSameWindowDoesNotRefresh) {
  // When a box or another program had the focus, the preview is still the last window of ours
  // that was active: getting the focus back is no move between our windows.
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  generate();
  ASSERT_EQ(Form2->Label6->caption(), "");
  QWidget elsewhere;  // a window that is none of the program's forms
  elsewhere.resize(50, 50);
  elsewhere.show();
  ASSERT_TRUE(focus(&elsewhere));
  retype(Form1->Edit3, "Changed");
  ASSERT_TRUE(focus(Form2));
  EXPECT_EQ(Form2->Label6->caption(), "");
  // Hiding the preview and showing it again is a move into it.
  Form2->Close();
  W(Form1->Button2)->click();
  ASSERT_TRUE(QTest::qWaitFor([] { return Form2->Label6->caption() == "Changed"; }, 2000));
}

// A full name wider than any bitmap may be (7,000 "W" are 77,000 pixels): the preview shows the
// right end, which its window can show, and nothing fails in a paint.
TEST_F(PreviewTest, AFullNameFarWiderThanTheWindowShowsItsVisibleEnd) {
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  const BitmapFont& font = BitmapFont::regular();
  for (std::size_t n : {std::size_t{7000}, std::size_t{8000}, std::size_t{100000}}) {
    SCOPED_TRACE(n);
    const std::string first(n, 'W');
    Form1->Edit1->setText(first);
    Form1->Edit2->setText("Rossi");
    ASSERT_TRUE(focus(Form1));
    click(Form1->Button2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form2->Label7->caption().size() == n + 6; }, 2000));
    EXPECT_TRUE(boxes.empty());
    const std::string full = first + " Rossi";
    EXPECT_EQ(W(Form2->Label7)->width(), font.textWidth(full));
    EXPECT_EQ(W(Form2->Label7)->geometry().right() + 1, 323);
    // Painted as the window shows it, and the label's visible part is the text's last 323 pixels.
    const QImage shot = W(Form2)->client()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(354, 246));
    const QImage shown = W(Form2->Label7)->render();
    ASSERT_EQ(shown.size(), QSize(323, 13));
    Bitmap end(323, 13, opaque(forms::renderColor(Form2->color())));
    font.draw(end, 323 - font.textWidth(full), 0, full, opaque(clWindowText));
    const QImage expected = forms::toQImage(end);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 323; ++x)
        ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    W(Form2)->hide();
  }
}

// After the error box of a bad photo the focus is back in the preview, where it was, so one
// click on "Chiudi l'anteprima" closes it: whether the box's closing leaves no window with the
// focus or the window manager hands it to the main window.
TEST_F(PreviewTest, AfterTheErrorBoxOneClickClosesThePreview) {
  struct Case {
    const char* name;
    std::function<void()> managerAfterBox;
  };
  const Case cases[] = {{"focus nowhere", {}}, {"main window focused", [] { W(Form1)->activateWindow(); }}};
  retype(Form1->Edit7, dir.file("manca.bmp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    afterBox = c.managerAfterBox;
    ASSERT_TRUE(focus(Form1));
    click(Form1->Button2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.empty(); }, 2000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(W(Form2), 2000)) << "the focus did not come back to the preview";
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), W(Form2));
    EXPECT_EQ(QApplication::focusWidget(), W(Form2->Button1));
    afterBox = {};
    click(Form2->Button1);
    EXPECT_FALSE(W(Form2)->isVisible());
    EXPECT_EQ(boxes.size(), 1u) << "the click brought the error box again";
  }
}

// The generate button shows the preview with the focus, and it keeps it when the window manager,
// late, hands the focus to the main window (its answer to a box or dialog closed just before);
// the user's own click on the main window does move it.
TEST_F(PreviewTest, TheShownPreviewKeepsTheFocusAgainstALateChoiceOfTheWindowManager) {
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  retype(Form1->Edit3, "Primo");
  click(Form1->Button2);
  ASSERT_TRUE(QTest::qWaitForWindowActive(W(Form2), 2000));
  W(Form1)->activateWindow();  // the window manager's late choice: no click, no key
  QTest::qWait(100);
  EXPECT_TRUE(QTest::qWaitForWindowActive(W(Form2), 2000));
  EXPECT_EQ(QApplication::activeWindow(), W(Form2));
  ASSERT_TRUE(focus(Form1));  // the user's click
  retype(Form1->Edit3, "Secondo");
  ASSERT_TRUE(focus(Form2));
  EXPECT_EQ(Form2->Label6->caption(), "Secondo");
  EXPECT_TRUE(boxes.empty());
}

// A photo path far longer than a box is wide: the error box breaks its text into lines inside
// the screen and shows every character of it.
TEST_F(PreviewTest, ALongErrorMessageIsWrappedInsideTheScreen) {
  const std::string prefix = "Cannot open file ", suffix = ".";
  std::string path = dir.file("Immagini/Vacanze 2023/");
  while (prefix.size() + path.size() + suffix.size() < 264) path += "IMG_20230812_101010_";
  path.resize(264 - prefix.size() - suffix.size() - 4);
  path += ".bmp";
  const std::string message = prefix + path + suffix;
  ASSERT_EQ(message.size(), 264u);
  retype(Form1->Edit7, path);
  generate();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, message);
  EXPECT_GT(boxes[0].lines, 1);
  EXPECT_TRUE(boxes[0].textShown) << "a line is wider than the box shows";
  EXPECT_TRUE(boxes[0].onScreen);
  // A short message keeps to one line.
  forms::ShowMessage("Uff..Sei un banale maschio...");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].lines, 1);
  EXPECT_TRUE(boxes[1].textShown);
}

// Every box shows the program's icon, over the windows that have none of their own too.
TEST_F(PreviewTest, BoxesShowTheProgramsIconOverEveryWindow) {
  for (forms::Form* covered : std::initializer_list<forms::Form*>{Form1, Form2, Form3}) {
    SCOPED_TRACE(W(covered)->objectName().toStdString());
    boxes.clear();
    covered->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W(covered), 2000));
    boxes.clear();  // the preview's activation may have shown the default photo's error
    forms::ShowMessage("Hahaha!!! Siete davvero degli illusi! ^^;");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].programIcon);
  }
}

// The generate button brings back a minimised preview, and "About..." a minimised About window,
// in front and with the focus.
TEST_F(PreviewTest, ShowingAMinimisedWindowRestoresIt) {
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  struct Case {
    forms::Form* window;
    std::function<void()> show;
  };
  const Case cases[] = {{Form2, [] { click(Form1->Button2); }}, {Form3, [] { Form1->About1Click(nullptr); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(W(c.window)->objectName().toStdString());
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W(c.window), 2000));
    W(c.window)->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return W(c.window)->isMinimized(); }, 2000));
    ASSERT_TRUE(focus(Form1));
    c.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !W(c.window)->isMinimized(); }, 2000)) << "still minimised";
    EXPECT_TRUE(QTest::qWaitForWindowActive(W(c.window), 2000));
    EXPECT_TRUE(W(c.window)->isVisible());
  }
  EXPECT_TRUE(boxes.empty());
}

struct PhotoFailure {
  const char* name;
  std::function<std::string(UiTest&)> path;  // as typed into the photo path
  std::string boxText;
};

// Named in test output by its name, not by its bytes.
void PrintTo(const PhotoFailure& c, std::ostream* os) { *os << c.name; }

class PhotoFailureTest : public PreviewTest, public ::testing::WithParamInterface<PhotoFailure> {};

TEST_P(PhotoFailureTest, ErrorBoxAndThePreviousTextsStay) {
  const PhotoFailure& c = GetParam();
  const std::string path = c.path(*this);
  retype(Form1->Edit7, path);
  fillEntries("Mario", "Rossi", "Nickname", "3", "3");
  generate();
  ASSERT_TRUE(W(Form2)->isVisible());
  ASSERT_EQ(boxes.size(), 1u);
  const std::string expected = c.boxText.find("%s") == std::string::npos
                                   ? c.boxText
                                   : c.boxText.substr(0, c.boxText.find("%s")) + path +
                                         c.boxText.substr(c.boxText.find("%s") + 2);
  EXPECT_EQ(boxes[0].text, expected);
  EXPECT_EQ(boxes[0].title, kTitle);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes[0].centred);
  expectTexts({"000", "00", "Nick", "Nome-cognome"});
  EXPECT_EQ(Form2->Image2->picture().graphic(), nullptr);

  // The box closed: the focus returning to the preview runs nothing again.
  W(Form2)->activateWindow();
  QTest::qWait(100);
  EXPECT_EQ(boxes.size(), 1u) << "closing the error box ran the activation again";

  // A real move of the focus between our windows does: the next attempt, with a good photo.
  ASSERT_TRUE(focus(Form1));
  retype(Form1->Edit7, writePhoto("buona.bmp"));
  ASSERT_TRUE(focus(Form2));
  EXPECT_EQ(boxes.size(), 1u);
  expectTexts({"224", "77", "Nickname", "Mario Rossi"});
  EXPECT_NE(Form2->Image2->picture().graphic(), nullptr);

  // And a failure now keeps those texts and that photo.
  const Graphic* good = Form2->Image2->picture().graphic();
  ASSERT_TRUE(focus(Form1));
  retype(Form1->Edit7, path);
  fillEntries("X", "Y", "Z", "9", "9");
  W(Form2)->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([this] { return boxes.size() == 2; }, 2000));
  expectTexts({"224", "77", "Nickname", "Mario Rossi"});
  EXPECT_EQ(Form2->Image2->picture().graphic(), good);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, PhotoFailureTest,
    ::testing::Values(
        PhotoFailure{"DefaultPath", [](UiTest&) { return std::string("C:\\windows\\nuvole.bmp"); },
                     "Cannot open file %s."},
        PhotoFailure{"EmptyPath", [](UiTest&) { return std::string(); }, "Unknown picture file extension (.)"},
        PhotoFailure{"UnknownExtension", [](UiTest&) { return std::string("photo.jpeg"); },
                     "Unknown picture file extension (.jpeg)"},
        PhotoFailure{"Folder",
                     [](UiTest& self) {
                       std::filesystem::create_directory(self.dir.file("cartella.bmp"));
                       return self.dir.file("cartella.bmp");
                     },
                     "Cannot open file %s."},
        PhotoFailure{"DamagedBitmap", [](UiTest& self) {
                       const std::string p = self.dir.file("rotta.bmp");
                       test::writeAll(p, std::vector<std::byte>(30, std::byte{0x42}));
                       return p;
                     },
                     "Bitmap image is not valid."}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kovo::uitest
