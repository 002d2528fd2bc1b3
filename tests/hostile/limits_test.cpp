// Every size limit a picture file can run into, through the same entry points a photo path
// takes: each refused with its kind's message before anything large is allocated, or, for
// metafiles, played only as far as the limits allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "ico_builder.h"
#include "metafile_builder.h"
#include "picture_checks.h"
#include "pixel_limit_cases.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/ico_reader.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "metafile/player_setup.h"

namespace kovo::hostile {
namespace {

using Fault = InvalidGraphic::Fault;
using test::Bytes;
using test::drawSmallAndLarge;
using test::faultName;
using test::emf1000x800;
using test::wmf1000x800;
using namespace std::chrono_literals;

// Far below any refused size, far above what a refusal needs.
constexpr long kLargeAllocationKb = 64 * 1024;

// "loaded WxH" or "refused <fault>: <message>".
template <typename Decode>
std::string outcomeOf(Decode decode) {
  try {
    auto g = decode();
    drawSmallAndLarge(*g);
    return "loaded " + std::to_string(g->width()) + "x" + std::to_string(g->height());
  } catch (const InvalidGraphic& e) {
    return "refused " + faultName(e.fault()) + ": " + e.what();
  }
}

struct LimitCase {
  const char* what;
  std::vector<std::byte> file;
  PixelLimits limits;       // in force while the case runs
  std::vector<std::string> accepted;  // outcomeOf's text; more than one where either check may come first
};

void runCases(const std::vector<LimitCase>& cases, std::string (*decode)(std::span<const std::byte>)) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = runGuarded(
        [&] {
          setPixelLimits(c.limits);
          return decode(c.file);
        },
        30s);
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), r.outcome), c.accepted.end()) << r.outcome;
    EXPECT_LT(r.rssGrowthKb, kLargeAllocationKb) << "allocated before refusing";
  }
}

std::string decodeIcoOutcome(std::span<const std::byte> f) {
  return outcomeOf([&] { return decodeIco(f); });
}

const PixelLimits kDefault{};

}  // namespace

TEST(PixelLimits, AdmitARealPhotoAndRefuseMore) {
  const struct {
    std::int64_t w, h;
    const char* expected;  // the fault
  } refused[] = {
      {33200, 33200, "too large"},  // over the pixel count
      {65536, 1, "too large"},      // over the side
      {1, 65536, "too large"},
      {INT64_MAX, INT64_MAX, "too large"},
      {0, 10, "damaged"},
      {10, -1, "damaged"},
      {INT64_MIN, INT64_MIN, "damaged"},
  };
  auto outcome = [](std::int64_t w, std::int64_t h) {
    try {
      checkPixelSize(w, h, kBitmapInvalid);
    } catch (const InvalidGraphic& e) {
      EXPECT_STREQ(e.what(), kBitmapInvalid);
      return faultName(e.fault());
    }
    return std::string();
  };
  for (const auto& c : kAdmittedSizes) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(c.w, c.h), "");
  }
  for (const auto& c : refused) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(outcome(c.w, c.h), c.expected);
  }
}

// BMP headers claiming too much are tried in tests/bmp (BmpHostile), under its allocation probe.
TEST(IcoLimits, DirectoriesAndImagesClaimingMoreThanTheFileAreRefused) {
  // The decoder must exist before its limits can be tried.
  try {
    decodeIco(test::icoWithOneEntry({test::iconDibHeader(16, 16, 32, 16 * 16 * 4 + 64), 16, 16}));
  } catch (const InvalidGraphic& e) {
    if (e.fault() == Fault::Unsupported) GTEST_SKIP() << "no icon decoder yet: " << e.detail();
  }
  const std::string damaged = std::string("refused damaged: ") + kIconInvalid;
  const std::string tooLarge = std::string("refused too large: ") + kIconInvalid;
  Bytes manyEntries;
  manyEntries.u16(0).u16(1).u16(65535).zeros(16);
  std::vector<LimitCase> cases = {
      {"65535 directory entries in a 22-byte file", manyEntries.bytes(), kDefault, {damaged}},
      {"an image claiming four gigabytes", test::icoWithOneEntry({test::iconDibHeader(16, 16, 32, 64), 16, 16, 32, 1, 0xFFFFFFF0u}), kDefault,
       {damaged}},
      {"30000 x 30000 at 32 bpp with 64 bytes of pixels", test::icoWithOneEntry({test::iconDibHeader(30000, 30000, 32, 64), 0, 0}), kDefault,
       {damaged, tooLarge}},
      {"a 16 x 16 icon over a 100-pixel limit", test::icoWithOneEntry({test::iconDibHeader(16, 16, 32, 16 * 16 * 4 + 64), 16, 16}),
       PixelLimits{65535, 100}, {tooLarge}},
  };
  runCases(cases, decodeIcoOutcome);
}

