#include "bmp_reader.h"

#include <new>

#include "bmp_dib.h"
#include "bmp_raw.h"
#include "bmp_rle.h"
#include "byte_reader.h"
#include "error.h"

namespace kovo {
namespace {

using Fault = InvalidGraphic::Fault;

[[noreturn]] void bad(const char* why) { throwBitmapInvalid(Fault::Damaged, why); }

constexpr std::size_t kFileHeaderSize = 14;

}  // namespace

std::shared_ptr<const BitmapGraphic> decodeBmp(const std::shared_ptr<const ByteBuffer>& file) {
  const auto bytes = file->bytes();
  ByteReader in(bytes);
  std::uint16_t magic = 0;
  std::uint32_t fileSize = 0, reserved = 0, offset = 0;
  if (!in.u16(magic) || magic != 0x4D42) bad("signature");
  if (!in.u32(fileSize) || !in.u32(reserved) || !in.u32(offset)) bad("file header");
  // A size field smaller than the file is a common writer's slip; a larger one means the file
  // lost its end.
  if (fileSize > bytes.size()) bad("file shorter than its header says");

  bmp::DibOptions options;
  options.message = kBitmapInvalid;
  options.pixelOffset = offset;
  const bmp::DibHeader h = bmp::readDibHeader(bytes, kFileHeaderSize, options);
  if (offset > bytes.size()) bad("pixel offset past the end");
  if (offset < kFileHeaderSize + h.headerSize) bad("pixel data inside the header");
  const std::uint64_t available = bytes.size() - offset;
  if (h.sizeImage != 0 && h.sizeImage > available) bad("bits size larger than the file");

  if (h.coding != bmp::Coding::Raw) {
    // The stream runs to its end-of-bitmap code; a size field that undercounts it is ignored.
    return bmp::decodeRle(file, offset, h);
  }

  // 64-bit: stride and height both passed the size check, so the product cannot wrap.
  const std::uint64_t stride = h.stride();
  const std::uint64_t need = stride * std::uint64_t(h.height - 1) + h.rowBytes();
  if (need > available) bad("pixel data shorter than the rows");
  auto raw = std::make_shared<bmp::RawBitmap>(file, offset, static_cast<std::size_t>(stride), h.width, h.height,
                                              h.topDown, h.format);
  // A palette shorter than the bit depth leaves indices that name no colour: check each row
  // once; full palettes need no look at the pixels.
  const auto& format = h.format;
  if (format.paletteSize() < 256 && h.bitsPerPixel <= 8 && format.paletteSize() < (1 << h.bitsPerPixel)) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
    for (int y = 0; y < h.height; ++y)
      if (!format.indicesFit(first + std::size_t(y) * stride, h.width)) bad("palette index outside the palette");
  }
  return raw;
}

std::shared_ptr<const BitmapGraphic> decodeBmp(std::span<const std::byte> bytes) {
  std::shared_ptr<const ByteBuffer> copy;
  try {
    copy = ByteBuffer::copyOf(bytes);
  } catch (const std::bad_alloc&) {
    throwBitmapInvalid(Fault::TooLarge, "no memory for a copy of the file");
  }
  return decodeBmp(copy);
}

}  // namespace kovo
