// Icons: which image is shown, the AND mask and alpha over what lies beneath, PNG images, and
// damaged files.
#include <gtest/gtest.h>

#include "alloc_probe.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/ico_reader.h"
#include "ico_builder.h"
#include "png_codec.h"

namespace kovo {
namespace {

using test::IconSpec;

constexpr Color kBackground = rgb(10, 200, 30);

IconSpec solid(int w, int h, int bits, Color c) {
  IconSpec s;
  s.width = w;
  s.height = h;
  s.bitsPerPixel = bits;
  s.colour = [c](int, int) { return c; };
  return s;
}

// The icon drawn at its own size over the background.
Bitmap drawn(const Graphic& g) {
  Bitmap b(g.width(), g.height(), kBackground);
  Canvas canvas(b);
  canvas.StretchDraw(Rect{0, 0, 500, 500}, &g);  // an icon ignores the rectangle's size
  return b;
}

struct Selection {
  const char* name;
  std::vector<IconSpec> images;
  int width, height;
  Color colour;
};

TEST(IcoSelection, ShowsTheImageThePlatformPicksFor32x32) {
  const Color a = rgb(200, 0, 0), b = rgb(0, 0, 200), c = rgb(0, 150, 0), d = rgb(90, 90, 90);
  const std::vector<Selection> cases = {
      {"exact size, deepest colour", {solid(16, 16, 32, a), solid(32, 32, 4, b), solid(32, 32, 8, c), solid(48, 48, 32, d)}, 32, 32, c},
      {"exact size beats depth", {solid(48, 48, 32, a), solid(32, 32, 1, opaque(clWhite))}, 32, 32, opaque(clWhite)},
      {"nearest size", {solid(16, 16, 8, a), solid(24, 24, 8, b), solid(64, 64, 32, c)}, 24, 24, b},
      {"equally near: deepest", {solid(16, 16, 4, a), solid(48, 48, 24, b)}, 48, 48, b},
      {"one image", {solid(20, 10, 24, d)}, 20, 10, d},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    const auto icon = decodeIco(test::buildIco(t.images));
    ASSERT_EQ(icon->width(), t.width);
    ASSERT_EQ(icon->height(), t.height);
    EXPECT_EQ(drawn(*icon).pixel(t.width / 2, t.height / 2), t.colour);
  }
}

TEST(IcoMask, TransparentAndInvertedPixelsOverAColouredBackground) {
  // Column 0 opaque red, column 1 masked black (transparent), column 2 masked white (inverts).
  for (int bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(bits);
    IconSpec s;
    s.width = 3;
    s.height = 2;
    s.bitsPerPixel = bits;
    s.colour = [bits](int x, int) { return x == 0 ? (bits == 1 ? clWhite : rgb(255, 0, 0)) : x == 1 ? clBlack : clWhite; };
    s.masked = [](int x, int) { return x > 0; };
    const Bitmap b = drawn(*decodeIco(test::buildIco({s})));
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(b.pixel(0, y), bits == 1 ? clWhite : rgb(255, 0, 0));
      EXPECT_EQ(b.pixel(1, y), kBackground);
      EXPECT_EQ(b.pixel(2, y), rgb(255 - 10, 255 - 200, 255 - 30));
    }
  }
}

TEST(IcoAlpha, ThirtyTwoBitAlphaBlendsAndTheMaskStepsAside) {
  IconSpec s;
  s.width = 3;
  s.height = 1;
  s.bitsPerPixel = 32;
  s.colour = [](int x, int) { return x == 0 ? argb(255, 0, 0, 255) : x == 1 ? argb(0, 255, 255, 255) : argb(128, 255, 0, 0); };
  s.masked = [](int, int) { return true; };  // ignored: the image has alpha
  const auto icon = decodeIco(test::buildIco({s}));
  EXPECT_EQ(icon->image().pixel(2, 0), argb(128, 255, 0, 0));  // straight alpha
  const Bitmap b = drawn(*icon);
  EXPECT_EQ(b.pixel(0, 0), rgb(0, 0, 255));
  EXPECT_EQ(b.pixel(1, 0), kBackground);
  EXPECT_EQ(b.pixel(2, 0), rgb((255 * 128 + 10 * 127 + 127) / 255, (200 * 127 + 127) / 255, (30 * 127 + 127) / 255));

  // All alpha bytes zero: an image from before alpha, whose mask decides.
  s.colour = [](int x, int) { return x == 0 ? rgb(0, 0, 255) & 0x00FFFFFFu : 0u; };
  s.masked = [](int x, int) { return x > 0; };
  const Bitmap old = drawn(*decodeIco(test::buildIco({s})));
  EXPECT_EQ(old.pixel(0, 0), rgb(0, 0, 255));
  EXPECT_EQ(old.pixel(1, 0), kBackground);
}

TEST(IcoPng, PngImagesDecodeWithTheirAlpha) {
  Bitmap image(20, 12, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) image.setPixel(x, y, x < 10 ? argb(255, std::uint8_t(x * 10), std::uint8_t(y * 20), 7) : 0u);
  IconSpec s;
  s.width = 20;
  s.height = 12;
  s.png = test::encodePng(image);
  ASSERT_FALSE(s.png.empty());
  const auto icon = decodeIco(test::buildIco({solid(16, 16, 4, clWhite), s}));
  ASSERT_EQ(icon->width(), 20);
  EXPECT_EQ(icon->image(), image);
  const Bitmap b = drawn(*icon);
  EXPECT_EQ(b.pixel(3, 4), rgb(30, 80, 7));
  EXPECT_EQ(b.pixel(15, 4), kBackground);
}

std::vector<std::byte> pngClaiming(std::uint32_t w, std::uint32_t h) {
  Bitmap tiny(1, 1, clRed);
  auto png = test::encodePng(tiny);
  for (int i = 0; i < 4; ++i) {
    png[16 + std::size_t(i)] = std::byte(w >> (24 - 8 * i));
    png[20 + std::size_t(i)] = std::byte(h >> (24 - 8 * i));
  }
  return png;  // the header's checksum no longer fits either
}

TEST(IcoDamaged, FailWithTheIconError) {
  const auto good = test::buildIco({solid(32, 32, 8, clRed)});
  struct Case {
    const char* name;
    std::vector<std::byte> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"directory cut short", {good.begin(), good.begin() + 12}});
  cases.push_back({"image rows cut short", {good.begin(), good.end() - 200}});
  {
    auto b = good;
    b[2] = std::byte{2};  // a cursor
    cases.push_back({"not an icon", b});
  }
  {
    auto b = good;
    b[4] = b[5] = std::byte{0};
    cases.push_back({"no images", b});
  }
  {
    auto b = good;
    b[18] = b[19] = b[20] = std::byte{0x7F};  // offset far past the end
    cases.push_back({"image outside the file", b});
  }
  {
    IconSpec s;
    s.png = test::encodePng(Bitmap(8, 8, clRed));
    auto b = test::buildIco({s});
    b.resize(b.size() - 20);
    cases.push_back({"PNG cut short", b});
  }
  {
    IconSpec s;
    s.png = pngClaiming(30000, 30000);
    cases.push_back({"PNG claiming 30000 x 30000", test::buildIco({s})});
    s.png = pngClaiming(0x7FFFFFFF, 0x7FFFFFFF);
    cases.push_back({"PNG claiming 2^31 x 2^31", test::buildIco({s})});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = ByteBuffer::copyOf(c.bytes);
    test::AllocationProbe probe;
    try {
      decodeIco(file);
      ADD_FAILURE() << "decoded";
    } catch (const InvalidGraphic& e) {
      EXPECT_STREQ(e.what(), kIconInvalid);
    }
    EXPECT_LT(probe.peak(), 1u << 20);
  }
}

