#pragma once
// Small metafiles for the fixtures: records are appended as lists of little-endian words, the
// header is written last so that its sizes and counts come out right (or as a case claims them).
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "file_bytes.h"
#include "graphics/file_access.h"

namespace kovo::test {

// The EMF header's picture fields: frame in 0.01 mm, bounds in device pixels, and the reference
// device of `devPx` pixels over `devMm` millimetres.
struct EmfHeader {
  std::array<std::int32_t, 4> bounds = {0, 0, 100, 100};
  std::array<std::int32_t, 4> frame = {0, 0, 0, 0};
  std::int32_t devPxW = 1000, devPxH = 1000, devMmW = 250, devMmH = 250;
  std::uint16_t handles = 8;
};

class EmfWriter {
 public:
  // A frame of `frameW` x `frameH` (0.01 mm) on a square reference device.
  EmfWriter(int frameW, int frameH, int devPx = 1000, int devMm = 250);
  explicit EmfWriter(const EmfHeader& header) : header_(header) {}

  // The parameters as 32-bit words (signed or unsigned, each written as its low 32 bits).
  EmfWriter& record(std::uint32_t type, std::initializer_list<std::int64_t> words);
  EmfWriter& recordBytes(std::uint32_t type, const std::vector<std::uint8_t>& params);  // padded to 4
  // A record whose size field says `sizeField` whatever `params` holds.
  EmfWriter& recordSized(std::uint32_t type, std::uint32_t sizeField, const Bytes& params);
  EmfWriter& repeat(std::size_t n, std::uint32_t type, std::initializer_list<std::int64_t> words);
  // A header that claims these sizes and counts instead of the real ones.
  EmfWriter& claim(std::uint32_t nBytes, std::uint32_t nRecords, std::uint16_t nHandles);

  std::vector<std::byte> bytes() const;  // the records so far, with the header and EMR_EOF
  std::shared_ptr<const ByteBuffer> finish() const;

 private:
  EmfHeader header_;
  Bytes body_;
  std::uint32_t records_ = 0;
  std::optional<std::uint32_t> claimBytes_, claimRecords_;
};

class WmfWriter {
 public:
  // With the placeable header when `inch` > 0 (bounds 0,0,w,h, `inch` units per inch); a header
  // object table of `objects` entries.
  WmfWriter(int w, int h, int inch, std::uint16_t objects = 8);

  WmfWriter& record(std::uint16_t function, std::initializer_list<std::int32_t> words16);
  WmfWriter& recordBytes(std::uint16_t function, const std::vector<std::uint8_t>& params);  // padded to 2
  // A record whose size field says `sizeWords` whatever `words16` holds.
  WmfWriter& recordSized(std::uint32_t sizeWords, std::uint16_t function, const std::vector<std::int32_t>& words16);
  WmfWriter& repeat(std::size_t n, std::uint16_t function, std::initializer_list<std::int32_t> words16);

  std::vector<std::byte> bytes() const;  // the records so far, with the headers and the end record
  std::shared_ptr<const ByteBuffer> finish() const;

 private:
  Bytes body_;
  int w_, h_, inch_;
  std::uint16_t objects_;
  std::uint32_t largestRecord_ = 3;  // in words: the end record's
};

// A 1000 x 800 picture: the WMF with a placeable header at 1440 units per inch, the EMF of
// 1000 x 800 device pixels at 96 dpi on a 1920 x 1080 reference screen with 16 handles.
WmfWriter wmf1000x800(std::uint16_t objects = 8);
EmfWriter emf1000x800();

std::vector<std::uint8_t> le32(std::initializer_list<std::uint32_t> words);
std::uint32_t f32bits(float f);

}  // namespace kovo::test
