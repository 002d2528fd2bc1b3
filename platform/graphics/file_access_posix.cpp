// POSIX file access: the one place that opens, reads and replaces files. A Windows build has
// its own twin of this file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "error.h"
#include "file_access.h"
#include "file_lease.h"

namespace kovo {

class ByteBufferWriter {
 public:
  // An anonymous mapping rather than the heap: its pages can be huge pages, which makes reading
  // a large photo several times faster than faulting in small pages.
  static std::shared_ptr<ByteBuffer> allocate(std::size_t size) {
    std::shared_ptr<ByteBuffer> buf(new ByteBuffer());
    if (size == 0) return buf;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    if (size >= (2u << 20)) madvise(p, size, MADV_HUGEPAGE);
#endif
    buf->data_ = static_cast<std::byte*>(p);
    buf->size_ = size;
    buf->mapped_ = size;
    return buf;
  }
  static std::byte* data(ByteBuffer& b) { return b.data_; }
  static std::shared_ptr<const ByteBuffer> adopt(const lease::Mapping& m) {
    std::shared_ptr<ByteBuffer> buf(new ByteBuffer());
    buf->data_ = const_cast<std::byte*>(m.data);
    buf->size_ = m.size;
    buf->lease_ = m.slot;
    return buf;
  }
};

ByteBuffer::~ByteBuffer() {
  if (lease_ >= 0) lease::release(lease_);
  else if (mapped_) munmap(data_, mapped_);
}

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

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path) {
  auto fail = [&]() -> std::shared_ptr<const ByteBuffer> { throw Exception(formatMessage(kCannotOpenFile, path)); };
  if (path.empty() || path.find('\0') != std::string::npos) return fail();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check below refuses it.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) return fail();
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return fail();
  const auto size = static_cast<std::size_t>(st.st_size);
  // Below this, copying costs about what a lease's system calls do, and leaves the few slots free.
  constexpr std::size_t kLeaseFrom = std::size_t{256} << 10;
  if (size >= kLeaseFrom) {
    const lease::Mapping m = lease::mapUnderLease(f.fd, size);
    if (m.slot >= 0) {
      f.fd = -1;  // the lease keeps it
      return ByteBufferWriter::adopt(m);
    }
  }
  auto buf = ByteBufferWriter::allocate(size);
  if (!buf) return fail();
  std::byte* dst = ByteBufferWriter::data(*buf);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(f.fd, dst + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail();
    if (n == 0) break;  // the file shrank while we read it: keep what it held
    done += static_cast<std::size_t>(n);
  }
  if (done < size) {
    auto shorter = ByteBuffer::copyOf({dst, done});
    return shorter;
  }
  return buf;
}

void writeFileReplacing(const std::string& path, std::span<const std::byte> bytes) {
  namespace fs = std::filesystem;
  const std::string message = formatMessage(kCannotCreateFile, path);
  if (path.empty() || path.find('\0') != std::string::npos) throw Exception(message);

  // Replacing a link replaces the file it points to, not the link; a loop of links fails.
  fs::path target(path);
  for (int hops = 0;; ++hops) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    std::error_code ec;
    fs::path next = fs::read_symlink(target, ec);
    if (ec || hops == 40) throw Exception(message);
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) throw Exception(message);
  // A read-only file is not replaced behind its owner's back.
  if (existed && ::access(target.c_str(), W_OK) != 0) throw Exception(message);

  fs::path dir = target.parent_path();
  std::string tmpl = (dir.empty() ? fs::path(".") : dir).string() + "/." + target.filename().string() + ".XXXXXX";
  Fd f{::mkstemp(tmpl.data())};
  if (f.fd < 0) throw Exception(message);
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private; a saved card gets the usual permissions, or keeps those of
  // the file it replaces.
  mode_t mode;
  if (existed) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (ok && ::fchmod(f.fd, mode) != 0) ok = false;
  if (ok && ::fsync(f.fd) != 0) ok = false;
  if (::close(f.fd) != 0) ok = false;
  f.fd = -1;
  if (ok && ::rename(tmpl.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(tmpl.c_str());
    throw Exception(message);
  }
}

}  // namespace kovo
