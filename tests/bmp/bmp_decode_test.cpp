// Our own fixtures for what the suite does not show: undefined RLE pixels, alpha kept but not
// drawn, truncation, and hostile sizes that must fail before anything large is allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "alloc_probe.h"
#include "bmp_builder.h"
#include "picture_checks.h"
#include "graphics/bitmap.h"
#include "graphics/bmp_reader.h"
#include "graphics/canvas.h"
#include "graphics/error.h"

namespace kovo {
namespace {

using test::BmpSpec;
using test::Bytes;
using Fault = InvalidGraphic::Fault;

constexpr Color kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255);

TEST(BmpRle, UndefinedPixelsTakePaletteIndexZero) {
  // 4 x 3 RLE8: bottom row "1 1", delta (1, 1), "2", then end of bitmap with the top row unset.
  BmpSpec s;
  s.width = 4;
  s.height = 3;
  s.bitsPerPixel = 8;
  s.compression = 1;
  s.palette = {kBlue, kRed, kGreen};
  s.pixels = Bytes().append({2, 1, 0, 2, 1, 1, 1, 2, 0, 1}).bytes();
  const Bitmap b = decodeBmp(test::buildBmp(s))->toBitmap();
  const std::vector<Color> want = {kBlue, kBlue, kBlue, kBlue,    // top: after the early end
                                   kBlue, kBlue, kBlue, kGreen,   // middle: the delta skipped to x 3
                                   kRed,  kRed,  kBlue, kBlue};   // bottom: the run, then skipped
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b.pixel(i % 4, i / 4), want[std::size_t(i)]) << i;
}

