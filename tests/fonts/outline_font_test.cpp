// The outline faces drawn by Qt give the bitmap font's pixels: at pixel size 11 (96 dpi) and at
// 22 (twice that), without antialiasing, regular and bold; without hinting as the windows draw
// them, and with light or full hinting too, since the outlines lie on the pixel grid.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <utility>
#include <vector>
#include <string>

#include "graphics/bitmap_font.h"
#include "graphics/cp1252.h"
#include "outline_fonts.h"

namespace kovo {
namespace {

// The two faces registered with Qt, once a process, as the program does at start-up.
std::vector<int> registeredFonts() {
  static const std::vector<int> ids = [] {
    std::vector<int> out;
    for (auto bytes : {res::fontRegularTtf(), res::fontBoldTtf()})
      out.push_back(QFontDatabase::addApplicationFontFromData(
          QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))));
    return out;
  }();
  return ids;
}

QFont outlineFont(bool bold, int scale, QFont::HintingPreference hinting = QFont::PreferNoHinting) {
  registeredFonts();
  QFont f(QStringLiteral("Kovo Sans"));
  f.setPixelSize(11 * scale);
  f.setBold(bold);
  // No other face may stand in for a glyph: a missing one must show as a difference.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
  f.setHintingPreference(hinting);
  return f;
}

constexpr int kMargin = 4;

// `utf8` drawn by Qt in the outline face, black on white, the text cell's top-left at
// (kMargin, kMargin) * scale.
QImage drawnByQt(const std::string& utf8, bool bold, int scale, QFont::HintingPreference hinting, int width,
                 int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);  // 96 dpi
  image.setDotsPerMeterY(3780);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(outlineFont(bold, scale, hinting));
  p.setPen(Qt::black);
  p.drawText(QPoint(kMargin * scale, (kMargin + BitmapFont::kBaseline) * scale), QString::fromUtf8(utf8));
  return image;
}

// The same text drawn by the bitmap font, each pixel as a scale x scale square.
Bitmap drawnByBitmapFont(const std::string& cp1252, bool bold, int scale, int width, int height) {
  const BitmapFont& f = bold ? BitmapFont::bold() : BitmapFont::regular();
  Bitmap one(width / scale, height / scale, clWhite);
  f.draw(one, kMargin, kMargin, cp1252, clBlack);
  Bitmap out(width, height, clWhite);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.setPixel(x, y, one.pixel(x / scale, y / scale));
  return out;
}

struct Comparison {
  int differing = 0, grey = 0;
  std::string map;  // rows of the picture: '#' ink in both, 'q' only Qt's, 'b' only the bitmap's
};

Comparison compare(const QImage& qt, const Bitmap& bitmap) {
  Comparison c;
  for (int y = 0; y < qt.height(); ++y) {
    for (int x = 0; x < qt.width(); ++x) {
      const QRgb q = qt.pixel(x, y) & 0xFFFFFF;
      if (q != 0 && q != 0xFFFFFF) ++c.grey;
      const bool qInk = q != 0xFFFFFF;
      const bool bInk = (bitmap.pixel(x, y) & 0xFFFFFF) == 0;
      if (qInk != bInk) ++c.differing;
      c.map += qInk && bInk ? '#' : qInk ? 'q' : bInk ? 'b' : '.';
    }
    c.map += '\n';
  }
  return c;
}

// Every character of Windows-1252 that has one, from the space on, 32 to a line. Not the soft
// hyphen: Qt's text layout shows it only where it breaks a line, as it should.
std::vector<std::string> windows1252Lines() {
  std::vector<std::string> lines;
  std::string line;
  for (int b = 0x20; b < 256; ++b) {
    const char32_t u = cp1252ToUnicode(static_cast<unsigned char>(b));
    if (b == 0x7F || b == 0xAD || u == 0) continue;
    line += static_cast<char>(b);
    if (line.size() == 32) lines.push_back(std::exchange(line, {}));
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string toUtf8(const std::string& cp1252) {
  std::string out;
  for (unsigned char c : cp1252) out += QString(QChar(static_cast<char16_t>(cp1252ToUnicode(c)))).toStdString();
  return out;
}

TEST(OutlineFonts, RegisterAsKovoSansRegularAndBold) {
  for (int id : registeredFonts()) {
    ASSERT_NE(id, -1);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("Kovo Sans")});
  }
  EXPECT_EQ(QFontDatabase::styles(QStringLiteral("Kovo Sans")),
            (QStringList{QStringLiteral("Regular"), QStringLiteral("Bold")}));
}

TEST(OutlineFonts, LineMetricsAndAdvancesAreTheBitmapFonts) {
  for (bool bold : {false, true}) {
    const QFontMetrics m(outlineFont(bold, 1));
    EXPECT_EQ(m.ascent(), 10) << bold;
    EXPECT_EQ(m.descent(), 3) << bold;
    const BitmapFont& f = bold ? BitmapFont::bold() : BitmapFont::regular();
    for (const std::string& line : windows1252Lines())
      EXPECT_EQ(m.horizontalAdvance(QString::fromStdString(toUtf8(line))), f.textWidth(line)) << toUtf8(line);
  }
}

TEST(OutlineFonts, DrawTheBitmapFontsPixels) {
  std::vector<std::string> texts = {"Giorno Gruppo Sanguigno",
                                    "Mese",
                                    "[>>>>>>>>>Genera<<<<<<<<<]",
                                    "Kovo !¡!-Card Generator v2.0-!¡!",
                                    "€ Š Ž Œ – “ ” — ‘’ ‚„ … ‰ ™ š ž œ Ÿ ƒ ˆ ˜ ‹› • † ‡",
                                    "àèéìòù ÀÈÉÌÒÙ ç ñ ß ÿ Æ Ø Å ¿ ¤ ¦ § ¨ © ® ¯ ° ± µ ¶ ·"};
  for (const std::string& line : windows1252Lines()) texts.push_back(toUtf8(line));
  for (const std::string& text : texts) {
    const std::string cp1252 = utf8ToCp1252(text);
    ASSERT_EQ(toUtf8(cp1252), text);  // every character has its byte
    for (bool bold : {false, true}) {
      for (int scale : {1, 2}) {
        for (auto hinting : {QFont::PreferNoHinting, QFont::PreferVerticalHinting, QFont::PreferFullHinting}) {
          const BitmapFont& f = bold ? BitmapFont::bold() : BitmapFont::regular();
          const int width = (f.textWidth(cp1252) + 2 * kMargin) * scale;
          const int height = (BitmapFont::kCellHeight + 2 * kMargin) * scale;
          const Comparison c = compare(drawnByQt(text, bold, scale, hinting, width, height),
                                       drawnByBitmapFont(cp1252, bold, scale, width, height));
          const std::string what = text + (bold ? " bold" : " regular") + " x" + std::to_string(scale) +
                                   " hinting " + std::to_string(hinting);
          EXPECT_EQ(c.differing, 0) << what << "\n" << c.map;
          EXPECT_EQ(c.grey, 0) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kovo

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");  // discovery runs it bare
  // A runtime folder of this run's own (made mode 0700), so Qt finds one and has nothing to say.
  const QTemporaryDir runtime;
  if (runtime.isValid() && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
