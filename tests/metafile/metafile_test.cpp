// Fixtures made here: mapping modes and extents, the card's photo frame, text alignment, fill
// modes, clipping, and damaged files.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <algorithm>
#include <functional>

#include "card/card_composer.h"
#include "card/card_face.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "metafile/limits.h"
#include "metafile/metafile_graphic.h"
#include "metafile/qt/fonts.h"
#include "metafile/qt/qt_player.h"
#include "metafile/record_types.h"
#include "metafile_builder.h"

namespace kovo::metafile::test {

using kovo::test::EmfWriter;
using kovo::test::f32bits;
using kovo::test::le32;
using kovo::test::WmfWriter;

namespace {

constexpr std::uint32_t kRed = 0x0000FF;  // COLORREF
constexpr Color kRedPixel = rgb(255, 0, 0);

std::shared_ptr<const MetafileGraphic> decodeEmf(const std::shared_ptr<const ByteBuffer>& file) {
  return loadEmf(file, qtPlayer());
}
std::shared_ptr<const MetafileGraphic> decodeWmf(const std::shared_ptr<const ByteBuffer>& file) {
  return loadWmf(file, qtPlayer());
}

// EMF: frame 25 mm square on a 4 px/mm reference device, so the frame is 100 x 100 device
// pixels and, drawn at 100 x 100, a device pixel is an output pixel.
EmfWriter squareEmf() {
  EmfWriter w(2500, 2500, 1000, 250);
  w.record(emr::CreateBrushIndirect, {1, 0, kRed, 0});
  w.record(emr::SelectObject, {1});
  w.record(emr::SelectObject, {0x80000008});  // NULL_PEN
  return w;
}

Bitmap play(const std::shared_ptr<const ByteBuffer>& file, bool emf, int width = 100, int height = 100) {
  const auto g = emf ? decodeEmf(file) : decodeWmf(file);
  Bitmap bmp(width, height, clWhite);
  Canvas canvas(bmp);
  g->draw(canvas, Rect{0, 0, width, height});
  return bmp;
}

std::uint32_t u(int v) { return static_cast<std::uint32_t>(v); }

// The ink's bounding box (non-white pixels), right/bottom exclusive.
Rect inkBox(const Bitmap& b) {
  Rect r{b.width(), b.height(), 0, 0};
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.pixel(x, y) != clWhite) {
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

}  // namespace

// ----- mapping

struct MappingCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> setup;
  Rect rect;       // logical rectangle drawn
  Rect expected;   // its pixels
};

TEST(MetafileMapping, ModesExtentsAndTransformsPlaceTheRectangle) {
  const float two = 2.0f, ten = 10.0f;
  const MappingCase cases[] = {
      {"MM_TEXT", {}, {10, 10, 50, 50}, {10, 10, 50, 50}},
      {"MM_TEXT with window origin", {{emr::SetWindowOrgEx, {5, 5}}}, {10, 10, 50, 50}, {5, 5, 45, 45}},
      // 0.1 mm units, y up: 1 unit is 0.4 px; the viewport origin at the bottom left.
      {"MM_LOMETRIC", {{emr::SetMapMode, {2}}, {emr::SetViewportOrgEx, {0, 100}}}, {25, 125, 125, 25}, {10, 50, 50, 90}},
      {"MM_ANISOTROPIC",
       {{emr::SetMapMode, {8}}, {emr::SetWindowExtEx, {200, 100}}, {emr::SetViewportExtEx, {100, 100}}},
       {0, 0, 100, 50}, {0, 0, 50, 50}},
      // Isotropic: the smaller scale (0.5) on both axes.
      {"MM_ISOTROPIC",
       {{emr::SetMapMode, {7}}, {emr::SetWindowExtEx, {200, 100}}, {emr::SetViewportExtEx, {100, 100}}},
       {0, 0, 100, 100}, {0, 0, 50, 50}},
      {"ScaleViewportExtEx",
       {{emr::SetMapMode, {8}}, {emr::SetWindowExtEx, {100, 100}}, {emr::SetViewportExtEx, {100, 100}},
        {emr::ScaleViewportExtEx, {1, 2, 1, 4}}},
       {0, 0, 100, 100}, {0, 0, 50, 25}},
      {"SetWorldTransform",
       {{emr::SetWorldTransform, {f32bits(two), 0, 0, f32bits(two), f32bits(ten), 0}}}, {0, 0, 20, 20}, {10, 0, 50, 40}},
      {"ModifyWorldTransform right-multiply",
       {{emr::SetWorldTransform, {f32bits(two), 0, 0, f32bits(two), 0, 0}},
        {emr::ModifyWorldTransform, {f32bits(1.0f), 0, 0, f32bits(1.0f), f32bits(ten), 0, 3}}},
       {0, 0, 20, 20}, {10, 0, 50, 40}},
  };
  for (const MappingCase& c : cases) {
    EmfWriter real = squareEmf();
    for (const auto& [type, words] : c.setup) {
      std::vector<std::uint8_t> bytes;
      for (auto v : words) {
        const auto b = le32({v});
        bytes.insert(bytes.end(), b.begin(), b.end());
      }
      real.recordBytes(type, bytes);
    }
    real.record(emr::Rectangle, {u(c.rect.left), u(c.rect.top), u(c.rect.right), u(c.rect.bottom)});
    const Bitmap b = play(real.finish(), true);
    const Rect ink = inkBox(b);
    EXPECT_NEAR(ink.left, c.expected.left, 1) << c.name;
    EXPECT_NEAR(ink.top, c.expected.top, 1) << c.name;
    EXPECT_NEAR(ink.right, c.expected.right, 1) << c.name;
    EXPECT_NEAR(ink.bottom, c.expected.bottom, 1) << c.name;
    EXPECT_EQ(b.pixel((c.expected.left + c.expected.right) / 2, (c.expected.top + c.expected.bottom) / 2), kRedPixel)
        << c.name;
  }
}

TEST(MetafileMapping, PlaceableWmfMapsItsBoundsAndToleratesABadChecksum) {
  WmfWriter w(1000, 1000, 1000);  // one inch square: 96 x 96 at 96 dpi
  w.record(wmr::CreateBrushIndirect, {0, 0x00FF, 0x0000, 0});
  w.record(wmr::SelectObject, {0});
  w.record(wmr::CreatePenIndirect, {5, 0, 0, 0, 0});
  w.record(wmr::SelectObject, {1});
  w.record(wmr::Rectangle, {500, 500, 0, 0});  // bottom, right, top, left
  const auto file = w.finish();
  const auto g = decodeWmf(file);
  EXPECT_EQ(g->width(), 96);
  EXPECT_EQ(g->height(), 96);
  const Bitmap b = play(file, false);
  EXPECT_EQ(b.pixel(25, 25), kRedPixel);
  EXPECT_EQ(b.pixel(75, 75), clWhite);
  EXPECT_EQ(b.pixel(75, 25), clWhite);
  // Drawn right-to-left, the picture mirrors.
  Bitmap m(100, 100, clWhite);
  Canvas canvas(m);
  g->draw(canvas, Rect{100, 0, 0, 100});
  EXPECT_EQ(m.pixel(75, 25), kRedPixel);
  EXPECT_EQ(m.pixel(25, 25), clWhite);
}

TEST(MetafileMapping, WmfWithoutPlaceableHeaderTakesItsSizeFromTheWindow) {
  WmfWriter w(0, 0, 0);
  w.record(wmr::SetWindowOrg, {100, 200});  // y, x
  w.record(wmr::SetWindowExt, {50, 400});   // y, x
  w.record(wmr::CreateBrushIndirect, {0, 0x00FF, 0x0000, 0});
  w.record(wmr::SelectObject, {0});
  w.record(wmr::Rectangle, {150, 400, 100, 200});  // the left half of the window
  const auto file = w.finish();
  const auto g = decodeWmf(file);
  EXPECT_EQ(g->width(), 400);
  EXPECT_EQ(g->height(), 50);
  const Bitmap b = play(file, false, 100, 100);
  EXPECT_EQ(b.pixel(25, 50), kRedPixel);
  EXPECT_EQ(b.pixel(75, 50), clWhite);
}

TEST(MetafileMapping, CardPhotoFrameShowsTheMetafileStretchedIntoIt) {
  WmfWriter w(300, 100, 1440);  // a wide picture: stretched, not letter-boxed, into 92 x 116
  w.record(wmr::CreateBrushIndirect, {0, 0x00FF, 0x0000, 0});
  w.record(wmr::SelectObject, {0});
  w.record(wmr::CreatePenIndirect, {5, 0, 0, 0, 0});
  w.record(wmr::SelectObject, {1});
  w.record(wmr::Rectangle, {100, 300, 0, 0});
  card::CardFace face;
  face.photo = decodeWmf(w.finish());
  const Bitmap cardBmp = card::composeCard(face);
  const Bitmap& tmpl = card::cardTemplate();
  const Rect f = card::kPhotoRect;
  for (auto [x, y] : {std::pair{f.left, f.top}, std::pair{f.right - 1, f.bottom - 1}, std::pair{f.left, f.bottom - 1},
                      std::pair{f.right - 1, f.top}, std::pair{(f.left + f.right) / 2, (f.top + f.bottom) / 2}})
    EXPECT_EQ(cardBmp.pixel(x, y), kRedPixel) << x << "," << y;
  for (auto [x, y] : {std::pair{f.left - 1, 60}, std::pair{f.right, 60}, std::pair{60, f.top - 1}, std::pair{60, f.bottom}})
    EXPECT_EQ(cardBmp.pixel(x, y), tmpl.pixel(x, y)) << x << "," << y;
}

// ----- text

TEST(MetafileText, AlignmentPlacesTheTextAroundTheReferencePoint) {
  struct Case {
    std::uint32_t align;
    const char* name;
    int refX, refY;
    // which ink edges must sit at the reference point; `bottom` is the cell's bottom (the H's
    // foot a descent above it), `baseline` the H's foot itself
    bool left, right, centre, top, bottom, baseline;
  };
  const Case cases[] = {
      {0, "left top", 100, 50, true, false, false, true, false, false},
      {2 | 8, "right bottom", 100, 50, false, true, false, false, true, false},
      {6 | 24, "centre baseline", 100, 50, false, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    EmfWriter w(5000, 2500, 1000, 250);  // 200 x 100 device pixels
    std::vector<std::uint8_t> font = le32({1, static_cast<std::uint32_t>(-40), 0, 0, 0, 400, 0, 0});
    // LOGFONTW face name "Arial"
    const char16_t face[] = u"Arial";
    for (int i = 0; i < 32; ++i) {
      const char16_t ch = i < 5 ? face[i] : 0;
      font.push_back(static_cast<std::uint8_t>(ch));
      font.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    w.recordBytes(emr::ExtCreateFontIndirectW, font);
    w.record(emr::SelectObject, {1});
    // A shape drawn with an opaque black background first: the transparent text after it must
    // not inherit that background.
    w.record(emr::SetBkMode, {2});
    w.record(emr::SetBkColor, {0});
    w.record(emr::SelectObject, {0x80000008});
    w.record(emr::Rectangle, {0, 0, 1, 1});
    w.record(emr::SetBkMode, {1});
    w.record(emr::SetTextAlign, {c.align});
    // EMR_EXTTEXTOUTW: bounds, mode, scales, then EMRTEXT.
    // The string "HHHH" at offset 76, its advances (28 each) after it.
    std::vector<std::uint8_t> t = le32({0, 0, 0, 0, 1, 0, 0, u(c.refX), u(c.refY), 4, 76, 0, 0, 0, 0, 0, 84});
    for (int i = 0; i < 4; ++i) t.push_back('H'), t.push_back(0);
    for (const auto byte : le32({28, 28, 28, 28})) t.push_back(byte);
    w.recordBytes(emr::ExtTextOutW, t);
    const Bitmap b = play(w.finish(), true, 200, 100);
    const Rect ink = inkBox(b);
    ASSERT_LT(ink.left, ink.right) << c.name << ": no text drawn";
    int black = 0;
    for (int y = ink.top; y < ink.bottom; ++y)
      for (int x = ink.left; x < ink.right; ++x) black += b.pixel(x, y) == clBlack;
    EXPECT_LT(black, ink.width() * ink.height() * 6 / 10) << c.name << ": glyphs, not a box";
    EXPECT_GT(ink.height(), 20) << c.name;  // a 40-pixel em: capitals about 29 high
    EXPECT_LT(ink.height(), 36) << c.name;
    if (c.left) {
      EXPECT_NEAR(ink.left, c.refX, 5) << c.name;
    }
    if (c.right) {
      EXPECT_NEAR(ink.right, c.refX, 5) << c.name;
    }
    if (c.centre) {
      EXPECT_NEAR((ink.left + ink.right) / 2, c.refX, 3) << c.name;
    }
    if (c.top) {
      EXPECT_GE(ink.top, c.refY) << c.name;
      EXPECT_LT(ink.top, c.refY + 12) << c.name;  // below the cell top by the internal leading
    }
    if (c.bottom) {
      EXPECT_GE(ink.bottom, c.refY - 12) << c.name;  // Arial's descent is a fifth of the em
      EXPECT_LE(ink.bottom, c.refY - 5) << c.name;
    }
    if (c.baseline) {
      EXPECT_NEAR(ink.bottom, c.refY, 1) << c.name;
    }
  }
}

// An EMR_EXTCREATEFONTINDIRECTW for object 1: Arial, `height` and `width` in logical units.
std::vector<std::uint8_t> arialFont(int height, int width, int escapement = 0) {
  std::vector<std::uint8_t> font = le32({1, u(height), u(width), u(escapement), u(escapement), 400, 0, 0});
  const char16_t face[] = u"Arial";
  for (int i = 0; i < 32; ++i) {
    const char16_t ch = i < 5 ? face[i] : 0;
    font.push_back(static_cast<std::uint8_t>(ch));
    font.push_back(static_cast<std::uint8_t>(ch >> 8));
  }
  return font;
}

// The text records' own layouts, each drawing "HH" with its top left at (20, 20) and, where the
// record holds several strings, again at (120, 50).
TEST(MetafileText, EveryTextRecordDrawsItsStrings) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> params;
    bool second;
  };
  auto wideHH = [] { return std::vector<std::uint8_t>{'H', 0, 'H', 0}; };
  auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // EMRTEXT: reference, count, string offset, options, rectangle, advances offset (none).
  auto emrText = [](int x, int y, std::uint32_t offString) { return le32({u(x), u(y), 2, offString, 0, 0, 0, 0, 0, 0}); };
  const std::vector<std::uint8_t> head = le32({0, 0, 0, 0, 1, 0, 0});  // bounds, mode, scales
  const Case cases[] = {
      {"ExtTextOutW", emr::ExtTextOutW, join(join(head, emrText(20, 20, 76)), wideHH()), false},
      // EMR_POLYTEXTOUTW: head, two EMRTEXTs, the strings after them (offsets from the record).
      {"PolyTextOutW", emr::PolyTextOutW,
       join(join(join(join(join(head, le32({2})), emrText(20, 20, 120)), emrText(120, 50, 124)), wideHH()), wideHH()),
       true},
      {"PolyTextOutA", emr::PolyTextOutA,
       join(join(join(join(head, le32({2})), emrText(20, 20, 120)), emrText(120, 50, 122)), {'H', 'H', 'H', 'H'}),
       true},
      // EMR_SMALLTEXTOUT: reference, count, options, mode, scales, [rectangle], characters.
      {"SmallTextOut 8-bit, no rectangle", emr::SmallTextOut,
       join(le32({20, 20, 2, 0x300, 1, 0, 0}), {'H', 'H', 0, 0}), false},
      {"SmallTextOut wide, with rectangle", emr::SmallTextOut,
       join(le32({20, 20, 2, 0, 1, 0, 0, 0, 0, 0, 0}), wideHH()), false},
  };
  for (const Case& c : cases) {
    EmfWriter w(5000, 2500, 1000, 250);  // 200 x 100 device pixels
    w.recordBytes(emr::ExtCreateFontIndirectW, arialFont(-20, 0));
    w.record(emr::SelectObject, {1});
    w.record(emr::SetBkMode, {1});
    w.recordBytes(c.type, c.params);
    const Bitmap b = play(w.finish(), true, 200, 100);
    auto inkIn = [&](Rect r) {
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += b.pixel(x, y) != clWhite;
      return n;
    };
    EXPECT_GT(inkIn(Rect{20, 20, 50, 45}), 30) << c.name;
    EXPECT_EQ(inkIn(Rect{0, 0, 200, 18}), 0) << c.name;
    if (c.second) {
      EXPECT_GT(inkIn(Rect{120, 50, 150, 75}), 30) << c.name;
    } else {
      EXPECT_EQ(inkIn(Rect{100, 0, 200, 100}), 0) << c.name;
    }
  }
}

// An escapement is an angle in logical space like any other, so a window whose y runs up mirrors
// it on the page: a quarter turn reads upwards where y runs down, three quarters where it runs up
// (a chart's vertical axis title, as both peers show it).
TEST(MetafileText, EscapementTurnsWithTheLogicalYDirection) {
  struct EscapementCase {
    const char* name;
    int escapement;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> setup;
  };
  const std::vector<EscapementCase> cases = {
      {"y down", 900, {}},
      {"y up", 2700,
       {{emr::SetMapMode, {8}}, {emr::SetWindowExtEx, {200, u(-200)}}, {emr::SetWindowOrgEx, {0, 200}},
        {emr::SetViewportExtEx, {200, 200}}}},
  };
  for (const auto& [name, escapement, setup] : cases) {
    SCOPED_TRACE(name);
    EmfWriter w(5000, 5000, 1000, 250);  // 200 x 200 device pixels
    for (const auto& [type, words] : setup) {
      std::vector<std::uint8_t> bytes;
      for (auto v : words) {
        const auto b = le32({v});
        bytes.insert(bytes.end(), b.begin(), b.end());
      }
      w.recordBytes(type, bytes);
    }
    w.recordBytes(emr::ExtCreateFontIndirectW, arialFont(-40, 0, escapement));
    w.record(emr::SelectObject, {1});
    w.record(emr::SetBkMode, {1});
    std::vector<std::uint8_t> t = le32({0, 0, 0, 0, 1, 0, 0, 100, 100, 2, 76, 0, 0, 0, 0, 0, 0});
    for (char ch : {'H', 'H'}) t.push_back(static_cast<std::uint8_t>(ch)), t.push_back(0);
    w.recordBytes(emr::ExtTextOutW, t);
    const Rect ink = inkBox(play(w.finish(), true, 200, 200));
    EXPECT_LE(ink.bottom, 102);  // nothing below the reference point
    EXPECT_LT(ink.top, 70);      // two letters' advance above it
    EXPECT_GE(ink.left, 98);     // the letters' tops face left, their feet right of it
  }
}

// A LOGFONT width is an average character width as Windows measures it (letters weighted by how
// often they occur): Arial's own is 0.44 of the em, so asking for it leaves the text as it is,
// and asking for half of it halves the text.
TEST(MetafileText, FontWidthIsTheWeightedAverageCharacterWidth) {
  auto inkWidth = [](int lfWidth) {
    EmfWriter w(5000, 2500, 1000, 250);
    w.recordBytes(emr::ExtCreateFontIndirectW, arialFont(-40, lfWidth));
    w.record(emr::SelectObject, {1});
    w.record(emr::SetBkMode, {1});
    std::vector<std::uint8_t> t = le32({0, 0, 0, 0, 1, 0, 0, 10, 10, 6, 76, 0, 0, 0, 0, 0, 0});
    for (char ch : {'n', 'o', 'n', 'o', 'n', 'o'}) t.push_back(static_cast<std::uint8_t>(ch)), t.push_back(0);
    w.recordBytes(emr::ExtTextOutW, t);
    const Rect ink = inkBox(play(w.finish(), true, 200, 100));
    return ink.right - ink.left;
  };
  const int natural = inkWidth(0);
  ASSERT_GT(natural, 60);
  EXPECT_NEAR(inkWidth(18), natural, natural * 0.06);  // 0.44 x 40
  EXPECT_NEAR(inkWidth(9), natural / 2, natural * 0.08);
}

// Faces map to metric-compatible installed families where there are any, so text keeps the width
// its metafile laid out; the second choice is what shows when that family is not installed.
TEST(MetafileText, WindowsFacesMapToTheirMetricCompatibleFamilies) {
  (void)qtPlayer();
  ASSERT_TRUE(textSupported());
  // The families the tests' fonts (scripts/setup.sh) hold: each face's metric twin where it has one.
  struct FaceCase {
    const char* face;
    const char* family;
    FontEncoding encoding;
  };
  const FaceCase cases[] = {
      {"Times New Roman", "Nimbus Roman", FontEncoding::Unicode},
      {"Arial", "Liberation Sans", FontEncoding::Unicode},
      {"Courier New", "Liberation Mono", FontEncoding::Unicode},
      {"Calibri", "Carlito", FontEncoding::Unicode},
      {"Calibri Light", "Carlito", FontEncoding::Unicode},
      {"Cambria", "Caladea", FontEncoding::Unicode},
      {"Cambria Math", "Nimbus Roman", FontEncoding::Unicode},
      {"Symbol", "Nimbus Roman", FontEncoding::Symbol},
      {"MT Extra", "DejaVu Serif", FontEncoding::MtExtra},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.face);
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(c.family)))
        << c.family << " is not installed: scripts/setup.sh installs the tests' fonts";
    const FaceChoice got = chooseFace(QString::fromLatin1(c.face), 0);
    EXPECT_EQ(got.family.toStdString(), c.family);
    EXPECT_EQ(got.encoding, c.encoding);
  }
}

