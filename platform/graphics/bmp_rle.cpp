#include "bmp_rle.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "error.h"

namespace kovo::bmp {
namespace {

using Fault = InvalidGraphic::Fault;

[[noreturn]] void bad(const char* why) { throwBitmapInvalid(Fault::Damaged, why); }

// Walks the stream once; with a target it paints, without one it only checks.
class RleWalker {
 public:
  RleWalker(std::span<const std::byte> stream, const DibHeader& h) : s_(stream), h_(h) {}

  // Paints colours (RLE24) into `colours` or indices (RLE4, RLE8) into `indices`; with neither
  // it only checks.
  void run(Bitmap* colours, IndexedBitmap* indices) {
    target_ = colours;
    indexed_ = indices;
    pos_ = 0;
    x_ = 0;
    y_ = 0;
    for (;;) {
      const unsigned count = next(), code = next();
      if (count > 0) {
        run(count, code);
        continue;
      }
      switch (code) {
        case 0:  // end of line
          x_ = 0;
          if (y_ < h_.height) ++y_;
          break;
        case 1: return;  // end of bitmap
        case 2: {
          const unsigned dx = next(), dy = next();
          if (x_ + static_cast<int>(dx) > h_.width || y_ + static_cast<int>(dy) > h_.height) bad("RLE delta past the image");
          x_ += static_cast<int>(dx);
          y_ += static_cast<int>(dy);
          break;
        }
        default: literal(code); break;
      }
    }
  }

 private:
  unsigned next() {
    if (pos_ >= s_.size()) bad("RLE stream ends without end of bitmap");
    return std::to_integer<unsigned>(s_[pos_++]);
  }
  void room(unsigned n) const {
    if (y_ >= h_.height || x_ + static_cast<int>(n) > h_.width) bad("RLE run past the image");
  }
  unsigned index(unsigned i) const {
    if (static_cast<int>(i) >= h_.format.paletteSize()) bad("RLE index outside the palette");
    return i;
  }
  void put(Color c) {
    if (target_) target_->setPixel(x_, h_.height - 1 - y_, c);
    ++x_;
  }
  // The index row being painted, for whole runs at a time; null when only checking.
  std::uint8_t* indexRow() const { return indexed_ ? indexed_->row(h_.height - 1 - y_) : nullptr; }

  void run(unsigned n, unsigned value) {
    room(n);
    switch (h_.coding) {
      case Coding::Rle8: {
        const unsigned c = index(value);
        if (std::uint8_t* row = indexRow()) std::memset(row + x_, static_cast<int>(c), n);
        x_ += static_cast<int>(n);
        break;
      }
      case Coding::Rle4: {
        const unsigned hi = index(value >> 4), lo = (n > 1) ? index(value & 15) : hi;
        if (std::uint8_t* row = indexRow())
          for (unsigned i = 0; i < n; ++i) row[x_ + static_cast<int>(i)] = static_cast<std::uint8_t>(i % 2 ? lo : hi);
        x_ += static_cast<int>(n);
        break;
      }
      default: {
        // RLE24: the count is followed by one pixel, blue first.
        const unsigned g = next(), r = next();
        const Color c = rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(value));
        for (unsigned i = 0; i < n; ++i) put(c);
        break;
      }
    }
  }
  // The next `n` bytes of the stream, which must hold them.
  const std::uint8_t* take(std::size_t n) {
    if (s_.size() - pos_ < n) bad("RLE stream ends without end of bitmap");
    const auto* p = reinterpret_cast<const std::uint8_t*>(s_.data() + pos_);
    pos_ += n;
    return p;
  }
  void literal(unsigned n) {
    room(n);
    std::size_t bytes = 0;
    switch (h_.coding) {
      case Coding::Rle8: {
        const std::uint8_t* src = take(n);
        unsigned highest = 0;
        for (unsigned i = 0; i < n; ++i) highest = std::max<unsigned>(highest, src[i]);
        index(highest);
        if (std::uint8_t* row = indexRow()) std::memcpy(row + x_, src, n);
        x_ += static_cast<int>(n);
        bytes = n;
        break;
      }
      case Coding::Rle4: {
        const std::uint8_t* src = take((n + 1) / 2);
        std::uint8_t* row = indexRow();
        for (unsigned i = 0; i < n; ++i) {
          const unsigned v = index(i % 2 ? src[i / 2] & 15u : src[i / 2] >> 4u);
          if (row) row[x_ + static_cast<int>(i)] = static_cast<std::uint8_t>(v);
        }
        x_ += static_cast<int>(n);
        bytes = (n + 1) / 2;
        break;
      }
      default:
        for (unsigned i = 0; i < n; ++i) {
          const unsigned b = next(), g = next(), r = next();
          put(rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)));
        }
        bytes = 3 * std::size_t{n};
        break;
    }
    if (bytes % 2) next();  // literal runs are padded to a 16-bit boundary
  }

  std::span<const std::byte> s_;
  const DibHeader& h_;
  Bitmap* target_ = nullptr;
  IndexedBitmap* indexed_ = nullptr;
  std::size_t pos_ = 0;
  int x_ = 0, y_ = 0;
};

}  // namespace

IndexedBitmap::IndexedBitmap(int width, int height, const std::array<Color, 256>& palette)
    : width_(width), height_(height), palette_(palette) {
  checkPixelSize(width, height, kBitmapInvalid);
  // Index 0 is what pixels the stream leaves undefined show.
  indices_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void IndexedBitmap::sampleRow(int y, std::span<const int> xs, Color* out) const {
  const std::uint8_t* line = indices_.data() + at(0, y);
  for (std::size_t i = 0; i < xs.size(); ++i) out[i] = palette_[line[xs[i]]];
}

std::shared_ptr<const BitmapGraphic> decodeRle(std::span<const std::byte> stream, const DibHeader& header) {
  std::array<Color, 256> palette;
  palette.fill(clBlack);  // without a palette, undefined pixels are black
  for (int i = 0; i < header.format.paletteSize(); ++i) palette[static_cast<std::size_t>(i)] = header.format.paletteEntry(i);
  RleWalker walker(stream, header);
  walker.run(nullptr, nullptr);
  if (header.coding != Coding::Rle24) {
    auto out = std::make_shared<IndexedBitmap>(header.width, header.height, palette);
    walker.run(nullptr, out.get());
    return out;
  }
  Bitmap out(header.width, header.height, clBlack, kBitmapInvalid);
  walker.run(&out, nullptr);
  return std::make_shared<DecodedBitmap>(std::move(out));
}

}  // namespace kovo::bmp
