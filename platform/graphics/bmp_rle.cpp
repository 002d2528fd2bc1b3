#include "bmp_rle.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "error.h"

namespace kovo::bmp {
namespace {

using Fault = InvalidGraphic::Fault;

// Reads the codes of a stream. Every read says whether the stream held the bytes.
class Codes {
 public:
  Codes(std::span<const std::byte> s, std::size_t pos) : s_(s), pos_(pos) {}
  std::size_t pos() const { return pos_; }
  bool has(std::size_t n) const { return s_.size() - pos_ >= n; }
  const std::uint8_t* take(std::size_t n) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s_.data() + pos_);
    pos_ += n;
    return p;
  }

 private:
  std::span<const std::byte> s_;
  std::size_t pos_;
};

// Bytes of a literal of `n` pixels, before its padding to a 16-bit boundary.
std::size_t literalBytes(Coding c, unsigned n) {
  switch (c) {
    case Coding::Rle8: return n;
    case Coding::Rle4: return (n + 1) / 2;
    default: return 3 * std::size_t{n};
  }
}

}  // namespace

RleStream::RleStream(std::span<const std::byte> stream, const DibHeader& h, const RleOptions& options)
    : stream_(stream), coding_(h.coding), width_(h.width), height_(h.height), lenient_(options.lenient) {
  auto bad = [&](const char* why) { throw InvalidGraphic(options.message, Fault::Damaged, why); };
  const int paletteSize = h.format.paletteSize();
  auto checkIndex = [&](unsigned i) {
    if (!lenient_ && static_cast<int>(i) >= paletteSize) bad("RLE index outside the palette");
  };
  // Strict: the run must fit the image. Lenient: it is cut at the image's edge later.
  auto room = [&](int x, int y, unsigned n) {
    if (!lenient_ && (y >= height_ || x + static_cast<int>(n) > width_)) bad("RLE run past the image");
  };
  rows_.resize(static_cast<std::size_t>(height_));
  rows_[0] = {0, 0};
  Codes in(stream, 0);
  int x = 0, y = 0;
  auto enterRow = [&] {
    if (y < height_ && rows_[static_cast<std::size_t>(y)].x < 0) rows_[static_cast<std::size_t>(y)] = {in.pos(), x};
  };
  // The end of the stream before its end-of-bitmap code: the picture ends there if lenient.
  auto endsHere = [&](std::size_t n) {
    if (in.has(n)) return false;
    if (!lenient_) bad("RLE stream ends without end of bitmap");
    return true;
  };
  for (;;) {
    // Lenient: once past the last row nothing more can be painted.
    if (lenient_ && y >= height_) return;
    if (endsHere(2)) return;
    const std::uint8_t* code = in.take(2);
    const unsigned count = code[0], value = code[1];
    if (count > 0) {
      room(x, y, count);
      switch (coding_) {
        case Coding::Rle8: checkIndex(value); break;
        case Coding::Rle4:
          checkIndex(value >> 4);
          if (count > 1) checkIndex(value & 15);
          break;
        default:
          if (endsHere(2)) return;
          in.take(2);  // RLE24: the count is followed by one pixel, blue first
          break;
      }
      x = std::min(width_, x + static_cast<int>(count));
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        if (y < height_) ++y;
        enterRow();
        break;
      case 1: return;  // end of bitmap
      case 2: {
        if (endsHere(2)) return;
        const std::uint8_t* d = in.take(2);
        const int dx = d[0], dy = d[1];
        if (!lenient_ && (x + dx > width_ || y + dy > height_)) bad("RLE delta past the image");
        x = std::min(width_, x + dx);
        y = std::min(height_, y + dy);
        if (dy > 0) enterRow();
        break;
      }
      default: {
        const std::size_t bytes = literalBytes(coding_, value);
        room(x, y, value);
        if (endsHere(bytes)) return;
        const std::uint8_t* src = in.take(bytes);
        if (coding_ == Coding::Rle8) {
          checkIndex(*std::max_element(src, src + bytes));
        } else if (coding_ == Coding::Rle4) {
          unsigned highest = 0;
          for (unsigned i = 0; i < value; ++i) highest = std::max(highest, i % 2 ? src[i / 2] & 15u : src[i / 2] >> 4u);
          checkIndex(highest);
        }
        x = std::min(width_, x + static_cast<int>(value));
        // Literals are padded to a 16-bit boundary.
        if (bytes % 2) {
          if (endsHere(1)) return;
          in.take(1);
        }
        break;
      }
    }
  }
}

