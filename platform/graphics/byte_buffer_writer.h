#pragma once
// How each system's file access fills a ByteBuffer: pages of the system's own (allocate, defined
// beside that system's reads), then the bytes, then the size the file really had.
#include <cstddef>
#include <memory>

#include "file_access.h"

namespace kovo {

class ByteBufferWriter {
 public:
  // Room for `size` bytes, or nullptr when no memory can be had.
  static std::shared_ptr<ByteBuffer> allocate(std::size_t size);
  static std::byte* data(ByteBuffer& b) { return b.data_; }
  // The file ended early: the buffer holds fewer bytes than it reserved.
  static void shorten(ByteBuffer& b, std::size_t size) { b.size_ = size; }
};

}  // namespace kovo
