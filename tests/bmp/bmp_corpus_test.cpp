// The BMP Suite: good files decode to their reference rendering, bad files fail with the
// bitmap error, questionable ones do one or the other and never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "graphics/bmp_reader.h"
#include "graphics/error.h"
#include "png_codec.h"

namespace kovo {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(KOVO_CORPUS_DIR) / "bmp";

struct Entry {
  std::string file;
  std::string kind;  // g, b, q or x
  std::vector<std::string> references;
};

std::vector<Entry> manifest() {
  std::vector<Entry> out;
  std::ifstream in(kSuite / "manifest.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream cols(line);
    Entry e;
    std::string refs;
    std::getline(cols, e.file, '\t');
    std::getline(cols, e.kind, '\t');
    std::getline(cols, refs);
    std::istringstream words(refs);
    for (std::string r; words >> r;) e.references.push_back(r);
    if (!e.file.empty()) out.push_back(e);
  }
  return out;
}

struct Outcome {
  std::shared_ptr<const BitmapGraphic> picture;
  std::string error;   // the message, when decoding failed
  std::string detail;  // why, from the decoder
};

Outcome load(const Entry& e) {
  Outcome o;
  try {
    o.picture = decodeBmp(readRegularFile((kSuite / e.file).string()));
  } catch (const InvalidGraphic& ex) {
    o.error = ex.what();
    o.detail = ex.detail();
  }
  return o;
}

// Files whose references disagree with the exact reading of the file, and why.
struct Allowance {
  const char* file;
  int tolerance;         // per channel
  bool redGreenSwapped;  // the picture shows the file's colours, the reference the profile's
  const char* why;
};
constexpr Allowance kAllowances[] = {
    // The suite's references scale wide and narrow channels by different rules from file to file
    // (nearest in some, bit replication or truncation in others), so no one rule matches all;
    // we scale every channel to the nearest byte.
    {"q/rgb32-111110.bmp", 1, false, "11-bit channels"},
    {"q/rgb32-7187.bmp", 1, false, "18-bit channel truncated in the reference"},
    {"q/rgba32-61754.bmp", 1, false, "6- and 5-bit channels replicated, 17-bit truncated in the reference"},
    {"q/rgba32-81284.bmp", 1, false, "12-bit channel truncated in the reference"},
    {"q/rgba64.bmp", 1, false, "linear to sRGB rounding"},
    // Pictures are drawn without their colour profile: the stored colours show, and this
    // file stores red as green and green as red for its profile to swap back.
    {"q/rgb24prof2.bmp", 0, true, "ICC profile not applied"},
};

const Allowance* allowanceFor(const std::string& file) {
  for (const auto& a : kAllowances)
    if (file == a.file) return &a;
  return nullptr;
}

int channelDistance(Color a, Color b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

Color swapRedGreen(Color c) { return argb(alphaOf(c), greenOf(c), redOf(c), blueOf(c)); }

// Colour only, as the stretch shows it. Where the reference is fully transparent its colour
// means nothing (some references store black there), so there the picture must be transparent
// too or show the same colour.
bool sameColours(const Bitmap& a, const Bitmap& ref, const Allowance* allow, std::string* why) {
  if (a.width() != ref.width() || a.height() != ref.height()) {
    *why = "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " vs " +
           std::to_string(ref.width()) + "x" + std::to_string(ref.height());
    return false;
  }
  const int tolerance = allow ? allow->tolerance : 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Color got = allow && allow->redGreenSwapped ? swapRedGreen(a.pixel(x, y)) : a.pixel(x, y);
      const Color want = ref.pixel(x, y);
      if (channelDistance(got, want) <= tolerance || (alphaOf(want) == 0 && alphaOf(got) == 0)) continue;
      std::ostringstream s;
      s << "pixel " << x << "," << y << ": " << std::hex << got << " vs " << want;
      *why = s.str();
      return false;
    }
  return true;
}

// The first reference the picture matches, or empty with the reason of the last mismatch.
std::string matchingReference(const BitmapGraphic& picture, const Entry& e, std::string* why) {
  const Bitmap decoded = picture.toBitmap();
  for (const auto& ref : e.references) {
    auto expected = test::readPngFile((kSuite / ref).string());
    if (!expected) {
      *why = "cannot read " + ref;
      continue;
    }
    if (sameColours(decoded, *expected, e.kind == "q" ? allowanceFor(e.file) : nullptr, why)) return ref;
  }
  return {};
}

class BmpSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_regular_file(kSuite / "manifest.tsv"))
      GTEST_SKIP() << "BMP Suite corpus not found at " << kSuite << " (configure with -DKOVO_CORPUS_DIR=...)";
  }
  std::vector<Entry> of(const std::string& kind) {
    std::vector<Entry> out;
    for (auto& e : manifest())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
};

TEST_F(BmpSuite, GoodFilesMatchTheirReferences) {
  const auto entries = of("g");
  ASSERT_FALSE(entries.empty());
  for (const auto& e : entries) {
    SCOPED_TRACE(e.file);
    const Outcome o = load(e);
    ASSERT_TRUE(o.picture) << o.error << " (" << o.detail << ")";
    std::string why;
    EXPECT_FALSE(matchingReference(*o.picture, e, &why).empty()) << why;
  }
}

TEST_F(BmpSuite, BadFilesFailWithTheBitmapError) {
  const auto entries = of("b");
  ASSERT_FALSE(entries.empty());
  for (const auto& e : entries) {
    SCOPED_TRACE(e.file);
    const Outcome o = load(e);
    EXPECT_FALSE(o.picture);
    EXPECT_EQ(o.error, kBitmapInvalid);
    std::cout << "  " << e.file << ": " << o.detail << "\n";
  }
}

TEST_F(BmpSuite, QuestionableFilesMatchAReferenceOrFailCleanly) {
  const auto entries = of("q");
  ASSERT_FALSE(entries.empty());
  int decoded = 0;
  std::ostringstream failed;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.file);
    const Outcome o = load(e);
    if (o.picture) {
      std::string why;
      const std::string ref = matchingReference(*o.picture, e, &why);
      EXPECT_FALSE(ref.empty()) << "decodes but matches no reference: " << why;
      ++decoded;
    } else {
      EXPECT_EQ(o.error, kBitmapInvalid);
      failed << "  " << e.file << ": " << o.detail << "\n";
    }
  }
  std::cout << decoded << " of " << entries.size() << " questionable files decode; failing:\n" << failed.str();
}

}  // namespace
}  // namespace kovo
