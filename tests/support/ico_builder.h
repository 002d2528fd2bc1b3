#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "bmp_builder.h"
#include "graphics/bitmap.h"

namespace kovo::test {

// One image of an icon file: a bitmap image with its AND mask, or PNG bytes.
struct IconSpec {
  int width = 32;
  int height = 32;
  int bitsPerPixel = 4;           // 1, 4, 8, 24 or 32
  std::function<Color(int, int)> colour = [](int, int) { return clBlack; };  // ARGB; alpha for 32 bits
  std::function<bool(int, int)> masked = [](int, int) { return false; };    // AND bit
  std::vector<std::byte> png;     // when set, the image is these bytes
};

// Palette images use a palette of the distinct colours `colour` gives (at most 2^bits).
std::vector<std::byte> iconImage(const IconSpec& layout);
std::vector<std::byte> buildIco(const std::vector<IconSpec>& images);

// An icon image's DIB header (40 bytes, the height doubled for the AND mask), then `bodyBytes`
// zero bytes of pixels and mask.
std::vector<std::byte> iconDibHeader(std::int32_t width, std::int32_t height, unsigned bitsPerPixel,
                                     std::size_t bodyBytes = 0);

// An icon file of one directory entry whose every field is given, `image` right after it: for
// the files whose directory lies about what it holds.
struct IcoEntry {
  std::vector<std::byte> image;
  unsigned width = 0, height = 0;          // as the directory stores them: 0 means 256
  unsigned bitsPerPixel = 32;
  unsigned imageCount = 1;                 // what the header claims
  std::optional<std::uint32_t> imageSize = {};  // default: the image's real size
};
std::vector<std::byte> icoWithOneEntry(const IcoEntry& entry);

}  // namespace kovo::test
