// What a picture's head says of the bytes it needs gives every file the verdict a read of the
// whole file gives it: nothing the decoder takes is refused, and the bytes it is given (the
// head's count, not the file) decode to the same picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "graphics/bmp_reader.h"
#include "graphics/error.h"
#include "graphics/ico_reader.h"
#include "graphics/picture_head.h"
#include "ico_builder.h"
#include "metafile_builder.h"

namespace kovo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;
using Check = std::function<std::uint64_t(std::span<const std::byte>, std::uint64_t)>;

// The decoder's verdict: the picture's size and a digest of its pixels, or its error.
template <typename Decode>
std::string verdict(Decode decode, std::span<const std::byte> bytes) {
  try {
    const auto g = decode(ByteBuffer::copyOf(bytes));
    Bitmap b(1, 1, clBlack);
    if constexpr (requires { g->image(); }) b = g->image();
    else b = g->toBitmap();
    std::uint64_t digest = 1469598103934665603ull;
    for (int y = 0; y < b.height(); ++y)
      for (const Color c : b.row(y)) digest = (digest ^ c) * 1099511628211ull;
    return std::to_string(b.width()) + "x" + std::to_string(b.height()) + " " + std::to_string(digest);
  } catch (const InvalidGraphic& e) {
    return e.what();
  }
}

// The verdict through the head check, with a head of `headBytes` (less than the file).
template <typename Decode>
std::string verdictThroughHead(Decode decode, const Check& check, const Bytes& file, std::size_t headBytes) {
  std::uint64_t need = 0;
  try {
    need = check(std::span(file).first(headBytes), file.size());
  } catch (const InvalidGraphic& e) {
    return e.what();
  }
  EXPECT_LE(need, file.size());
  return verdict(decode, std::span(file).first(static_cast<std::size_t>(std::min<std::uint64_t>(need, file.size()))));
}

Bytes withTail(Bytes b, std::size_t n, std::byte fill = std::byte{0}) {
  b.insert(b.end(), n, fill);
  return b;
}

// A bitmap's file header fields at their offsets, for files that lie about themselves.
Bytes patched(Bytes b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::byte(static_cast<unsigned char>(v >> (8 * i)));
  return b;
}

struct Fixture {
  std::string what;
  Bytes bytes;
};

std::vector<Fixture> bitmapFixtures() {
  auto rows = [](int x, int y) { return rgb(static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 7), 5); };
  test::BmpSpec layout;
  layout.width = 37;
  layout.height = 23;
  layout.bitsPerPixel = 24;
  layout.pixels = test::rows24(37, 23, rows);
  const Bytes plain = test::buildBmp(layout);
  return {
      {"a plain bitmap", plain},
      {"trailing data", withTail(plain, 5000, std::byte{0x55})},
      {"a size field larger than the file", patched(plain, 2, static_cast<std::uint32_t>(plain.size() + 1))},
      {"a size field larger than the rows", patched(withTail(plain, 3000), 2, static_cast<std::uint32_t>(plain.size() + 2000))},
      {"a pixel offset past the end", patched(plain, 10, 1u << 30)},
      {"the last row cut short", Bytes(plain.begin(), plain.end() - 3)},
      {"a bits size beyond the file", patched(plain, 34, 1u << 30)},
      {"a bits size inside the trailing data", patched(withTail(plain, 4000), 34, static_cast<std::uint32_t>(plain.size()))},
      {"no signature", patched(plain, 0, 0)},
      {"a header size of no kind", patched(plain, 14, 0xFFFFFFFF)},
      {"a palette claimed beyond the file", patched(plain, 46, 0x40000000)},
      {"a palette claimed beyond the head but in the file", patched(withTail(plain, 9000), 46, 1500)},
  };
}

}  // namespace

TEST(PictureHead, EveryBitmapGetsTheVerdictOfAWholeRead) {
  std::vector<Fixture> files = bitmapFixtures();
  const fs::path corpus = fs::path(KOVO_CORPUS_DIR) / "bmp";
  if (fs::exists(corpus)) {
    for (const auto& e : fs::recursive_directory_iterator(corpus))
      if (e.is_regular_file() && e.path().extension() == ".bmp") files.push_back({e.path().string(), test::readAll(e.path().string())});
    ASSERT_GT(files.size(), 50u) << "the corpus holds no bitmaps";
  } else {
    std::printf("  no corpus in %s: the built files only\n", corpus.string().c_str());
  }
  const auto decode = [](const std::shared_ptr<const ByteBuffer>& f) { return decodeBmp(f); };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    if (f.bytes.size() < 2) continue;
    const std::string whole = verdict(decode, f.bytes);
    // A head of all but the last byte, and one that holds little more than the headers.
    for (const std::size_t head : {f.bytes.size() - 1, std::min<std::size_t>(f.bytes.size() - 1, 1100)})
      EXPECT_EQ(verdictThroughHead(decode, bmpBytesNeeded, f.bytes, head), whole) << "head of " << head;
  }
}