// Symbol-encoded faces' codes, 8-bit and as EMF's private-use UTF-16, become the characters their
// own fonts show there; a code MT Extra leaves empty shows nothing rather than another font's letter.
TEST(MetafileText, SymbolFacesCodesBecomeTheirCharacters) {
  struct CodeCase {
    FontEncoding encoding;
    std::vector<std::uint8_t> bytes;
    std::u16string expected;
  };
  const CodeCase cases[] = {
      {FontEncoding::Symbol, {'a', 'D', 0xB9, 0xA2, '+'}, u"\u03B1\u0394\u2260\u2032+"},
      {FontEncoding::MtExtra, {'L', 'K', 0x26, 'l'}, u"\u22EF\u2026\u02D9\u2113"},
      {FontEncoding::MtExtra, {'v', '1'}, u"  "},
      {FontEncoding::Wingdings, {0xFC, 0x6C}, u"\u2713\u25CF"},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.encoding));
    const QString expected = QString::fromUtf16(c.expected.data(), static_cast<qsizetype>(c.expected.size()));
    EXPECT_EQ(decodeText(c.bytes, 0, c.encoding), expected);
    std::u16string wide;
    for (std::uint8_t b : c.bytes) wide.push_back(static_cast<char16_t>(0xF000 + b));
    EXPECT_EQ(decodeWideText(wide, c.encoding), expected);
  }
}

