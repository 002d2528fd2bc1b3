#pragma once
// The small photo the window tests load: a coloured pattern saved as a 24-bit BMP.
#include <cstdint>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/bmp_writer.h"

namespace kovo::test {

inline void writePatternPhoto(const std::string& path, int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y, rgb(static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 8), 200));
  saveBmp(b, path);
}

}  // namespace kovo::test
