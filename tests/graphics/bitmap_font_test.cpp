#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Each byte shows its own character of the code page; control characters, DEL and the five holes
// of the code page show the font's default glyph.
TEST(BitmapFont, EachByteShowsItsWindows1252Character) {
  for (const BitmapFont* font : {&BitmapFont::regular(), &BitmapFont::bold()}) {
    const BitmapFont::Glyph& fallback = font->glyph(0);
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<unsigned char>(b);
      const char32_t u = cp1252ToUnicode(c);
      const bool shown = b >= 0x20 && b != 0x7F && u != 0;
      EXPECT_EQ(font->glyph(c).code, shown ? u : fallback.code) << std::hex << b;
      if (!shown) {
        EXPECT_EQ(font->glyph(c).firstRow, fallback.firstRow) << std::hex << b;
      }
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

// No glyph reaches out of the cell, so a text box exactly one cell high holds every character.
TEST(BitmapFont, EveryGlyphFitsTheCell) {
  for (const BitmapFont* font : {&BitmapFont::regular(), &BitmapFont::bold()}) {
    for (int b = 0; b < 256; ++b) {
      const BitmapFont::Glyph& g = font->glyph(static_cast<unsigned char>(b));
      EXPECT_GE(BitmapFont::kBaseline - g.yOffset - g.height, 0) << std::hex << b;
      EXPECT_LE(BitmapFont::kBaseline - g.yOffset, BitmapFont::kCellHeight) << std::hex << b;
    }
  }
}

// A few glyphs as they must come out, the cell's rows that have ink, from its left edge.
TEST(BitmapFont, SpotChecksOfGlyphs) {
  const struct {
    bool bold;
    unsigned char c;
    int advance, firstInkRow;
    std::vector<std::string> rows;
  } cases[] = {
      {false, 'A', 7, 3, {"...#...", "...#...", "..#.#..", "..#.#..", ".#...#.", ".#####.", "#.....#", "#.....#"}},
      {false, 0x80 /* euro */, 8, 3,
       {"..####..", ".#....#.", "####....", ".#......", "####....", ".#......", ".#....#.", "..####.."}},
      {false, 0x97 /* em dash */, 10, 7, {"##########"}},
      {true, 'g', 6, 5, {".##.#.", "##.##.", "##.##.", "##.##.", "##.##.", ".####.", "...##.", ".###.."}},
  };
  for (const auto& c : cases) {
    const BitmapFont& font = c.bold ? BitmapFont::bold() : BitmapFont::regular();
    EXPECT_EQ(font.advance(c.c), c.advance) << c.c;
    Bitmap b(c.advance, BitmapFont::kCellHeight, clWhite);
    font.draw(b, 0, 0, std::string(1, static_cast<char>(c.c)), clBlack);
    std::vector<std::string> rows;
    int first = -1;
    for (int y = 0; y < b.height(); ++y) {
      std::string row;
      for (int x = 0; x < b.width(); ++x) row += b.pixel(x, y) == clBlack ? '#' : '.';
      if (row.find('#') == std::string::npos) continue;
      if (first < 0) first = y;
      rows.push_back(row);
    }
    EXPECT_EQ(first, c.firstInkRow) << c.c;
    EXPECT_EQ(rows, c.rows) << c.c;
  }
}

TEST(BitmapFont, BoldIsWiderThanRegular) {
  EXPECT_GT(BitmapFont::bold().textWidth("0001-245-88"), BitmapFont::regular().textWidth("0001-245-88"));
}

TEST(BitmapFont, ControlCharactersDrawTheDefaultGlyph) {
  const int w = BitmapFont::regular().advance('\x01');
  EXPECT_GT(w, 0);
  EXPECT_EQ(BitmapFont::regular().advance('\n'), w);
}

// Text is clipped to the target on every side, and a pen past the right edge draws nothing.
TEST(BitmapFont, DrawsClippedToTheTarget) {
  const BitmapFont& f = BitmapFont::regular();
  const std::string text = "Mese";
  Bitmap whole(f.textWidth(text) + 10, BitmapFont::kCellHeight + 10, clWhite);
  f.draw(whole, 5, 5, text, clBlack);
  const struct {
    int x, y, w, h;
  } cases[] = {{-3, 0, 12, 8}, {4, -6, 9, 9}, {-10, -10, 100, 100}, {200, 0, 10, 10}, {0, 200, 10, 10}};
  for (const auto& c : cases) {
    Bitmap part(c.w, c.h, clWhite);
    f.draw(part, 5 - c.x, 5 - c.y, text, clBlack);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int wx = x + c.x, wy = y + c.y;
        const bool inside = wx >= 0 && wy >= 0 && wx < whole.width() && wy < whole.height();
        ASSERT_EQ(part.pixel(x, y), inside ? whole.pixel(wx, wy) : clWhite) << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

}  // namespace kovo