template <typename Pixel>
void RleStream::paint(int y, Pixel* out) const {
  // Undefined pixels: index 0, or black.
  if constexpr (std::is_same_v<Pixel, Color>) std::fill(out, out + width_, clBlack);
  else std::fill(out, out + width_, Pixel{0});
  const RowStart start = rows_[static_cast<std::size_t>(height_ - 1 - y)];
  if (start.x < 0) return;
  // The stream was checked: every read below lies inside it (a lenient stream may just stop),
  // and every strict run inside the row. The clamps keep lenient runs inside the row too.
  Codes in(stream_, start.pos);
  int x = start.x;
  auto fill = [&](unsigned n, Pixel v) {
    const int end = std::min(width_, x + static_cast<int>(n));
    if (x < end) std::fill(out + x, out + end, v);
    x = std::max(x, end);
  };
  for (;;) {
    if (!in.has(2)) return;
    const std::uint8_t* code = in.take(2);
    const unsigned count = code[0], value = code[1];
    if (count > 0) {
      if constexpr (std::is_same_v<Pixel, Color>) {
        if (!in.has(2)) return;
        const std::uint8_t* gr = in.take(2);
        fill(count, rgb(gr[1], gr[0], static_cast<std::uint8_t>(value)));
      } else if (coding_ == Coding::Rle8) {
        fill(count, static_cast<std::uint8_t>(value));
      } else {
        const auto hi = static_cast<std::uint8_t>(value >> 4), lo = static_cast<std::uint8_t>(value & 15);
        const int end = std::min(width_, x + static_cast<int>(count));
        for (int i = 0; x + i < end; ++i) out[x + i] = i % 2 ? lo : hi;
        x = std::max(x, end);
      }
      continue;
    }
    if (value == 0 || value == 1) return;  // end of line or of bitmap: the row is done
    if (value == 2) {
      if (!in.has(2)) return;
      const std::uint8_t* d = in.take(2);
      if (d[1] > 0) return;  // on to a later row
      x = std::min(width_, x + d[0]);
      continue;
    }
    const std::size_t bytes = literalBytes(coding_, value);
    if (!in.has(bytes)) return;
    const std::uint8_t* src = in.take(bytes);
    const int n = std::min(static_cast<int>(value), width_ - x);
    for (int i = 0; i < n; ++i) {
      if constexpr (std::is_same_v<Pixel, Color>) {
        const std::uint8_t* p = src + 3 * i;
        out[x + i] = rgb(p[2], p[1], p[0]);
      } else if (coding_ == Coding::Rle8) {
        out[x + i] = src[i];
      } else {
        out[x + i] = static_cast<std::uint8_t>(i % 2 ? src[i / 2] & 15u : src[i / 2] >> 4u);
      }
    }
    x += std::max(n, 0);
    if (bytes % 2) {
      if (!in.has(1)) return;
      in.take(1);
    }
  }
}

void RleStream::paintRow(int y, std::uint8_t* out) const { paint(y, out); }
void RleStream::paintRow(int y, Color* out) const { paint(y, out); }

std::array<Color, 256> rlePalette(const PixelFormat& format) {
  std::array<Color, 256> palette;
  palette.fill(clBlack);
  for (int i = 0; i < std::min(format.paletteSize(), 256); ++i) palette[static_cast<std::size_t>(i)] = format.paletteEntry(i);
  return palette;
}

RleBitmap::RleBitmap(std::shared_ptr<const ByteBuffer> file, RleStream stream, const std::array<Color, 256>& palette)
    : file_(std::move(file)), stream_(std::move(stream)), palette_(palette) {}

Color RleBitmap::pixel(int x, int y) const {
  const int xs[] = {x};
  Color c = clBlack;
  sampleRow(y, xs, &c);
  return c;
}

void RleBitmap::sampleRow(int y, std::span<const int> xs, Color* out) const {
  const auto w = static_cast<std::size_t>(stream_.width());
  if (stream_.indexed()) {
    std::vector<std::uint8_t> row(w);
    stream_.paintRow(y, row.data());
    for (std::size_t i = 0; i < xs.size(); ++i) out[i] = palette_[row[static_cast<std::size_t>(xs[i])]];
  } else {
    std::vector<Color> row(w);
    stream_.paintRow(y, row.data());
    for (std::size_t i = 0; i < xs.size(); ++i) out[i] = row[static_cast<std::size_t>(xs[i])];
  }
}

Bitmap RleBitmap::toBitmap() const {
  Bitmap out(width(), height(), clBlack, kBitmapInvalid);
  std::vector<std::uint8_t> row(stream_.indexed() ? static_cast<std::size_t>(width()) : 0);
  for (int y = 0; y < height(); ++y) {
    auto line = out.row(y);
    if (!stream_.indexed()) {
      stream_.paintRow(y, line.data());
      continue;
    }
    stream_.paintRow(y, row.data());
    for (std::size_t x = 0; x < line.size(); ++x) line[x] = palette_[row[x]];
  }
  return out;
}

std::shared_ptr<const BitmapGraphic> decodeRle(const std::shared_ptr<const ByteBuffer>& file, std::size_t offset,
                                               const DibHeader& header) {
  RleOptions options;
  options.message = kBitmapInvalid;
  RleStream stream(file->bytes().subspan(offset), header, options);
  return std::make_shared<RleBitmap>(file, std::move(stream), rlePalette(header.format));
}

}  // namespace kovo::bmp
