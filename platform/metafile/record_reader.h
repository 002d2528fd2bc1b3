#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "graphics/byte_reader.h"
#include "limits.h"

namespace kovo::metafile {

// Checked reads from one record's bytes. Any read past the record's end fails and latches
// `ok()` false, so a record is drawn only when all it says fits inside it.
class RecordReader {
 public:
  RecordReader(std::span<const std::byte> record, std::size_t start) : rec_(record), r_(record, start) {}

  bool ok() const { return ok_; }
  std::size_t remaining() const { return r_.remaining(); }
  std::span<const std::byte> record() const { return rec_; }

  std::int32_t i32() { std::int32_t v = 0; ok_ = r_.i32(v) && ok_; return v; }
  std::uint32_t u32() { std::uint32_t v = 0; ok_ = r_.u32(v) && ok_; return v; }
  std::int16_t i16() { std::int16_t v = 0; ok_ = r_.i16(v) && ok_; return v; }
  std::uint16_t u16() { std::uint16_t v = 0; ok_ = r_.u16(v) && ok_; return v; }
  std::uint8_t u8() { std::uint8_t v = 0; ok_ = r_.u8(v) && ok_; return v; }
  float f32() {
    const std::uint32_t u = u32();
    float f;
    std::memcpy(&f, &u, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
  }
  void skip(std::size_t n) { ok_ = r_.skip(n) && ok_; }
  bool seek(std::size_t pos) { return ok_ = r_.seek(pos) && ok_; }

  // `count` elements of `size` bytes each fit in what is left (no overflow: 64-bit product of
  // 32-bit values).
  bool fits(std::uint64_t count, std::uint64_t size) const {
    return ok_ && count <= kLimits.maxPointsPerRecord && count * size <= r_.remaining();
  }

  // Points: 32-bit (EMF POINTL) or 16-bit (EMF POINTS, WMF) pairs, x before y, into any point
  // type made from two doubles.
  template <typename Point>
  bool points(std::uint32_t count, bool wide, std::vector<Point>& out) {
    if (!fits(count, wide ? 8 : 4)) return ok_ = false;
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (wide) {
        const double x = i32(), y = i32();
        out[i] = Point(x, y);
      } else {
        const double x = i16(), y = i16();
        out[i] = Point(x, y);
      }
    }
    return ok_;
  }

  // A byte range of the record given by offset and size from its start, or nothing.
  std::span<const std::byte> range(std::uint64_t offset, std::uint64_t size) const {
    if (offset > rec_.size() || size > rec_.size() - offset) return {};
    return rec_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  }

 private:
  std::span<const std::byte> rec_;
  ByteReader r_;
  bool ok_ = true;
};

}  // namespace kovo::metafile