// ----- fill modes

TEST(MetafileFill, AlternateLeavesAStarsCentreOpenAndWindingFillsIt) {
  // A five-pointed star drawn as one self-crossing polygon around (50, 50).
  const std::vector<std::pair<int, int>> star = {{50, 5}, {76, 86}, {7, 36}, {93, 36}, {24, 86}};
  for (std::uint32_t mode : {1u, 2u}) {
    EmfWriter w = squareEmf();
    w.record(emr::SetPolyFillMode, {mode});
    std::vector<std::uint8_t> bytes = le32({0, 0, 100, 100, 5});
    for (auto [x, y] : star) {
      bytes.push_back(static_cast<std::uint8_t>(x)), bytes.push_back(0);
      bytes.push_back(static_cast<std::uint8_t>(y)), bytes.push_back(0);
    }
    w.recordBytes(emr::Polygon16, bytes);
    const Bitmap b = play(w.finish(), true);
    EXPECT_EQ(b.pixel(50, 15), kRedPixel) << "mode " << mode << ": a point of the star";
    EXPECT_EQ(b.pixel(50, 52), mode == 1 ? clWhite : kRedPixel) << "mode " << mode << ": the centre";
    EXPECT_EQ(b.pixel(5, 90), clWhite) << "mode " << mode;
  }
}

