// Uncompressed bitmaps keep the file's rows: a snapshot at load, and a stretch that reads only
// the pixels it samples.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bmp_builder.h"
#include "alloc_probe.h"
#include "graphics/bmp_raw.h"
#include "graphics/bmp_rle.h"
#include "graphics/bmp_reader.h"
#include "graphics/canvas.h"
#include "graphics/picture.h"

namespace kovo {
namespace {

using test::BmpSpec;

// Each pixel's colour encodes its own coordinates.
Color coded(int x, int y) { return rgb(std::uint8_t(x), std::uint8_t(x >> 8), std::uint8_t(y)); }

std::vector<std::byte> codedBmp(int w, int h, int bits) {
  BmpSpec s;
  s.width = w;
  s.height = h;
  s.bitsPerPixel = static_cast<unsigned>(bits);
  if (bits == 24) {
    s.pixels = test::rows24(w, h, coded);
  } else {  // 8 bits: a grey ramp by column
    for (int i = 0; i < 256; ++i) s.palette.push_back(rgb(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)));
    for (int y = h - 1; y >= 0; --y) {
      for (int x = 0; x < w; ++x) s.pixels.push_back(std::byte(x & 255));
      while (s.pixels.size() % 4) s.pixels.push_back(std::byte{0});
    }
  }
  return test::buildBmp(s);
}

void writeFile(const std::string& path, const std::vector<std::byte>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(BmpStore, UncompressedFilesKeepTheirRowsAndRleItsStream) {
  EXPECT_TRUE(dynamic_cast<const bmp::RawBitmap*>(decodeBmp(codedBmp(7, 5, 24)).get()));
  EXPECT_TRUE(dynamic_cast<const bmp::RawBitmap*>(decodeBmp(codedBmp(7, 5, 8)).get()));
  BmpSpec rle;
  rle.width = 2;
  rle.height = 1;
  rle.bitsPerPixel = 8;
  rle.compression = 1;
  rle.palette = {clRed};
  rle.pixels = test::Bytes().append({2, 0, 0, 1}).bytes();
  const auto decoded = decodeBmp(test::buildBmp(rle));
  ASSERT_TRUE(dynamic_cast<const bmp::RleBitmap*>(decoded.get()));
  EXPECT_EQ(decoded->pixel(0, 0), clRed);
  EXPECT_EQ(decoded->pixel(1, 0), clRed);
}

TEST(BmpStore, RleCostsItsStreamAndTheRowsDrawnNotTheClaimedSize) {
  // RLE pictures of 30000 x 30000 (the largest the limits admit) that end at once, or paint one
  // run in the bottom row and one in the top row: loading holds the stream and a row index (16
  // bytes a row, 480 KB), drawing paints only the rows it samples. Decoded they would take
  // 900 MB of indices or 3.6 GB of colours.
  struct Case {
    const char* what;
    unsigned bits, compression;
    std::vector<std::uint8_t> stream;
    Color bottomLeft, top, elsewhere;  // at (0, 29999), (4, 0) and elsewhere
  };
  const Color red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
  // Four pixels at the left of the bottom row, then deltas of (0, 255) climb to the top row,
  // where four more follow from x 4.
  std::vector<std::uint8_t> climb = {4, 1};
  for (int i = 0; i < 29999 / 255; ++i) climb.insert(climb.end(), {0, 2, 0, 255});
  climb.insert(climb.end(), {0, 2, 0, static_cast<std::uint8_t>(29999 % 255), 4, 1, 0, 1});
  std::vector<std::uint8_t> climb24 = {4, 0, 0, 255};
  for (int i = 0; i < 29999 / 255; ++i) climb24.insert(climb24.end(), {0, 2, 0, 255});
  climb24.insert(climb24.end(), {0, 2, 0, static_cast<std::uint8_t>(29999 % 255), 4, 0, 0, 255, 0, 1});
  const Case cases[] = {
      {"RLE8 ending at once", 8, 1, {0, 1}, blue, blue, blue},
      {"RLE4 ending at once", 4, 2, {0, 1}, blue, blue, blue},
      {"RLE24 ending at once", 24, 4, {0, 1}, clBlack, clBlack, clBlack},
      {"RLE8 with a run at the bottom and the top", 8, 1, climb, red, red, blue},
      {"RLE24 with a run at the bottom and the top", 24, 4, climb24, red, red, clBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpSpec rle;
    rle.width = 30000;
    rle.height = 30000;
    rle.bitsPerPixel = c.bits;
    rle.compression = c.compression;
    if (c.bits == 24) rle.headerSize = 64;  // RLE24 is an OS/2 bitmap's
    if (c.bits != 24) rle.palette = {blue, red};
    for (const std::uint8_t b : c.stream) rle.pixels.push_back(std::byte{b});
    const auto file = test::buildBmp(rle);
    test::AllocationProbe probe;
    const auto decoded = decodeBmp(file);
    Bitmap card(92, 116, clWhite);
    Canvas canvas(card);
    canvas.StretchDraw(Rect{0, 0, 92, 116}, decoded.get());
    // The file, the row index, and a row buffer at a time.
    EXPECT_LT(probe.peak(), file.size() + (std::size_t{2} << 20));
    EXPECT_EQ(decoded->pixel(0, 29999), c.bottomLeft);
    EXPECT_EQ(decoded->pixel(4, 0), c.top);
    EXPECT_EQ(decoded->pixel(3, 0), c.elsewhere);
    EXPECT_EQ(decoded->pixel(15000, 15000), c.elsewhere);
    EXPECT_EQ(card.pixel(0, 115), c.elsewhere) << "the stretch samples no pixel of the four-pixel runs";
  }
}

TEST(BmpStore, TheLoadedPictureIsASnapshotOfTheFile) {
  const std::string path = (std::filesystem::temp_directory_path() / ("kovo-snapshot-" + std::to_string(::getpid()) + ".bmp")).string();
  writeFile(path, codedBmp(40, 30, 24));
  Picture picture;
  picture.LoadFromFile(path);
  // Rewritten in place, same name and inode, every pixel changed.
  BmpSpec other;
  other.width = 40;
  other.height = 30;
  other.pixels = test::rows24(40, 30, [](int, int) { return clWhite; });
  {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    const auto bytes = test::buildBmp(other);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const auto* g = dynamic_cast<const BitmapGraphic*>(picture.graphic());
  ASSERT_TRUE(g);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(g->pixel(x, y), coded(x, y)) << x << "," << y;
  std::filesystem::remove(path);
}

// Passes every read on to the picture it wraps and counts the pixels asked for.
class CountingBitmap final : public BitmapGraphic {
 public:
  explicit CountingBitmap(std::shared_ptr<const BitmapGraphic> inner) : inner_(std::move(inner)) {}
  int width() const override { return inner_->width(); }
  int height() const override { return inner_->height(); }
  Color pixel(int x, int y) const override {
    ++pixels;
    return inner_->pixel(x, y);
  }
  void sampleRow(int y, std::span<const int> xs, Color* out) const override {
    pixels += xs.size();
    ++rows;
    inner_->sampleRow(y, xs, out);
  }
  mutable std::size_t pixels = 0, rows = 0;

 private:
  std::shared_ptr<const BitmapGraphic> inner_;
};

TEST(BmpStore, TheStretchReadsOnlyTheSampledPixelsAndMatchesTheDecodedPicture) {
  struct Case {
    int w, h, bits;
    Rect r;
  };
  for (const Case& c : {Case{1200, 900, 24, {26, 8, 118, 124}}, Case{1200, 900, 8, {0, 0, 97, 121}},
                        Case{30, 20, 24, {0, 0, 97, 121}}, Case{300, 200, 24, {90, 100, -10, -20}}}) {
    SCOPED_TRACE(c.w);
    const auto raw = decodeBmp(codedBmp(c.w, c.h, c.bits));
    CountingBitmap counting(raw);
    DecodedBitmap decoded(raw->toBitmap());
    Bitmap a(130, 130, clWhite), b(130, 130, clWhite);
    Canvas ca(a), cb(b);
    ca.StretchDraw(c.r, &counting);
    cb.StretchDraw(c.r, &decoded);
    EXPECT_EQ(a, b);
    const Rect n{std::min(c.r.left, c.r.right), std::min(c.r.top, c.r.bottom), std::max(c.r.left, c.r.right),
                 std::max(c.r.top, c.r.bottom)};
    const Rect shown = intersect(n, a.bounds());
    // One read per distinct source row shown, one pixel per destination column of it.
    EXPECT_LE(counting.rows, std::size_t(shown.height()));
    EXPECT_LE(counting.pixels, std::size_t(shown.width()) * std::size_t(shown.height()));
    EXPECT_GT(counting.pixels, 0u);
  }
}

}  // namespace
}  // namespace kovo
