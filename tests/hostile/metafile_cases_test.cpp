// Small metafiles that each once brought down (or held for minutes, or filled the memory of) the
// Windows build, whose player hands the records to GDI: an object deleted by a stock number, a
// header without handles, a wide pen on arcs, text and polygons under extreme mappings and fonts,
// a reference device of 0xFFFFFFFF pixels. Each must load and draw as the card's photo and onto a
// 4000x3000 picture (or fail with "Metafile is not valid"), within a minute and bounded memory,
// through whichever player the build has; the one with wide pens at its own size, 6000x4500, too.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "metafile/player_setup.h"
#include "metafile_builder.h"
#include "temp_dir.h"

namespace kovo::hostile {
namespace {

using test::EmfWriter;

constexpr std::int64_t kMax = 0x7FFFFFFF;

// EXTCREATEFONTINDIRECTW of `height` and `width`, escapement and orientation `angle`, at `index`.
EmfWriter& font(EmfWriter& w, std::uint32_t index, std::int64_t height, std::int64_t width, std::int64_t angle) {
  return w.record(82, {index, height, width, angle, angle, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// EXTTEXTOUTW of `text` at x, y, with a spacing of `dx` after each character.
EmfWriter& text(EmfWriter& w, std::int32_t x, std::int32_t y, const std::u16string& s, std::int32_t dx = 12) {
  std::vector<std::uint8_t> p;
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const std::uint32_t n = static_cast<std::uint32_t>(s.size());
  const std::uint32_t stringAt = 76, dxAt = stringAt + (2 * n + 3) / 4 * 4;
  for (std::uint32_t v : {0u, 0u, 1000u, 1000u, 1u, test::f32bits(1), test::f32bits(1)}) u32(v);
  for (std::uint32_t v : {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), n, stringAt, 0u, 0u, 0u, 0u, 0u, dxAt})
    u32(v);
  for (char16_t c : s) p.push_back(static_cast<std::uint8_t>(c)), p.push_back(static_cast<std::uint8_t>(c >> 8));
  while ((p.size() + 8) % 4) p.push_back(0);
  for (std::uint32_t i = 0; i < n; ++i) u32(static_cast<std::uint32_t>(dx));
  return w.recordBytes(84, p);
}

// A polygon of `n` points zigzagging across the picture.
EmfWriter& zigzag(EmfWriter& w, int n, std::int32_t size) {
  std::vector<std::int64_t> words = {0, 0, size, size, n};
  std::vector<std::uint8_t> p;
  for (std::int64_t v : words)
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  for (int i = 0; i < n; ++i) {
    const std::int64_t pt[2] = {std::int64_t{size} * i / n, (i % 2) ? size : 0};
    for (std::int64_t v : pt)
      for (int k = 0; k < 4; ++k) p.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * k)));
  }
  return w.recordBytes(3, p);
}

// The usual beginning: a brush and a pen selected, then a rectangle.
EmfWriter drawing(EmfWriter w) {
  w.record(39, {1, 0, 0x00336699, 0}).record(37, {1});
  w.record(38, {2, 0, 1, 0, 0x00000000}).record(37, {2});
  w.record(43, {10, 10, 900, 700});
  return w;
}

struct Case {
  std::string what;
  std::vector<std::byte> file;
  bool ownSize = false;  // drawn at the picture's own size as well
  const char* extension = ".emf";
};

std::vector<Case> cases() {
  std::vector<Case> out;
  {  // DELETEOBJECT with the stock bit: GDI would free an entry far past its table
    EmfWriter w = drawing(test::emf1000x800());
    w.record(40, {0x80040000u}).record(40, {0x80000005u}).record(40, {0xFFFFFFFFu}).record(42, {100, 100, 600, 500});
    out.push_back({"stock objects deleted", w.bytes()});
  }
  {  // SELECTOBJECT of stock numbers that name no stock object
    EmfWriter w = drawing(test::emf1000x800());
    w.record(37, {0x80000009u}).record(37, {0x80001234u}).record(37, {0xFFFFFFFFu}).record(42, {100, 100, 600, 500});
    out.push_back({"stock objects that do not exist", w.bytes()});
  }
  {  // no handles: GDI keeps the metafile in entry 0 of its table
    test::EmfHeader h;
    h.bounds = {0, 0, 999, 799};
    h.frame = {0, 0, 26458, 21167};
    h.devPxW = 1920, h.devPxH = 1080, h.devMmW = 508, h.devMmH = 286;
    h.handles = 0;
    EmfWriter w = drawing(EmfWriter(h));
    w.record(42, {100, 100, 600, 500}).record(40, {1}).record(40, {2});
    out.push_back({"header with no handles", w.bytes()});
  }
  // A reference device of 0xFFFFFFFF pixels (or millimetres), with text: the frame and the metric
  // mapping modes map through it.
  using Device = std::tuple<std::int64_t, std::int64_t, bool>;
  for (const auto& [px, mm, frame] : {Device{-1, 1, true}, Device{-1, -1, false}, Device{1000, -1, true},
                                      Device{kMax, 1, true}}) {
    test::EmfHeader h;
    h.bounds = {0, 0, 999, 799};
    h.frame = frame ? std::array<std::int32_t, 4>{0, 0, 26458, 21167} : std::array<std::int32_t, 4>{0, 0, 0, 0};
    h.devPxW = h.devPxH = static_cast<std::int32_t>(px);
    h.devMmW = h.devMmH = static_cast<std::int32_t>(mm);
    h.handles = 8;
    EmfWriter w = drawing(EmfWriter(h));
    font(w, 3, -24, 0, 0).record(37, {3});
    text(w, 50, 50, u"Carta d'identita");
    w.record(17, {2});  // MM_LOMETRIC
    text(w, 50, -50, u"Carta d'identita");
    out.push_back({"device of " + std::to_string(px) + " px in " + std::to_string(mm) + " mm" + (frame ? "" : ", no frame"),
                   w.bytes()});
  }
  {  // wide pens on arcs over a picture of 6000x4500 of its own: a pen of 0x7FFFFFFF units, one of 20,000
    test::EmfHeader h;
    h.bounds = {0, 0, 5999, 4499};
    h.frame = {0, 0, 158749, 119062};
    h.devPxW = 1920, h.devPxH = 1080, h.devMmW = 508, h.devMmH = 286;
    EmfWriter w(h);
    w.record(38, {1, 0, kMax, 0, 0x00FF0000}).record(37, {1});
    for (int i = 0; i < 3; ++i) {
      w.record(45, {-500, -500, 11400, 8550, 0, 0, 6000, 4500}).record(47, {0, 0, 6000, 4500, 6000, 0, 0, 4500});
    }
    w.record(38, {2, 0, 20000, 0, 0x0000FF00}).record(37, {2});
    w.record(46, {100, 100, 5900, 4400, 5900, 100, 100, 4400}).record(42, {-2000, -2000, 9000, 7500});
    out.push_back({"wide pens on arcs", w.bytes(), true});
  }
  {  // text under a viewport stretched to the limit
    EmfWriter w = drawing(test::emf1000x800());
    w.record(17, {8}).record(9, {1, 1}).record(11, {kMax, kMax});
    font(w, 3, -12, 0, 0).record(37, {3});
    text(w, 0, 0, u"Nome Cognome");
    w.record(9, {1000, 1000});
    text(w, 0, 0, u"Nome Cognome");
    for (const std::int64_t ext : {0x40000000, 0x01000000, 0x00100000, 0x00040000, 0x00010000}) {
      w.record(11, {ext, ext});
      text(w, 0, 0, u"Nome Cognome");
    }
    out.push_back({"text under an extreme viewport", w.bytes()});
  }
  {  // fonts of extreme sizes and angles
    EmfWriter w = drawing(test::emf1000x800());
    font(w, 3, -kMax, kMax, kMax).record(37, {3});
    text(w, 10, 400, u"Nome Cognome");
    font(w, 4, 100000, 0, -kMax).record(37, {4});
    text(w, 10, 400, u"Nome Cognome");
    font(w, 5, -20, 0x7FFFFFF, 900).record(37, {5});
    text(w, 10, 400, std::u16string(2000, u'W'));
    font(w, 6, -900, 0, 450).record(37, {6});
    text(w, 10, 400, std::u16string(3000, u'M'), 1);
    out.push_back({"fonts of extreme sizes", w.bytes()});
  }
  {  // polygons under an extreme viewport
    EmfWriter w = drawing(test::emf1000x800());
    w.record(17, {8}).record(9, {1000, 800}).record(11, {0x10000000, 0x10000000});
    zigzag(w, 20000, 1000);
    w.record(11, {1000, -0x1000000});
    zigzag(w, 20000, 1000);
    out.push_back({"polygons under an extreme viewport", w.bytes()});
  }
  {  // a polygon whose points are far outside, under the picture's own mapping
    EmfWriter w = drawing(test::emf1000x800());
    std::vector<std::uint8_t> p = test::le32({0, 0, 1000, 800, 4000});
    for (int i = 0; i < 4000; ++i) {
      const auto pts = test::le32({static_cast<std::uint32_t>(i % 2 ? 0x3FFFFFFF : -0x3FFFFFFF),
                                   static_cast<std::uint32_t>(i * 0x40000)});
      p.insert(p.end(), pts.begin(), pts.end());
    }
    w.recordBytes(3, p);
    out.push_back({"polygon far outside", w.bytes()});
  }
  {  // a WMF's text and polygons under a window of one unit, and a font of 32767 units
    test::WmfWriter w = test::wmf1000x800();
    w.record(0x0103, {8}).record(0x020C, {1, 1});
    for (const std::int32_t height : {-12, 32767, -32767}) {
      w.record(0x02FB, {height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      w.record(0x012D, {0}).record(0x0521, {4, 0x6F4E, 0x656D, 0, 0}).record(0x01F0, {0});
    }
    std::vector<std::int32_t> poly = {4000};
    for (int i = 0; i < 4000; ++i) poly.push_back(i % 2 ? 30000 : -30000), poly.push_back(i * 16 - 32000);
    w.recordSized(static_cast<std::uint32_t>(3 + poly.size()), 0x0324, poly);
    w.record(0x020C, {800, 1000}).record(0x02FB, {-32767, 32767, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.record(0x012D, {0}).record(0x0521, {4, 0x6F4E, 0x656D, 100, 100});
    out.push_back({"WMF under a window of one unit", w.bytes(), false, ".wmf"});
  }
  return out;
}

}  // namespace

TEST(HostileMetafiles, EachDrawsAsThePhotoAndLargeInBoundedTimeAndMemory) {
  metafile::setUpMetafilePlayer();
  test::TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string("photo") + c.extension);
    test::writeAll(path, c.file);
    for (const char* size : {"card", "4000x3000", "own size"}) {
      if (size == std::string("own size") && !c.ownSize) continue;
      SCOPED_TRACE(size);
      const bool large = size != std::string("card");
      const auto r = runGuarded(
          [&]() -> std::string {
            Picture p;
            try {
              p.LoadFromFile(path);
            } catch (const InvalidGraphic& e) {
              if (e.fault() == InvalidGraphic::Fault::Unsupported) return "unsupported";  // a build without a player
              return std::string("refused: ") + e.what();
            }
            const int w = size == std::string("own size") ? p.width() : 4000, h = size == std::string("own size") ? p.height() : 3000;
            Bitmap surface = large ? Bitmap(w, h) : Bitmap(361, 210);
            Canvas canvas(surface);
            canvas.StretchDraw(large ? Rect{0, 0, w, h} : Rect{26, 8, 118, 124}, p.graphic());
            return "drawn";
          },
          std::chrono::seconds(60));
      std::printf("  %-36s %-9s %s\n", c.what.c_str(), size, r.describe().c_str());
      if (r.end != GuardedResult::End::Finished) {
        ADD_FAILURE() << r.describe();
        continue;
      }
      if (r.outcome == "unsupported") GTEST_SKIP() << "no metafile player in this build";
      EXPECT_TRUE(r.outcome == "drawn" || r.outcome == std::string("refused: ") + kMetafileInvalid) << r.outcome;
      // The picture itself takes 48 MB at 4000x3000, 108 MB at 6000x4500 (twice, where GDI draws
      // into a copy).
      EXPECT_LT(r.rssGrowthKb, (large ? 512 : 256) * 1024) << r.describe();
    }
  }
}

}  // namespace kovo::hostile