TEST(BmpRle, Rle4LiteralsAndRle24Runs) {
  BmpSpec s4;
  s4.width = 5;
  s4.height = 1;
  s4.bitsPerPixel = 4;
  s4.compression = 2;
  s4.palette = {kBlue, kRed, kGreen};
  // Literal of 3 nibbles (1, 2, 1, padded), run of 2 alternating 2/0, end of bitmap.
  s4.pixels = Bytes().append({0, 3, 0x12, 0x10, 2, 0x20, 0, 1}).bytes();
  const Bitmap b4 = decodeBmp(test::buildBmp(s4))->toBitmap();
  EXPECT_EQ(b4.row(0)[0], kRed);
  EXPECT_EQ(b4.row(0)[1], kGreen);
  EXPECT_EQ(b4.row(0)[2], kRed);
  EXPECT_EQ(b4.row(0)[3], kGreen);
  EXPECT_EQ(b4.row(0)[4], kBlue);

  BmpSpec s24;  // OS/2 2.x header, where compression 4 means RLE24
  s24.headerSize = 64;
  s24.width = 3;
  s24.height = 1;
  s24.bitsPerPixel = 24;
  s24.compression = 4;
  s24.pixels = Bytes().append({2, 0x30, 0x20, 0x10, 0, 1}).bytes();
  const Bitmap b24 = decodeBmp(test::buildBmp(s24))->toBitmap();
  EXPECT_EQ(b24.row(0)[0], rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(b24.row(0)[1], rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(b24.row(0)[2], clBlack);  // undefined, no palette
}

TEST(BmpBitFields, AlphaIsKeptButTheStretchIgnoresIt) {
  BmpSpec s;  // 124-byte header, 32 bits, alpha mask; 2 x 1 pixels
  s.headerSize = 124;
  s.width = 2;
  s.height = 1;
  s.bitsPerPixel = 32;
  s.compression = 3;
  s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  s.pixels = Bytes().u32(0x00112233).u32(0x80445566).bytes();
  const auto g = decodeBmp(test::buildBmp(s));
  EXPECT_EQ(g->pixel(0, 0), 0x00112233u);
  EXPECT_EQ(g->pixel(1, 0), 0x80445566u);
  Bitmap card(2, 1, clWhite);
  Canvas canvas(card);
  canvas.StretchDraw(Rect{0, 0, 2, 1}, g.get());
  EXPECT_EQ(card.pixel(0, 0), rgb(0x11, 0x22, 0x33));
  EXPECT_EQ(card.pixel(1, 0), rgb(0x44, 0x55, 0x66));
}

TEST(BmpBitFields, OddWidthsScaleToTheNearestByte) {
  BmpSpec s;  // 16 bits 3-10-3 after a 40-byte header
  s.width = 1;
  s.height = 1;
  s.bitsPerPixel = 16;
  s.compression = 3;
  s.masks = {0xE000, 0x1FF8, 0x0007};
  s.pixels = Bytes().u16(0x7 << 13 | 0x100 << 3 | 0x3).u16(0).bytes();
  EXPECT_EQ(decodeBmp(test::buildBmp(s))->pixel(0, 0), rgb(255, 64, 109));
}

// A hostile header and what it may end in: "refused <fault>" (always with the bitmap message) or
// "loaded WxH", under the pixel limits given.
struct BadCase {
  const char* name;
  BmpSpec layout;
  std::vector<std::string> accepted;
  PixelLimits limits = {};
};

const PixelLimits kTiny{65535, 10'000};
const std::vector<std::string> kDamagedOrTooLarge = {"refused damaged", "refused too large"};

// A 40-byte header over `pixelBytes` zero bytes of rows after a grey palette of `paletteEntries`,
// claiming `colorsUsed` colours.
BmpSpec claiming(std::int32_t w, std::int32_t h, unsigned bits, std::size_t pixelBytes, std::size_t paletteEntries = 0,
                 std::uint32_t colorsUsed = 0) {
  BmpSpec s;
  s.width = w;
  s.height = h;
  s.bitsPerPixel = bits;
  s.palette = test::greyPalette(paletteEntries);
  s.colorsUsed = colorsUsed;
  s.pixels.assign(pixelBytes, std::byte{0});
  return s;
}

// Run-length data of a 2000 x 2000 picture that ends at once with an end-of-bitmap.
BmpSpec rleEndingAtOnce(unsigned bits, std::uint32_t compression, std::size_t paletteEntries) {
  BmpSpec s = claiming(2000, 2000, bits, 0, paletteEntries);
  s.compression = compression;
  s.pixels = Bytes().u8(0).u8(1).bytes();
  return s;
}

BmpSpec rgb24(int w, int h) {
  BmpSpec s;
  s.width = w;
  s.height = h;
  s.pixels = test::rows24(w, h, [](int, int) { return kRed; });
  return s;
}

std::vector<BadCase> badCases() {
  std::vector<BadCase> out;
  auto add = [&](const char* name, BmpSpec s, Fault f) {
    out.push_back({name, std::move(s), {"refused " + test::faultName(f)}});
  };
  {
    BmpSpec s = rgb24(4, 4);
    s.width = std::int32_t(0x80000000u);  // 2^31 read back as a negative width
    s.height = std::int32_t(0x80000000u);
    add("2^31 x 2^31", s, Fault::Damaged);
  }
  {
    BmpSpec s = rgb24(4, 4);
    s.height = INT32_MIN;  // top-down 2^31 rows
    add("most negative height", s, Fault::TooLarge);
  }
  {
    BmpSpec s = rgb24(4, 4);
    s.offset = 0x7FFFFFF0;
    s.pixelsAtOffset = false;
    s.fileSize = 0;
    add("offset past the end", s, Fault::Damaged);
  }
  {
    BmpSpec s = rgb24(4, 4);  // within the pixel limits, 2.7 GB of rows claimed
    s.width = s.height = 30000;
    add("rows claimed, not present", s, Fault::Damaged);
  }
  {
    BmpSpec s = rgb24(5, 3);
    s.pixels.pop_back();
    s.pixels.pop_back();
    s.pixels.pop_back();
    s.pixels.pop_back();  // the last row's padding and one pixel byte
    add("truncated by one byte", s, Fault::Damaged);
  }
  {
    BmpSpec s;  // 20000 x 20000 RLE8 whose first run overruns: checked before 1.6 GB are taken
    s.width = 20000;
    s.height = 20000;
    s.bitsPerPixel = 8;
    s.compression = 1;
    s.palette = {kRed};
    for (int i = 0; i < 79; ++i) s.pixels.insert(s.pixels.end(), {std::byte{255}, std::byte{0}});
    s.pixels.insert(s.pixels.end(), {std::byte{255}, std::byte{0}, std::byte{0}, std::byte{1}});
    add("RLE run past the row", s, Fault::Damaged);
  }
  {
    BmpSpec s;
    s.width = 2;
    s.height = 2;
    s.bitsPerPixel = 8;
    s.compression = 1;
    s.palette = {kRed};
    s.pixels = Bytes().append({2, 0}).bytes();  // no end of bitmap
    add("RLE without end of bitmap", s, Fault::Damaged);
  }
  {
    BmpSpec s = rgb24(2, 2);
    s.compression = 4;  // JPEG
    s.bitsPerPixel = 0;
    add("JPEG inside", s, Fault::Unsupported);
  }
  {
    BmpSpec s = rgb24(2, 2);
    s.headerSize = 64;
    s.bitsPerPixel = 1;
    s.compression = 3;  // OS/2 Huffman 1D
    add("Huffman 1D", s, Fault::Unsupported);
  }
  {
    BmpSpec s;
    s.width = 8;
    s.height = 1;
    s.bitsPerPixel = 1;
    s.palette = {kRed};
    s.pixels = Bytes().u32(0x01).bytes();  // the last pixel names index 1 of a 1-entry palette
    add("index outside the palette", s, Fault::Damaged);
  }
  {
    BmpSpec s = rgb24(2, 1);
    s.bitsPerPixel = 16;
    s.compression = 3;
    s.masks = {0xF800, 0x07E0, 0x3F};  // blue overlaps green
    add("overlapping masks", s, Fault::Damaged);
  }
  // Headers claiming more than the file holds or the limits admit.
  out.push_back({"30000 x 30000 at 32 bpp with 100 bytes of rows", claiming(30000, 30000, 32, 100), {"refused damaged"}});
  out.push_back({"the same, top-down", claiming(30000, -30000, 32, 100), {"refused damaged"}});
  out.push_back({"65535 x 65535 at 24 bpp, no rows", claiming(65535, 65535, 24, 0), kDamagedOrTooLarge});
  out.push_back({"4 x most negative height at 24 bpp", claiming(4, INT32_MIN, 24, 64), kDamagedOrTooLarge});
  out.push_back({"negative width", claiming(-4, 4, 24, 64), {"refused damaged"}});
  out.push_back({"largest width at 32 bpp: the row size overflows 32 bits", claiming(INT32_MAX, 1, 32, 16),
                 kDamagedOrTooLarge});
  {
    BmpSpec s = claiming(2, 2, 24, 16);
    s.offset = 0xFFFFFFF0u;
    s.pixelsAtOffset = false;
    out.push_back({"pixel offset past the end", s, {"refused damaged"}});
  }
  out.push_back({"palette of four billion colours", claiming(2, 2, 8, 16, 0, 0xFFFFFFFFu), {"refused damaged"}});
  out.push_back({"65536 x 1 at 1 bpp with every row present", claiming(65536, 1, 1, 8192, 2), {"refused too large"}});
  out.push_back({"101 x 100 at 8 bpp over a lowered pixel limit", claiming(101, 100, 8, 10400, 256),
                 {"refused too large"}, kTiny});
  out.push_back({"100 x 100 at 8 bpp at the lowered pixel limit", claiming(100, 100, 8, 10000, 256),
                 {"loaded 100x100"}, kTiny});
  // Run-length data cannot be sized from the header, so the limit is what stops it.
  out.push_back({"RLE8 2000 x 2000 with only an end-of-bitmap, lowered limit", rleEndingAtOnce(8, 1, 256),
                 {"refused too large"}, kTiny});
  out.push_back({"RLE4 2000 x 2000 with only an end-of-bitmap, lowered limit", rleEndingAtOnce(4, 2, 16),
                 {"refused too large"}, kTiny});
  return out;
}

TEST(BmpHostile, HeadersClaimingMoreThanTheFileOrTheLimitsFailAtOnceWithSmallPeakMemory) {
  {
    test::AllocationProbe probe;  // the probe itself sees a large allocation
    std::vector<char> big(2u << 20, 1);
    ASSERT_GE(probe.peak(), big.size());
  }
  for (const auto& c : badCases()) {
    SCOPED_TRACE(c.name);
    const auto bytes = test::buildBmp(c.layout);
    const auto file = ByteBuffer::copyOf(bytes);
    const PixelLimits before = setPixelLimits(c.limits);
    std::string outcome, detail;
    std::shared_ptr<const Graphic> g;
    {
      test::AllocationProbe probe;
      try {
        g = decodeBmp(file);
        outcome = "loaded " + std::to_string(g->width()) + "x" + std::to_string(g->height());
      } catch (const InvalidGraphic& e) {
        EXPECT_STREQ(e.what(), kBitmapInvalid);
        outcome = "refused " + test::faultName(e.fault());
        detail = e.detail();
      }
      EXPECT_LT(probe.peak(), 1u << 20);
    }
    if (g) {
      test::AllocationProbe probe;
      test::drawSmallAndLarge(*g);
      EXPECT_LT(probe.peak(), 64u << 20) << "drawing took more than a card's canvases";
    }
    setPixelLimits(before);
    EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), outcome), c.accepted.end()) << outcome << ": " << detail;
  }
}

TEST(BmpHostile, TheSameFixturesDecodeWhenMadeRight) {
  // The truncated and the 1-bit cases above fail for their fault, not for the builder's.
  BmpSpec s = rgb24(5, 3);
  EXPECT_EQ(decodeBmp(test::buildBmp(s))->pixel(4, 2), kRed);
  BmpSpec p;
  p.width = 8;
  p.height = 1;
  p.bitsPerPixel = 1;
  p.palette = {kRed, kGreen};
  p.pixels = Bytes().u32(0x01).bytes();
  EXPECT_EQ(decodeBmp(test::buildBmp(p))->pixel(7, 0), kGreen);
}

}  // namespace
}  // namespace kovo
