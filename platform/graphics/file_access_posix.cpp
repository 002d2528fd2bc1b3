// POSIX file access: the one place that opens, reads and replaces files. A Windows build has
// its own twin of this file.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>
#include <utility>

#include "error.h"
#include "byte_buffer_writer.h"
#include "file_access.h"
#include "file_access_posix.h"

namespace kovo {

// An anonymous mapping rather than the heap: its pages go back to the system the moment the
// picture is freed. Ordinary pages, not huge ones: a huge page is quick to have only while the
// system has one free at hand, which it seldom has after a few seconds idle (a 144 MB photo
// then took 0.19 s on four threads against 0.08 s in ordinary pages; bench/photo). nullptr when
// no memory can be had.
std::shared_ptr<ByteBuffer> ByteBufferWriter::allocate(std::size_t size) {
  std::shared_ptr<ByteBuffer> buf(new ByteBuffer());
  if (size == 0) return buf;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  buf->data_ = static_cast<std::byte*>(p);
  buf->size_ = size;
  buf->reserved_ = size;
  return buf;
}

ByteBuffer::~ByteBuffer() {
  if (reserved_) ::munmap(data_, reserved_);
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

// Reads [at, at + size) of the file into `dst`; the bytes read, short where the file ended.
std::optional<std::size_t> readRange(int fd, std::byte* dst, std::size_t at, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, dst + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;  // the file shrank while we read it: keep what it held
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Most of the time of reading a large file goes to the kernel providing fresh pages for the
// buffer (zeroed, and on a virtual machine often brought back from the host), not to copying,
// and that work spreads over the processors: a 144 MB photo takes 0.12 s on one thread here,
// 0.07 s on four and 0.03 to 0.04 s on six to eight, back to back or after a pause alike. One
// part per processor, at most eight, each read by its own thread; the parts are joined before
// the call returns, so nothing runs on after.
// Reads [begin, end) of the file to the same place of `dst`; the bytes read from `begin`, short
// where the file ended.
std::optional<std::size_t> readInParts(int fd, std::byte* dst, std::size_t begin, std::size_t end) {
  constexpr std::size_t kAlign = std::size_t{2} << 20;  // parts are whole 2 MiB: no two threads share a page
  constexpr std::size_t kPartsFrom = std::size_t{16} << 20;
  constexpr std::size_t kMaxParts = 8;
  const std::size_t size = end - begin;
  const std::size_t parts = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxParts);
  if (size < kPartsFrom || parts == 1) return readRange(fd, dst + begin, begin, size);
  const std::size_t part = ((size + parts - 1) / parts + kAlign - 1) / kAlign * kAlign;
  std::array<std::optional<std::size_t>, kMaxParts> got{};
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < parts && i * part < size; ++i) {
    const std::size_t at = begin + i * part, n = std::min(part, size - i * part);
    try {
      helpers.emplace_back([&got, fd, dst, at, n, i] { got[i] = readRange(fd, dst + at, at, n); });
    } catch (const std::system_error&) {
      got[i] = readRange(fd, dst + at, at, n);  // no thread to be had: this one reads it
    }
  }
  got[0] = readRange(fd, dst + begin, begin, std::min(part, size));
  for (auto& t : helpers) t.join();
  // The file is what the parts read up to the first one that came up short.
  std::size_t total = 0;
  for (std::size_t i = 0; i < parts && i * part < size; ++i) {
    if (!got[i]) return std::nullopt;
    total += *got[i];
    if (*got[i] < std::min(part, size - i * part)) break;
  }
  return total;
}

}  // namespace

std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path) { return readRegularFile(path, nullptr); }

std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path, const FileHeadCheck& check) {
  auto fail = [&]() -> std::shared_ptr<const ByteBuffer> { throw Exception(formatMessage(kCannotOpenFile, path)); };
  if (path.empty() || path.find('\0') != std::string::npos) return fail();
  // O_NONBLOCK: opening a FIFO must not wait for a writer, nor a file under another program's
  // lease for that program; the type check below refuses all but regular files.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) return fail();
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return fail();
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t memory = std::min<std::uint64_t>(physicalMemory(), SIZE_MAX);
  auto buf = readCheckedFile(fileSize, memory, check, [fd = f.fd](std::byte* dst, std::size_t begin, std::size_t end) {
    return readInParts(fd, dst, begin, end);
  });
  return buf ? buf : fail();
}

