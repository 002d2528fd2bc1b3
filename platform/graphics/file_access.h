#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace kovo {

// Bytes read from a file, in one buffer that the picture may keep as its pixel store.
class ByteBuffer {
 public:
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  static std::shared_ptr<const ByteBuffer> copyOf(std::span<const std::byte> bytes);
  // Bytes that outlive every picture made from them (the program's embedded resources), not copied.
  static std::shared_ptr<const ByteBuffer> ofStatic(std::span<const std::byte> bytes);
  std::span<const std::byte> bytes() const { return {data_, size_}; }
  const std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  friend class ByteBufferWriter;
  ByteBuffer() = default;
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped, 0 when the buffer is empty
  int lease_ = -1;          // the file's own pages under a lease (file_lease.h), or -1
};

// Reads a whole regular file in one go, a snapshot of its contents (a large file on a local
// disk is mapped under a lease and copied only if someone opens it to write, file_lease.h).
// Anything else (a folder, a FIFO, a device, a missing or unreadable file) fails at once with
// "Cannot open file %s" and never blocks.
std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path);

// Writes `bytes` under exactly `path` through a temporary file in the same folder that is
// renamed over the target when complete: a failure leaves the former file intact and no
// temporary file behind. Fails with "Cannot create file %s".
void writeFileReplacing(const std::string& path, std::span<const std::byte> bytes);

inline constexpr const char* kCannotOpenFile = "Cannot open file %s";
inline constexpr const char* kCannotCreateFile = "Cannot create file %s";

}  // namespace kovo
