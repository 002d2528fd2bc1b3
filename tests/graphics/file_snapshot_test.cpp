// A large photo is held as the file's own pages under a lease; these check that it stays a
// snapshot whatever a writer does, and that writers are never kept waiting for long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <functional>
#include <thread>

#include "graphics/file_access.h"
#include "temp_dir.h"

namespace kovo {
namespace {

constexpr std::size_t kLarge = (3u << 20) + 123;  // over the size where files are leased

std::vector<std::byte> pattern(std::size_t n, unsigned seed) {
  std::vector<std::byte> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::byte(static_cast<unsigned char>((i * 31 + seed + i / 4096) & 0xFF));
  return v;
}

bool sameBytes(const ByteBuffer& buf, const std::vector<std::byte>& want) {
  return buf.size() == want.size() && std::memcmp(buf.data(), want.data(), want.size()) == 0;
}

// Runs `body` in a child process; its return value is the exit status.
int inChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int rewrite(const std::string& path, const std::vector<std::byte>& bytes, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | flags);
  if (fd < 0) return 1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return 2;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : 3;
}

// Whether a writer could open the file this moment (a non-blocking open refuses while a lease
// is held, and starts the lease's break).
bool writerGetsIn(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

bool writerGetsInWithin(const std::string& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (writerGetsIn(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Leases need a local file system and a file we own; where the tests run without, the photo is
// copied instead and only the snapshot itself can be checked.
bool leasesWorkIn(const test::TempDir& dir) {
  const std::string probe = dir.file("probe");
  test::writeText(probe, "x");
  const int fd = ::open(probe.c_str(), O_RDONLY);
  const bool ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (fd >= 0) ::close(fd);
  std::filesystem::remove(probe);
  return ok;
}

}  // namespace

TEST(FileSnapshot, LargeFileKeepsItsBytesWhateverAWriterDoes) {
  const auto before = pattern(kLarge, 1);
  const auto after = pattern(kLarge / 2, 7);
  struct WriterCase {
    const char* what;
    std::function<int(const std::string&)> write;
    std::size_t sizeAfter;
  };
  const WriterCase cases[] = {
      {"another process rewrites it", [&](const std::string& p) { return inChild([&] { return rewrite(p, after, O_TRUNC); }); },
       after.size()},
      {"another process overwrites its start in place",
       [&](const std::string& p) { return inChild([&] { return rewrite(p, after, 0); }); }, before.size()},
      {"another process truncates it to nothing",
       [&](const std::string& p) { return inChild([&] { return ::truncate(p.c_str(), 0) == 0 ? 0 : 1; }); }, 0},
      {"this process rewrites it", [&](const std::string& p) { return rewrite(p, after, O_TRUNC); }, after.size()},
      {"a thread of this process rewrites it",
       [&](const std::string& p) {
         int rc = -1;
         std::thread t([&] { rc = rewrite(p, after, O_TRUNC); });
         t.join();
         return rc;
       },
       after.size()},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string path = dir.file("photo.bmp");
    test::writeAll(path, before);
    const auto buf = readRegularFile(path);
    ASSERT_TRUE(sameBytes(*buf, before));
    ASSERT_EQ(c.write(path), 0) << "the writer failed";
    EXPECT_EQ(test::readAll(path).size(), c.sizeAfter) << "the writer's change is on disk";
    EXPECT_TRUE(sameBytes(*buf, before)) << "the loaded bytes changed with the file";
  }
}

TEST(FileSnapshot, WritersWaitOnlyWhileTheBytesAreCopied) {
  test::TempDir dir;
  const std::string path = dir.file("photo.bmp");
  const auto before = pattern(kLarge, 3);
  test::writeAll(path, before);
  if (!leasesWorkIn(dir)) GTEST_SKIP() << "no leases on " << dir.path() << "'s file system: photos are copied there";
  {
    const auto buf = readRegularFile(path);
    // On a local disk the photo is held as the file's own pages: a writer is turned away, and
    // gets in as soon as the bytes are ours.
    EXPECT_FALSE(writerGetsIn(path));
    EXPECT_TRUE(writerGetsInWithin(path, std::chrono::seconds(20)));
    EXPECT_TRUE(sameBytes(*buf, before));
  }
  {
    auto buf = readRegularFile(path);
    buf.reset();
    EXPECT_TRUE(writerGetsIn(path)) << "a photo let go keeps no lease";
  }
  {
    // A forked child that lets go of its copy of the photo does not give up the parent's lease.
    auto buf = readRegularFile(path);
    const int child = inChild([&] {
      buf.reset();  // the child's copy of the only reference: its photo is let go
      return writerGetsIn(path) ? 1 : 0;
    });
    EXPECT_EQ(child, 0);
    EXPECT_TRUE(sameBytes(*buf, before));
  }
}

TEST(FileSnapshot, ManyLargeFilesAtOnceAllStaySnapshots) {
  test::TempDir dir;
  const std::string path = dir.file("photo.bmp");
  const auto before = pattern(std::size_t{1} << 20, 5);
  test::writeAll(path, before);
  std::vector<std::shared_ptr<const ByteBuffer>> held;
  for (int i = 0; i < 80; ++i) held.push_back(readRegularFile(path));  // more than there are lease slots
  ASSERT_EQ(inChild([&] { return rewrite(path, pattern(1000, 9), O_TRUNC); }), 0);
  for (const auto& b : held) EXPECT_TRUE(sameBytes(*b, before));
  held.clear();
  EXPECT_TRUE(writerGetsIn(path));
}

}  // namespace kovo
