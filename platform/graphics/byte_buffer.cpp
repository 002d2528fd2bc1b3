// What a ByteBuffer is on every system; how its pages are had is each system's file access.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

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

std::shared_ptr<const ByteBuffer> readCheckedFile(std::uint64_t fileSize, std::uint64_t limit, const FileHeadCheck& check,
                                                  const FileRangeReader& read) {
  std::vector<std::byte> head;
  std::uint64_t want = fileSize;
  if (check && fileSize > kFileHeadBytes) {
    head.resize(kFileHeadBytes);
    const auto got = read(head.data(), 0, head.size());
    if (!got) return nullptr;
    head.resize(*got);
    want = std::min(check(head, *got < kFileHeadBytes ? *got : fileSize), fileSize);
  }
  if (want > limit) return nullptr;
  const auto size = static_cast<std::size_t>(want);
  auto buf = ByteBufferWriter::allocate(size);
  if (!buf) return nullptr;
  std::byte* dst = ByteBufferWriter::data(*buf);
  const std::size_t fromHead = std::min(head.size(), size);
  if (fromHead) std::memcpy(dst, head.data(), fromHead);
  head = {};
  const auto done = read(dst, fromHead, size);
  if (!done) return nullptr;
  ByteBufferWriter::shorten(*buf, fromHead + *done);
  if (check && fileSize <= kFileHeadBytes)
    ByteBufferWriter::shorten(*buf, static_cast<std::size_t>(std::min<std::uint64_t>(check(buf->bytes(), buf->size()), buf->size())));
  return buf;
}

}  // namespace kovo
