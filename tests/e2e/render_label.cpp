// A caption as a label of the windows paints it: the text (UTF-8, shown in Windows-1252) in the
// bundled bitmap face, its 13-pixel cell at the top-left of a picture exactly as wide as the text,
// on a plain background. The end-to-end test under Wine compares the Windows program's labels with
// these pictures, pixel for pixel.
//
//     render_label OUT.bmp regular|bold TEXT_RRGGBB BACK_RRGGBB TEXT
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "graphics/bitmap_font.h"
#include "graphics/bmp_writer.h"
#include "graphics/cp1252.h"

namespace {

bool parseColour(std::string_view hex, kovo::Color& out) {
  if (hex.size() != 6) return false;
  unsigned value = 0;
  for (char c : hex) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  out = kovo::opaque(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kovo::Color ink = 0, back = 0;
  const std::string_view weight = argc == 6 ? argv[2] : "";
  if (argc != 6 || (weight != "regular" && weight != "bold") || !parseColour(argv[3], ink) ||
      !parseColour(argv[4], back)) {
    std::fputs("usage: render_label OUT.bmp regular|bold TEXT_RRGGBB BACK_RRGGBB TEXT\n", stderr);
    return 2;
  }
  try {
    const kovo::BitmapFont& font = weight == "bold" ? kovo::BitmapFont::bold() : kovo::BitmapFont::regular();
    const std::string text = kovo::utf8ToCp1252(argv[5]);
    const int width = font.textWidth(text);
    if (width <= 0) {
      std::fputs("render_label: the text draws nothing\n", stderr);
      return 1;
    }
    kovo::Bitmap picture(width, kovo::BitmapFont::kCellHeight, back);
    font.draw(picture, 0, 0, text, ink);
    kovo::saveBmp(picture, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_label: %s\n", e.what());
    return 1;
  }
  return 0;
}
