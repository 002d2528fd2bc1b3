// One face for every text of the windows: each control draws its text with the very pixels our
// bitmap font gives a label, in one colour, with no grey; the radio group's caption sits on the
// top line of a frame seen on black.
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "card/card_composer.h"
#include "forms/controls.h"
#include "forms/qt/qt_fonts.h"
#include "graphics/bitmap_font.h"
#include "graphics/cp1252.h"
#include "outline_fonts.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

using Points = std::set<std::pair<int, int>>;

// The points of `ink`, moved so that their bounding box starts at 0, 0.
Points normalised(const Points& ink) {
  if (ink.empty()) return {};
  int x0 = ink.begin()->first, y0 = ink.begin()->second;
  for (auto [x, y] : ink) x0 = std::min(x0, x), y0 = std::min(y0, y);
  Points out;
  for (auto [x, y] : ink) out.insert({x - x0, y - y0});
  return out;
}

// What a label draws for `utf8`: the set pixels of the bitmap font.
Points labelInk(const std::string& utf8, bool bold) {
  const std::string text = utf8ToCp1252(utf8);
  const BitmapFont& font = bold ? BitmapFont::bold() : BitmapFont::regular();
  Bitmap b(font.textWidth(text) + 2, BitmapFont::kCellHeight, clWhite);
  font.draw(b, 1, 0, text, clBlack);
  Points ink;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.pixel(x, y) == opaque(clBlack)) ink.insert({x, y});
  return normalised(ink);
}

struct Seen {
  Points ink;      // pixels of exactly the text colour, normalised
  int grey = 0;    // pixels in the text's box that are neither the text colour nor the background
};

// The text a control shows inside `region` (its own coordinates) in `colour`. The background is
// the commonest other colour of each row, so a button's shaded face counts as one.
Seen seenText(QWidget* w, QRect region, QColor colour) {
  const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  region &= img.rect();
  Points ink;
  std::vector<QRgb> back(static_cast<std::size_t>(img.height()), 0);
  for (int y = region.top(); y <= region.bottom(); ++y) {
    std::map<QRgb, int> others;
    for (int x = region.left(); x <= region.right(); ++x) {
      const QRgb c = img.pixel(x, y) | 0xFF000000u;
      if (c == colour.rgb()) ink.insert({x, y});
      else ++others[c];
    }
    int most = 0;
    for (auto [c, n] : others)
      if (n > most) back[static_cast<std::size_t>(y)] = c, most = n;
  }
  Seen s;
  if (ink.empty()) return s;
  int x0 = region.right(), y0 = region.bottom(), x1 = region.left(), y1 = region.top();
  for (auto [x, y] : ink) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const QRgb c = img.pixel(x, y) | 0xFF000000u;
      s.grey += c != colour.rgb() && c != back[static_cast<std::size_t>(y)];
    }
  s.ink = normalised(ink);
  return s;
}

int differing(const Points& a, const Points& b) {
  int n = 0;
  for (const auto& p : a) n += !b.count(p);
  for (const auto& p : b) n += !a.count(p);
  return n;
}

struct TextCase {
  const char* what;
  std::string text;
  QWidget* (*widget)();
  QRect (*region)(QWidget*);  // where the text is, away from frames and arrows
  QColor colour;
};

QRect inside(QWidget* w) { return w->rect().adjusted(3, 3, -3, -3); }
// A combo box's text field, left of its arrow.
QRect comboText(QWidget* w) { return static_cast<QComboBox*>(w)->lineEdit()->geometry(); }
QRect radioText(QWidget* w) { return QRect(16, 0, w->width() - 16, w->height()); }
// The caption's gap in the frame's top line.
QRect groupCaption(QWidget* w) {
  const int width = BitmapFont::regular().textWidth(static_cast<QGroupBox*>(w)->title().toStdString());
  return QRect(forms::RadioGroup::kCaptionLeft - 1, 0, width + 2, 13);
}

const QColor kBlack(0, 0, 0), kRed(255, 0, 0);

using FaceTest = UiTest;

