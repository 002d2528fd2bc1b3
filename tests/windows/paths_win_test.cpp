// Photo and save paths that Windows treats apart, through the picture and the card as the
// program uses them: each fails at once with the platform's message, or loads or saves. Every
// load runs under the watchdog, in a process of its own: nothing may wait on a device or pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "card/card_composer.h"
#include "graphics/bmp_writer.h"
#include "graphics/error.h"
#include "graphics/file_access.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "path_cases.h"
#include "win_files.h"

namespace kovo::hostile {
namespace {

using namespace std::chrono_literals;
using wintest::ScratchDir;

// The shared cases' fixtures (path_cases.h), made in `dir`. A guarded case's child makes them
// again over its parent's: a read-only photo is made writable before it is written.
ScratchFiles filesIn(const ScratchDir& dir) {
  ScratchFiles f;
  const auto at = [&dir](const std::string& name) {
    std::string path = dir.file(name);
    std::replace(path.begin() + static_cast<std::ptrdiff_t>(dir.path().size()), path.end(), '/', '\\');
    return path;
  };
  const auto photo = [at](const std::string& name) {
    const std::string path = at(name);
    wintest::setReadOnly(path, false);
    saveBmp(casePhoto(), path);
    return path;
  };
  f.at = at;
  f.photo = photo;
  f.readOnlyPhoto = [photo](const std::string& name) {
    const std::string path = photo(name);
    wintest::setReadOnly(path, true);
    return path;
  };
  f.folder = [at](const std::string& name) {
    wintest::makeDir(at(name));
    return at(name);
  };
  f.text = [at](const std::string& name, const std::string& text) {
    wintest::setReadOnly(at(name), false);
    wintest::writeText(at(name), text);
    return at(name);
  };
  return f;
}

template <typename Case>
void append(std::vector<Case>& to, std::vector<Case> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

TEST(PhotoPathsWin, EachFailsAtOnceWithTheMessageOrLoads) {
  // Each case runs in a child that makes the fixtures again: under the same names.
  ScratchDir dir("kovo-photo-paths-" + guardedRunId());
  const ScratchFiles files = filesIn(dir);
  std::vector<PhotoCase> cases = sharedPhotoCases(files);
  const std::string pipeName = "\\\\.\\pipe\\kovo-paths-" + guardedRunId() + ".bmp";
  HANDLE pipe = CreateNamedPipeW(wintest::wide(pipeName).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                                 PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const std::string deep = wintest::deepFolder(dir.path(), 4).substr(dir.path().size() + 1) + "\\photo.bmp";

  append(cases, {
      {"the console", "CON.bmp", cannotOpen("CON.bmp")},
      {"a serial port", "COM1.bmp", cannotOpen("COM1.bmp")},
      {"the null device in a folder", dir.file("nul.bmp"), cannotOpen(dir.file("nul.bmp"))},
      {"a named pipe with nobody writing", pipeName, cannotOpen(pipeName)},
      {"a name Windows forbids", dir.file("it's \"me\".bmp"), cannotOpen(dir.file("it's \"me\".bmp"))},
      {"a path of 500 characters", files.photo(deep), kLoadedPhoto},
  });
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
  const std::string precious = kPreciousCard;
  std::vector<SaveCase> cases = sharedSaveCases(filesIn(dir));
  wintest::writeText(dir.file("locked.bmp"), precious);
  wintest::setReadOnly(dir.file("locked.bmp"), true);
  const std::string deepDir = wintest::deepFolder(dir.path(), 4);

  append(cases, {
      {"the null device", "NUL", false, ""},
      {"the null device with an extension", dir.file("nul.bmp"), false, ""},
      {"a printer port", dir.file("LPT1"), false, ""},
      {"port 0, which Windows keeps too", dir.file("COM0"), false, ""},
      {"printer port 0 with an extension", dir.file("lpt0.bmp"), false, ""},
      {"a \\\\?\\ name ending in a dot", "\\\\?\\" + dir.file("card.bmp."), false, ""},
      {"a \\\\?\\ name ending in a space", "\\\\?\\" + dir.file("card.bmp "), false, ""},
      {"the console", "CON", false, ""},
      {"a read-only file", dir.file("locked.bmp"), false, precious},
      {"a name Windows forbids", dir.file("a|b.bmp"), false, ""},
      {"a folder name with a trailing backslash", dir.path() + "\\", false, ""},
      {"a path of 500 characters", deepDir + "\\card.bmp", true, ""},
  });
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
  std::vector<std::string> expected = kSharedSaveNames;
  expected.insert(expected.end(), {std::string(120, 'a'), "locked.bmp"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected) << "a temporary file or a device-named file was left";
  EXPECT_EQ(wintest::entries(deepDir), std::vector<std::string>{"card.bmp"});
}

namespace {

std::uint64_t fileIndex(const std::string& path) {
  HANDLE h = CreateFileW(wintest::longForm(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok ? (std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow) : 0;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::string temporaryName(unsigned long long pid, int n) { return "~kovo" + std::to_string(pid) + "-" + std::to_string(n) + ".tmp"; }

}  // namespace

// Saves killed part way, three times over: the folder holds the card and nothing else, since the
// system deletes an unfinished temporary file with its process. Only a kill between the two calls
// that finish a save (the temporary kept, then renamed over the card) can leave it, under its
// process's name, and the next save in the folder removes it.
TEST(SavePathsWin, AKilledSaveLeavesNoTemporaryBehind) {
  ScratchDir dir("kovo-win-killed-" + guardedRunId());
  const std::string target = dir.file("card.bmp");
  wintest::writeText(target, "the old card");
  // Large enough that the writes take most of the time a save takes.
  std::vector<std::byte> big(48u << 20);
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = std::byte(static_cast<unsigned char>(i >> 12));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto r = runGuarded(
        [&]() -> std::string {
          for (;;) writeFileReplacing(target, big);
        },
        1s);
    EXPECT_EQ(r.end, GuardedResult::End::TimedOut) << r.describe();
    const std::size_t size = wintest::readText(target).size();
    EXPECT_TRUE(size == big.size() || size == 12) << "the card is neither the old one nor the new: " << size << " bytes";
    std::vector<std::string> left = wintest::entries(dir.path());
    std::erase(left, "card.bmp");
    if (!left.empty()) {
      ASSERT_EQ(left.size(), 1u) << "more than one temporary was left";
      EXPECT_EQ(left[0].rfind("~kovo", 0), 0u) << left[0] << " is no temporary of a save";
      std::printf("  round %d: the kill left %s until the next save\n", round, left[0].c_str());
      writeFileReplacing(target, big);
    }
    EXPECT_EQ(wintest::entries(dir.path()), std::vector<std::string>{"card.bmp"}) << "a temporary file was left";
  }
}

// A name that another file has is passed by for the next, never a reason to write over the card
// in place; leftovers of processes that have ended are removed, those of running ones kept.
TEST(SavePathsWin, TakenTemporaryNamesArePassedByAndLeftoversOfEndedProcessesRemoved) {
  ScratchDir dir("kovo-win-leftovers-" + guardedRunId());
  const std::string target = dir.file("card.bmp");
  const std::string alive = temporaryName(std::stoull(guardedRunId()), 5);  // this test's own process
  const std::string ended = temporaryName(4000000000ull, 1);                  // an id no process has
  const std::string notOurs = "~kovo12x-1.tmp";
  const std::string card = "the new card";
  const auto r = runGuarded(
      [&]() -> std::string {
        wintest::writeText(target, "the old card, longer than the new");
        for (const auto& n : {alive, ended, notOurs}) wintest::writeText(dir.file(n), "left over");
        // Names this process would take first, held open so that no clean-up can remove them: as
        // when a process of the same id left them and they are still being read.
        std::vector<HANDLE> held;
        for (int n = 0; n < 10; ++n) {
          held.push_back(CreateFileW(wintest::longForm(dir.file(temporaryName(GetCurrentProcessId(), n))).c_str(),
                                     GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr));
          if (held.back() == INVALID_HANDLE_VALUE) return "cannot make the taken names";
        }
        const std::uint64_t before = fileIndex(target);
        writeFileReplacing(target, std::as_bytes(std::span(card.data(), card.size())));
        std::string out = fileIndex(target) == before ? "written in place" : "replaced";
        out += wintest::readText(target) == card ? ", new card" : ", not the new card";
        for (const auto& n : {alive, ended, notOurs}) out += wintest::exists(dir.file(n)) ? ", kept " + n : ", removed " + n;
        for (HANDLE h : held) CloseHandle(h);
        return out;
      },
      30s);
  ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
  EXPECT_EQ(r.outcome, "replaced, new card, kept " + alive + ", removed " + ended + ", kept " + notOurs);
  // That process has ended now: its leftovers go with the next save, and so does the one named
  // after this process, which no save of it is using.
  EXPECT_EQ(saveOutcome(card::composeCard(card::CardFace{}), target), "saved");
  EXPECT_EQ(sorted(wintest::entries(dir.path())), sorted({"card.bmp", notOurs}));
}

}  // namespace kovo::hostile
