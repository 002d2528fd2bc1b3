#include "picture_head.h"

#include <algorithm>

#include "bmp_dib.h"
#include "byte_reader.h"
#include "error.h"

namespace kovo {
namespace {

using Fault = InvalidGraphic::Fault;

std::uint32_t u32At(std::span<const std::byte> b, std::size_t at) {
  ByteReader r(b, at);
  std::uint32_t v = 0;
  r.u32(v);
  return v;
}

}  // namespace

std::uint64_t bmpBytesNeeded(std::span<const std::byte> head, std::uint64_t fileSize) {
  // A file the head holds whole is the decoder's to judge, and so is one too short for the
  // headers: reading it costs nothing.
  constexpr std::size_t kFileHeader = 14;
  if (head.size() >= fileSize || head.size() < kFileHeader + 4) return fileSize;
  auto bad = [](const char* why) { throwBitmapInvalid(Fault::Damaged, why); };
  ByteReader in(head);
  std::uint16_t magic = 0;
  std::uint32_t declared = 0, reserved = 0, offset = 0;
  in.u16(magic);
  in.u32(declared);
  in.u32(reserved);
  in.u32(offset);
  if (magic != 0x4D42) bad("signature");
  if (declared > fileSize) bad("file shorter than its header says");
  if (offset > fileSize) bad("pixel offset past the end");

  bmp::DibOptions options;
  options.message = kBitmapInvalid;
  options.pixelOffset = offset;
  bmp::DibHeader h;
  try {
    h = bmp::readDibHeader(head, kFileHeader, options);
  } catch (const InvalidGraphic&) {
    // Every part of the header lies in the head but a colour table that claims more entries
    // than it holds: the whole file is needed to tell whether it is there.
    const std::uint32_t headerSize = u32At(head, kFileHeader);
    if (headerSize < 40 || headerSize > 124) throw;
    const std::uint64_t colours = u32At(head, kFileHeader + 32);
    if (kFileHeader + std::uint64_t{headerSize} + 16 + colours * 4 <= head.size()) throw;
    // Nor can a table longer than the file be there.
    if (kFileHeader + std::uint64_t{headerSize} + colours * 4 > fileSize) throw;
    return fileSize;
  }
  if (h.coding != bmp::Coding::Raw) return fileSize;
  const std::uint64_t rows = h.stride() * std::uint64_t(h.height - 1) + h.rowBytes();
  const std::uint64_t pixels = std::max<std::uint64_t>(rows, h.sizeImage);
  if (pixels > fileSize - offset) bad("pixel data shorter than the rows");
  return std::max<std::uint64_t>({declared, offset + pixels, h.end});
}

std::uint64_t icoBytesNeeded(std::span<const std::byte> head, std::uint64_t fileSize) {
  if (head.size() >= fileSize) return fileSize;
  auto bad = [](const char* why) { throwIconInvalid(Fault::Damaged, why); };
  ByteReader in(head);
  std::uint16_t reserved = 0, type = 0, count = 0;
  if (!in.u16(reserved) || !in.u16(type) || !in.u16(count)) bad("icon header");
  if (reserved != 0 || type != 1) bad("not an icon file");
  if (count == 0) bad("no images");
  // The directory of the most entries a file can have still lies in the head.
  std::uint64_t end = 6 + 16 * std::uint64_t{count};
  if (end > head.size()) bad("directory cut short");
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint32_t size = u32At(head, 6 + 16 * std::size_t{i} + 8), offset = u32At(head, 6 + 16 * std::size_t{i} + 12);
    if (offset > fileSize || size > fileSize - offset || size == 0) bad("image outside the file");
    end = std::max<std::uint64_t>(end, std::uint64_t{offset} + size);
  }
  return end;
}

std::uint64_t emfBytesNeeded(std::span<const std::byte> head, std::uint64_t fileSize, std::uint64_t maxFileBytes) {
  if (fileSize > maxFileBytes) throwMetafileInvalid(Fault::TooLarge, "file too large");
  if (head.size() >= fileSize) return fileSize;
  auto bad = [](const char* why) { throwMetafileInvalid(Fault::Damaged, why); };
  const std::uint32_t type = u32At(head, 0), size = u32At(head, 4);
  if (type != 1) bad("no EMF header record");
  if (size < 88 || size > fileSize) bad("header record size");
  if (u32At(head, 40) != 0x464D4520) bad("EMF signature");
  return fileSize;
}

std::uint64_t wmfBytesNeeded(std::span<const std::byte> head, std::uint64_t fileSize, std::uint64_t maxFileBytes) {
  if (fileSize > maxFileBytes) throwMetafileInvalid(Fault::TooLarge, "file too large");
  if (head.size() >= fileSize) return fileSize;
  // After the placeable header, if there is one: the type (1 in memory, 2 on disk) and a header
  // of nine words.
  const std::size_t at = u32At(head, 0) == 0x9AC6CDD7u ? 22 : 0;
  ByteReader in(head, at);
  std::uint16_t type = 0, words = 0;
  in.u16(type);
  in.u16(words);
  if ((type != 1 && type != 2) || words != 9) throwMetafileInvalid(Fault::Damaged, "WMF header type");
  return fileSize;
}

}  // namespace kovo
