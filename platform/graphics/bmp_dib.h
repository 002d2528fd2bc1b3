#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap.h"
#include "bmp_pixels.h"

namespace kovo::bmp {

// Jpeg and Png only where DibOptions::embeddedImages allows them.
enum class Coding { Raw, Rle8, Rle4, Rle24, Jpeg, Png };

// A device-independent bitmap's header, bit fields and palette, checked: the dimensions passed
// the pixel size check, the compression suits the bit count, masks and palette lie in the file.
struct DibHeader {
  std::uint32_t headerSize = 0;
  int width = 0;
  int height = 0;  // rows, positive
  bool topDown = false;
  int bitsPerPixel = 0;
  Coding coding = Coding::Raw;
  PixelFormat format;             // the rows' layout; for RLE4/8 the palette
  std::uint32_t sizeImage = 0;    // as the header gives it, 0 when absent
  std::size_t end = 0;            // first byte after header, masks and palette

  // Bytes per row, padded to 4, and bytes the last row really needs.
  std::uint64_t stride() const { return ((std::uint64_t(width) * std::uint64_t(bitsPerPixel) + 31) / 32) * 4; }
  std::uint64_t rowBytes() const { return (std::uint64_t(width) * std::uint64_t(bitsPerPixel) + 7) / 8; }
};

struct DibOptions {
  const char* message = nullptr;  // the error every fault throws
  // Where the pixels start when the file says so (a BMP's offset field): the palette stops
  // there at the latest. 0 when the pixels follow the palette (an icon image).
  std::size_t pixelOffset = 0;
  // Icon images store the XOR and AND rows in one doubled height.
  bool doubledHeight = false;

  // What a bitmap inside a metafile may be that a bitmap file may not; each is refused in a file.
  // DIB_PAL_COLORS: the colour table holds 16-bit indices into a logical palette, which is not
  // realised here; each entry shows as the grey of the index's low byte.
  bool paletteIndices = false;
  // A colour table cut short by its record: the entries present are the palette, and a bitmap
  // with no entry at all shows a grey ramp (1 bit: black and white).
  bool shortPalette = false;
  // JPEG or PNG data in place of the rows (coding Jpeg or Png, bit count not checked): for the
  // caller's image codec.
  bool embeddedImages = false;
};

// Reads the header that starts at `at`. Throws InvalidGraphic(options.message) with Damaged,
// TooLarge or Unsupported.
DibHeader readDibHeader(std::span<const std::byte> file, std::size_t at, const DibOptions& options);

struct DibPixelOptions {
  const char* message = nullptr;  // the error every fault throws
  // What a bitmap inside a metafile may be that a bitmap file may not; each is refused in a file.
  // Rows the bits do not hold show black.
  bool shortBits = false;
  // Palette indices past the colour table show black.
  bool outOfPaletteBlack = false;
  // RLE streams as RleOptions::lenient takes them.
  bool lenientRle = false;
  // 32 bits a pixel without masks: the fourth byte is alpha (a metafile's AlphaBlend) instead of
  // padding. Otherwise every pixel comes out opaque.
  bool keepAlpha = false;
  // More than 0: at most this many rows are read, from the first row the bits hold
  // (SetDIBitsToDevice); the others show black.
  std::uint32_t scanLines = 0;
};

// The pixels of a raw or RLE bitmap whose header is `header` and whose rows or stream are
// `bits`, decoded whole, top row first. Throws InvalidGraphic(options.message) for a fault.
Bitmap decodeDibPixels(const DibHeader& header, std::span<const std::byte> bits, const DibPixelOptions& options);
// The same into the caller's pixels (a metafile player's own image, so the bitmap is held once):
// header.height rows of header.width pixels, `rowPitch` pixels apart.
void decodeDibPixels(const DibHeader& header, std::span<const std::byte> bits, const DibPixelOptions& options,
                     Color* into, std::size_t rowPitch);

}  // namespace kovo::bmp
