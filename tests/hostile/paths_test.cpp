// Photo paths and save paths that go wrong: each fails at once with the platform's message,
// or loads, and a failed save leaves the former file intact and no temporary file behind.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "card/card_composer.h"
#include "graphics/bmp_writer.h"
#include "graphics/error.h"
#include "graphics/file_access_posix.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "ico_builder.h"
#include "metafile/player_setup.h"
#include "metafile_builder.h"
#include "path_cases.h"
#include "temp_dir.h"

namespace kovo::hostile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

// A scratch folder that the unprivileged user can enter.
struct SharedDir : test::TempDir {
  SharedDir() { fs::permissions(path(), fs::perms(0755)); }
};

// Runs `body` as the unprivileged user in a child; empty when this process cannot switch.
std::string asNobody(const std::function<std::string()>& body) {
  const auto r = runGuarded(
      [&]() -> std::string {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return "cannot drop privileges";
        return body();
      },
      20s);
  return r.end == GuardedResult::End::Finished ? r.outcome : r.describe();
}

// A path of `n` long folder names: past the system's limit on a whole path.
std::string deepPath(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(120, 'd') + "/";
  return s;
}

// The shared cases' fixtures (path_cases.h), made in `dir`.
ScratchFiles filesIn(const test::TempDir& dir) {
  ScratchFiles f;
  f.at = [&dir](const std::string& name) { return dir.file(name); };
  f.photo = [&dir](const std::string& name) {
    saveBmp(casePhoto(), dir.file(name));
    return dir.file(name);
  };
  f.readOnlyPhoto = [&dir](const std::string& name) {
    saveBmp(casePhoto(), dir.file(name));
    fs::permissions(dir.file(name), fs::perms(0444));
    return dir.file(name);
  };
  f.folder = [&dir](const std::string& name) {
    fs::create_directory(dir.file(name));
    return dir.file(name);
  };
  f.text = [&dir](const std::string& name, const std::string& text) {
    test::writeText(dir.file(name), text);
    return dir.file(name);
  };
  return f;
}

