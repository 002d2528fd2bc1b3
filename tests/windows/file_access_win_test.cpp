// File access on Windows: photos read as snapshots and never left locked, saves that replace
// the target in one step or refuse, and the names Windows treats apart (devices, long paths,
// non-ASCII characters, the read-only attribute, links).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "graphics/bmp_writer.h"
#include "graphics/error.h"
#include "graphics/file_access.h"
#include "graphics/picture.h"
#include "win_files.h"

namespace kovo {
namespace {

using wintest::ScratchDir;

std::string text(const std::shared_ptr<const ByteBuffer>& b) {
  return std::string(reinterpret_cast<const char*>(b->data()), b->size());
}

std::span<const std::byte> bytesOf(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

std::string readOutcome(const std::string& path) {
  try {
    return "read " + text(readRegularFile(path));
  } catch (const Exception& e) {
    return e.what();
  }
}

std::string saveOutcome(const std::string& path, const std::string& contents) {
  try {
    writeFileReplacing(path, bytesOf(contents));
    return "saved";
  } catch (const Exception& e) {
    return e.what();
  }
}

// Whatever is in the folder besides what the test put there: a temporary left behind.
std::vector<std::string> strays(const std::string& folder, const std::vector<std::string>& expected) {
  std::vector<std::string> out;
  for (const auto& e : wintest::entries(folder))
    if (std::find(expected.begin(), expected.end(), e) == expected.end()) out.push_back(e);
  return out;
}

}  // namespace

TEST(FileAccessWin, ThePhotoIsASnapshotAndIsFreeOnceRead) {
  ScratchDir dir;
  const std::string photo = dir.file("photo.bmp");
  // Each way an editor saves over a photo: in place with the file to itself, through a new file
  // moved over it, or by deleting and writing it again.
  const struct {
    const char* what;
    std::function<bool()> overwrite;
  } editors[] = {
      {"in place, sharing nothing",
       [&] {
         HANDLE h = CreateFileW(wintest::longForm(photo).c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
         if (h == INVALID_HANDLE_VALUE) return false;
         DWORD put = 0;
         const BOOL ok = WriteFile(h, "edited!", 7, &put, nullptr);
         CloseHandle(h);
         return ok && put == 7;
       }},
      {"moved over it",
       [&] {
         wintest::writeText(dir.file("new.bmp"), "edited!");
         return MoveFileExW(wintest::longForm(dir.file("new.bmp")).c_str(), wintest::longForm(photo).c_str(),
                            MOVEFILE_REPLACE_EXISTING) != 0;
       }},
      {"deleted and written again",
       [&] {
         if (!DeleteFileW(wintest::longForm(photo).c_str())) return false;
         wintest::writeText(photo, "edited!");
         return true;
       }},
  };
  for (const auto& e : editors) {
    SCOPED_TRACE(e.what);
    wintest::writeText(photo, "original bytes");
    const auto snapshot = readRegularFile(photo);
    ASSERT_TRUE(e.overwrite()) << "the photo is still locked after its load, error " << GetLastError();
    EXPECT_EQ(wintest::readText(photo), "edited!");
    EXPECT_EQ(text(snapshot), "original bytes") << "a later write changed the loaded bytes";
  }
}

TEST(FileAccessWin, APhotoOpenForWritingElsewhereIsStillRead) {
  ScratchDir dir;
  const std::string photo = dir.file("open.bmp");
  wintest::writeText(photo, "held by an editor");
  // An editor that keeps the file open to write, sharing reads and writes.
  HANDLE h = CreateFileW(wintest::longForm(photo).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(readOutcome(photo), "read held by an editor");
  CloseHandle(h);
  // One that shares nothing keeps everybody out, us too, and we say so.
  h = CreateFileW(wintest::longForm(photo).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(readOutcome(photo), formatMessage(kCannotOpenFile, photo));
  CloseHandle(h);
}

TEST(FileAccessWin, ReadsRefuseDevicesAndPipesAndTakeAnyName) {
  ScratchDir dir;
  const std::string deep = wintest::deepFolder(dir.path(), 3);  // about 400 characters
  const std::string pipeName = "\\\\.\\pipe\\kovo-photo-" + std::to_string(GetCurrentProcessId()) + ".bmp";
  HANDLE pipe = CreateNamedPipeW(wintest::wide(pipeName).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  for (const auto& p : {deep + "\\photo.bmp", dir.file("plain.bmp")}) wintest::writeText(p, "photo");
  const std::string forward = dir.path() + "/plain.bmp";
  const struct {
    const char* what;
    std::string path;
    bool reads;
  } cases[] = {
      {"NUL", "NUL", false},
      {"nul.bmp in a folder", dir.file("nul.bmp"), false},
      {"CON", "CON", false},
      {"COM1", "COM1", false},
      {"lpt1.bmp", "lpt1.bmp", false},
      {"a device path", "\\\\.\\NUL", false},
      {"a named pipe with nobody writing", pipeName, false},
      {"bytes that are no UTF-8", dir.file("bad\xff.bmp"), false},
      {"a path of 400 characters", deep + "\\photo.bmp", true},
      {"forward slashes", forward, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readOutcome(c.path), c.reads ? "read photo" : formatMessage(kCannotOpenFile, c.path));
  }
  CloseHandle(pipe);
}

TEST(FileAccessWin, SavesReplaceInOneStepOrRefuseAndLeaveNoTemporary) {
  ScratchDir dir;
  const std::string precious = "precious old card";
  wintest::writeText(dir.file("locked.bmp"), precious);
  wintest::setReadOnly(dir.file("locked.bmp"), true);
  const std::string deep = wintest::deepFolder(dir.path(), 3);
  const struct {
    const char* what;
    std::string path;
    bool saves;
    std::string before;  // the file's contents before, "" for none
  } cases[] = {
      {"NUL", "NUL", false, ""},
      {"nul.bmp", dir.file("nul.bmp"), false, ""},
      {"NUL with a folder and in lower case", dir.file("nul"), false, ""},
      {"CON", "CON", false, ""},
      {"COM1", dir.file("COM1"), false, ""},
      {"LPT1 with an extension", dir.file("LPT1.bmp"), false, ""},
      {"aux with a space before the dot", dir.file("aux .bmp"), false, ""},
      {"a device path", "\\\\.\\NUL", false, ""},
      {"a read-only file", dir.file("locked.bmp"), false, precious},
      {"bytes that are no UTF-8", dir.file("bad\xff.bmp"), false, ""},
      {"a path of 400 characters", deep + "\\card.bmp", true, ""},
      {"a name with nul inside it", dir.file("annul.bmp"), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(saveOutcome(c.path, "new card"), c.saves ? "saved" : formatMessage(kCannotCreateFile, c.path));
    const std::string devicePath = c.path.rfind("\\\\.\\", 0) == 0 || c.path.find('\\') == std::string::npos ? "" : c.path;
    if (devicePath.empty()) continue;
    if (c.saves) {
      EXPECT_EQ(wintest::readText(c.path), "new card");
    } else if (!c.before.empty()) {
      EXPECT_EQ(wintest::readText(c.path), c.before) << "the former file was touched";
    } else {
      EXPECT_FALSE(wintest::exists(c.path)) << "a file was made";
    }
  }
  const std::vector<std::string> made = {"locked.bmp", "annul.bmp", std::string(120, 'a')};
  EXPECT_EQ(strays(dir.path(), made), std::vector<std::string>{});
  EXPECT_EQ(strays(deep, {"card.bmp"}), std::vector<std::string>{});
  // The read-only file stays read-only: nothing took the attribute off to get at it.
  EXPECT_TRUE(GetFileAttributesW(wintest::longForm(dir.file("locked.bmp")).c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(FileAccessWin, SavingThroughALinkReplacesTheLinkedFile) {
  ScratchDir dir;
  wintest::writeText(dir.file("real.bmp"), "old");
  auto isLink = [&] {
    const DWORD a = GetFileAttributesW(wintest::wide(dir.file("link.bmp")).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  // Wine's CreateSymbolicLinkW reports success and makes nothing: the link is looked for.
  if (!CreateSymbolicLinkW(wintest::wide(dir.file("link.bmp")).c_str(), wintest::wide(dir.file("real.bmp")).c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      !isLink())
    GTEST_SKIP() << "no symbolic link can be made here (no privilege, developer mode off, or Wine)";
  EXPECT_EQ(saveOutcome(dir.file("link.bmp"), "new"), "saved");
  EXPECT_EQ(wintest::readText(dir.file("real.bmp")), "new");
  EXPECT_TRUE(isLink()) << "the link itself was replaced";
}

// A link whose file is missing leads the save to the file it names, as on Linux; the link stays.
TEST(FileAccessWin, SavingThroughADanglingLinkMakesTheFileItNames) {
  ScratchDir dir;
  const struct {
    const char* what;
    std::string link;
    std::string names;  // as the link holds it
    std::string made;   // the file the save should make, "" for a refusal
  } cases[] = {
      {"an absolute link", dir.file("absolute.bmp"), dir.file("made-absolute.bmp"), dir.file("made-absolute.bmp")},
      {"a relative link", dir.file("relative.bmp"), "made-relative.bmp", dir.file("made-relative.bmp")},
      {"a link into a missing folder", dir.file("nowhere.bmp"), dir.file("missing\\card.bmp"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD a = CreateSymbolicLinkW(wintest::wide(c.link).c_str(), wintest::wide(c.names).c_str(),
                                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
                        ? GetFileAttributesW(wintest::wide(c.link).c_str())
                        : INVALID_FILE_ATTRIBUTES;
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT))
      GTEST_SKIP() << "no symbolic link can be made here (no privilege, developer mode off, or Wine)";
    if (c.made.empty()) {
      EXPECT_EQ(saveOutcome(c.link, "new"), formatMessage(kCannotCreateFile, c.link));
    } else {
      EXPECT_EQ(saveOutcome(c.link, "new"), "saved");
      EXPECT_EQ(wintest::readText(c.made), "new");
    }
    const DWORD after = GetFileAttributesW(wintest::wide(c.link).c_str());
    EXPECT_TRUE(after != INVALID_FILE_ATTRIBUTES && (after & FILE_ATTRIBUTE_REPARSE_POINT)) << "the link was replaced";
  }
}

TEST(FileAccessWin, AFileWithSeveralNamesShowsTheNewCardUnderEach) {
  ScratchDir dir;
  wintest::writeText(dir.file("card.bmp"), "a longer old card");
  ASSERT_TRUE(CreateHardLinkW(wintest::longForm(dir.file("other name.bmp")).c_str(),
                              wintest::longForm(dir.file("card.bmp")).c_str(), nullptr));
  EXPECT_EQ(saveOutcome(dir.file("card.bmp"), "new card"), "saved");
  for (const char* name : {"card.bmp", "other name.bmp"}) EXPECT_EQ(wintest::readText(dir.file(name)), "new card") << name;
  EXPECT_EQ(strays(dir.path(), {"card.bmp", "other name.bmp"}), std::vector<std::string>{});
}

// A file with two names is written in place; on a full disk its room is taken before a byte
// changes, so the save fails with the old bytes under both names. Needs a folder on a small disk
// of its own, named by KOVO_WIN_SMALL_DISK (under Wine: a small tmpfs, as a Z: path), which the
// test fills.
TEST(FileAccessWin, AHardLinkedCardOnAFullDiskKeepsItsOldBytes) {
  char folder[1024];
  const DWORD n = GetEnvironmentVariableA("KOVO_WIN_SMALL_DISK", folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) GTEST_SKIP() << "no small disk named by KOVO_WIN_SMALL_DISK";
  const std::string name = std::string(folder) + "\\old.bmp", other = std::string(folder) + "\\other name.bmp";
  const std::string filler = std::string(folder) + "\\filler";
  std::string old(50000, 'o');
  for (std::size_t i = 0; i < old.size(); i += 97) old[i] = static_cast<char>('a' + i % 26);
  wintest::writeText(name, old);
  ASSERT_TRUE(CreateHardLinkW(wintest::longForm(other).c_str(), wintest::longForm(name).c_str(), nullptr));
  HANDLE fill = CreateFileW(wintest::longForm(filler).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(fill, INVALID_HANDLE_VALUE);
  const std::string chunk(4096, 'f');
  DWORD put = 0;
  while (WriteFile(fill, chunk.data(), static_cast<DWORD>(chunk.size()), &put, nullptr) && put == chunk.size()) {
  }
  CloseHandle(fill);
  std::string card(200000, 'c');
  EXPECT_EQ(saveOutcome(name, card), formatMessage(kCannotCreateFile, name));
  EXPECT_TRUE(wintest::readText(name) == old) << "the old bytes were lost";
  EXPECT_TRUE(wintest::readText(other) == old) << "the other name's old bytes were lost";
  for (const auto& f : {name, other, filler}) DeleteFileW(wintest::longForm(f).c_str());
}

TEST(FileAccessWin, APictureLoadsAndSavesUnderANonAsciiName) {
  ScratchDir dir;
  const std::string name = dir.file("Фото Crème.bmp");
  const Bitmap photo(3, 2, rgb(10, 20, 30));
  saveBmp(photo, name);
  Picture p;
  p.LoadFromFile(name);
  EXPECT_EQ(p.width(), 3);
  EXPECT_EQ(p.height(), 2);
  EXPECT_EQ(wintest::entries(dir.path()), std::vector<std::string>{"Фото Crème.bmp"});
}

}  // namespace kovo