TEST_F(FaceTest, ControlsDrawTheirTextWithTheLabelsPixels) {
  const TextCase cases[] = {
      {"day prompt", "Giorno", []() -> QWidget* { return W(Form1->ComboBox1); }, comboText, kBlack},
      {"month prompt", "Mese", []() -> QWidget* { return W(Form1->ComboBox2); }, comboText, kBlack},
      {"blood group prompt", "Gruppo Sanguigno", []() -> QWidget* { return W(Form1->ComboBox3); }, comboText, kBlack},
      {"edit field", "Kg:", []() -> QWidget* { return W(Form1->Edit5); }, inside, kBlack},
      {"photo path", "C:\\windows\\nuvole.bmp", []() -> QWidget* { return W(Form1->Edit7); }, inside, kBlack},
      {"radio group caption", "Sex", []() -> QWidget* { return W(Form1->RadioGroup1); }, groupCaption, kRed},
      {"radio item", "Femmina", []() -> QWidget* { return W(Form1->RadioGroup1)->button(1); }, radioText, kRed},
      {"check box", "RH+", []() -> QWidget* { return W(Form1->CheckBox1); }, radioText, kRed},
      {"button", "Change...", []() -> QWidget* { return W(Form1->Button1); }, inside, kBlack},
      {"generate button", "[>>>>>>>>>Genera<<<<<<<<<]", []() -> QWidget* { return W(Form1->Button2); }, inside, kBlack},
      {"preview button", "Chiudi l'anteprima", []() -> QWidget* { return W(Form2->Button1); }, inside, kBlack},
  };
  Form2->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form2)));
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget* w = c.widget();
    const Seen seen = seenText(w, c.region(w), c.colour);
    const Points expected = labelInk(c.text, false);
    ASSERT_FALSE(seen.ink.empty()) << "no text in its colour";
    EXPECT_EQ(differing(seen.ink, expected), 0) << seen.ink.size() << " pixels seen, " << expected.size() << " expected";
    EXPECT_EQ(seen.grey, 0);
  }
}

TEST_F(FaceTest, MenusAndDropDownListsDrawTheirTextWithTheLabelsPixels) {
  QMenuBar* bar = W(Form1->MainMenu1);
  for (forms::MenuItem* m : {Form1->File1, Form1->Help1}) {
    SCOPED_TRACE(W(m)->text().toStdString());
    const Seen seen = seenText(bar, bar->actionGeometry(W(m)), kBlack);
    EXPECT_EQ(differing(seen.ink, labelInk(W(m)->text().toStdString(), false)), 0);
    EXPECT_EQ(seen.grey, 0);
  }
  // An item of an open menu, and the separator below it, which is a line and no text.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(W(Form1->File1)).center());
  QMenu* drop = W(Form1->File1)->dropDown();
  ASSERT_TRUE(QTest::qWaitFor([drop] { return drop->isVisible(); }, 2000));
  const Seen item = seenText(drop, drop->actionGeometry(W(Form1->Salvacome1)).adjusted(2, 1, -2, -1), kBlack);
  EXPECT_EQ(differing(item.ink, labelInk("Salva come...", false)), 0);
  EXPECT_EQ(item.grey, 0);
  EXPECT_TRUE(seenText(drop, drop->actionGeometry(W(Form1->N1)), kBlack).ink.empty()) << "a separator shows no \"-\"";
  QTest::keyClick(drop, Qt::Key_Escape);

  // A row of an open drop-down list.
  forms::ComboBox* box = Form1->ComboBox3;
  QTest::mouseClick(W(box), Qt::LeftButton, {}, QPoint(W(box)->width() - 4, W(box)->height() / 2));
  QAbstractItemView* list = W(box)->view();
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
  const QRect row = list->visualRect(W(box)->model()->index(2, 0));
  const Seen ab = seenText(list->viewport(), row, kBlack);
  EXPECT_EQ(differing(ab.ink, labelInk("AB", false)), 0);
  EXPECT_EQ(ab.grey, 0);
  QTest::keyClick(list, Qt::Key_Escape);
}

