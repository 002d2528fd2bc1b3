#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "file_bytes.h"
#include "graphics/color.h"

namespace kovo::test {

// A BMP file as a writer would make it; every field can be set wrong on purpose.
struct BmpSpec {
  std::uint32_t headerSize = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  unsigned planes = 1;
  unsigned bitsPerPixel = 24;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> masks;  // after a 40-byte header, inside a longer one
  std::vector<Color> palette;
  std::optional<std::uint32_t> colorsUsed;  // default: the palette's size
  std::vector<std::byte> pixels;            // the rows or the compressed stream, as stored
  std::optional<std::uint32_t> offset;      // default: right after the palette
  bool pixelsAtOffset = true;               // false: right after the palette whatever the offset says
  std::optional<std::uint32_t> fileSize;    // default: the real size
  std::uint32_t sizeImage = 0;
};

std::vector<std::byte> buildBmp(const BmpSpec& layout);

// `n` palette entries running from black through the greys.
std::vector<Color> greyPalette(std::size_t n);

// Rows of 24-bit pixels, bottom row first, padded to 4 bytes; `at(x, y)` with y from the top.
template <typename F>
std::vector<std::byte> rows24(int width, int height, F at) {
  Bytes b;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Color c = at(x, y);
      b.u8(blueOf(c)).u8(greenOf(c)).u8(redOf(c));
    }
    while (b.size() % 4) b.u8(0);
  }
  return b.bytes();
}

}  // namespace kovo::test
