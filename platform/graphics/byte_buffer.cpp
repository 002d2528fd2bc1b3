// What a ByteBuffer is on every system; how its pages are had is each system's file access.
#include <cstring>
#include <new>

#include "byte_buffer_writer.h"

namespace kovo {

std::shared_ptr<const ByteBuffer> ByteBuffer::copyOf(std::span<const std::byte> bytes) {
  auto buf = ByteBufferWriter::allocate(bytes.size());
  if (!buf) throw std::bad_alloc();
  if (!bytes.empty()) std::memcpy(ByteBufferWriter::data(*buf), bytes.data(), bytes.size());
  return buf;
}

std::shared_ptr<const ByteBuffer> ByteBuffer::ofStatic(std::span<const std::byte> bytes) {
  std::shared_ptr<ByteBuffer> buf(new ByteBuffer());
  buf->data_ = const_cast<std::byte*>(bytes.data());  // never written: the buffer is const
  buf->size_ = bytes.size();
  return buf;
}

}  // namespace kovo