TEST_F(FaceTest, MessageBoxesDrawTheirTextWithTheLabelsPixels) {
  Points seen;
  int grey = -1;
  forms::setModalHook([&](QDialog& d) {
    if (auto* label = d.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      const Seen s = seenText(label, label->rect(), label->palette().color(QPalette::WindowText));
      seen = s.ink;
      grey = s.grey;
    }
    d.reject();
  });
  forms::ShowMessage("Uff..Sei un banale maschio...");
  EXPECT_EQ(differing(seen, labelInk("Uff..Sei un banale maschio...", false)), 0);
  EXPECT_EQ(grey, 0);
}

TEST_F(FaceTest, RadioGroupCaptionSitsOnTheTopLineOfAVisibleFrame) {
  const QImage shot = W(Form1)->client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect g = W(Form1->RadioGroup1)->geometry();
  ASSERT_EQ(g, QRect(144, 48, 97, 113));
  // The frame's top line, right of the caption: the first row below the group's top that is
  // not black. Its colour stands out on the black window.
  const int x = g.left() + 70;
  int top = -1;
  for (int y = g.top(); y < g.bottom() && top < 0; ++y)
    if (shot.pixel(x, y) != qRgb(0, 0, 0)) top = y;
  EXPECT_EQ(top, g.top() + forms::RadioGroup::kFrameTop);
  EXPECT_GE(qGray(shot.pixel(x, top)), 100) << "the frame is seen on black";
  // The left and bottom lines too.
  EXPECT_GE(qGray(shot.pixel(g.left(), g.top() + 60)), 100);
  EXPECT_GE(qGray(shot.pixel(g.left() + 40, g.bottom())), 100);
  // The caption's red text reaches above and below the top line, and the line stops short of it.
  int above = 0, below = 0;
  for (int y = g.top(); y < g.top() + 13; ++y)
    for (int cx = g.left() + 8; cx < g.left() + 28; ++cx)
      if (shot.pixel(cx, y) == qRgb(255, 0, 0)) (y < top ? above : below) += 1;
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
  EXPECT_NE(shot.pixel(g.left() + 20, top), qRgb(128, 128, 128));
  // Every item lies inside the frame, below its top line.
  for (int i = 0; i < W(Form1->RadioGroup1)->count(); ++i) {
    const QRect b = W(Form1->RadioGroup1)->button(i)->geometry();
    EXPECT_GT(b.top(), forms::RadioGroup::kFrameTop + 1) << i;
    EXPECT_LT(b.bottom(), g.height() - 2) << i;
    EXPECT_GT(b.left(), 1) << i;
    EXPECT_LT(b.right(), g.width() - 2) << i;
  }
}


// Run with a fractional QT_SCALE_FACTOR (ctest ui.scaled_fraction.*, 1.25, 1.5 and 1.75): the
// windows in proportion, text still in two colours, labels drawn as the controls draw, pictures
// with their own pixels.
class FractionalScaleTest : public UiTest {
 protected:
  void SetUp() override {
    const char* expect = std::getenv("KOVO_EXPECT_SCALE");
    factor = expect ? std::atof(expect) : 1.0;
    if (factor == static_cast<int>(factor)) GTEST_SKIP() << "runs under a fractional QT_SCALE_FACTOR (ctest -R ui.scaled_fraction)";
    UiTest::SetUp();
  }
  double factor = 1.0;
};

// Ink in `colour` inside `w` (device pixels), and the pixels of the text's box that are neither
// the ink nor the row's background.
// A label's text reaches its edges; a control's frame is kept out.
Seen seenDevice(QWidget* w, QColor colour) {
  const qreal r = w->devicePixelRatioF();
  const int margin = dynamic_cast<forms::qt::LabelWidget*>(w) ? 0 : 2;
  const QRect logical = w->rect().adjusted(margin, margin, -margin, -margin);
  const QRect device(qRound(logical.x() * r), qRound(logical.y() * r), qRound(logical.width() * r),
                     qRound(logical.height() * r));
  return seenText(w, device, colour);
}

