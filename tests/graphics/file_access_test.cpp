#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/error.h"
#include "graphics/file_access.h"
#include "temp_dir.h"

namespace kovo {
namespace {
std::span<const std::byte> bytesOf(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }
std::string text(const std::vector<std::byte>& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }
std::string text(const ByteBuffer& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }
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

// Names of any script are taken as they are, on every system: the program's paths are UTF-8.
TEST(FileAccess, WritesUnderExactlyTheGivenNameReplacingTheOldFile) {
  test::TempDir dir;
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"no extension", "card"},
      {"accents, Cyrillic and CJK", "Tessera è Ёжик 卡.bmp"},
  };
  std::vector<std::string> made;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileReplacing(dir.file(c.name), bytesOf("first"));
    writeFileReplacing(dir.file(c.name), bytesOf("second"));
    EXPECT_EQ(text(test::readAll(dir.file(c.name))), "second");
    made.push_back(c.name);
    auto names = dir.entries();
    std::sort(names.begin(), names.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(names, made);  // no extension added, no temporary left
    const auto perms = std::filesystem::status(test::pathOf(dir.file(c.name))).permissions();
    EXPECT_NE(perms & (std::filesystem::perms::group_read | std::filesystem::perms::others_read),
              std::filesystem::perms::none)
        << "a saved card is readable by others, as files normally are";
  }
}

TEST(FileAccess, ReadsRefuseFoldersAndMissingFilesAndTakeAnyName) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("folder.bmp"));
  const struct {
    const char* what;
    std::string name;
    bool reads;
  } cases[] = {
      {"a folder", "folder.bmp", false},
      {"a missing file", "missing.bmp", false},
      {"a missing folder", "missing/photo.bmp", false},
      {"a plain name", "plain.bmp", true},
      {"accents, Cyrillic and CJK", "Crème brûlée Ёжик 写真.bmp", true},
  };
  for (const auto& c : cases)
    if (c.reads) test::writeText(dir.file(c.name), "photo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(c.name);
    std::string got;
    try {
      got = "read " + text(*readRegularFile(path));
    } catch (const Exception& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.reads ? "read photo" : "Cannot open file " + path);
  }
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
