#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// The one place that opens, reads and writes files. Each system has its own twin of the
// implementation (file_access_posix.cpp, file_access_win.cpp); this header is all they share.

namespace kovo {

// Bytes read from a file, in one buffer of our own memory that the picture may keep as its
// pixel store. Nothing another process does to the file afterwards can change or fault them.
class ByteBuffer {
 public:
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // A copy in memory of our own; throws std::bad_alloc, as any allocation, when none can be had.
  static std::shared_ptr<const ByteBuffer> copyOf(std::span<const std::byte> bytes);
  // Bytes that outlive every picture made from them (the program's embedded resources), not copied.
  static std::shared_ptr<const ByteBuffer> ofStatic(std::span<const std::byte> bytes);
  std::span<const std::byte> bytes() const { return {data_, size_}; }
  const std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  friend class ByteBufferWriter;  // each system's implementation fills buffers through it
  ByteBuffer() = default;
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t reserved_ = 0;  // bytes taken from the system's page allocator, 0 when not ours to free
};

// Reads a whole regular file in one go into memory of our own: a snapshot of what the file held,
// taken with one plain read. No lock, lease or mapping of the file outlives the call, so no
// writer ever waits for us or fails because of us. Anything else (a folder, a FIFO, a device, a
// missing or unreadable file, a file too large for the memory we can have) fails at once with
// "Cannot open file %s" and never blocks.
std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path);

// What a picture's kind makes of a file before it is read: given the file's first bytes (all of
// it, or kFileHeadBytes) and its size, the number of bytes from its start that the picture needs
// (at most the size; the rest is never read), or a throw of the kind's own error for a file no
// valid picture of the kind could be. So a huge file is refused or cut short from its header
// alone, before any memory is spent on it.
using FileHeadCheck = std::function<std::uint64_t(std::span<const std::byte> head, std::uint64_t fileSize)>;
// Enough for every header the checks read, an icon's directory of 65,535 entries included.
inline constexpr std::size_t kFileHeadBytes = std::size_t{1} << 20;

// readRegularFile, reading only what `check` says the picture needs; `check`'s throw passes
// through unchanged, and the file is not read past its head.
std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path, const FileHeadCheck& check);

// Writes `bytes` as the whole contents of exactly `path` (a symbolic link is followed to the file
// it names), by the first of these routes that can be taken:
//  1. Atomic replace: a new file in the target's folder that has no name until it is complete
//     (or, where the file system cannot make such a file, a temporary name no longer than the
//     system's limit), then put in the target's place in one step. A failure or a killed
//     process leaves the former file intact and nothing else in the folder.
//  2. In place, when the target exists and we may write it but the atomic route is impossible
//     (a folder we may not write, a single file mounted over another) or would be wrong (a file
//     with several hard links, which must all keep showing the new card): the new bytes are
//     written over the old, flushed, and only then is the file cut to their size, so a failure
//     part way leaves a file at least as long as before rather than a short one.
// A read-only target is never replaced behind its owner's back. Fails with
// "Cannot create file %s" when nothing can be written.
void writeFileReplacing(const std::string& path, std::span<const std::byte> bytes);

inline constexpr const char* kCannotOpenFile = "Cannot open file %s";
inline constexpr const char* kCannotCreateFile = "Cannot create file %s";

}  // namespace kovo
