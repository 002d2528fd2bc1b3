#include <gtest/gtest.h>

#include <string>

#include "graphics/bitmap_font.h"
#include "graphics/cp1252.h"

namespace kovo {

TEST(BitmapFont, CoversAllOfWindows1252InBothWeights) {
  for (const BitmapFont* font : {&BitmapFont::regular(), &BitmapFont::bold()}) {
    for (int b = 0x20; b < 256; ++b) {
      if (b == 0x7F || cp1252ToUnicode(static_cast<unsigned char>(b)) == 0) continue;
      const unsigned char c = static_cast<unsigned char>(b);
      EXPECT_GT(font->advance(c), 0) << std::hex << b;
      if (b == 0x20 || b == 0xA0) continue;
      Bitmap canvas(20, BitmapFont::kCellHeight, clWhite);
      font->draw(canvas, 0, 0, std::string_view(reinterpret_cast<const char*>(&c), 1), clBlack);
      EXPECT_NE(canvas, Bitmap(20, BitmapFont::kCellHeight, clWhite)) << "no ink for byte " << std::hex << b;
    }
  }
}

TEST(BitmapFont, GlyphsSitInTheThirteenPixelCellBelowABlankRow) {
  Bitmap b(40, 20, clWhite);
  BitmapFont::regular().draw(b, 0, 0, "\xC0gjp|", clBlack);  // À reaches highest, g j p lowest
  int top = 99, bottom = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      if (b.pixel(x, y) == clBlack) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GE(top, 0);
  EXPECT_LE(bottom, BitmapFont::kCellHeight - 1);
  // Capitals stand on the baseline: 'H' fills rows 3 to 10.
  Bitmap h(10, 20, clWhite);
  BitmapFont::regular().draw(h, 0, 0, "H", clBlack);
  int hTop = 99, hBottom = -1;
  for (int y = 0; y < 20; ++y)
    if (h.pixel(1, y) == clBlack) {
      hTop = std::min(hTop, y);
      hBottom = std::max(hBottom, y);
    }
  EXPECT_EQ(hBottom, BitmapFont::kBaseline - 1);
  EXPECT_GE(hTop, 1);
}

TEST(BitmapFont, BoldIsWiderThanRegular) {
  EXPECT_GT(BitmapFont::bold().textWidth("0001-245-88"), BitmapFont::regular().textWidth("0001-245-88"));
}

TEST(BitmapFont, ControlCharactersDrawTheDefaultGlyph) {
  const int w = BitmapFont::regular().advance('\x01');
  EXPECT_GT(w, 0);
  EXPECT_EQ(BitmapFont::regular().advance('\n'), w);
}

TEST(BitmapFont, RejectsMalformedBdf) {
  EXPECT_THROW(BitmapFont::parseBdf(""), std::runtime_error);
  EXPECT_THROW(BitmapFont::parseBdf("STARTCHAR a\nENCODING x\n"), std::runtime_error);
}

// Every way a BDF row may be written gives the same pixels; rows that are no hex number are refused.
namespace {

// One glyph, 'A', three rows tall and four wide; `rows` is written between BITMAP and ENDCHAR.
std::string fontWithRows(const std::string& rows) {
  return "STARTFONT 2.1\nCHARS 1\nSTARTCHAR A\nENCODING 65\nDWIDTH 5 0\nBBX 4 3 0 0\nBITMAP\n" + rows +
         "ENDCHAR\nENDFONT\n";
}

// The glyph's pixels, row by row, '#' for ink.
std::string ink(const BitmapFont& font) {
  Bitmap b(5, BitmapFont::kCellHeight, clWhite);
  font.draw(b, 0, 0, "A", clBlack);
  std::string out;
  for (int y = BitmapFont::kBaseline - 3; y < BitmapFont::kBaseline; ++y) {
    for (int x = 0; x < 4; ++x) out += b.pixel(x, y) == clBlack ? '#' : '.';
    out += '/';
  }
  return out;
}

TEST(BitmapFont, ReadsGlyphRowsInEveryFormTheyComeIn) {
  const struct {
    const char* name;
    std::string rows;
    std::string expected;
  } cases[] = {
      {"two digits", "F0\n90\n60\n", "####/#..#/.##./"},
      {"lower case", "f0\n90\n60\n", "####/#..#/.##./"},
      {"one digit", "F\n9\n6\n", "####/#..#/.##./"},
      {"eight digits", "F0000000\n90000000\n60000000\n", "####/#..#/.##./"},
      {"CRLF and trailing blanks", "F0\r\n90 \t\r\n60  \n", "####/#..#/.##./"},
      {"leading blanks", " F0\n\t90\n60\n", "####/#..#/.##./"},
      {"words after the row", "F0 x\n90 ENDCHAR\n60\n", "####/#..#/.##./"},
      {"blank lines between rows", "F0\n\n90\n   \n60\n", "####/#..#/.##./"},
  };
  for (const auto& c : cases) EXPECT_EQ(ink(BitmapFont::parseBdf(fontWithRows(c.rows))), c.expected) << c.name;
}

TEST(BitmapFont, RefusesRowsThatAreNoHexNumber) {
  for (const char* rows : {"F0\nFFFFFFFFF\n60\n", "F0\nG0\n60\n", "F0\n0x90\n60\n"})
    EXPECT_THROW(BitmapFont::parseBdf(fontWithRows(rows)), std::runtime_error) << rows;
}

}  // namespace
}  // namespace kovo