// Metafiles: a file beyond a bound is refused when it loads, or played only up to the bound;
// either way promptly, in bounded memory, with no other message.
namespace {

std::string playMetafile(const char* name, const std::vector<std::byte>& file) {
  metafile::setUpMetafilePlayer();
  try {
    auto g = decoderForFileName(name)(ByteBuffer::copyOf(file));
    drawSmallAndLarge(*g);
    return "played";
  } catch (const InvalidGraphic& e) {
    if (e.fault() == Fault::Unsupported && e.detail() == "no metafile player installed") return "no player";
    if (std::strcmp(e.what(), kMetafileInvalid) != 0) return std::string("wrong message: ") + e.what();
    return "refused";
  }
}

struct MetafileCase {
  std::string what;
  std::vector<std::byte> file;
  // Peak growth allowed, the file itself included: far below the gigabytes a runaway allocation
  // takes, above what AddressSanitizer keeps of freed blocks in quarantine (256 MiB).
  long memoryKb = 512 * 1024;
};

void runMetafileCases(const char* name, const std::vector<MetafileCase>& cases) {
  int played = 0, refused = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = runGuarded([&] { return playMetafile(name, c.file); }, 120s);
    if (r.end == GuardedResult::End::Finished && r.outcome == "no player")
      GTEST_SKIP() << "no metafile player installed";
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    EXPECT_TRUE(r.outcome == "played" || r.outcome == "refused") << r.outcome;
    EXPECT_LT(r.rssGrowthKb, c.memoryKb) << r.describe();
    (r.outcome == "played" ? played : refused)++;
    std::printf("  %-64s %s\n", c.what.c_str(), r.describe().c_str());
  }
  std::printf("  %d played within the limits, %d refused\n", played, refused);
}

enum : std::int32_t { kPsDot = 2 };

}  // namespace

