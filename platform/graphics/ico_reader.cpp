#include "ico_reader.h"

#include <cstdlib>
#include <new>
#include <tuple>

#include "byte_reader.h"
#include "error.h"
#include "ico_dib.h"
#include "ico_png.h"

namespace kovo {
namespace {

using Fault = InvalidGraphic::Fault;

[[noreturn]] void bad(const char* why) { throwIconInvalid(Fault::Damaged, why); }

struct Entry {
  int width = 0, height = 0, bitsPerPixel = 0;
  std::span<const std::byte> image;
};

// The image the platform shows for a 32 x 32 icon: the exact size first, at that size the
// deepest colour; otherwise the nearest size, again the deepest colour first.
std::size_t choose(const std::vector<Entry>& entries) {
  auto rank = [](const Entry& e) {
    const int distance = std::abs(e.width - 32) + std::abs(e.height - 32);
    return std::make_tuple(distance, -e.bitsPerPixel, -(e.width * e.height));
  };
  std::size_t best = 0;
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (rank(entries[i]) < rank(entries[best])) best = i;
  return best;
}

}  // namespace

std::shared_ptr<const IconGraphic> decodeIco(const std::shared_ptr<const ByteBuffer>& file) {
  const auto bytes = file->bytes();
  ByteReader in(bytes);
  std::uint16_t reserved = 0, type = 0, count = 0;
  if (!in.u16(reserved) || !in.u16(type) || !in.u16(count)) bad("icon header");
  if (reserved != 0 || type != 1) bad("not an icon file");
  if (count == 0) bad("no images");

  std::vector<Entry> entries;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t w = 0, h = 0, colours = 0, zero = 0;
    std::uint16_t planes = 0, bits = 0;
    std::uint32_t size = 0, offset = 0;
    if (!in.u8(w) || !in.u8(h) || !in.u8(colours) || !in.u8(zero) || !in.u16(planes) || !in.u16(bits) ||
        !in.u32(size) || !in.u32(offset))
      bad("directory cut short");
    if (offset > bytes.size() || size > bytes.size() - offset || size == 0) bad("image outside the file");
    Entry e;
    e.width = w ? w : 256;  // 0 stands for 256
    e.height = h ? h : 256;
    e.image = bytes.subspan(offset, size);
    // The depth the image itself declares; the directory's field is often left at 0.
    if (ico::isPng(e.image)) {
      const auto header = ico::readPngHeader(e.image);
      e.bitsPerPixel = header ? header->bitsPerPixel : 0;
    } else {
      e.bitsPerPixel = ico::dibBitsPerPixel(e.image);
    }
    if (e.bitsPerPixel == 0) e.bitsPerPixel = bits;
    entries.push_back(e);
  }

  const Entry& chosen = entries[choose(entries)];
  if (ico::isPng(chosen.image)) return std::make_shared<IconGraphic>(ico::decodePng(chosen.image));
  ico::IconImage image = ico::decodeIconDib(chosen.image);
  return std::make_shared<IconGraphic>(std::move(image.pixels), std::move(image.invert));
}

std::shared_ptr<const IconGraphic> decodeIco(std::span<const std::byte> bytes) {
  std::shared_ptr<const ByteBuffer> copy;
  try {
    copy = ByteBuffer::copyOf(bytes);
  } catch (const std::bad_alloc&) {
    throwIconInvalid(Fault::TooLarge, "no memory for a copy of the file");
  }
  return decodeIco(copy);
}

}  // namespace kovo