// ----- clipping

TEST(MetafileClip, RectanglesRegionsAndSavedStatesClipTheDrawing) {
  struct Case {
    const char* name;
    std::function<void(EmfWriter&)> setup;
    std::vector<std::pair<Point, bool>> expect;  // point, drawn
  };
  const Case cases[] = {
      {"intersect", [](EmfWriter& w) { w.record(emr::IntersectClipRect, {20, 20, 60, 60}); },
       {{{40, 40}, true}, {{10, 10}, false}, {{70, 40}, false}}},
      {"exclude", [](EmfWriter& w) { w.record(emr::ExcludeClipRect, {40, 40, 60, 60}); },
       {{{50, 50}, false}, {{30, 30}, true}, {{70, 70}, true}}},
      {"restored by RestoreDC",
       [](EmfWriter& w) {
         w.record(emr::SaveDC, {});
         w.record(emr::IntersectClipRect, {0, 0, 10, 10});
         w.record(emr::RestoreDC, {static_cast<std::uint32_t>(-1)});
       },
       {{{50, 50}, true}, {{5, 5}, true}}},
      {"region of two rectangles",
       [](EmfWriter& w) {
         // EMR_EXTSELECTCLIPRGN, RGN_COPY: RGNDATAHEADER then two rectangles in device pixels.
         w.record(emr::ExtSelectClipRgn,
                  {64, 5, 32, 1, 2, 32, 0, 0, 100, 100, 0, 0, 30, 30, 70, 70, 100, 100});
       },
       {{{15, 15}, true}, {{85, 85}, true}, {{50, 50}, false}, {{85, 15}, false}}},
      {"clip path",
       [](EmfWriter& w) {
         w.record(emr::BeginPath, {});
         w.record(emr::Ellipse, {20, 20, 80, 80});
         w.record(emr::EndPath, {});
         w.record(emr::SelectClipPath, {5});
       },
       {{{50, 50}, true}, {{22, 22}, false}, {{5, 50}, false}}},
      {"reset by an empty region", [](EmfWriter& w) {
         w.record(emr::IntersectClipRect, {0, 0, 10, 10});
         w.record(emr::ExtSelectClipRgn, {0, 5});
       },
       {{{50, 50}, true}}},
  };
  for (const Case& c : cases) {
    EmfWriter w = squareEmf();
    c.setup(w);
    w.record(emr::Rectangle, {0, 0, 100, 100});
    const Bitmap b = play(w.finish(), true);
    for (const auto& [p, drawn] : c.expect)
      EXPECT_EQ(b.pixel(p.x, p.y), drawn ? kRedPixel : clWhite) << c.name << " at " << p.x << "," << p.y;
  }
}

