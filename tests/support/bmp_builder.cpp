/*
 * Turns a spec into the bytes of a BMP file. The info header, masks and palette are built first,
 * because their length decides where the pixels can start; the file header, any gap and the pixels
 * follow. Wrong values in the spec are written as given.
 */
#include "bmp_builder.h"

#include <algorithm>

namespace kovo::test {

std::vector<std::byte> buildBmp(const BmpSpec& s) {
  Bytes info;
  info.u32(s.headerSize);
  if (s.headerSize == 12) {
    info.u16(static_cast<unsigned>(s.width)).u16(static_cast<unsigned>(s.height)).u16(s.planes).u16(s.bitsPerPixel);
  } else {
    info.u32(static_cast<std::uint32_t>(s.width)).u32(static_cast<std::uint32_t>(s.height)).u16(s.planes).u16(s.bitsPerPixel);
    if (s.headerSize >= 40) {
      info.u32(s.compression).u32(s.sizeImage).u32(2835).u32(2835);
      info.u32(s.colorsUsed.value_or(static_cast<std::uint32_t>(s.palette.size()))).u32(0);
    }
    std::size_t m = 0;
    while (info.size() < s.headerSize) info.u32(s.headerSize >= 52 && m < s.masks.size() ? s.masks[m++] : 0);
    // With headerSize 42 the fill loop stops at 44 bytes and the cut leaves 42; with 10, the 16
    // bytes already written shrink to 10.
    if (info.size() > s.headerSize) {  // a header size that is no multiple of four
      std::vector<std::byte> cut = info.bytes();
      cut.resize(s.headerSize);
      info = Bytes().append(cut);
    }
    if (s.headerSize == 40)
      for (std::uint32_t v : s.masks) info.u32(v);
  }
  for (Color c : s.palette) {
    info.u8(blueOf(c)).u8(greenOf(c)).u8(redOf(c));
    if (s.headerSize != 12) info.u8(0);
  }
  const auto natural = static_cast<std::uint32_t>(14 + info.size());
  const std::uint32_t offset = s.offset.value_or(natural);
  Bytes file;
  // Pixels never overlap the palette: a 40-byte header and two colours give natural 62, so an
  // offset of 50 is stored but the pixels start at 62.
  const std::uint32_t start = s.pixelsAtOffset ? std::max(offset, natural) : natural;
  const auto total = static_cast<std::uint32_t>(start + s.pixels.size());
  file.u8('B').u8('M').u32(s.fileSize.value_or(total)).u32(0).u32(offset).append(info.bytes());
  while (file.size() < start) file.u8(0);
  file.append(s.pixels);
  return file.bytes();
}

std::vector<Color> greyPalette(std::size_t n) {
  std::vector<Color> palette;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette.push_back(rgb(v, v, v));
  }
  return palette;
}

}  // namespace kovo::test
