/*
 * Collects bytes in one growing buffer through calls that return the object, so that they can be
 * chained. Wider writes come down to u8, which keeps the low eight bits of its argument.
 */
#pragma once
// Little-endian bytes for the test fixtures: each builder writes just the fields a case needs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace kovo::test {

class Bytes {
 public:
  Bytes& u8(std::uint32_t v) {
    b_.push_back(std::byte(v & 0xFF));
    return *this;
  }
  // The low byte goes first: 0x1234 is stored as 34 12, and bits above 16 are dropped by u8's
  // mask.
  Bytes& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& i16(std::int32_t v) { return u16(static_cast<std::uint32_t>(v) & 0xFFFF); }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f32(float v) {
    std::uint32_t u;
    static_assert(sizeof u == sizeof v);
    std::memcpy(&u, &v, sizeof u);
    return u32(u);
  }
  Bytes& zeros(std::size_t n) {
    b_.resize(b_.size() + n);
    return *this;
  }
  Bytes& append(const std::vector<std::byte>& more) {
    b_.insert(b_.end(), more.begin(), more.end());
    return *this;
  }
  Bytes& append(std::initializer_list<unsigned> octets) {
    for (unsigned v : octets) u8(v);
    return *this;
  }
  std::size_t size() const { return b_.size(); }
  // Refers to the live buffer, which a later write may reallocate.
  const std::vector<std::byte>& bytes() const { return b_; }

 private:
  std::vector<std::byte> b_;
};

}  // namespace kovo::test