// ----- damaged files

TEST(MetafileLoad, DamageFailsOrPlaysUpToTheDamage) {
  // A header that is not one.
  const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (bool emf : {true, false}) {
    try {
      (void)(emf ? decodeEmf : decodeWmf)(ByteBuffer::copyOf(std::as_bytes(std::span(junk))));
      ADD_FAILURE() << "junk loaded";
    } catch (const InvalidGraphic& e) {
      EXPECT_STREQ(e.what(), kMetafileInvalid);
      EXPECT_EQ(e.fault(), InvalidGraphic::Fault::Damaged);
    }
  }

  // A tail cut in the middle of a record: the records before it play.
  EmfWriter w = squareEmf();
  w.record(emr::Rectangle, {0, 0, 50, 50});
  w.record(emr::Rectangle, {50, 50, 100, 100});
  const auto whole = w.finish();
  const auto bytes = whole->bytes();
  const auto cut = ByteBuffer::copyOf(bytes.first(bytes.size() - 20 - 10));  // EOF and half the last rectangle
  const auto g = decodeEmf(cut);
  EXPECT_TRUE(g->truncated());
  const Bitmap b = play(cut, true);
  EXPECT_EQ(b.pixel(25, 25), kRedPixel);
  EXPECT_EQ(b.pixel(75, 75), clWhite);
}

