/*
 * Assembles EMF and WMF files from records. Each writer appends encoded records to body_ and
 * tracks what its header needs; bytes() then puts the header in front and an end record behind. It
 * leaves the writer unchanged, so more records can follow and bytes() can be called again. record
 * and recordBytes derive the size field from the parameters, while recordSized takes the caller's.
 * finish() hands the same bytes over as a ByteBuffer.
 */
#include "metafile_builder.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace kovo::test {

namespace {
Bytes fromOctets(const std::vector<std::uint8_t>& v) {
  Bytes b;
  for (std::uint8_t x : v) b.u8(x);
  return b;
}
}  // namespace

WmfWriter wmf1000x800(std::uint16_t objects) { return WmfWriter(1000, 800, 1440, objects); }

EmfWriter emf1000x800() {
  EmfHeader h;
  h.bounds = {0, 0, 999, 799};
  // The width is 1000 pixels of 508/1920 mm each, in units of 0.01 mm: 26458.
  h.frame = {0, 0, 26458, 21167};
  h.devPxW = 1920;
  h.devPxH = 1080;
  h.devMmW = 508;
  h.devMmH = 286;
  h.handles = 16;
  return EmfWriter(h);
}

std::vector<std::uint8_t> le32(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> v;
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return v;
}

std::uint32_t f32bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

EmfWriter::EmfWriter(int frameW, int frameH, int devPx, int devMm) {
  // The edges are inclusive, so a width of 5000 is stored as 0 to 4999.
  header_.frame = {0, 0, frameW - 1, frameH - 1};
  header_.devPxW = header_.devPxH = devPx;
  header_.devMmW = header_.devMmH = devMm;
}

EmfWriter& EmfWriter::record(std::uint32_t type, std::initializer_list<std::int64_t> words) {
  Bytes p;
  for (std::int64_t w : words) p.u32(static_cast<std::uint32_t>(w));
  // Type and size take 8 bytes: two parameter words give a size of 16.
  return recordSized(type, static_cast<std::uint32_t>(8 + p.size()), p);
}

EmfWriter& EmfWriter::recordBytes(std::uint32_t type, const std::vector<std::uint8_t>& params) {
  // The padding counts towards the size: 5 bytes become 8 and the record says 16.
  Bytes p = fromOctets(params);
  while (p.size() % 4) p.u8(0);
  return recordSized(type, static_cast<std::uint32_t>(8 + p.size()), p);
}

EmfWriter& EmfWriter::recordSized(std::uint32_t type, std::uint32_t sizeField, const Bytes& params) {
  body_.u32(type).u32(sizeField).append(params.bytes());
  // Counted whatever the size field says, so the header's default count matches the records
  // appended.
  ++records_;
  return *this;
}

EmfWriter& EmfWriter::repeat(std::size_t n, std::uint32_t type, std::initializer_list<std::int64_t> words) {
  for (std::size_t i = 0; i < n; ++i) record(type, words);
  return *this;
}

EmfWriter& EmfWriter::claim(std::uint32_t nBytes, std::uint32_t nRecords, std::uint16_t nHandles) {
  claimBytes_ = nBytes;
  claimRecords_ = nRecords;
  // Unlike the other two claims, this one overwrites the header's own value.
  header_.handles = nHandles;
  return *this;
}

std::vector<std::byte> EmfWriter::bytes() const {
  // The header takes 88 bytes and the end record 20, so an empty body gives 108.
  const auto total = static_cast<std::uint32_t>(88 + body_.size() + 20);
  Bytes all;
  all.u32(1).u32(88);
  for (std::int32_t v : header_.bounds) all.i32(v);
  for (std::int32_t v : header_.frame) all.i32(v);
  all.u32(0x464D4520u).u32(0x10000u);
  all.u32(claimBytes_.value_or(total)).u32(claimRecords_.value_or(records_ + 2));  // with header and EOF
  all.u16(header_.handles).u16(0);
  all.u32(0).u32(0).u32(0);  // description, palette
  all.i32(header_.devPxW).i32(header_.devPxH).i32(header_.devMmW).i32(header_.devMmH);
  all.append(body_.bytes());
  all.u32(14).u32(20).u32(0).u32(16).u32(20);  // EMR_EOF
  return all.bytes();
}

std::shared_ptr<const ByteBuffer> EmfWriter::finish() const { return ByteBuffer::copyOf(bytes()); }

WmfWriter::WmfWriter(int w, int h, int inch, std::uint16_t objects) : w_(w), h_(h), inch_(inch), objects_(objects) {}

WmfWriter& WmfWriter::record(std::uint16_t function, std::initializer_list<std::int32_t> words16) {
  // Sizes count 16-bit words, three of them for the size and function: two parameters give 5.
  recordSized(static_cast<std::uint32_t>(3 + words16.size()), function, words16);
  largestRecord_ = std::max(largestRecord_, static_cast<std::uint32_t>(3 + words16.size()));
  return *this;
}

WmfWriter& WmfWriter::recordBytes(std::uint16_t function, const std::vector<std::uint8_t>& params) {
  Bytes p = fromOctets(params);
  if (p.size() % 2) p.u8(0);
  const auto words = static_cast<std::uint32_t>(3 + p.size() / 2);
  body_.u32(words).u16(function).append(p.bytes());
  largestRecord_ = std::max(largestRecord_, words);
  return *this;
}

WmfWriter& WmfWriter::recordSized(std::uint32_t sizeWords, std::uint16_t function,
                                  const std::vector<std::int32_t>& words16) {
  // largestRecord_ is left alone, so a false size given here does not reach the header.
  body_.u32(sizeWords).u16(function);
  for (std::int32_t w : words16) body_.i16(w);
  return *this;
}

WmfWriter& WmfWriter::repeat(std::size_t n, std::uint16_t function, std::initializer_list<std::int32_t> words16) {
  for (std::size_t i = 0; i < n; ++i) record(function, words16);
  return *this;
}

std::vector<std::byte> WmfWriter::bytes() const {
  Bytes out;
  if (inch_ > 0) {
    out.u32(0x9AC6CDD7u).u16(0).i16(0).i16(0).i16(w_).i16(h_).u16(static_cast<std::uint32_t>(inch_)).u32(0);
    std::uint32_t sum = 0;  // the XOR of the ten words before it
    const auto& h = out.bytes();
    // Reads the first 20 bytes as little-endian words; this must be done before the sum itself is
    // appended.
    for (std::size_t i = 0; i < 20; i += 2)
      sum ^= std::to_integer<unsigned>(h[i]) | (std::to_integer<unsigned>(h[i + 1]) << 8);
    out.u16(sum);
  }
  // Counts words from the standard header on, without the placeable one: a 10-byte body gives 9 +
  // 5 + 3 = 17.
  const auto words = static_cast<std::uint32_t>(9 + body_.size() / 2 + 3);
  out.u16(1).u16(9).u16(0x0300).u32(words).u16(objects_).u32(largestRecord_).u16(0);
  out.append(body_.bytes());
  out.u32(3).u16(0);  // the end record
  return out.bytes();
}

std::shared_ptr<const ByteBuffer> WmfWriter::finish() const { return ByteBuffer::copyOf(bytes()); }

}  // namespace kovo::test
