// POSIX file access: the one place that opens, reads and replaces files. A Windows build has
// its own twin of this file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "error.h"
#include "file_access.h"

namespace kovo {

class ByteBufferWriter {
 public:
  // An anonymous mapping rather than the heap: its pages can be huge pages, which makes reading
  // a large photo several times faster than faulting in small pages. nullptr when no memory can
  // be had.
  static std::shared_ptr<ByteBuffer> allocate(std::size_t size) {
    std::shared_ptr<ByteBuffer> buf(new ByteBuffer());
    if (size == 0) return buf;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    if (size >= (std::size_t{2} << 20)) ::madvise(p, size, MADV_HUGEPAGE);
#endif
    buf->data_ = static_cast<std::byte*>(p);
    buf->size_ = size;
    buf->reserved_ = size;
    return buf;
  }
  static std::byte* data(ByteBuffer& b) { return b.data_; }
  // The file ended early: the buffer holds fewer bytes than it reserved.
  static void shorten(ByteBuffer& b, std::size_t size) { b.size_ = size; }
};

ByteBuffer::~ByteBuffer() {
  if (reserved_) ::munmap(data_, reserved_);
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
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// More than the machine's memory cannot be held; refusing it up front keeps a huge file from
// pushing the system into swap before the read fails.
std::uint64_t physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace

std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path) {
  auto fail = [&]() -> std::shared_ptr<const ByteBuffer> { throw Exception(formatMessage(kCannotOpenFile, path)); };
  if (path.empty() || path.find('\0') != std::string::npos) return fail();
  // O_NONBLOCK: opening a FIFO must not wait for a writer, nor a file under another program's
  // lease for that program; the type check below refuses all but regular files.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) return fail();
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return fail();
  if (static_cast<std::uint64_t>(st.st_size) > std::min<std::uint64_t>(physicalMemory(), SIZE_MAX)) return fail();
  const auto size = static_cast<std::size_t>(st.st_size);
  auto buf = ByteBufferWriter::allocate(size);
  if (!buf) return fail();
  std::byte* dst = ByteBufferWriter::data(*buf);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(f.fd, dst + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail();
    if (n == 0) break;  // the file shrank while we read it: keep what it held
    done += static_cast<std::size_t>(n);
  }
  // A file that grew while we read it is taken at the size it had when opened.
  ByteBufferWriter::shorten(*buf, done);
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
