#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "bitmap.h"

namespace kovo {

// An 11-pixel bitmap sans-serif, indexed by Windows-1252 byte. The text cell is 13 pixels high:
// one blank row, the 10-pixel ascent, the 2-pixel descent. The two weights the program carries are
// glyph tables made at build time from the BDF fonts in resources/fonts (tools/fontgen).
class BitmapFont {
 public:
  static constexpr int kCellHeight = 13;
  static constexpr int kBaseline = 11;  // rows from the cell's top to the baseline

  struct Glyph {
    std::int16_t advance;
    std::int16_t width, height, xOffset, yOffset;  // bounding box, offsets from the pen on the baseline
    std::uint16_t firstRow;                         // its `height` rows in the font's rows, top first
    char32_t code;                                  // the character drawn: the font's default one for
                                                    // control characters and holes of the code page
  };

  static const BitmapFont& regular() { return kRegular; }
  static const BitmapFont& bold() { return kBold; }

  int advance(unsigned char c) const { return glyphs_[c].advance; }
  const Glyph& glyph(unsigned char c) const { return glyphs_[c]; }
  int textWidth(std::string_view cp1252) const;
  // Sets the glyphs' pixels in `color`, the cell's top-left at (x, y), clipped to `target`.
  void draw(Bitmap& target, int x, int y, std::string_view cp1252, Color color) const;

 private:
  // Each row's leftmost pixel is bit 31.
  constexpr BitmapFont(std::span<const Glyph, 256> glyphs, std::span<const std::uint32_t> rows)
      : glyphs_(glyphs), rows_(rows) {}

  static const BitmapFont kRegular, kBold;  // generated at build time: bitmap_font_glyphs.cpp

  std::span<const Glyph, 256> glyphs_;
  std::span<const std::uint32_t> rows_;
};

}  // namespace kovo
