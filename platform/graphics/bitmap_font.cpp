#include "bitmap_font.h"

namespace kovo {

int BitmapFont::textWidth(std::string_view text) const {
  int w = 0;
  for (unsigned char c : text) w += glyphs_[c].advance;
  return w;
}

void BitmapFont::draw(Bitmap& target, int x, int y, std::string_view text, Color color) const {
  const int tw = target.width(), th = target.height();
  long penX = x;
  for (unsigned char c : text) {
    const Glyph& g = glyphs_[c];
    if (penX >= tw) break;
    const long left = penX + g.xOffset;
    const long top = static_cast<long>(y) + kBaseline - g.yOffset - g.height;
    for (int r = 0; r < g.height; ++r) {
      const long py = top + r;
      if (py < 0 || py >= th) continue;
      auto line = target.row(static_cast<int>(py));
      std::uint32_t bits = rows_[g.firstRow + static_cast<std::size_t>(r)];
      for (int col = 0; col < g.width && bits; ++col, bits <<= 1) {
        const long px = left + col;
        if ((bits & 0x80000000u) && px >= 0 && px < tw) line[static_cast<std::size_t>(px)] = color;
      }
    }
    penX += g.advance;
  }
}

}  // namespace kovo
