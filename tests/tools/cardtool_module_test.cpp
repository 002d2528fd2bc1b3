// cardtool opens the metafile player as a module at its first metafile. What it draws through
// the module must be what the linked player draws; without the module it must stay a working
// bitmap tool that refuses metafiles cleanly.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "card/card_composer.h"
#include "card/card_face.h"
#include "card/entries.h"
#include "graphics/bmp_reader.h"
#include "graphics/bmp_writer.h"
#include "graphics/canvas.h"
#include "graphics/picture.h"
#include "metafile/player_setup.h"
#include "metafile/record_types.h"
#include "metafile_builder.h"
#include "temp_dir.h"

namespace kovo {
namespace {

namespace fs = std::filesystem;
using test::EmfWriter;
using test::WmfWriter;

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ToolRun {
  int status;
  std::string out;  // what the command printed on the stream it was asked for
};

// Runs a shell command line and keeps what it printed (stdout, or stderr with `errOnly`).
ToolRun shell(std::string cmd, bool errOnly) {
  cmd += errOnly ? " 2>&1 >/dev/null" : " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, "popen failed"};
  std::string out;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int st = pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

ToolRun tool(const std::string& program, const std::vector<std::string>& args) {
  std::string cmd = quote(program);
  for (const auto& a : args) cmd += " " + quote(a);
  return shell(cmd, true);
}

void save(const std::shared_ptr<const ByteBuffer>& file, const std::string& path) {
  test::writeAll(path, std::vector<std::byte>(file->bytes().begin(), file->bytes().end()));
}

Bitmap readBmp(const std::string& path) { return decodeBmp(test::readAll(path))->toBitmap(); }

bool hasInk(const Bitmap& b, const Rect& r) {
  for (int y = r.top; y < r.bottom && y < b.height(); ++y)
    for (int x = r.left; x < r.right && x < b.width(); ++x)
      if (b.pixel(x, y) != clWhite) return true;
  return false;
}

// As `cardtool render` draws, here through the linked player.
Bitmap renderHere(const std::string& path, int w = 0, int h = 0) {
  Picture picture;
  picture.LoadFromFile(path);
  if (w == 0) w = picture.width(), h = picture.height();
  Bitmap out(w, h, clWhite);
  Canvas canvas(out);
  canvas.StretchDraw(Rect{0, 0, w, h}, picture.graphic());
  return out;
}

card::Entries entriesWithPhoto(const std::string& photo) {
  card::Entries e;
  e.firstName = "Anna";
  e.surname = "Bianchi";
  e.nickname = "Nina";
  e.photoPath = photo;
  e.dayIndex = 4;
  e.monthIndex = 9;
  return e;
}
const std::vector<std::string> kComposeArgs = {"--first", "Anna", "--surname", "Bianchi", "--nick",
                                               "Nina", "--day", "5", "--month", "10"};

std::vector<std::string> composeArgs(const std::string& photo, const std::string& out) {
  std::vector<std::string> a = {"compose"};
  a.insert(a.end(), kComposeArgs.begin(), kComposeArgs.end());
  a.insert(a.end(), {"--photo", photo, "--out", out});
  return a;
}

Bitmap composeHere(const std::string& photo) {
  card::CardFace face;
  card::refreshCardFace(face, entriesWithPhoto(photo));
  return card::composeCard(face);
}

// 200 x 100 device pixels: a red box and a line of text, which needs the player's fonts.
std::shared_ptr<const ByteBuffer> emfFixture() {
  EmfWriter w(5000, 2500, 1000, 250);
  w.record(metafile::emr::CreateBrushIndirect, {1, 0, 0x0000FF, 0});
  w.record(metafile::emr::SelectObject, {1});
  w.record(metafile::emr::SelectObject, {0x80000008});  // NULL_PEN
  w.record(metafile::emr::Rectangle, {10, 10, 90, 60});
  // The object's index, then LOGFONTW: a 30-pixel bold Arial.
  std::vector<std::uint8_t> font = test::le32({2, static_cast<std::uint32_t>(-30), 0, 0, 0, 700, 0, 0});
  const char16_t face[] = u"Arial";
  for (int i = 0; i < 32; ++i) {
    const char16_t ch = i < 5 ? face[i] : 0;
    font.push_back(static_cast<std::uint8_t>(ch));
    font.push_back(static_cast<std::uint8_t>(ch >> 8));
  }
  w.recordBytes(metafile::emr::ExtCreateFontIndirectW, font);
  w.record(metafile::emr::SelectObject, {2});
  w.record(metafile::emr::SetBkMode, {1});
  // EMR_EXTTEXTOUTW: bounds, mode, scales, then EMRTEXT; "Kovo" at offset 76, its advances at 84.
  std::vector<std::uint8_t> t = test::le32({0, 0, 0, 0, 1, 0, 0, 100, 30, 4, 76, 0, 0, 0, 0, 0, 84});
  for (char16_t ch : u"Kovo")
    if (ch) t.push_back(static_cast<std::uint8_t>(ch)), t.push_back(0);
  for (const auto byte : test::le32({22, 20, 18, 20})) t.push_back(byte);
  w.recordBytes(metafile::emr::ExtTextOutW, t);
  return w.finish();
}

// One inch by half an inch, placeable: a blue box and a black ellipse.
std::shared_ptr<const ByteBuffer> wmfFixture() {
  WmfWriter w(1000, 500, 1000);
  w.record(metafile::wmr::CreateBrushIndirect, {0, 0x0000, 0x00FF, 0});
  w.record(metafile::wmr::SelectObject, {0});
  w.record(metafile::wmr::CreatePenIndirect, {0, 3, 0, 0, 0});
  w.record(metafile::wmr::SelectObject, {1});
  w.record(metafile::wmr::Rectangle, {400, 450, 50, 50});  // bottom, right, top, left
  w.record(metafile::wmr::Ellipse, {480, 980, 100, 500});
  return w.finish();
}

class CardtoolModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { metafile::setUpMetafilePlayer(); }
  void SetUp() override {
    save(emfFixture(), dir.file("drawing.emf"));
    save(wmfFixture(), dir.file("drawing.wmf"));
    saveBmp(Bitmap(40, 30, rgb(10, 200, 30)), dir.file("photo.bmp"));
  }
  test::TempDir dir;
};

TEST_F(CardtoolModule, DrawsMetafilesAsTheLinkedPlayerDoes) {
  const struct {
    std::string file;
    std::vector<std::string> size;  // --size and its value, or nothing for the picture's own
    int w, h;
    Rect ink;  // where the fixture's last shape must show: the text, the ellipse
  } cases[] = {
      {"drawing.emf", {}, 0, 0, {100, 0, 200, 100}},
      {"drawing.emf", {"--size", "300x70"}, 300, 70, {150, 0, 300, 70}},
      {"drawing.wmf", {}, 0, 0, {48, 0, 96, 48}},
      {"drawing.wmf", {"--size", "50x90"}, 50, 90, {25, 0, 50, 90}},
  };
  for (const auto& c : cases) {
    const std::string label = c.file + (c.w ? " at " + c.size[1] : std::string(" at its own size"));
    const std::string out = dir.file("out.bmp");
    std::vector<std::string> args = {"render", dir.file(c.file), "--out", out};
    args.insert(args.end(), c.size.begin(), c.size.end());
    const ToolRun r = tool(CARDTOOL, args);
    ASSERT_EQ(r.status, 0) << label << ": " << r.out;
    const Bitmap here = renderHere(dir.file(c.file), c.w, c.h);
    ASSERT_TRUE(hasInk(here, c.ink)) << label << ": the fixture's last shape is missing";
    EXPECT_EQ(readBmp(out), here) << label;
    fs::remove(out);
  }
}

TEST_F(CardtoolModule, ComposesAMetafilePhotoAsTheLinkedPlayerDoes) {
  for (const char* photo : {"drawing.emf", "drawing.wmf"}) {
    const ToolRun r = tool(CARDTOOL, composeArgs(dir.file(photo), dir.file("card.bmp")));
    ASSERT_EQ(r.status, 0) << photo << ": " << r.out;
    EXPECT_EQ(readBmp(dir.file("card.bmp")), composeHere(dir.file(photo))) << photo;
  }
}

// The module is found beside the program itself, not beside the name it was started by.
TEST_F(CardtoolModule, FindsTheModuleWhenStartedThroughALink) {
  fs::create_directories(dir.path() / "links");
  fs::create_symlink(CARDTOOL, dir.path() / "links" / "cardtool");
  const ToolRun r = tool(dir.file("links/cardtool"), {"render", dir.file("drawing.wmf"), "--out", dir.file("out.bmp")});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(readBmp(dir.file("out.bmp")), renderHere(dir.file("drawing.wmf")));
}

TEST_F(CardtoolModule, DrawsCorpusMetafilesAsTheLinkedPlayerDoes) {
  const fs::path corpus = KOVO_CORPUS_DIR;
  // Clip art, an equation set in several fonts, a chart, and a diagram that carries EMF+.
  const char* files[] = {"wmf/ant.wmf", "wmf/formula1.wmf", "emf/test-001.emf", "emf/EA-test-file-001.emf"};
  int seen = 0;
  for (const char* f : files) {
    if (!fs::exists(corpus / f)) continue;
    ++seen;
    const ToolRun r =
        tool(CARDTOOL, {"render", (corpus / f).string(), "--out", dir.file("out.bmp"), "--size", "160x120"});
    ASSERT_EQ(r.status, 0) << f << ": " << r.out;
    EXPECT_EQ(readBmp(dir.file("out.bmp")), renderHere((corpus / f).string(), 160, 120)) << f;
  }
  if (seen == 0) GTEST_SKIP() << "no picture corpus at " << corpus;
}

TEST_F(CardtoolModule, WithoutTheModuleBitmapsStillWorkAndMetafilesFailCleanly) {
  fs::create_directories(dir.path() / "alone");
  const std::string lone = dir.file("alone/cardtool");
  fs::copy_file(CARDTOOL, lone);
  const std::string module = dir.file(std::string("alone/") + PLAYER_MODULE_FILE);
  test::writeText(dir.file("garbage.wmf"), "garbage");
  test::writeText(dir.file("upper.EMF"), "garbage");

  // A bitmap photo makes the same card as with the module beside the program.
  ASSERT_EQ(tool(lone, composeArgs(dir.file("photo.bmp"), dir.file("lone.bmp"))).status, 0);
  ASSERT_EQ(tool(CARDTOOL, composeArgs(dir.file("photo.bmp"), dir.file("full.bmp"))).status, 0);
  EXPECT_EQ(test::readAll(dir.file("lone.bmp")), test::readAll(dir.file("full.bmp")));
  // A metafile that is not there is refused before any player is needed.
  EXPECT_EQ(tool(lone, {"render", dir.file("none.wmf"), "--out", dir.file("x.bmp")}).out,
            "Cannot open file " + dir.file("none.wmf") + ".\n");

  const std::string why = "Cannot load the metafile player " + module + ": ";
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string message;
  } modules[] = {
      {"missing", [] {}, why + "cannot open shared object file: No such file or directory.\n"},
      {"not a library", [&] { test::writeText(module, "not a library"); }, ""},
      {"a library without the entry point", [&] { fs::copy_file(lone, module); }, ""},
  };
  const std::vector<std::string> runs[] = {
      {"render", dir.file("drawing.wmf"), "--out", dir.file("x.bmp")},
      {"render", dir.file("drawing.emf"), "--out", dir.file("x.bmp"), "--size", "20x20"},
      composeArgs(dir.file("drawing.emf"), dir.file("x.bmp")),
      composeArgs(dir.file("garbage.wmf"), dir.file("x.bmp")),
      composeArgs(dir.file("upper.EMF"), dir.file("x.bmp")),
  };
  for (const auto& m : modules) {
    fs::remove(module);
    m.prepare();
    for (const auto& args : runs) {
      const std::string label = std::string(m.name) + ": " + args[0] + " " + args[1];
      const ToolRun r = tool(lone, args);
      EXPECT_EQ(r.status, 1) << label;
      if (!m.message.empty()) {
        EXPECT_EQ(r.out, m.message) << label;
      } else {
        EXPECT_EQ(r.out.rfind(why, 0), 0u) << label << ": " << r.out;
        EXPECT_GT(r.out.size(), why.size() + 2) << label << ": says why";
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << label << ": one line";
      }
      EXPECT_FALSE(fs::exists(dir.file("x.bmp"))) << label;
    }
  }
}

// The module must take the graphics code from cardtool, not carry a copy of its own: a second
// copy would have its own decoder table and pixel limits.
TEST(CardtoolModuleLinking, TheModuleUsesTheProgramsGraphicsCode) {
  auto symbols = [](const std::string& file, const char* which) {
    const ToolRun r = shell(std::string(quote(NM)) + " -D " + which + " " + quote(file), false);
    EXPECT_EQ(r.status, 0) << NM << " " << which << " " << file;
    std::map<std::string, char> out;  // name -> nm's type letter
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string s; words >> s;) w.push_back(s);
      if (w.size() >= 2) out[w.back()] = w[w.size() - 2][0];
    }
    return out;
  };
  // A mangled name of ours outside the player (kovo:: but not kovo::metafile::).
  auto ours = [](const std::string& name) {
    if (name.rfind("_ZN", 0) != 0) return false;
    std::size_t i = 3;
    while (i < name.size() && (name[i] == 'K' || name[i] == 'V' || name[i] == 'r')) ++i;
    return name.compare(i, 5, "4kovo") == 0 && name.compare(i + 5, 9, "8metafile") != 0;
  };
  const auto moduleDefines = symbols(PLAYER_MODULE, "--defined-only");
  const auto moduleNeeds = symbols(PLAYER_MODULE, "--undefined-only");
  const auto programDefines = symbols(CARDTOOL, "--defined-only");
  ASSERT_TRUE(moduleDefines.count("kovo_metafile_player_entry"));
  for (const auto& [name, type] : moduleDefines) {
    if (ours(name)) {
      EXPECT_TRUE(type == 'W' || type == 'V') << name << " is defined in the module";
    }
  }
  int needed = 0;
  for (const auto& [name, type] : moduleNeeds)
    if (ours(name)) {
      ++needed;
      EXPECT_TRUE(programDefines.count(name)) << name << " is needed by the module but not exported by cardtool";
    }
  EXPECT_GT(needed, 0) << "the module takes no graphics code from cardtool";
}

}  // namespace
}  // namespace kovo