TEST(IcoLimits, ImagesAreAtMost4096PixelsASide) {
  auto pngIcon = [](int w, int h) {
    IconSpec s;
    s.png = test::encodePng(Bitmap(w, h, clRed));
    return test::buildIco({s});
  };
  struct Case {
    const char* name;
    std::vector<std::byte> bytes;
    bool loads;
  };
  const Case cases[] = {
      {"PNG 4096 x 1", pngIcon(4096, 1), true},
      {"PNG 1 x 4096", pngIcon(1, 4096), true},
      {"PNG 4097 x 1", pngIcon(4097, 1), false},
      {"PNG 1 x 4097", pngIcon(1, 4097), false},
      {"1-bit DIB 4096 x 1", test::buildIco({solid(4096, 1, 1, clBlack)}), true},
      {"1-bit DIB 4097 x 1", test::buildIco({solid(4097, 1, 1, clBlack)}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const auto icon = decodeIco(c.bytes);
      EXPECT_TRUE(c.loads) << "loaded " << icon->width() << "x" << icon->height();
    } catch (const InvalidGraphic& e) {
      EXPECT_FALSE(c.loads) << e.detail();
      EXPECT_STREQ(e.what(), kIconInvalid);
      EXPECT_EQ(e.fault(), InvalidGraphic::Fault::TooLarge) << e.detail();
    }
  }
}

}  // namespace
}  // namespace kovo