template <typename Case>
void append(std::vector<Case>& to, std::vector<Case> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

TEST(PhotoPaths, EachFailsAtOnceWithTheMessageOrLoads) {
  SharedDir dir;
  const ScratchFiles files = filesIn(dir);
  std::vector<PhotoCase> cases = sharedPhotoCases(files);
  const auto& photoAt = files.photo;
  ASSERT_EQ(mkfifo(dir.file("fifo.bmp").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.file("zero.bmp"));
  fs::create_symlink("/dev/null", dir.file("null.bmp"));
  fs::create_symlink("/dev/tty", dir.file("tty.ico"));
  fs::create_symlink(dir.file("nowhere.bmp"), dir.file("broken.bmp"));
  fs::create_symlink(dir.file("folder.bmp"), dir.file("folder-link.bmp"));
  fs::create_symlink(photoAt("target.bmp"), dir.file("good-link.bmp"));
  fs::create_symlink(dir.file("loop-b.bmp"), dir.file("loop-a.bmp"));
  fs::create_symlink(dir.file("loop-a.bmp"), dir.file("loop-b.bmp"));
  const std::string unreadable = photoAt("unreadable.bmp");
  fs::permissions(unreadable, fs::perms::none);
  const std::string longName = dir.file(std::string(300, 'x') + ".bmp");
  const std::string longPath = dir.path().string() + "/" + deepPath(40) + "photo.bmp";

  append(cases, {
      {"a link to a folder", dir.file("folder-link.bmp"), cannotOpen(dir.file("folder-link.bmp"))},
      {"a FIFO with no writer", dir.file("fifo.bmp"), cannotOpen(dir.file("fifo.bmp"))},
      {"a link to /dev/zero", dir.file("zero.bmp"), cannotOpen(dir.file("zero.bmp"))},
      {"a link to /dev/null", dir.file("null.bmp"), cannotOpen(dir.file("null.bmp"))},
      {"a link to a terminal", dir.file("tty.ico"), cannotOpen(dir.file("tty.ico"))},
      {"/dev/zero itself: no extension", "/dev/zero", "Unknown picture file extension (.)"},
      {"a broken link", dir.file("broken.bmp"), cannotOpen(dir.file("broken.bmp"))},
      {"a loop of links", dir.file("loop-a.bmp"), cannotOpen(dir.file("loop-a.bmp"))},
      {"a file without read permission", unreadable, cannotOpen(unreadable), true},
      {"a name longer than the system allows", longName, cannotOpen(longName)},
      {"a path longer than the system allows", longPath, cannotOpen(longPath)},
      {"a link to a photo", dir.file("good-link.bmp"), "loaded 7x5"},
      {"quotes", photoAt("it's \"me\".bmp"), "loaded 7x5"},
      {"a newline", photoAt("two\nlines.bmp"), "loaded 7x5"},
      {"a missing file with quotes and a newline", dir.file("no \"such\"\nfile.bmp"),
       cannotOpen(dir.file("no \"such\"\nfile.bmp"))},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unprivileged) {
      const std::string got = asNobody([&] { return loadOutcome(c.path); });
      if (got == "cannot drop privileges") {
        std::printf("  skipped \"%s\": cannot switch to an unprivileged user\n", c.what);
        continue;
      }
      EXPECT_EQ(got, c.expected);
      continue;
    }
    // Every case runs under a watchdog: nothing may wait for a writer or a device.
    const auto r = runGuarded([&] { return loadOutcome(c.path); }, 10s);
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    EXPECT_EQ(r.outcome, c.expected);
  }
}

namespace {

// A file of `size` bytes that holds `head` and then nothing but a hole: no disk is spent on it.
std::string sparseFile(const std::string& path, const std::vector<std::byte>& head, std::uint64_t size) {
  test::writeAll(path, head);
  fs::resize_file(path, size);
  return path;
}

}  // namespace

// A huge file is judged by its head: refused, or read only as far as its picture goes, in a
// moment and without memory to speak of (the time is printed, not checked).
TEST(PhotoPaths, AHugeFileIsJudgedByItsHeadAlone) {
  test::TempDir dir;
  metafile::setUpMetafilePlayer();
  const std::uint64_t gib = std::uint64_t{1} << 30;
  const auto bmp = encodeBmp(Bitmap(7, 5, rgb(1, 2, 3)));
  test::IconSpec icon;
  icon.width = icon.height = 16;
  icon.bitsPerPixel = 32;
  const auto ico = test::buildIco({icon});
  const auto emf = test::emf1000x800().bytes();
  const std::vector<PhotoCase> cases = {
      {"3 GiB of nothing named .bmp", sparseFile(dir.file("sparse.bmp"), {}, 3 * gib), kBitmapInvalid},
      {"3 GiB of nothing named .ico", sparseFile(dir.file("sparse.ico"), {}, 3 * gib), kIconInvalid},
      {"3 GiB of nothing named .emf", sparseFile(dir.file("sparse.emf"), {}, 3 * gib), kMetafileInvalid},
      {"3 GiB of nothing named .wmf", sparseFile(dir.file("sparse.wmf"), {}, 3 * gib), kMetafileInvalid},
      {"a whole EMF in 1.5 GiB", sparseFile(dir.file("long.emf"), emf, 3 * gib / 2), kMetafileInvalid},
      {"a bitmap and 3 GiB of trailing data", sparseFile(dir.file("tail.bmp"), bmp, 3 * gib), "loaded 7x5"},
      {"an icon and 3 GiB of trailing data", sparseFile(dir.file("tail.ico"), ico, 3 * gib), "loaded 16x16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    const auto r = runGuarded([&] { return loadOutcome(c.path); }, 60s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    EXPECT_EQ(r.outcome, c.expected);
    EXPECT_LT(r.rssGrowthKb, 50 * 1024) << "the file was read far past its head";
    std::printf("  %-40s %.3f s, %ld KiB more at the peak\n", c.what, seconds, r.rssGrowthKb);
  }
}

namespace {

std::string contents(const std::string& path) {
  const auto b = test::readAll(path);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Our temporary files are hidden names beside the target; no test makes hidden files of its own.
std::vector<std::string> temporariesIn(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n[0] == '.') out.push_back(n);
  }
  return out;
}

// A small tmpfs (64 KiB unless told) mounted for the test, when this process may mount.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at, const std::string& size = "64k") : at_(at) {
    fs::create_directory(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) == 0;
  }
  // Fills what room is left with a file of its own.
  void fill() const {
    const std::string chunk(4096, 'f');
    FILE* f = std::fopen((at_ / "filler").c_str(), "wb");
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
    }
    std::fclose(f);
  }
  ~SmallDisk() {
    if (mounted_) ::umount(at_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

}  // namespace

TEST(SavePaths, FailuresSayCannotCreateKeepTheOldFileAndLeaveNoTemporary) {
  SharedDir dir;
  const Bitmap card = card::composeCard(card::CardFace{});
  const std::string precious = kPreciousCard;
  std::vector<SaveCase> cases = sharedSaveCases(filesIn(dir));

  fs::create_directory(dir.file("ro"));
  test::writeText(dir.file("ro/card.bmp"), precious);
  fs::permissions(dir.file("ro/card.bmp"), fs::perms(0444));
  fs::create_directory(dir.file("rw"));
  test::writeText(dir.file("rw/locked.bmp"), precious);
  fs::permissions(dir.file("rw/locked.bmp"), fs::perms(0444));
  for (const char* p : {"ro", "ro/card.bmp", "rw", "rw/locked.bmp"})
    ASSERT_EQ(::chown(dir.file(p).c_str(), kNobody, kNobody), 0);
  fs::permissions(dir.file("ro"), fs::perms(0555));
  fs::create_symlink("/dev/full", dir.file("full.bmp"));
  fs::create_symlink(dir.file("missing/card.bmp"), dir.file("dangling-into-nothing.bmp"));
  fs::create_symlink(dir.file("made-through-link.bmp"), dir.file("dangling.bmp"));
  fs::create_symlink(dir.file("loop-b.bmp"), dir.file("loop-a.bmp"));
  fs::create_symlink(dir.file("loop-a.bmp"), dir.file("loop-b.bmp"));

  SmallDisk disk(dir.path() / "disk");
  if (disk.mounted()) test::writeText(dir.file("disk/card.bmp"), precious);

  append(cases, {
      {"a read-only file in a read-only folder", dir.file("ro/card.bmp"), false, precious, true},
      {"a new file in a read-only folder", dir.file("ro/new.bmp"), false, "", true},
      {"a read-only file", dir.file("rw/locked.bmp"), false, precious, true},
      {"a link to /dev/full", dir.file("full.bmp"), false, ""},
      {"a link into a missing folder", dir.file("dangling-into-nothing.bmp"), false, ""},
      {"a loop of links", dir.file("loop-a.bmp"), false, ""},
      {"a name longer than the system allows", dir.file(std::string(300, 'c') + ".bmp"), false, ""},
      {"a path longer than the system allows", dir.path().string() + "/" + deepPath(40) + "card.bmp", false, ""},
      {"a folder name with a trailing slash", dir.file("folder.bmp") + "/", false, ""},
      {"a dangling link: the file it names is made", dir.file("dangling.bmp"), true, ""},
      {"quotes", dir.file("it's \"mine\".bmp"), true, ""},
      {"a newline", dir.file("two\nlines.bmp"), true, ""},
  });
  auto check = [&](const SaveCase& c, const std::string& got) {
    if (c.succeeds) {
      EXPECT_EQ(got, "saved");
      const auto b = encodeBmp(card);
      EXPECT_TRUE(contents(c.path) == std::string(reinterpret_cast<const char*>(b.data()), b.size()))
          << "the saved file is not the card";
    } else {
      EXPECT_EQ(got, cannotCreate(c.path));
      if (!c.previous.empty()) {
        EXPECT_TRUE(contents(c.path) == c.previous) << "the former file was touched";
      }
    }
    const fs::path folder = fs::path(c.path).parent_path();
    EXPECT_EQ(temporariesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unprivileged) {
      const std::string got = asNobody([&] { return saveOutcome(card, c.path); });
      if (got == "cannot drop privileges") {
        std::printf("  skipped \"%s\": cannot switch to an unprivileged user\n", c.what);
        continue;
      }
      check(c, got);
    } else {
      check(c, saveOutcome(card, c.path));
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir.file("full.bmp"))) << "the link to /dev/full was replaced";
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling.bmp"))) << "the link was replaced instead of the file it names";
  EXPECT_TRUE(fs::is_regular_file(dir.file("made-through-link.bmp")));
  EXPECT_TRUE(fs::is_symlink(dir.file("loop-a.bmp")));
  EXPECT_FALSE(fs::exists(dir.file("missing")));

  if (!disk.mounted()) {
    std::printf("  skipped the full disk: cannot mount a small tmpfs here\n");
    return;
  }
  // A full disk: the card (227 KB) does not fit in 64 KiB.
  SaveCase full{"a full disk", dir.file("disk/card.bmp"), false, precious};
  SCOPED_TRACE(full.what);
  check(full, saveOutcome(card, full.path));
  // A card written next to the old one on the full disk fails the same way and leaves nothing.
  SaveCase fresh{"a new file on a full disk", dir.file("disk/new.bmp"), false, ""};
  check(fresh, saveOutcome(card, fresh.path));
  EXPECT_FALSE(fs::exists(fresh.path));
}

// A file with two names is written in place; on a full disk the room for the new card is taken
// before a byte changes, so a save that cannot fit fails with the old bytes under both names,
// and one that fits in the old file's own room goes through.
TEST(SavePaths, AHardLinkedCardOnAFullDiskKeepsItsOldBytesOrTakesTheNew) {
  SharedDir dir;
  const Bitmap card = card::composeCard(card::CardFace{});
  const auto bytes = encodeBmp(card);
  const std::string cardText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  struct Case {
    const char* what;
    std::size_t oldSize;
    bool fits;
  };
  const Case cases[] = {
      {"an old file smaller than the card", bytes.size() / 3, false},
      {"an old file larger than the card", bytes.size() + 5000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SmallDisk disk(dir.path() / ("disk-" + std::to_string(c.oldSize)), "400k");
    if (!disk.mounted()) {
      std::printf("  skipped the full disk: cannot mount a small tmpfs here (needs root)\n");
      return;
    }
    const std::string name = (dir.path() / ("disk-" + std::to_string(c.oldSize)) / "old.bmp").string();
    const std::string other = name + ".other-name";
    std::string old(c.oldSize, 'o');
    for (std::size_t i = 0; i < old.size(); i += 97) old[i] = static_cast<char>('a' + i % 26);
    test::writeText(name, old);
    fs::create_hard_link(name, other);
    disk.fill();
    const std::string got = saveOutcome(card, name);
    if (c.fits) {
      EXPECT_EQ(got, "saved");
      EXPECT_TRUE(contents(name) == cardText && contents(other) == cardText) << "a name does not show the new card";
    } else {
      EXPECT_EQ(got, cannotCreate(name));
      EXPECT_TRUE(contents(name) == old) << "the old bytes were lost";
      EXPECT_TRUE(contents(other) == old) << "the other name's old bytes were lost";
    }
    EXPECT_EQ(temporariesIn(fs::path(name).parent_path()), std::vector<std::string>{});
  }
}

namespace {

// Where a save runs: in this process, as the unprivileged user, or in a mount namespace of its
// own in which `bindFrom` is mounted over the save path (a single file mounted into a folder).
enum class Runner { Self, Nobody, OverBindMount };

struct RouteCase {
  const char* what;
  std::string save;                  // the name saved to
  Runner runner = Runner::Self;
  std::vector<std::string> showCard;  // files that hold the new card afterwards
  std::vector<std::string> keepOld;   // files that still hold what they held
  bool inPlace = false;               // the saved file keeps its inode (and so its links)
  std::string bindFrom;
};

std::string inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) : "none";
}

std::string saveBytes(const std::vector<std::byte>& bytes, const std::string& path, posix::Temporary route) {
  try {
    posix::writeFileReplacing(path, bytes, route);
    return "saved";
  } catch (const Exception& e) {
    return e.what();
  }
}

// "saved", the error, or why the case cannot run here ("skip: ...").
std::string runSave(const RouteCase& c, const std::vector<std::byte>& bytes, posix::Temporary route) {
  switch (c.runner) {
    case Runner::Self:
      return saveBytes(bytes, c.save, route);
    case Runner::Nobody: {
      const std::string got = asNobody([&] { return saveBytes(bytes, c.save, route); });
      return got == "cannot drop privileges" ? "skip: cannot switch to an unprivileged user" : got;
    }
    case Runner::OverBindMount: {
      const auto r = runGuarded(
          [&]() -> std::string {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(c.bindFrom.c_str(), c.save.c_str(), nullptr, MS_BIND, nullptr) != 0)
              return "skip: cannot make a mount namespace with a bind mount here";
            return saveBytes(bytes, c.save, route);
          },
          20s);
      return r.end == GuardedResult::End::Finished ? r.outcome : r.describe();
    }
  }
  return "no runner";
}

}  // namespace