TEST(PictureHead, ABitmapIsReadNoFurtherThanItsRows) {
  test::BmpSpec layout;
  layout.width = 4;
  layout.height = 2;
  layout.bitsPerPixel = 24;
  layout.pixels = test::rows24(4, 2, [](int, int) { return clWhite; });
  const Bytes plain = test::buildBmp(layout);
  const std::uint64_t huge = std::uint64_t{3} << 30;
  EXPECT_EQ(bmpBytesNeeded(plain, huge), plain.size()) << "the trailing data is not needed";
  // RLE streams run to their own end code, wherever the file puts it.
  Bytes rle = patched(plain, 30, 1);
  rle[28] = std::byte{8};
  EXPECT_EQ(bmpBytesNeeded(withTail(rle, 1024), huge), huge);
  const std::pair<Bytes, std::uint64_t> bad[] = {
      {Bytes(64), huge},                                             // a sparse file's zeros
      {patched(plain, 2, 0xFFFFFFFF), huge},                         // a size field past the file
      {patched(plain, 18, 50000), plain.size() + 100},               // rows longer than the file
      {patched(plain, 10, 0xFFFFFFF0), huge},                        // pixels past the file
  };
  for (const auto& [head, size] : bad) {
    try {
      bmpBytesNeeded(head, size);
      ADD_FAILURE() << "a file no bitmap can be was taken";
    } catch (const InvalidGraphic& e) {
      EXPECT_STREQ(e.what(), kBitmapInvalid);
    }
  }
}

TEST(PictureHead, EveryIconGetsTheVerdictOfAWholeRead) {
  test::IconSpec small;
  small.width = small.height = 16;
  small.bitsPerPixel = 32;
  small.colour = [](int x, int y) { return Color(0xFF000000u | static_cast<Color>(x * 16 + y)); };
  test::IconSpec big = small;
  big.width = big.height = 48;
  const Bytes two = test::buildIco({small, big});
  test::IcoEntry lying;
  lying.image = test::iconImage(small);
  lying.imageSize = static_cast<std::uint32_t>(lying.image.size() + 1);
  const std::vector<Fixture> files = {
      {"two images", two},
      {"trailing data", withTail(two, 7000, std::byte{0x33})},
      {"an entry past the end", test::icoWithOneEntry(lying)},
      {"an entry of size 0", [&] {
         test::IcoEntry e = lying;
         e.imageSize = 0;
         return test::icoWithOneEntry(e);
       }()},
      {"a directory longer than the file", [&] {
         test::IcoEntry e;
         e.image = test::iconImage(small);
         e.imageCount = 500;
         return test::icoWithOneEntry(e);
       }()},
      {"not an icon", patched(two, 0, 0x00020000)},
  };
  const auto decode = [](const std::shared_ptr<const ByteBuffer>& f) { return decodeIco(f); };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(verdictThroughHead(decode, icoBytesNeeded, f.bytes, f.bytes.size() - 1), verdict(decode, f.bytes));
  }
  EXPECT_EQ(icoBytesNeeded(withTail(two, 100), std::uint64_t{3} << 30), two.size()) << "the trailing data is not needed";
}

TEST(PictureHead, MetafilesAreRefusedByTheirHeaderOrTheirSize) {
  const Bytes emf = test::emf1000x800().record(27, {0, 0}).bytes();
  const Bytes wmf = test::wmf1000x800().record(0x0214, {10, 10}).bytes();
  const std::uint64_t limit = 256u << 20, huge = std::uint64_t{3} << 29;
  struct Case {
    const char* what;
    std::function<std::uint64_t(std::span<const std::byte>, std::uint64_t, std::uint64_t)> check;
    Bytes head;
    std::uint64_t size;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"an EMF", emfBytesNeeded, emf, emf.size() + 1, true},
      {"an EMF at the limit", emfBytesNeeded, emf, limit, true},
      {"an EMF past the limit", emfBytesNeeded, emf, huge, false},
      {"an EMF of zeros", emfBytesNeeded, Bytes(4096), limit, false},
      {"an EMF without its signature", emfBytesNeeded, patched(emf, 40, 0), limit, false},
      {"an EMF header record longer than the file", emfBytesNeeded, patched(emf, 4, 0x7FFFFFFF), limit, false},
      {"a WMF", wmfBytesNeeded, wmf, wmf.size() + 1, true},
      {"a WMF past the limit", wmfBytesNeeded, wmf, huge, false},
      {"a WMF of zeros", wmfBytesNeeded, Bytes(4096), limit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      EXPECT_EQ(c.check(c.head, c.size, limit), c.size);
      EXPECT_TRUE(c.taken) << "taken";
    } catch (const InvalidGraphic& e) {
      EXPECT_FALSE(c.taken) << "refused";
      EXPECT_STREQ(e.what(), kMetafileInvalid);
    }
  }
}

}  // namespace kovo
