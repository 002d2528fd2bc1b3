#include "ico_dib.h"

#include "bmp_dib.h"
#include "byte_reader.h"
#include "error.h"
#include "ico_reader.h"

namespace kovo::ico {
namespace {

using Fault = InvalidGraphic::Fault;

[[noreturn]] void bad(const char* why) { throwIconInvalid(Fault::Damaged, why); }

}  // namespace

int dibBitsPerPixel(std::span<const std::byte> image) {
  ByteReader in(image);
  std::uint32_t size = 0;
  std::uint16_t bpp = 0;
  if (!in.u32(size)) return 0;
  if (size == 12 ? !in.skip(6) : !in.skip(10)) return 0;
  return in.u16(bpp) ? bpp : 0;
}

IconImage decodeIconDib(std::span<const std::byte> image) {
  bmp::DibOptions options;
  options.message = kIconInvalid;
  options.doubledHeight = true;
  const bmp::DibHeader h = bmp::readDibHeader(image, 0, options);
  if (h.coding != bmp::Coding::Raw) bad("compressed icon image");
  if (h.topDown) bad("top-down icon image");
  if (h.bitsPerPixel == 64) bad("bit count");
  const int width = h.width, height = h.height / 2;
  if (width > kMaxIconSide || height > kMaxIconSide) throwIconInvalid(Fault::TooLarge, "icon image over the side limit");

  // Both passed the size check, so these products stay far below 2^64.
  const std::uint64_t stride = h.stride();
  const std::uint64_t maskStride = (std::uint64_t(width) + 31) / 32 * 4;
  const std::uint64_t need = (stride + maskStride) * std::uint64_t(height);
  if (h.end > image.size() || image.size() - h.end < need) bad("image data shorter than its rows");

  const auto* colours = reinterpret_cast<const std::uint8_t*>(image.data()) + h.end;
  const std::uint8_t* mask = colours + stride * std::uint64_t(height);
  auto colourRow = [&](int y) { return colours + std::size_t(height - 1 - y) * stride; };
  auto maskRow = [&](int y) { return mask + std::size_t(height - 1 - y) * maskStride; };

  for (int y = 0; y < height; ++y)
    if (!h.format.indicesFit(colourRow(y), width)) bad("palette index outside the palette");

  // A 32-bit image with any alpha uses it and leaves the mask aside, as the platform's icon
  // drawing does; an image whose alpha bytes are all zero predates alpha and uses the mask.
  bool hasAlpha = false;
  if (h.bitsPerPixel == 32 && h.format.kind() == bmp::PixelFormat::Kind::Bgrx32)
    for (int y = 0; y < height && !hasAlpha; ++y)
      for (int x = 0; x < width; ++x)
        if (colourRow(y)[4 * std::size_t(x) + 3] != 0) {
          hasAlpha = true;
          break;
        }

  IconImage out{Bitmap(width, height, 0, kIconInvalid), {}};
  bool anyInvert = false;
  std::vector<bool> invert(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* cr = colourRow(y);
    const std::uint8_t* mr = maskRow(y);
    auto line = out.pixels.row(y);
    for (int x = 0; x < width; ++x) {
      const Color c = h.format.at(cr, x) & 0x00FFFFFFu;
      if (hasAlpha) {
        line[std::size_t(x)] = c | (Color{cr[4 * std::size_t(x) + 3]} << 24);
        continue;
      }
      const bool transparent = (mr[std::size_t(x) >> 3] >> (7 - (x & 7))) & 1;
      if (!transparent) {
        line[std::size_t(x)] = opaque(c);
      } else {
        line[std::size_t(x)] = c;  // alpha 0: the screen shows, inverted by c when c is not black
        if (c != 0) {
          invert[std::size_t(y) * std::size_t(width) + std::size_t(x)] = true;
          anyInvert = true;
        }
      }
    }
  }
  if (anyInvert) out.invert = std::move(invert);
  return out;
}

}  // namespace kovo::ico