namespace {

// How far a route got: done, impossible here (try the next), or failed (give up and say so).
enum class Route { Done, Impossible, Failed };

// Permission and mount errors say the route cannot be taken here; anything else (a full disk,
// an I/O error) says the save itself failed, and no other route should try it on the old file.
bool routeClosed(int error) { return error == EACCES || error == EPERM || error == EROFS || error == EBUSY || error == EXDEV; }

bool writeAll(int fd, std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

struct Target {
  std::string path;     // the file itself, links followed
  std::string dir;      // its folder
  std::string name;     // its name in the folder
  bool exists = false;
  struct stat st {};
};

// A temporary name in the target's folder: ".<name>.k<pid>.<n>" in hex, or ".kovo.k<pid>.<n>"
// where the target's name leaves no room within the folder's limit on a name (a name of 250
// bytes cannot carry a prefix and a suffix). The process id tells a later save whether the
// file's maker still lives.
std::string temporaryPrefix(const Target& t) {
  long nameMax = ::pathconf(t.dir.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = 255;
  constexpr std::size_t kSuffix = 20;  // ".k" + 8 + "." + 8 hex digits at most
  std::string base = "." + t.name;
  if (static_cast<long>(base.size() + kSuffix) > nameMax) base = ".kovo";
  return base + ".k";
}

std::string temporaryName(const Target& t) {
  static std::atomic<unsigned> counter{0};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%x.%x", static_cast<unsigned>(::getpid()), counter++);
  return t.dir + "/" + temporaryPrefix(t) + suffix;
}

// A save killed in the instant between naming its complete file and renaming it over the
// target leaves that file behind (no system call replaces a name with an unnamed file). The
// next save of the same name removes such files of ours whose maker no longer runs.
void removeStaleTemporaries(const Target& t) {
  const std::string prefix = temporaryPrefix(t);
  DIR* d = ::opendir(t.dir.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n.compare(0, prefix.size(), prefix) != 0) continue;
    unsigned pid = 0, serial = 0;
    int used = 0;
    if (std::sscanf(n.c_str() + prefix.size(), "%x.%x%n", &pid, &serial, &used) != 2 ||
        prefix.size() + static_cast<std::size_t>(used) != n.size() || pid == 0)
      continue;
    if (static_cast<pid_t>(pid) == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

// The new file gets the usual permissions, or keeps those of the file it replaces.
bool settle(int fd, const Target& t) {
  if (t.exists) {
    if (::fchmod(fd, t.st.st_mode & 07777) != 0) return false;
    // Keep the former file's group where we may (a member of it); a failure here is no failure
    // of the save: the card is ours now.
    if (t.st.st_gid != ::getegid()) {
      [[maybe_unused]] const int kept = ::fchown(fd, static_cast<uid_t>(-1), t.st.st_gid);
    }
  }
  return ::fsync(fd) == 0;
}

// Puts the complete file `from` in the target's place in one step; `from` is gone afterwards
// whatever happens.
Route renameOver(const std::string& from, const Target& t) {
  if (::rename(from.c_str(), t.path.c_str()) == 0) return Route::Done;
  const int error = errno;
  ::unlink(from.c_str());
  return routeClosed(error) ? Route::Impossible : Route::Failed;
}

// Atomic replace through a file that has no name until it is complete, so a killed process
// leaves nothing behind. Impossible where the file system cannot make such files, or /proc is
// not there to give it a name.
Route replaceThroughUnnamedFile(const Target& t, std::span<const std::byte> bytes, bool& unsupported) {
#ifdef O_TMPFILE
  Fd f{::open(t.dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, t.exists ? 0600 : 0666)};
  if (f.fd < 0) {
    // Old kernels open the folder itself (EISDIR); file systems without it say EOPNOTSUPP.
    unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    return unsupported ? Route::Impossible : routeClosed(errno) ? Route::Impossible : Route::Failed;
  }
  if (!writeAll(f.fd, bytes) || !settle(f.fd, t)) return Route::Failed;
  const std::string self = "/proc/self/fd/" + std::to_string(f.fd);
  auto linkTo = [&](const std::string& name) {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    // No /proc: a privileged process can still name it through its descriptor.
    return ::linkat(f.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
  };
  if (!t.exists) {
    // Nothing to replace: the file gets its name in one step, and only if no one took it meanwhile.
    const int error = linkTo(t.path);
    if (error == 0) return Route::Done;
    if (error != EEXIST) {
      unsupported = error == ENOENT;
      return unsupported || routeClosed(error) ? Route::Impossible : Route::Failed;
    }
  }
  // A name cannot be linked over another, so the complete file gets a temporary name and is
  // renamed over the target at once: the name lives for two system calls, not for the write.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporaryName(t);
    const int error = linkTo(temporary);
    if (error == EEXIST) continue;
    if (error != 0) {
      unsupported = error == ENOENT;
      return unsupported || routeClosed(error) ? Route::Impossible : Route::Failed;
    }
    return renameOver(temporary, t);
  }
  return Route::Failed;
#else
  (void)t;
  (void)bytes;
  unsupported = true;
  return Route::Impossible;
#endif
}

// Atomic replace through a named temporary file, where unnamed files cannot be made.
Route replaceThroughNamedFile(const Target& t, std::span<const std::byte> bytes) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = temporaryName(t);
    Fd f{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, t.exists ? 0600 : 0666)};
    if (f.fd < 0 && errno == EEXIST) continue;
    if (f.fd < 0) return routeClosed(errno) ? Route::Impossible : Route::Failed;
    const bool ok = writeAll(f.fd, bytes) && settle(f.fd, t);
    const int closed = ::close(f.fd);
    f.fd = -1;
    if (!ok || closed != 0) {
      ::unlink(temporary.c_str());
      return Route::Failed;
    }
    return renameOver(temporary, t);
  }
  return Route::Failed;
}

// Makes room on the disk for the file's new length before a byte of it changes. Where the file
// system can reserve blocks (fallocate, keeping the file's size), the reservation covers every
// byte; where it cannot, the part past the old end is written first, which changes nothing the
// file held, and is cut off again when it does not fit. False, with the file as it was, when
// the disk has no room.
bool reserveInPlace(int fd, std::size_t oldSize, std::span<const std::byte> bytes) {
  int error = 0;
#ifdef FALLOC_FL_KEEP_SIZE
  while ((error = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) == 0 ? 0 : errno) == EINTR) {
  }
  if (error == 0) return true;
#else
  error = EOPNOTSUPP;
#endif
  if (error != EOPNOTSUPP && error != ENOSYS && error != EINVAL) {
    // Blocks it took before running out are given back.
    (void)::ftruncate(fd, static_cast<off_t>(oldSize));
    return false;
  }
  if (bytes.size() <= oldSize) return true;
  std::size_t done = oldSize;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A file system that allocates late (NFS, say) tells of a full disk only at the flush.
  if (done == bytes.size() && ::fsync(fd) == 0) return true;
  (void)::ftruncate(fd, static_cast<off_t>(oldSize));
  return false;
}

// Over the existing file: room for the new length first, then the new bytes over the old in
// one write, flushed, and only then cut to size. A disk without room fails the save with the
// old bytes intact; a failure part way leaves the file no shorter than it was.
Route writeInPlace(const Target& t, std::span<const std::byte> bytes) {
  Fd f{::open(t.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW)};
  if (f.fd < 0) return Route::Failed;
  struct stat st {};
  // Still the file we looked at, not something swapped in since.
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != t.st.st_ino || st.st_dev != t.st.st_dev)
    return Route::Failed;
  if (!reserveInPlace(f.fd, static_cast<std::size_t>(st.st_size), bytes)) return Route::Failed;
  if (!writeAll(f.fd, bytes) || ::fsync(f.fd) != 0) return Route::Failed;
  if (::ftruncate(f.fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(f.fd) != 0) return Route::Failed;
  return ::close(std::exchange(f.fd, -1)) == 0 ? Route::Done : Route::Failed;
}

}  // namespace

