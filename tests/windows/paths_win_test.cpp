// Photo and save paths that Windows treats apart, through the picture and the card as the
// program uses them: each fails at once with the platform's message, or loads or saves. Every
// load runs under the watchdog, in a process of its own: nothing may wait on a device or pipe.
#include <gtest/gtest.h>

#include <algorithm>

#include "card/card_composer.h"
#include "graphics/bmp_writer.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "win_files.h"

namespace kovo::hostile {
namespace {

using namespace std::chrono_literals;
using wintest::ScratchDir;

std::string loadOutcome(const std::string& path) {
  Picture p;
  try {
    p.LoadFromFile(path);
    return "loaded " + std::to_string(p.width()) + "x" + std::to_string(p.height());
  } catch (const Exception& e) {
    return e.what();
  }
}

std::string saveOutcome(const Bitmap& card, const std::string& path) {
  try {
    card::saveCard(card, path);
    return "saved";
  } catch (const Exception& e) {
    return e.what();
  }
}

std::string cannotOpen(const std::string& p) { return formatMessage(kCannotOpenFile, p); }
std::string cannotCreate(const std::string& p) { return formatMessage(kCannotCreateFile, p); }

}  // namespace

TEST(PhotoPathsWin, EachFailsAtOnceWithTheMessageOrLoads) {
  // Each case runs in a child that makes the fixtures again: under the same names.
  ScratchDir dir("kovo-photo-paths-" + guardedRunId());
  const Bitmap photo(7, 5, rgb(1, 2, 3));
  auto photoAt = [&](const std::string& path) {
    wintest::setReadOnly(path, false);
    saveBmp(photo, path);
    return path;
  };
  wintest::makeDir(dir.file("folder.bmp"));
  wintest::writeText(dir.file("empty.bmp"), "");
  const std::string pipeName = "\\\\.\\pipe\\kovo-paths-" + guardedRunId() + ".bmp";
  HANDLE pipe = CreateNamedPipeW(wintest::wide(pipeName).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                                 PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const std::string deep = wintest::deepFolder(dir.path(), 4) + "\\photo.bmp";
  const std::string readOnly = photoAt(dir.file("read-only.bmp"));
  wintest::setReadOnly(readOnly, true);

  const struct {
    const char* what;
    std::string path;
    std::string expected;
  } cases[] = {
      {"a folder", dir.file("folder.bmp"), cannotOpen(dir.file("folder.bmp"))},
      {"the console", "CON.bmp", cannotOpen("CON.bmp")},
      {"a serial port", "COM1.bmp", cannotOpen("COM1.bmp")},
      {"the null device in a folder", dir.file("nul.bmp"), cannotOpen(dir.file("nul.bmp"))},
      {"a named pipe with nobody writing", pipeName, cannotOpen(pipeName)},
      {"a missing file", dir.file("missing.bmp"), cannotOpen(dir.file("missing.bmp"))},
      {"the default path", "C:\\windows\\nuvole.bmp", cannotOpen("C:\\windows\\nuvole.bmp")},
      {"a name Windows forbids", dir.file("it's \"me\".bmp"), cannotOpen(dir.file("it's \"me\".bmp"))},
      {"an empty file", dir.file("empty.bmp"), kBitmapInvalid},
      {"a path of 500 characters", photoAt(deep), "loaded 7x5"},
      {"a read-only photo", readOnly, "loaded 7x5"},
      {"spaces", photoAt(dir.file("my photo  x.bmp")), "loaded 7x5"},
      {"accents and Cyrillic", photoAt(dir.file("Crème Ёжик.BMP")), "loaded 7x5"},
      {"outside the Basic Multilingual Plane", photoAt(dir.file("写真 😀.bmp")), "loaded 7x5"},
      {"a leading dash", photoAt(dir.file("-rf.bmp")), "loaded 7x5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = runGuarded([&] { return loadOutcome(c.path); }, 20s);
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    EXPECT_EQ(r.outcome, c.expected);
  }
  CloseHandle(pipe);
}

TEST(SavePathsWin, FailuresSayCannotCreateKeepTheOldFileAndLeaveNoTemporary) {
  ScratchDir dir;
  const Bitmap card = card::composeCard(card::CardFace{});
  const auto bmp = encodeBmp(card);
  const std::string cardBytes(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  const std::string precious = "precious old card";
  wintest::writeText(dir.file("locked.bmp"), precious);
  wintest::setReadOnly(dir.file("locked.bmp"), true);
  wintest::writeText(dir.file("old.bmp"), precious);
  const std::string deepDir = wintest::deepFolder(dir.path(), 4);

  const struct {
    const char* what;
    std::string path;
    bool succeeds;
    std::string previous;
  } cases[] = {
      {"the null device", "NUL", false, ""},
      {"the null device with an extension", dir.file("nul.bmp"), false, ""},
      {"a printer port", dir.file("LPT1"), false, ""},
      {"the console", "CON", false, ""},
      {"a read-only file", dir.file("locked.bmp"), false, precious},
      {"a missing folder", dir.file("missing\\card.bmp"), false, ""},
      {"a name Windows forbids", dir.file("a|b.bmp"), false, ""},
      {"a folder name with a trailing backslash", dir.path() + "\\", false, ""},
      {"an old card", dir.file("old.bmp"), true, precious},
      {"a path of 500 characters", deepDir + "\\card.bmp", true, ""},
      {"accents and Cyrillic", dir.file("Tessera è Ёжик.bmp"), true, ""},
      {"no extension", dir.file("card"), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = saveOutcome(card, c.path);
    if (c.succeeds) {
      EXPECT_EQ(got, "saved");
      EXPECT_TRUE(wintest::readText(c.path) == cardBytes) << "the saved file is not the card";
    } else {
      EXPECT_EQ(got, cannotCreate(c.path));
      if (!c.previous.empty()) {
        EXPECT_EQ(wintest::readText(c.path), c.previous) << "the former file was touched";
      }
    }
  }
  auto names = wintest::entries(dir.path());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {std::string(120, 'a'), "Tessera è Ёжик.bmp", "card", "locked.bmp", "old.bmp"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected) << "a temporary file or a device-named file was left";
  EXPECT_EQ(wintest::entries(deepDir), std::vector<std::string>{"card.bmp"});
}

}  // namespace kovo::hostile
