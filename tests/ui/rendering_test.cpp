// What the windows show: labels in our bitmap font matching the saved card, the template shifted
// in the preview, icons over what lies beneath, and crisp whole-pixel scaling.
#include <cstdlib>

#include "card/card_composer.h"
#include "graphics/bitmap_font.h"
#include "graphics/canvas.h"
#include "graphics/cp1252.h"
#include "graphics/graphic.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }
QColor qc(Color c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// The window's client area as painted, at 96 dpi.
QImage clientImage(forms::Form* f) {
  return W(f)->client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

using RenderingTest = UiTest;

TEST_F(RenderingTest, PreviewLabelsShowThePixelsOfTheSavedCard) {
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  // Pasted rather than typed: the test's key events are ASCII only.
  Form1->Edit1->setText("Èva");
  Form1->Edit2->setText("Žák");
  Form1->Edit3->setText("€uro");
  click(Form1->Button2);
  ASSERT_TRUE(QTest::qWaitFor([] { return Form2->Label6->caption() == "€uro"; }, 2000));
  const Bitmap card = card::composeCard(Form2->cardFace());
  // The nickname label and the card's nickname box: same glyphs, same white box, same size.
  const QImage nick = W(Form2->Label6)->render();
  const int w = BitmapFont::regular().textWidth(utf8ToCp1252("€uro"));
  ASSERT_EQ(nick.width(), w);
  ASSERT_EQ(nick.height(), 13);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(nick.pixel(x, y), card.pixel(card::kNicknameAt.x + x, card::kNicknameAt.y + y)) << x << "," << y;
  EXPECT_EQ(W(Form2->Label6)->width(), w);
}

TEST_F(RenderingTest, PreviewShowsTheTemplateShiftedAndTheWindowColourWhite) {
  Form2->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form2)));
  const QImage shot = clientImage(Form2);
  ASSERT_EQ(shot.size(), QSize(354, 246));
  const Bitmap& tpl = card::cardTemplate();
  // Away from the labels and the photo the window shows template column x + 8.
  for (QPoint p : {QPoint(0, 0), QPoint(0, 100), QPoint(150, 20), QPoint(200, 170), QPoint(340, 205), QPoint(300, 90)})
    EXPECT_EQ(at(shot, p.x(), p.y()), qc(tpl.pixel(p.x() + 8, p.y()))) << p.x() << "," << p.y();
  // The strip below the 210-row template shows the window's colour: clNone renders white.
  for (int x : {0, 100, 353}) EXPECT_EQ(at(shot, x, 212), QColor(255, 255, 255));
  // Bold number labels are black, transparent over the template.
  bool black = false;
  for (int y = 128; y < 141; ++y)
    for (int x = 24; x < 53; ++x) black = black || at(shot, x, y) == QColor(0, 0, 0);
  EXPECT_TRUE(black);
}

TEST_F(RenderingTest, MainWindowIsBlackWithRedLabels) {
  const QImage shot = clientImage(Form1);
  ASSERT_EQ(shot.size(), QSize(346, 333));
  EXPECT_EQ(at(shot, 340, 5), QColor(0, 0, 0));
  EXPECT_EQ(at(shot, 100, 140), QColor(0, 0, 0));
  int red = 0;
  for (int y = 0; y < 13; ++y)
    for (int x = 16; x < 16 + W(Form1->Label1)->width(); ++x) red += at(shot, x, y) == QColor(255, 0, 0);
  EXPECT_GT(red, 20) << "\"Nome\" is drawn in red";
}

TEST_F(RenderingTest, AnIconPhotoSitsAtItsOwnSizeOverTheTemplate) {
  Form2->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form2)));
  // 8 x 8: opaque red, except a transparent left half of the first row.
  Bitmap icon(8, 8, rgb(255, 0, 0));
  for (int x = 0; x < 4; ++x) icon.setPixel(x, 0, Color{0});
  Form2->Image2->setGraphic(std::make_shared<IconGraphic>(icon));
  const QImage shot = clientImage(Form2);
  const Bitmap& tpl = card::cardTemplate();
  const int ix = W(Form2->Image2)->x(), iy = W(Form2->Image2)->y();
  EXPECT_EQ(at(shot, ix + 5, iy + 5), QColor(255, 0, 0));
  EXPECT_EQ(at(shot, ix + 1, iy), qc(tpl.pixel(ix + 1 + 8, iy))) << "transparent icon pixels show the template";
  EXPECT_EQ(at(shot, ix + 20, iy + 20), qc(tpl.pixel(ix + 20 + 8, iy + 20))) << "the icon is not stretched";
}

