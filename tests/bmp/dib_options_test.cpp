// The one DIB decoder's options for bitmaps inside metafiles: each case is refused as a bitmap
// file would be, and decodes as the option says when it is set.
#include <gtest/gtest.h>

#include <functional>

#include "bmp_builder.h"
#include "graphics/bmp_dib.h"
#include "graphics/error.h"

namespace kovo {
namespace {

using test::Bytes;

// A BITMAPINFOHEADER followed by `table` (the colour table as stored).
std::vector<std::byte> info(std::int32_t w, std::int32_t h, unsigned bits, std::uint32_t compression,
                            std::uint32_t colorsUsed, const std::vector<std::byte>& table = {}) {
  Bytes b;
  b.u32(40).u32(static_cast<std::uint32_t>(w)).u32(static_cast<std::uint32_t>(h)).u16(1).u16(bits);
  b.u32(compression).u32(0).u32(2835).u32(2835).u32(colorsUsed).u32(0);
  return b.append(table).bytes();
}

std::vector<std::byte> quads(std::initializer_list<Color> colours) {
  Bytes b;
  for (const Color c : colours) b.u8(blueOf(c)).u8(greenOf(c)).u8(redOf(c)).u8(0);
  return b.bytes();
}

std::vector<std::byte> bytes(std::initializer_list<unsigned> v) { return Bytes().append(v).bytes(); }

struct Spot {
  int x, y;
  Color colour;
};

struct Case {
  const char* what;
  std::vector<std::byte> info, bits;
  std::function<void(bmp::DibOptions&, bmp::DibPixelOptions&)> option;  // the leniency named
  std::vector<Spot> spots;  // pixels with the option set; empty: Coding::Png is expected
};

const Color red = rgb(200, 0, 0), blue = rgb(0, 0, 200);

}  // namespace

TEST(DibOptions, EachLeniencyIsRefusedInAFileAndTakenWhenNamed) {
  const std::vector<Case> cases = {
      {"palette indices (DIB_PAL_COLORS): 16-bit entries show as greys", info(2, 1, 8, 0, 2, bytes({0x10, 0, 0x20, 1})),
       bytes({0, 1, 0, 0}), [](auto& d, auto&) { d.paletteIndices = true; },
       {{0, 0, rgb(0x10, 0x10, 0x10)}, {1, 0, rgb(0x20, 0x20, 0x20)}}},
      {"a colour table cut short: the entries present", info(3, 1, 8, 0, 256, quads({red, blue})),
       bytes({1, 0, 1, 0}), [](auto& d, auto&) { d.shortPalette = true; }, {{0, 0, blue}, {1, 0, red}, {2, 0, blue}}},
      {"no colour table at all: 1 bit black and white", info(2, 1, 1, 0, 0), bytes({0x40, 0, 0, 0}),
       [](auto& d, auto&) { d.shortPalette = true; }, {{0, 0, clBlack}, {1, 0, opaque(clWhite)}}},
      {"PNG data in place of the rows", info(4, 4, 0, 5, 0), bytes({0x89, 'P', 'N', 'G'}),
       [](auto& d, auto&) { d.embeddedImages = true; }, {}},
      {"bits for one row of three: the others black", info(1, 3, 24, 0, 0), bytes({0, 0, 200, 0}),
       [](auto&, auto& p) { p.shortBits = true; }, {{0, 2, red}, {0, 1, clBlack}, {0, 0, clBlack}}},
      {"raw index past the palette: black", info(2, 1, 8, 0, 1, quads({red})), bytes({0, 7, 0, 0}),
       [](auto&, auto& p) { p.outOfPaletteBlack = true; }, {{0, 0, red}, {1, 0, clBlack}}},
      {"RLE8 run past the row, no end of bitmap: cut at the edge", info(3, 2, 8, 1, 2, quads({red, blue})),
       bytes({5, 1, 0, 0, 1, 0}), [](auto&, auto& p) { p.lenientRle = true; },
       {{0, 1, blue}, {2, 1, blue}, {0, 0, red}, {1, 0, red}}},
      {"RLE8 index past the palette: black", info(2, 1, 8, 1, 1, quads({red})), bytes({1, 0, 1, 3, 0, 1}),
       [](auto&, auto& p) { p.lenientRle = true; }, {{0, 0, red}, {1, 0, clBlack}}},
      {"RLE4 delta past the image and a stream cut inside a code", info(4, 2, 4, 2, 2, quads({red, blue})),
       bytes({2, 0x11, 0, 2, 9, 9, 3}), [](auto&, auto& p) { p.lenientRle = true; },
       {{0, 1, blue}, {1, 1, blue}, {2, 1, red}, {0, 0, red}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bmp::DibOptions header;
    header.message = kMetafileInvalid;
    bmp::DibPixelOptions pixels;
    pixels.message = kMetafileInvalid;
    // Without the option: refused, as in a bitmap file.
    EXPECT_THROW(
        {
          const auto h = bmp::readDibHeader(c.info, 0, header);
          (void)bmp::decodeDibPixels(h, c.bits, pixels);
        },
        InvalidGraphic);
    c.option(header, pixels);
    try {
      const auto h = bmp::readDibHeader(c.info, 0, header);
      if (c.spots.empty()) {
        EXPECT_EQ(h.coding, bmp::Coding::Png);
        continue;
      }
      const Bitmap got = bmp::decodeDibPixels(h, c.bits, pixels);
      for (const Spot& s : c.spots) EXPECT_EQ(got.pixel(s.x, s.y), s.colour) << "at " << s.x << ", " << s.y;
    } catch (const InvalidGraphic& e) {
      ADD_FAILURE() << "refused with the option: " << e.detail();
    }
  }
}

TEST(DibOptions, AlphaAndScanLines) {
  // A 32-bit bitmap without masks, two rows: its fourth byte is padding unless alpha is kept.
  const auto header = info(1, 2, 32, 0, 0);
  const auto bits = bytes({0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0x40});
  bmp::DibOptions d;
  d.message = kMetafileInvalid;
  const auto h = bmp::readDibHeader(header, 0, d);
  struct {
    const char* what;
    bool keepAlpha;
    std::uint32_t scanLines;
    Color bottom, top;
  } cases[] = {
      {"opaque", false, 0, rgb(0x11, 0x22, 0x33), rgb(0x44, 0x55, 0x66)},
      {"alpha kept", true, 0, argb(0x80, 0x11, 0x22, 0x33), argb(0x40, 0x44, 0x55, 0x66)},
      {"one scan line: the bottom row", false, 1, rgb(0x11, 0x22, 0x33), clBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bmp::DibPixelOptions p;
    p.message = kMetafileInvalid;
    p.keepAlpha = c.keepAlpha;
    p.scanLines = c.scanLines;
    const Bitmap got = bmp::decodeDibPixels(h, bits, p);
    EXPECT_EQ(got.pixel(0, 1), c.bottom);
    EXPECT_EQ(got.pixel(0, 0), c.top);
  }
}

}  // namespace kovo
