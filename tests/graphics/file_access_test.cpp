#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "graphics/error.h"
#include "graphics/file_access.h"
#include "temp_dir.h"

namespace kovo {
namespace {
std::span<const std::byte> bytesOf(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }
std::string text(const std::vector<std::byte>& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }
}  // namespace

TEST(FileAccess, ReadsAWholeFileAsASnapshot) {
  test::TempDir dir;
  test::writeText(dir.file("a"), "hello");
  auto buf = readRegularFile(dir.file("a"));
  test::writeText(dir.file("a"), "changed later");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf->data()), buf->size()), "hello");
  test::writeText(dir.file("empty"), "");
  EXPECT_EQ(readRegularFile(dir.file("empty"))->size(), 0u);
}

TEST(FileAccess, ReadsEveryByteOfFilesOfEverySize) {
  // Large files are read in parts at once; the sizes fall at and around where the parts start
  // and where they meet.
  const std::size_t mib = std::size_t{1} << 20;
  const std::size_t sizes[] = {1, 4095, 4097, 16 * mib - 1, 16 * mib, 16 * mib + 1, 37 * mib + 12345};
  test::TempDir dir;
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::vector<std::byte> want(size);
    for (std::size_t i = 0; i < size; ++i) want[i] = std::byte(static_cast<unsigned char>((i * 131) ^ (i >> 20)));
    test::writeAll(dir.file("f"), want);
    const auto got = readRegularFile(dir.file("f"));
    ASSERT_EQ(got->size(), size);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got->data())) << "the bytes read differ from the file";
  }
}

TEST(FileAccess, WritesUnderExactlyTheGivenNameReplacingTheOldFile) {
  test::TempDir dir;
  writeFileReplacing(dir.file("card"), bytesOf("first"));
  writeFileReplacing(dir.file("card"), bytesOf("second"));
  EXPECT_EQ(text(test::readAll(dir.file("card"))), "second");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"card"});  // no extension added, no temporary left
  struct stat st {};
  ASSERT_EQ(stat(dir.file("card").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u) << "a saved card is readable by others, as files normally are";
}

TEST(FileAccess, FailedSaveLeavesTheFormerFileAndNoTemporary) {
  test::TempDir dir;
  writeFileReplacing(dir.file("keep.bmp"), bytesOf("precious"));
  std::filesystem::create_directory(dir.file("sub.bmp"));
  const std::string targets[] = {dir.file("missing/folder/card.bmp"), dir.file("sub.bmp"), ""};
  for (const auto& t : targets) {
    try {
      writeFileReplacing(t, bytesOf("new"));
      ADD_FAILURE() << "saved to " << t;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + t);
    }
  }
  EXPECT_EQ(text(test::readAll(dir.file("keep.bmp"))), "precious");
  auto names = dir.entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"keep.bmp", "sub.bmp"}));
}

TEST(FileAccess, SavingThroughALinkReplacesTheLinkedFile) {
  test::TempDir dir;
  writeFileReplacing(dir.file("real.bmp"), bytesOf("old"));
  std::filesystem::create_symlink(dir.file("real.bmp"), dir.file("link.bmp"));
  writeFileReplacing(dir.file("link.bmp"), bytesOf("new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bmp")));
  EXPECT_EQ(text(test::readAll(dir.file("real.bmp"))), "new");
}

}  // namespace kovo
