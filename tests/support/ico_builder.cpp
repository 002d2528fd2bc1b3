/*
 * Builds icon files: a directory, then the images it points to. buildIco encodes its images first,
 * since a directory entry needs the byte count and offset of its image. iconImage either passes
 * PNG bytes through or writes a header, palette, colour rows and mask rows. icoWithOneEntry does
 * no encoding and takes the image and its directory values from the caller.
 */
#include "ico_builder.h"

#include <algorithm>

namespace kovo::test {

std::vector<std::byte> iconDibHeader(std::int32_t width, std::int32_t height, unsigned bitsPerPixel,
                                     std::size_t bodyBytes) {
  Bytes b;
  b.u32(40).i32(width).i32(2 * height).u16(1).u16(bitsPerPixel).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
  b.zeros(bodyBytes);
  return b.bytes();
}

std::vector<std::byte> icoWithOneEntry(const IcoEntry& e) {
  Bytes b;
  b.u16(0).u16(1).u16(e.imageCount);
  b.u8(e.width).u8(e.height).u8(0).u8(0).u16(1).u16(e.bitsPerPixel);
  b.u32(e.imageSize.value_or(static_cast<std::uint32_t>(e.image.size()))).u32(22);
  b.append(e.image);
  return b.bytes();
}

std::vector<std::byte> iconImage(const IconSpec& s) {
  if (!s.png.empty()) return s.png;
  std::vector<Color> palette;
  if (s.bitsPerPixel <= 8)
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        // Alpha is forced to opaque here and in the lookup below, so colours differing only in
        // alpha share an entry. The colour function must give the same answer on each call, or the
        // lookup misses.
        const Color c = opaque(s.colour(x, y));
        if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
      }
  if (s.bitsPerPixel <= 8) palette.resize(std::size_t{1} << s.bitsPerPixel, clBlack);
  Bytes b;
  b.append(iconDibHeader(s.width, s.height, static_cast<unsigned>(s.bitsPerPixel)));
  for (Color c : palette) b.u8(blueOf(c)).u8(greenOf(c)).u8(redOf(c)).u8(0);
  for (int y = s.height - 1; y >= 0; --y) {
    unsigned acc = 0;
    int nbits = 0;
    for (int x = 0; x < s.width; ++x) {
      const Color c = s.colour(x, y);
      if (s.bitsPerPixel == 24) {
        b.u8(blueOf(c)).u8(greenOf(c)).u8(redOf(c));
      } else if (s.bitsPerPixel == 32) {
        b.u32(c);
      } else {
        const auto index = static_cast<unsigned>(std::find(palette.begin(), palette.end(), opaque(c)) - palette.begin());
        acc = (acc << s.bitsPerPixel) | index;
        nbits += s.bitsPerPixel;
        if (nbits == 8) {
          b.u8(acc);
          acc = 0;
          nbits = 0;
        }
      }
    }
    // Left-aligns a part-filled byte: of three 4-bit pixels, a last index of 5 is stored as 0x50.
    // Padding by b.size() works because the header and palette are multiples of four bytes.
    if (nbits) b.u8(acc << (8 - nbits));
    while (b.size() % 4) b.u8(0);
  }
  for (int y = s.height - 1; y >= 0; --y) {
    // Mask rows are rounded up to 32 bits: width 33 takes 8 bytes.
    std::vector<unsigned> row((static_cast<std::size_t>(s.width) + 31) / 32 * 4, 0);
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
    for (int x = 0; x < s.width; ++x)
      if (s.masked(x, y)) row[static_cast<std::size_t>(x) / 8] |= 0x80u >> (x % 8);
    for (unsigned v : row) b.u8(v);
  }
  return b.bytes();
}

std::vector<std::byte> buildIco(const std::vector<IconSpec>& images) {
  std::vector<std::vector<std::byte>> data;
  for (const auto& s : images) data.push_back(iconImage(s));
  Bytes b;
  b.u16(0).u16(1).u16(static_cast<unsigned>(images.size()));
  // With two images the first starts at 38; the running offset relies on the data being appended
  // in the same order.
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto& s = images[i];
    b.u8(s.width >= 256 ? 0u : unsigned(s.width)).u8(s.height >= 256 ? 0u : unsigned(s.height));
    b.u8(s.bitsPerPixel <= 4 && s.png.empty() ? 1u << s.bitsPerPixel : 0u).u8(0).u16(1);
    b.u16(s.png.empty() ? unsigned(s.bitsPerPixel) : 32u);
    b.u32(static_cast<std::uint32_t>(data[i].size())).u32(offset);
    offset += static_cast<std::uint32_t>(data[i].size());
  }
  for (const auto& d : data) b.append(d);
  return b.bytes();
}

}  // namespace kovo::test