TEST_F(FractionalScaleTest, WindowsScaleInProportionWithTwoColouredText) {
  ASSERT_DOUBLE_EQ(W(Form1)->devicePixelRatioF(), factor);
  EXPECT_EQ(W(Form1)->client()->size(), QSize(346, 333)) << "layout units stay at 96 dpi";
  const QImage client = W(Form1)->client()->grab().toImage();
  EXPECT_NEAR(client.width(), 346 * factor, 1);
  EXPECT_NEAR(client.height(), 333 * factor, 1);
  struct Case {
    const char* what;
    QWidget* widget;
    QColor colour;
  };
  const Case cases[] = {
      {"edit field", W(Form1->Edit5), kBlack},     {"combo prompt", W(Form1->ComboBox3)->lineEdit(), kBlack},
      {"label", W(Form1->Label5), kRed},           {"radio item", W(Form1->RadioGroup1)->button(2), kRed},
      {"button", W(Form1->Button1), kBlack},       {"check box", W(Form1->CheckBox1), kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Seen seen = seenDevice(c.widget, c.colour);
    EXPECT_GT(seen.ink.size(), 20u);
    EXPECT_EQ(seen.grey, 0) << "no antialiasing grey beside the text";
  }
}

// The glyphs of `ink`, split at the columns without ink, each normalised.
std::vector<Points> glyphsOf(const Points& ink) {
  std::map<int, Points> columns;
  for (auto [x, y] : ink) columns[x].insert({x, y});
  std::vector<Points> glyphs;
  Points current;
  int last = -2;
  for (const auto& [x, points] : columns) {
    if (x != last + 1 && !current.empty()) glyphs.push_back(normalised(current)), current.clear();
    current.insert(points.begin(), points.end());
    last = x;
  }
  if (!current.empty()) glyphs.push_back(normalised(current));
  return glyphs;
}

TEST_F(FractionalScaleTest, ALetterLooksTheSameWhereverItStands) {
  // "s" is 5 pixels wide, a fraction of device pixels (7.5 at 1.5): scaled pixel by pixel, some
  // would come out a column wider than others. Drawn as the controls draw, each one is the same.
  ASSERT_EQ(BitmapFont::regular().advance('s') % 2, 1);
  Form2->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form2)));
  Form2->Label6->setCaption("ssssss");
  Form1->Edit5->setText("ssssss");
  for (QWidget* w : std::initializer_list<QWidget*>{W(Form2->Label6), W(Form1->Edit5)}) {
    SCOPED_TRACE(w->objectName().toStdString());
    const Seen seen = seenDevice(w, kBlack);
    EXPECT_EQ(seen.grey, 0);
    const std::vector<Points> glyphs = glyphsOf(seen.ink);
    ASSERT_EQ(glyphs.size(), 6u);
    for (std::size_t i = 1; i < glyphs.size(); ++i) EXPECT_EQ(differing(glyphs[i], glyphs[0]), 0) << "letter " << i;
  }
  // The label's letter is the field's letter.
  EXPECT_EQ(differing(glyphsOf(seenDevice(W(Form2->Label6), kBlack).ink)[0], glyphsOf(seenDevice(W(Form1->Edit5), kBlack).ink)[0]), 0);
}

TEST_F(FractionalScaleTest, TheTemplateKeepsItsOwnPixels) {
  Form2->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form2)));
  const QImage shot = W(Form2)->client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const Bitmap& tpl = card::cardTemplate();
  // Right of the photo and below the texts every device pixel is one of the template's pixels
  // next to where it maps: nearest neighbour, never a blend.
  int blended = 0;
  for (int dy = static_cast<int>(150 * factor); dy < static_cast<int>(200 * factor); ++dy)
    for (int dx = static_cast<int>(120 * factor); dx < static_cast<int>(333 * factor); ++dx) {
      const QRgb c = shot.pixel(dx, dy) | 0xFF000000u;
      bool found = false;
      const int my = static_cast<int>(dy / factor), mx = static_cast<int>(dx / factor);
      for (int sy = my - 1; sy <= my + 1 && !found; ++sy)
        for (int sx = mx - 1; sx <= mx + 1 && !found; ++sx)
          found = (opaque(tpl.pixel(sx + 8, sy)) | 0xFF000000u) == c;
      blended += !found;
    }
  EXPECT_EQ(blended, 0);
}


