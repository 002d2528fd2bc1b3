// A loaded photo is a plain read into our own memory; these check that it stays a snapshot
// whatever a writer does, that no writer ever waits for us or fails because of us, and that
// nothing a writer does can fault the bytes we hold, even while this process is stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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

constexpr std::size_t kLarge = (3u << 20) + 123;  // a photo of some megabytes, not a page or two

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

// Whether a writer could open the file this moment (a non-blocking open is refused while
// anything holds a lease on the file).
bool writerGetsIn(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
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

TEST(FileSnapshot, WritersNeverWaitForUsEvenWhileWeAreStopped) {
  test::TempDir dir;
  const std::string path = dir.file("photo.bmp");
  const auto before = pattern(kLarge, 3);
  test::writeAll(path, before);
  // The child holds the photo, reports that it has it and waits; the parent stops it (as a
  // debugger or Ctrl+Z would), cuts the file to nothing and rewrites it with a non-blocking
  // open, which fails at once if anything of ours held the file. The continued child must read
  // every byte it loaded unchanged: a mapping of the file would die of SIGBUS here.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    ::close(ready[0]);
    const auto buf = readRegularFile(path);
    const char one = 1;
    if (::write(ready[1], &one, 1) != 1) _exit(3);
    ::raise(SIGSTOP);
    _exit(sameBytes(*buf, before) ? 0 : 1);
  }
  ::close(ready[1]);
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ::close(ready[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(rewrite(path, pattern(1000, 4), O_TRUNC | O_NONBLOCK), 0) << "a non-blocking writer was turned away";
  EXPECT_EQ(::truncate(path.c_str(), 0), 0) << std::strerror(errno);
  ::kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's photo changed with the file";
}

TEST(FileSnapshot, ManyLargeFilesAtOnceAllStaySnapshots) {
  test::TempDir dir;
  const std::string path = dir.file("photo.bmp");
  const auto before = pattern(std::size_t{1} << 20, 5);
  test::writeAll(path, before);
  std::vector<std::shared_ptr<const ByteBuffer>> held;
  for (int i = 0; i < 80; ++i) held.push_back(readRegularFile(path));
  ASSERT_EQ(inChild([&] { return rewrite(path, pattern(1000, 9), O_TRUNC); }), 0);
  for (const auto& b : held) EXPECT_TRUE(sameBytes(*b, before));
  EXPECT_TRUE(writerGetsIn(path));
}

}  // namespace kovo
