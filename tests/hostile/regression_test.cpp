// Inputs that once crashed, hung or misbehaved in a decoder, kept as fixtures: each must now
// load, or fail with its kind's message, promptly and without a sanitizer report.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <filesystem>
#include <new>

#include "file_bytes.h"
#include "graphics/bmp_reader.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "metafile/player_setup.h"
#include "temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define KOVO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVO_UNDER_ASAN 1
#endif
#endif

namespace kovo::hostile {

using test::Bytes;

TEST(FuzzRegressions, EveryFixtureLoadsOrFailsWithItsMessage) {
  namespace fs = std::filesystem;
  metafile::setUpMetafilePlayer();
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(KOVO_HOSTILE_FIXTURES))
    if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
  if (files.empty()) GTEST_SKIP() << "no fixtures yet";
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    const auto r = runGuarded(
        [&]() -> std::string {
          Picture p;
          try {
            p.LoadFromFile(f.string());
          } catch (const InvalidGraphic& e) {
            if (e.fault() == InvalidGraphic::Fault::Unsupported) return "unsupported";
            return std::string("refused: ") + e.what();
          }
          Bitmap small(92, 116), large(1000, 800);
          Canvas cs(small), cl(large);
          cs.StretchDraw(Rect{0, 0, 92, 116}, p.graphic());
          cl.StretchDraw(Rect{0, 0, 1000, 800}, p.graphic());
          return "loaded";
        },
        std::chrono::seconds(60));
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    const std::string ext = f.extension().string();
    const std::string message = ext == ".bmp"   ? kBitmapInvalid
                                : ext == ".ico" ? kIconInvalid
                                                : kMetafileInvalid;
    EXPECT_TRUE(r.outcome == "loaded" || r.outcome == "unsupported" || r.outcome == "refused: " + message)
        << r.outcome;
  }
}

namespace {

// A run-length BMP of `w` x `h` whose stream is `stream`: a 40-byte header with a palette of
// `colours` entries, or OS/2's 64-byte header (RLE24 exists only there).
std::vector<std::byte> rleBmp(std::int32_t w, std::int32_t h, unsigned bits, unsigned colours,
                              const std::vector<std::uint8_t>& stream) {
  const bool os2 = bits == 24;
  const std::uint32_t header = os2 ? 64 : 40;
  const std::uint32_t offset = 14 + header + 4 * colours;
  Bytes b;
  b.u8('B').u8('M').u32(offset + static_cast<std::uint32_t>(stream.size())).u32(0).u32(offset);
  b.u32(header).i32(w).i32(h).u16(1).u16(bits).u32(os2 ? 4 : bits == 8 ? 1 : 2).u32(0).u32(2835).u32(2835);
  b.u32(colours).u32(0);
  if (os2) b.zeros(24);
  for (unsigned i = 0; i < colours; ++i) b.u32(i * 0x010101u);
  for (const std::uint8_t v : stream) b.u8(v);
  return b.bytes();
}

struct CraftedCase {
  const char* what;
  std::vector<std::byte> file;
  std::size_t size;  // the file's size, as the finding gives it; 0 when any
};

}  // namespace

// A few bytes that claim a huge picture: each loads (or fails with its message) and draws into
// the preview and the card in little memory, as a photo, through the whole load path.
TEST(CraftedFiles, FewBytesClaimingHugePicturesLoadAndDrawInLittleMemory) {
  // 100,000 end-of-line codes: the check walks them all, a stretch paints blank rows.
  std::vector<std::uint8_t> lines;
  for (int i = 0; i < 100'000; ++i) lines.insert(lines.end(), {0, 0});
  lines.insert(lines.end(), {0, 1});
  // One long run in every row of the bottom 20,000.
  std::vector<std::uint8_t> runs;
  for (int i = 0; i < 20'000; ++i) runs.insert(runs.end(), {255, 1, 0, 0});
  runs.insert(runs.end(), {0, 1});
  const std::vector<CraftedCase> cases = {
      {"30000 x 30000 RLE8, only end-of-bitmap", rleBmp(30000, 30000, 8, 256, {0, 1}), 1080},
      {"30000 x 30000 OS/2 RLE24, only end-of-bitmap", rleBmp(30000, 30000, 24, 0, {0, 1}), 80},
      {"30000 x 30000 RLE4, only end-of-bitmap", rleBmp(30000, 30000, 4, 16, {0, 1}), 0},
      {"30000 x 30000 RLE8, 100,000 end-of-line codes", rleBmp(30000, 30000, 8, 2, lines), 0},
      {"65535 x 16000 RLE8, a run in 20,000 rows", rleBmp(65535, 16000, 8, 2, runs), 0},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.size) {
      EXPECT_EQ(c.file.size(), c.size);
    }
    const std::string path = dir.file("photo.bmp");
    test::writeAll(path, c.file);
    const auto r = runGuarded(
        [&]() -> std::string {
          Picture p;
          try {
            p.LoadFromFile(path);
          } catch (const Exception& e) {
            return std::string("refused: ") + e.what();
          }
          for (const Rect frame : {Rect{0, 0, 97, 121}, Rect{26, 8, 118, 124}}) {
            Bitmap surface(361, 210);
            Canvas canvas(surface);
            canvas.StretchDraw(frame, p.graphic());
          }
          return "loaded";
        },
        std::chrono::seconds(60));
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    EXPECT_TRUE(r.outcome == "loaded" || r.outcome == std::string("refused: ") + kBitmapInvalid) << r.outcome;
    // Far below what decoding the claimed size takes (900 MB to 3.6 GB); above what
    // AddressSanitizer keeps of the freed row buffers in its quarantine (about 35 MB).
    EXPECT_LT(r.rssGrowthKb, 64 * 1024) << r.describe();
  }
}

// Under an address-space limit, as a user's ulimit sets it, a picture too large to be held fails
// with its own message, never with "std::bad_alloc".
TEST(CraftedFiles, APictureThatCannotBeHeldFailsWithItsOwnMessage) {
#if defined(KOVO_UNDER_ASAN)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#elif defined(_WIN32)
  GTEST_SKIP() << "a 32-bit process is its own address-space limit: PixelLimitsWin covers it";
#else
  // 20000 x 20000 RLE8 ending at once loads in little memory; its 1.6 GB of colours cannot be had.
  const auto file = rleBmp(20000, 20000, 8, 2, {0, 1});
  const auto r = runGuarded(
      [&]() -> std::string {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t{768} << 20;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return "no limit";
        try {
          const auto g = decodeBmp(file);
          (void)g->toBitmap();
          return "held";
        } catch (const InvalidGraphic& e) {
          return std::string(e.what()) + (e.fault() == InvalidGraphic::Fault::TooLarge ? " (too large)" : "");
        } catch (const std::bad_alloc&) {
          return "std::bad_alloc";
        }
      },
      std::chrono::seconds(60));
  ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
  if (r.outcome == "no limit") GTEST_SKIP() << "cannot set an address-space limit here";
  EXPECT_EQ(r.outcome, std::string(kBitmapInvalid) + " (too large)");
#endif
}

}  // namespace kovo::hostile