TEST(MetafileLoad, RecordsThatOverstateTheirCountsAreSkipped) {
  EmfWriter w = squareEmf();
  // POLYGON16 claiming a billion points in a 28-byte record, then PolyPolygon16 whose counts
  // overflow 32 bits when added, then a handle far beyond the table.
  w.record(emr::Polygon16, {0, 0, 100, 100, 1'000'000'000});
  w.record(emr::PolyPolygon16, {0, 0, 100, 100, 2, 4, 0xFFFFFFFE, 6});
  w.record(emr::SelectObject, {60000});
  w.record(emr::DeleteObject, {0xFFFFFFF});
  w.record(emr::Rectangle, {0, 0, 50, 50});
  const Bitmap b = play(w.finish(), true);
  EXPECT_EQ(b.pixel(25, 25), kRedPixel);
}

TEST(MetafileLoad, PlaybackStopsWhenTheDrawingBudgetRunsOut) {
  // Each full-frame rectangle at 1000 x 1000 costs at least a unit a pixel; enough of them exhaust
  // the budget and the blue rectangle at the end is never drawn.
  EmfWriter w = squareEmf();
  const std::int64_t perRect = 1000 * 1000;
  const std::int64_t n = kLimits.maxWorkPerPlayback / perRect + 100;
  for (std::int64_t i = 0; i < n; ++i) w.record(emr::Rectangle, {0, 0, 100, 100});
  w.record(emr::CreateBrushIndirect, {2, 0, 0xFF0000, 0});
  w.record(emr::SelectObject, {2});
  w.record(emr::Rectangle, {0, 0, 100, 100});
  const Bitmap b = play(w.finish(), true, 1000, 1000);
  EXPECT_EQ(b.pixel(500, 500), kRedPixel);
}

TEST(MetafileLoad, ABudgetCutInsideOneRecordKeepsWhatWasDrawn) {
  // One Polyline16 under a 9-pixel pen: 30,000 strokes across the top of the frame, then 10,000
  // across the bottom. The strokes run out of budget in the top band, part way through the
  // record; what was drawn of it stays, the bottom band is never reached.
  EmfWriter w = squareEmf();
  w.record(emr::CreatePen, {2, 0, 9, 0, kRed});
  w.record(emr::SelectObject, {2});
  std::vector<std::uint32_t> words = {0, 0, 100, 100, 40'000};
  for (std::uint32_t i = 0; i < 40'000; ++i) words.push_back((i < 30'000 ? 10u : 90u) << 16 | (i % 2 ? 100u : 0u));
  std::vector<std::uint8_t> params;
  for (std::uint32_t v : words)
    for (int k = 0; k < 4; ++k) params.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  w.recordBytes(emr::Polyline16, params);
  const Bitmap b = play(w.finish(), true);
  EXPECT_EQ(b.pixel(50, 10), kRedPixel);
  EXPECT_EQ(b.pixel(50, 90), clWhite);
}

}  // namespace kovo::metafile::test
