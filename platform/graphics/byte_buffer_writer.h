#pragma once
// How each system's file access fills a ByteBuffer: pages of the system's own (allocate, defined
// beside that system's reads), then the bytes, then the size the file really had.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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

// Bytes [begin, end) of an open file, read to the same place of `dst`, each call going on from
// where the one before it ended: the bytes read, short where the file ended; nothing on a failure.
using FileRangeReader = std::function<std::optional<std::size_t>(std::byte* dst, std::size_t begin, std::size_t end)>;

// What readRegularFile(path, check) does with a regular file once it is open, on every system: a
// file of `fileSize` bytes is read whole and then checked when it is no larger than
// kFileHeadBytes; of a larger one the head is read first, then no more than `check` asks for.
// nullptr when the file cannot be read, or its bytes are more than `limit` or cannot be had;
// `check`'s throw passes through. A file that grew while it was read is taken at `fileSize`.
std::shared_ptr<const ByteBuffer> readCheckedFile(std::uint64_t fileSize, std::uint64_t limit, const FileHeadCheck& check,
                                                  const FileRangeReader& read);

}  // namespace kovo