// Saves the atomic route cannot take but the user could do by hand succeed by writing the file
// in place, and every save leaves no temporary file. Each case runs with the temporary file
// unnamed (O_TMPFILE) and with it named, the route of file systems without unnamed files.
TEST(SavePaths, WhatTheUserMayWriteIsSavedAndLinksKeepTheNewCard) {
  const Bitmap card = card::composeCard(card::CardFace{});
  const std::vector<std::byte> bytes = encodeBmp(card);
  const std::string cardText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Longer than the new card, so an in-place write that forgot to cut the file shows.
  const std::string old(bytes.size() + 5000, 'o');
  const std::string longest(251, 'n');  // with ".bmp", the longest name ext4 takes

  for (const auto route : {posix::Temporary::Unnamed, posix::Temporary::Named}) {
    SCOPED_TRACE(route == posix::Temporary::Unnamed ? "unnamed temporary file" : "named temporary file");
    SharedDir dir;
    auto at = [&](const std::string& name) { return dir.file(name); };
    auto oldFile = [&](const std::string& name) {
      test::writeText(at(name), old);
      return at(name);
    };
    // A folder the unprivileged user may not write, holding a file it may.
    fs::create_directory(at("locked"));
    oldFile("locked/mine.bmp");
    ASSERT_EQ(::chown(at("locked/mine.bmp").c_str(), kNobody, kNobody), 0);
    // A sticky folder anyone may write, holding another user's file that anyone may write:
    // the rename over it is refused, the file itself is not.
    fs::create_directory(at("sticky"));
    fs::permissions(at("sticky"), fs::perms(01777));
    oldFile("sticky/shared.bmp");
    fs::permissions(at("sticky/shared.bmp"), fs::perms(0666));
    // Two names of one file.
    oldFile("linked.bmp");
    fs::create_hard_link(at("linked.bmp"), at("other-name.bmp"));
    // A file mounted over another.
    oldFile("mounted.bmp");
    oldFile("mount-source.bmp");
    const std::string longestOld = oldFile(std::string(251, 'm') + ".bmp");

    const std::vector<RouteCase> cases = {
        {"a new file", at("new.bmp"), Runner::Self, {at("new.bmp")}, {}, false, ""},
        {"over an old file", oldFile("plain.bmp"), Runner::Self, {at("plain.bmp")}, {}, false, ""},
        {"a new file with the longest name", at(longest + ".bmp"), Runner::Self, {at(longest + ".bmp")}, {}, false,
         ""},
        {"over an old file with the longest name", longestOld, Runner::Self, {longestOld}, {}, false, ""},
        {"a writable file in a folder we may not write", at("locked/mine.bmp"), Runner::Nobody,
         {at("locked/mine.bmp")}, {}, true, ""},
        {"another user's writable file in a sticky folder", at("sticky/shared.bmp"), Runner::Nobody,
         {at("sticky/shared.bmp")}, {}, true, ""},
        {"a file with a second hard link", at("linked.bmp"), Runner::Self, {at("linked.bmp"), at("other-name.bmp")},
         {}, true, ""},
        {"a single file mounted over another", at("mounted.bmp"), Runner::OverBindMount, {at("mount-source.bmp")},
         {at("mounted.bmp")}, false, at("mount-source.bmp")},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string before = inode(c.save);
      const std::string got = runSave(c, bytes, route);
      if (got.rfind("skip: ", 0) == 0) {
        std::printf("  skipped \"%s\": %s\n", c.what, got.c_str() + 6);
        continue;
      }
      EXPECT_EQ(got, "saved");
      for (const auto& f : c.showCard) EXPECT_TRUE(contents(f) == cardText) << f << " does not hold the new card";
      for (const auto& f : c.keepOld) EXPECT_TRUE(contents(f) == old) << f << " changed";
      if (c.inPlace) {
        EXPECT_EQ(inode(c.save), before) << "the file was replaced, not written in place";
      }
      EXPECT_EQ(temporariesIn(fs::path(c.save).parent_path()), std::vector<std::string>{});
    }
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace kovo::hostile