// A metafile as every player plays one: into its rectangle, which it leaves opaque, drawing a
// black line across the middle and nothing else.
class LineMetafile final : public Graphic {
 public:
  Kind kind() const override { return Kind::Metafile; }
  int width() const override { return 40; }
  int height() const override { return 40; }
  void draw(Canvas& canvas, const Rect& r) const override {
    Bitmap& b = canvas.bitmap();
    const int mid = (r.top + r.bottom) / 2;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, b.height()); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, b.width()); ++x)
        b.setPixel(x, y, y == mid ? rgb(0, 0, 0) : opaque(b.pixel(x, y)));
  }
};

TEST_F(RenderingTest, AMetafilePhotoShowsWhatLiesBeneathAsTheSavedCardDoes) {
  Form2->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form2)));
  auto photo = std::make_shared<LineMetafile>();
  Form2->Image2->setGraphic(photo);
  const QImage shot = clientImage(Form2);
  const Bitmap& tpl = card::cardTemplate();
  const QRect area = W(Form2->Image2)->geometry();
  const int mid = area.top() + area.height() / 2;
  int differ = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor expected = y == mid ? QColor(0, 0, 0) : qc(tpl.pixel(x + 8, y));
      differ += at(shot, x, y) != expected;
    }
  EXPECT_EQ(differ, 0) << "of " << area.width() * area.height() << " photo pixels";
  // The saved card: the template's photo frame shows beneath the same metafile.
  card::CardFace face = Form2->cardFace();
  face.photo = photo;
  const Bitmap card = card::composeCard(face);
  const Rect r = card::kPhotoRect;
  EXPECT_EQ(card.pixel(r.left + 1, r.top + 1), tpl.pixel(r.left + 1, r.top + 1));
  EXPECT_EQ(card.pixel(r.left + 1, (r.top + r.bottom) / 2), opaque(rgb(0, 0, 0)));
}

TEST_F(RenderingTest, AStretchedPhotoFillsItsControl) {
  retype(Form1->Edit7, writePhoto("foto.bmp", 4, 4));
  click(Form1->Button2);
  ASSERT_TRUE(QTest::qWaitFor([] { return Form2->Image2->picture().graphic() != nullptr; }, 2000));
  const QImage img = W(Form2->Image2)->render();
  ASSERT_EQ(img.size(), QSize(97, 121));
  EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 200));
  EXPECT_EQ(img.pixelColor(96, 120), QColor(36, 24, 200));
}

// Run with QT_SCALE_FACTOR=2 (ctest ui.scaled): twice the device pixels, each one of ours a
// 2 x 2 square.
class ScaledTest : public UiTest {
 protected:
  void SetUp() override {
    const char* expect = std::getenv("KOVO_EXPECT_SCALE");
    if (!expect) GTEST_SKIP() << "runs under QT_SCALE_FACTOR=2 (ctest -R ui.scaled)";
    UiTest::SetUp();
  }
};

TEST_F(ScaledTest, WindowsScaleInProportionAndStayCrisp) {
  ASSERT_DOUBLE_EQ(W(Form1)->devicePixelRatioF(), 2.0);
  EXPECT_EQ(W(Form1)->client()->size(), QSize(346, 333)) << "layout units stay at 96 dpi";
  Form2->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form2)));
  const QImage shot = W(Form2)->client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(708, 492));
  // Each 2 x 2 block is one colour: nearest-neighbour, no smoothing, over the template and labels.
  int mixed = 0;
  for (int y = 0; y + 1 < 420; y += 2)
    for (int x = 0; x + 1 < 708; x += 2) {
      const QRgb c = shot.pixel(x, y);
      mixed += shot.pixel(x + 1, y) != c || shot.pixel(x, y + 1) != c || shot.pixel(x + 1, y + 1) != c;
    }
  EXPECT_EQ(mixed, 0);
  const Bitmap& tpl = card::cardTemplate();
  EXPECT_EQ(shot.pixelColor(2 * 150, 2 * 20), qc(tpl.pixel(158, 20)));
  // Label pixels too: the nickname's text box.
  const QImage label = W(Form2->Label6)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(label.size(), 2 * W(Form2->Label6)->size());
}

}  // namespace
}  // namespace kovo::uitest