TEST_F(FractionalScaleTest, AFullNameFarWiderThanTheWindowShowsItsEnd) {
  Form2->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form2)));
  // The right-justified name ends at x 323; its last letters look the same however long it is.
  auto end = [] {
    return W(Form2)->client()->grab(QRect(323 - 40, 64, 40, 13)).toImage().convertToFormat(QImage::Format_RGB32);
  };
  // The two texts differ by a multiple of 4 pixels (99,996 W's), so at a factor in quarters both
  // labels start at the same fraction of a device pixel and the letters fall on the grid alike.
  Form2->Label7->setCaption("WWWW Rossi");
  const QImage shortName = end();
  Form2->Label7->setCaption(std::string(100000, 'W') + " Rossi");
  const QImage longName = end();
  ASSERT_EQ(shortName.size(), longName.size());
  int differ = 0, ink = 0;
  for (int y = 0; y < shortName.height(); ++y)
    for (int x = 0; x < shortName.width(); ++x) {
      differ += shortName.pixel(x, y) != longName.pixel(x, y);
      ink += shortName.pixel(x, y) == qRgb(0, 0, 0);
    }
  EXPECT_GT(ink, 30) << "\"Rossi\" is drawn";
  EXPECT_EQ(differ, 0);
}

TEST(OutlineFacesTest, AFaceQtCannotUseIsRefusedWithItsName) {
  const auto good = res::fontRegularTtf();
  const std::vector<std::byte> text = {std::byte{'k'}, std::byte{'o'}, std::byte{'v'}, std::byte{'o'}};
  const std::vector<std::byte> truncated(good.begin(), good.begin() + 64);
  struct Case {
    const char* what;
    std::span<const std::byte> regular, bold;
    const char* refused;  // the face named in the message, null when both are taken
  };
  const Case cases[] = {
      {"empty regular", {}, res::fontBoldTtf(), "Kovo Sans Regular"},
      {"text for a font", text, res::fontBoldTtf(), "Kovo Sans Regular"},
      {"truncated bold", good, truncated, "Kovo Sans Bold"},
      {"the faces the program carries", good, res::fontBoldTtf(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.refused) {
      EXPECT_NO_THROW(forms::registerOutlineFaces(c.regular, c.bold));
      continue;
    }
    try {
      forms::registerOutlineFaces(c.regular, c.bold);
      ADD_FAILURE() << "taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
    }
  }
  // The windows' font is the carried face, whole.
  EXPECT_EQ(QFontInfo(forms::qtFont(forms::FontDef{})).family(), QStringLiteral("Kovo Sans"));
  EXPECT_EQ(QFontInfo(forms::qtFont(forms::FontDef{"MS Sans Serif", -11, true})).bold(), true);
}

// Run with QT_SCALE_FACTOR=2 (ctest ui.scaled): a control's text is the label font's pixels,
// each a 2 x 2 square, as the labels beside it are.
class ScaledFaceTest : public UiTest {
 protected:
  void SetUp() override {
    if (!std::getenv("KOVO_EXPECT_SCALE") || std::string(std::getenv("KOVO_EXPECT_SCALE")) != "2")
      GTEST_SKIP() << "runs under QT_SCALE_FACTOR=2 (ctest -R ui.scaled)";
    UiTest::SetUp();
  }
};

Points doubled(const Points& ink) {
  Points out;
  for (auto [x, y] : ink)
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) out.insert({2 * x + dx, 2 * y + dy});
  return out;
}

TEST_F(ScaledFaceTest, ControlsDrawTheLabelsPixelsTwiceAsLarge) {
  ASSERT_DOUBLE_EQ(W(Form1)->devicePixelRatioF(), 2.0);
  struct Case {
    const char* text;
    QWidget* widget;
    QColor colour;
  };
  const Case cases[] = {
      {"Gruppo Sanguigno", W(Form1->ComboBox3)->lineEdit(), kBlack},
      {"Kg:", W(Form1->Edit5), kBlack},
      {"Femmina", W(Form1->RadioGroup1)->button(1), kRed},
      {"Gruppo sanguigno", W(Form1->Label5), kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Seen seen = seenDevice(c.widget, c.colour);
    EXPECT_EQ(differing(seen.ink, doubled(labelInk(c.text, false))), 0);
    EXPECT_EQ(seen.grey, 0);
  }
}

}  // namespace
}  // namespace kovo::uitest