TEST(WmfLimits, HostileFilesAreRefusedOrCutOff) {
  std::vector<MetafileCase> cases;
  cases.push_back({"4,000,001 records", wmf1000x800().repeat(4'000'001, 0x0102, {1, 0}).bytes()});
  cases.push_back({"100,000 pens into an 8-entry object table",
                   wmf1000x800(8).repeat(100'000, 0x02FA, {0, 1, 0, 0, 0}).bytes()});
  cases.push_back({"pen index past the table", wmf1000x800(2).record(0x012D, {-1}).record(0x012D, {32767}).bytes()});
  cases.push_back({"polyline claiming 32767 points in a 10-byte record",
                   wmf1000x800().recordSized(5, 0x0325, {32767, 0}).bytes()});
  cases.push_back({"polypolygon claiming 65535 polygons", wmf1000x800().recordSized(6, 0x0538, {-1, 100, 100}).bytes()});
  cases.push_back({"record size past the end of the file", wmf1000x800().recordSized(0x7FFFFFFF, 0x0325, {2, 0, 0, 9, 9}).bytes()});
  cases.push_back({"record size zero", wmf1000x800().recordSized(0, 0x0213, {}).recordSized(0, 0x0213, {}).bytes()});
  cases.push_back({"200,000 nested SaveDC", wmf1000x800().repeat(200'000, 0x001E, {}).record(0x041B, {0, 0, 500, 500}).bytes()});
  cases.push_back({"RestoreDC far below the bottom", wmf1000x800().record(0x001E, {}).record(0x0127, {-32768}).record(0x0127, {32767}).bytes()});
  {
    // A billion pixels of dotted line: the window is 1 unit wide, every line spans the frame
    // 65535 times over.
    auto w = wmf1000x800();
    w.record(0x020C, {1, 1}).record(0x02FA, {kPsDot, 0, 0, 0, 0}).record(0x012D, {0});
    for (int i = 0; i < 20'000; ++i) w.record(0x0214, {-32768, -32768}).record(0x0213, {32767, 32767});
    cases.push_back({"20,000 dotted lines 65535 frames long", w.bytes()});
  }
  {
    auto w = wmf1000x800();
    w.record(0x020C, {1, 1}).record(0x02FA, {0, 32767, 0, 0, 0}).record(0x012D, {0});
    for (int i = 0; i < 20'000; ++i) w.record(0x0418, {-32768, -32768, 32767, 32767});
    cases.push_back({"20,000 ellipses 65535 frames wide with a 32767-unit pen", w.bytes()});
  }
  {
    // A font 32767 window units high in a 1-unit window, 2,000 times 100 characters.
    auto w = wmf1000x800();
    w.record(0x020C, {1, 1});
    w.record(0x02FB, {-32767, 0, 0, 0, 400, 0, 0, 0, 0, 0x4141, 0x4141, 0});
    w.record(0x012D, {0});
    std::initializer_list<std::int32_t> text = {0, 0, 100, 0};
    std::vector<std::int32_t> params(text);
    for (int i = 0; i < 50; ++i) params.push_back(0x5757);
    for (int i = 0; i < 2'000; ++i) w.recordSized(static_cast<std::uint32_t>(3 + params.size()), 0x0A32, params);
    cases.push_back({"2,000 texts in a font 32767 frames high", w.bytes()});
  }
  for (const std::int32_t width : {2048, 32767, -32768}) {
    // Glyphs stretched to hundreds of times their height: the font engine beneath must not see them.
    auto w = wmf1000x800();
    w.record(0x02FB, {20, width, 0, 0, 400, 0, 0, 0, 0, 0x4141, 0x4141, 0}).record(0x012D, {0});
    w.record(0x0521, {13, 0x4920, 0x6D61, 0x6120, 0x7320, 0x7274, 0x6E69, 0x0067, 20, 0});
    cases.push_back({"a font 20 units high and " + std::to_string(width) + " wide", w.bytes()});
  }
  {
    // StretchDIB of a bitmap that claims 30000 x 30000 at 32 bpp and carries 16 bytes.
    std::vector<std::int32_t> p = {0x20, 0xCC, 0, 30000, 30000, 0, 0, 100, 100, 0, 0};
    Bytes dib;
    dib.u32(40).i32(30000).i32(30000).u16(1).u16(32).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).zeros(16);
    const auto& d = dib.bytes();
    for (std::size_t i = 0; i < d.size(); i += 2)
      p.push_back(static_cast<std::int32_t>(std::to_integer<unsigned>(d[i]) | (std::to_integer<unsigned>(d[i + 1]) << 8)));
    cases.push_back({"StretchDIB of a 30000 x 30000 bitmap carrying 16 bytes",
                     wmf1000x800().recordSized(static_cast<std::uint32_t>(3 + p.size()), 0x0F43, p).bytes()});
  }
  runMetafileCases("photo.wmf", cases);
}

TEST(EmfLimits, HostileFilesAreRefusedOrCutOff) {
  std::vector<MetafileCase> cases;
  cases.push_back({"header claiming four billion records and bytes",
                   emf1000x800().record(18, {1}).claim(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF).bytes()});
  cases.push_back({"4,000,001 records", emf1000x800().repeat(4'000'001, 18, {1}).bytes()});
  cases.push_back({"pens at indexes past the table",
                   emf1000x800().record(38, {-1, 0, 1, 0, 0}).record(38, {70000, 0, 1, 0, 0}).record(37, {0x7FFFFFFF})
                       .record(37, {70000}).record(40, {-1}).bytes()});
  cases.push_back({"Polyline16 claiming four billion points", emf1000x800().record(87, {0, 0, 10, 10, -1, 0}).bytes()});
  cases.push_back({"PolyPolygon16 claiming a billion polygons",
                   emf1000x800().record(91, {0, 0, 10, 10, 0x40000000, 0x40000000, 3, 0}).bytes()});
  {
    Bytes p;
    p.i32(0).i32(0).i32(1000).i32(800).u32(1'000'001);
    for (std::uint32_t i = 0; i < 1'000'001; ++i) p.i16(static_cast<std::int32_t>(i % 1000)).i16(static_cast<std::int32_t>((i * 7) % 800));
    cases.push_back({"Polyline16 of 1,000,001 points", emf1000x800().recordSized(87, static_cast<std::uint32_t>(8 + p.size()), p).bytes()});
  }
  {
    Bytes p;
    p.i32(0).i32(0).i32(1000).i32(800).u32(900'000);
    for (std::uint32_t i = 0; i < 900'000; ++i) p.i16(static_cast<std::int32_t>(i % 1000)).i16(static_cast<std::int32_t>((i * 13) % 800));
    auto e = emf1000x800();
    e.record(59, {});
    for (int i = 0; i < 3; ++i) e.recordSized(89, static_cast<std::uint32_t>(8 + p.size()), p);
    e.record(60, {}).record(64, {0, 0, 1000, 800});
    cases.push_back({"an open path of 2,700,000 points", e.bytes()});
  }
  {
    // A pen 300 units wide over a million points: Qt's stroker built the whole outline at once
    // (1.5 GB, seconds, a SIGSEGV under memory pressure); ten such records took a minute.
    Bytes p;
    p.i32(0).i32(0).i32(1000).i32(800).u32(1'000'000);
    for (std::uint32_t i = 0; i < 1'000'000; ++i)
      p.i16(static_cast<std::int32_t>(i * 37 % 1000)).i16(static_cast<std::int32_t>(i * 91 % 800));
    auto one = emf1000x800();
    auto ten = emf1000x800();
    one.record(38, {1, 0, 300, 0, 0xFF}).record(37, {1}).recordSized(87, static_cast<std::uint32_t>(8 + p.size()), p);
    ten.record(38, {1, 0, 300, 0, 0xFF}).record(37, {1});
    for (int i = 0; i < 10; ++i) ten.recordSized(87, static_cast<std::uint32_t>(8 + p.size()), p);
    cases.push_back({"Polyline16 of 1,000,000 points with a 300-unit pen", one.bytes()});
    cases.push_back({"ten Polyline16 of 1,000,000 points with a 300-unit pen", ten.bytes()});
  }
  cases.push_back({"record size past the end of the file", emf1000x800().record(18, {1}).recordSized(43, 0x7FFFFFF0u, Bytes().i32(0)).bytes()});
  cases.push_back({"record size not a multiple of four", emf1000x800().recordSized(43, 13, Bytes().i32(0).i32(0).i32(9).i32(9)).bytes()});
  cases.push_back({"200,000 nested SaveDC", emf1000x800().repeat(200'000, 33, {}).record(43, {0, 0, 500, 500}).bytes()});
  cases.push_back({"RestoreDC far below the bottom",
                   emf1000x800().record(33, {}).record(34, {INT32_MIN}).record(34, {-1000}).record(34, {5}).bytes()});
  {
    // A world transform scaling by a million, then 20,000 dotted diagonals.
    auto e = emf1000x800();
    Bytes xf;
    xf.f32(1e6f).f32(0).f32(0).f32(1e6f).f32(0).f32(0).u32(2);
    e.recordSized(36, 36, xf).record(38, {1, kPsDot, 0, 0, 0}).record(37, {1});
    for (int i = 0; i < 20'000; ++i) e.record(27, {-1000, -1000}).record(54, {1000, 1000});
    cases.push_back({"20,000 dotted lines scaled a million times", e.bytes()});
  }
  {
    auto e = emf1000x800();
    Bytes xf;
    xf.f32(1e6f).f32(0).f32(0).f32(1e6f).f32(0).f32(0).u32(2);
    e.recordSized(36, 36, xf);
    Bytes bezier;
    bezier.i32(0).i32(0).i32(0).i32(0).u32(4).i16(0).i16(0).i16(32767).i16(-32768).i16(-32768).i16(32767).i16(1000).i16(1000);
    for (int i = 0; i < 10'000; ++i) e.recordSized(85, static_cast<std::uint32_t>(8 + bezier.size()), bezier);
    cases.push_back({"10,000 Beziers with control points a million times out", e.bytes()});
  }
  cases.push_back({"200,000 rectangles filling the frame", emf1000x800().repeat(200'000, 43, {0, 0, 1000, 800}).bytes()});
  {
    // StretchDIBits of a 30000 x 30000 bitmap that carries 16 bytes.
    Bytes p;
    p.i32(0).i32(0).i32(100).i32(100);               // bounds
    p.i32(0).i32(0).i32(0).i32(0).i32(30000).i32(30000);  // dest x, y; src x, y, cx, cy
    p.u32(80).u32(40).u32(120).u32(16);              // header offset and size, bits offset and size
    p.u32(0).u32(0x00CC0020u).i32(100).i32(100);     // usage, rop, dest cx, cy
    p.u32(40).i32(30000).i32(30000).u16(1).u16(32).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).zeros(16);
    cases.push_back({"StretchDIBits of a 30000 x 30000 bitmap carrying 16 bytes",
                     emf1000x800().recordSized(81, static_cast<std::uint32_t>(8 + p.size()), p).bytes()});
  }
  runMetafileCases("photo.emf", cases);
}

}  // namespace kovo::hostile