namespace posix {

void writeFileReplacing(const std::string& path, std::span<const std::byte> bytes, Temporary temporary) {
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
  Target t;
  t.path = target.string();
  t.name = target.filename().string();
  t.dir = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
  if (t.name.empty() || t.name == "." || t.name == "..") throw Exception(message);
  t.exists = ::stat(t.path.c_str(), &t.st) == 0;
  if (t.exists && !S_ISREG(t.st.st_mode)) throw Exception(message);
  // A read-only file is not replaced behind its owner's back.
  if (t.exists && ::access(t.path.c_str(), W_OK) != 0) throw Exception(message);

  removeStaleTemporaries(t);
  Route route = Route::Impossible;
  struct stat folder {};
  const bool ownFolder = ::stat(t.dir.c_str(), &folder) == 0 && (!t.exists || folder.st_dev == t.st.st_dev);
  // A file with other hard links is written in place so that every name shows the new card; a
  // file mounted over another is written in place because no rename can replace it.
  const bool inPlaceOnly = t.exists && (t.st.st_nlink > 1 || !ownFolder);
  if (!inPlaceOnly) {
    bool unsupported = temporary == Temporary::Named;
    if (!unsupported) route = replaceThroughUnnamedFile(t, bytes, unsupported);
    if (route == Route::Impossible && unsupported) route = replaceThroughNamedFile(t, bytes);
  }
  if (route == Route::Impossible && t.exists) route = writeInPlace(t, bytes);
  if (route != Route::Done) throw Exception(message);
}

}  // namespace posix

void writeFileReplacing(const std::string& path, std::span<const std::byte> bytes) {
  posix::writeFileReplacing(path, bytes, posix::Temporary::Unnamed);
}

}  // namespace kovo
