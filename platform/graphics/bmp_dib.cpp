#include "bmp_dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <vector>

#include "bitmap.h"
#include "bmp_rle.h"
#include "byte_reader.h"
#include "error.h"

namespace kovo::bmp {
namespace {

using Fault = InvalidGraphic::Fault;

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6 };

bool isContiguous(std::uint32_t m) { return m != 0 && std::has_single_bit((m >> std::countr_zero(m)) + 1ull); }

class Parser {
 public:
  Parser(std::span<const std::byte> file, std::size_t at, const DibOptions& options)
      : file_(file), in_(file), at_(at), opt_(options) {}

  DibHeader run();

 private:
  [[noreturn]] void fail(Fault fault, const char* why) const { throw InvalidGraphic(opt_.message, fault, why); }
  void need(bool ok, const char* why) const {
    if (!ok) fail(Fault::Damaged, why);
  }
  void readMasks(DibHeader& h, std::uint32_t compression, std::array<std::uint32_t, 4>& masks);
  void readPalette(DibHeader& h, std::uint32_t colorsUsed, std::size_t at, std::size_t entrySize);

  std::span<const std::byte> file_;
  ByteReader in_;
  std::size_t at_;
  const DibOptions& opt_;
  std::vector<Color> palette_;
};

DibHeader Parser::run() {
  DibHeader h;
  need(in_.seek(at_) && in_.u32(h.headerSize), "header size");
  const std::uint32_t hs = h.headerSize;
  const bool core = hs == 12;
  const bool os2 = hs == 16 || hs == 64;
  if (!(core || os2 || hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124)) fail(Fault::Damaged, "header size");
  need(file_.size() - at_ >= hs, "header cut short");

  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0, bpp = 0;
  std::uint32_t compression = kRgb, sizeImage = 0, colorsUsed = 0;
  std::int32_t xDensity = 0, yDensity = 0;
  if (core) {
    std::uint16_t w = 0, ht = 0;
    need(in_.u16(w) && in_.u16(ht) && in_.u16(planes) && in_.u16(bpp), "core header");
    width = w;
    height = ht;
  } else {
    std::int32_t w = 0, ht = 0;
    need(in_.i32(w) && in_.i32(ht) && in_.u16(planes) && in_.u16(bpp), "info header");
    width = w;
    height = ht;
    if (hs >= 40) {
      std::uint32_t important = 0;
      need(in_.u32(compression) && in_.u32(sizeImage) && in_.i32(xDensity) && in_.i32(yDensity) &&
               in_.u32(colorsUsed) && in_.u32(important),
           "info header");
    }
  }
  need(planes == 1, "planes");

  // The compression codes mean other things in OS/2's headers.
  if (os2 && compression == 3) fail(Fault::Unsupported, "Huffman 1D compression");
  if (os2 && compression == 4) compression = 0x100;  // RLE24
  const bool embedded = !os2 && (compression == kJpeg || compression == kPng);
  if (embedded && !opt_.embeddedImages) fail(Fault::Unsupported, "JPEG or PNG compressed");
  if (embedded) {
    // The image codec reads its own header; only the size is ours to check.
    h.coding = compression == kJpeg ? Coding::Jpeg : Coding::Png;
    h.bitsPerPixel = bpp;
    need(width > 0 && height != 0 && height != INT32_MIN, "empty or negative size");
    h.topDown = height < 0;
    checkPixelSize(width, height < 0 ? -height : height, opt_.message);
    h.width = static_cast<int>(width);
    h.height = static_cast<int>(height < 0 ? -height : height);
    h.end = at_ + hs;
    return h;
  }

  static constexpr std::array<int, 8> kDepths{1, 2, 4, 8, 16, 24, 32, 64};
  if (std::find(kDepths.begin(), kDepths.end(), bpp) == kDepths.end()) fail(Fault::Damaged, "bit count");
  if (core && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) fail(Fault::Damaged, "bit count for the core header");
  h.bitsPerPixel = bpp;
  switch (compression) {
    case kRgb: h.coding = Coding::Raw; break;
    case kRle8: need(bpp == 8, "RLE8 needs 8 bits"); h.coding = Coding::Rle8; break;
    case kRle4: need(bpp == 4, "RLE4 needs 4 bits"); h.coding = Coding::Rle4; break;
    case 0x100: need(bpp == 24, "RLE24 needs 24 bits"); h.coding = Coding::Rle24; break;
    case kBitFields:
    case kAlphaBitFields: need(bpp == 16 || bpp == 32, "bit fields need 16 or 32 bits"); break;
    default: fail(Fault::Unsupported, "compression");
  }

  // 64-bit arithmetic: the most negative height negates safely and then fails the size check.
  if (height < 0) {
    h.topDown = true;
    height = -height;
  }
  need(width > 0 && height > 0, "empty or negative size");
  if (h.topDown && h.coding != Coding::Raw) fail(Fault::Damaged, "top-down compressed bitmap");
  if (opt_.doubledHeight) {
    need(height % 2 == 0, "icon height not doubled");
    checkPixelSize(width, height / 2, opt_.message);
  } else {
    checkPixelSize(width, height, opt_.message);
  }
  h.width = static_cast<int>(width);
  h.height = static_cast<int>(height);
  h.sizeImage = sizeImage;
  // A picture whose pixels are thousands of times taller than wide is no photo; the suite's
  // density bombs look like this.
  if (xDensity > 0 && yDensity > 0) {
    const auto lo = std::min(xDensity, yDensity), hi = std::max(xDensity, yDensity);
    need(hi / lo <= 1000, "pixel aspect");
  }

  std::array<std::uint32_t, 4> masks{};
  std::size_t pos = at_ + hs;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    if (hs >= 52) {
      need(in_.seek(at_ + 40) && in_.u32(masks[0]) && in_.u32(masks[1]) && in_.u32(masks[2]), "masks");
      if (hs >= 56) need(in_.u32(masks[3]), "alpha mask");
      if (hs == 52 && compression == kAlphaBitFields) {
        need(in_.seek(pos) && in_.u32(masks[3]), "alpha mask");
        pos += 4;
      }
    } else {
      const int n = compression == kAlphaBitFields ? 4 : 3;
      need(in_.seek(pos), "masks");
      for (int i = 0; i < n; ++i) need(in_.u32(masks[static_cast<std::size_t>(i)]), "masks");
      pos += 4 * static_cast<std::size_t>(n);
    }
    readMasks(h, compression, masks);
  } else if (h.coding == Coding::Raw || h.coding == Coding::Rle24) {
    if (bpp == 16) h.format = PixelFormat::fields(16, Channel::of(0x7C00), Channel::of(0x03E0), Channel::of(0x001F), {});
    else if (bpp == 32) h.format = PixelFormat::fields(32, Channel::of(0xFF0000), Channel::of(0xFF00), Channel::of(0xFF), {});
    else if (bpp == 24) h.format = PixelFormat::bgr24();
    else if (bpp == 64) h.format = PixelFormat::scrgb64();
  }
  if (hs == 16) colorsUsed = 0;
  readPalette(h, colorsUsed, pos, core ? 3 : 4);
  return h;
}

void Parser::readMasks(DibHeader& h, std::uint32_t compression, std::array<std::uint32_t, 4>& masks) {
  if (compression != kAlphaBitFields && h.headerSize < 56) masks[3] = 0;
  const std::uint64_t room = h.bitsPerPixel == 16 ? 0xFFFFull : 0xFFFFFFFFull;
  std::uint32_t seen = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t m = masks[i];
    if (m == 0 && i == 3) continue;
    need(isContiguous(m), "colour mask empty or not contiguous");
    need(m <= room, "colour mask wider than the pixel");
    need((seen & m) == 0, "colour masks overlap");
    seen |= m;
  }
  h.format = PixelFormat::fields(h.bitsPerPixel, Channel::of(masks[0]), Channel::of(masks[1]), Channel::of(masks[2]),
                                 Channel::of(masks[3]));
}

void Parser::readPalette(DibHeader& h, std::uint32_t colorsUsed, std::size_t at, std::size_t entrySize) {
  const int bpp = h.bitsPerPixel;
  if (opt_.paletteIndices) entrySize = 2;
  std::uint64_t count = colorsUsed;
  if (count == 0 && bpp <= 8) count = std::uint64_t{1} << bpp;
  const std::uint64_t held = at <= file_.size() ? (file_.size() - at) / entrySize : 0;
  // A palette that claims more than the file holds is a fault, whether or not it is used.
  if (opt_.shortPalette) count = std::min(count, held);
  need(at <= file_.size() && count <= held, "palette larger than the file");
  std::uint64_t usable = count;
  if (opt_.pixelOffset != 0) {
    need(opt_.pixelOffset >= at, "pixel data inside the header");
    usable = std::min<std::uint64_t>(usable, (opt_.pixelOffset - at) / entrySize);
  }
  h.end = at + static_cast<std::size_t>(count * entrySize);
  if (bpp > 8) return;
  usable = std::min<std::uint64_t>(usable, std::uint64_t{1} << bpp);
  ByteReader pal(file_, at);
  palette_.clear();
  for (std::uint64_t i = 0; i < usable; ++i) {
    if (opt_.paletteIndices) {
      std::uint16_t index = 0;
      need(pal.u16(index), "palette");
      const auto grey = static_cast<std::uint8_t>(index & 0xFF);
      palette_.push_back(rgb(grey, grey, grey));
      continue;
    }
    std::uint8_t b = 0, g = 0, r = 0, x = 0;
    need(pal.u8(b) && pal.u8(g) && pal.u8(r) && (entrySize == 3 || pal.u8(x)), "palette");
    palette_.push_back(rgb(r, g, b));
  }
  if (palette_.empty() && opt_.shortPalette) {
    // No colour table at all: 1 bit black and white, deeper bitmaps a ramp of greys.
    const int full = 1 << bpp;
    for (int i = 0; i < full; ++i) {
      const auto v = static_cast<std::uint8_t>(i * 255 / (full - 1));
      palette_.push_back(rgb(v, v, v));
    }
  }
  h.format = PixelFormat::indexed(bpp, palette_);
}

}  // namespace

DibHeader readDibHeader(std::span<const std::byte> file, std::size_t at, const DibOptions& options) {
  return Parser(file, at, options).run();
}

void decodeDibPixels(const DibHeader& h, std::span<const std::byte> bits, const DibPixelOptions& options, Color* into,
                     std::size_t rowPitch) {
  auto outRow = [&](int y) { return std::span<Color>(into + static_cast<std::size_t>(y) * rowPitch, static_cast<std::size_t>(h.width)); };
  for (int y = 0; y < h.height; ++y) std::fill(outRow(y).begin(), outRow(y).end(), clBlack);
  auto bad = [&](const char* why) { throw InvalidGraphic(options.message, Fault::Damaged, why); };
  const bool alpha = options.keepAlpha && h.bitsPerPixel == 32;
  if (h.coding == Coding::Rle4 || h.coding == Coding::Rle8 || h.coding == Coding::Rle24) {
    RleOptions rle;
    rle.message = options.message;
    rle.lenient = options.lenientRle;
    const RleStream stream(bits, h, rle);
    if (!stream.indexed()) {
      for (int y = 0; y < h.height; ++y) stream.paintRow(y, outRow(y).data());
      return;
    }
    const auto palette = rlePalette(h.format);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(h.width));
    for (int y = 0; y < h.height; ++y) {
      stream.paintRow(y, row.data());
      auto line = outRow(y);
      for (std::size_t x = 0; x < line.size(); ++x) line[x] = palette[row[x]];
    }
    return;
  }
  if (h.coding != Coding::Raw) bad("not a raw or RLE bitmap");

  PixelFormat format = h.format;
  if (alpha && format.kind() == PixelFormat::Kind::Bgrx32)
    format = PixelFormat::fields(32, Channel::of(0xFF0000), Channel::of(0xFF00), Channel::of(0xFF), Channel::of(0xFF000000u));
  const std::uint64_t stride = h.stride();
  std::uint64_t rows = static_cast<std::uint64_t>(h.height);
  if (options.scanLines > 0) rows = std::min<std::uint64_t>(rows, options.scanLines);
  const std::uint64_t held = bits.size() / stride;
  if (held < rows) {
    // The last row needs only its own bytes, not its padding.
    const bool lastFits = held + 1 == rows && bits.size() - held * stride >= h.rowBytes();
    if (!options.shortBits && !lastFits) bad("pixel data shorter than the rows");
    if (!lastFits) rows = held;
  }
  const auto* first = reinterpret_cast<const std::uint8_t*>(bits.data());
  const bool checkIndices = !options.outOfPaletteBlack && h.bitsPerPixel <= 8 && format.paletteSize() < (1 << h.bitsPerPixel);
  for (std::uint64_t fr = 0; fr < rows; ++fr) {
    const std::uint8_t* src = first + fr * stride;
    if (checkIndices && !format.indicesFit(src, h.width)) bad("palette index outside the palette");
    auto line = outRow(h.topDown ? static_cast<int>(fr) : h.height - 1 - static_cast<int>(fr));
    for (int x = 0; x < h.width; ++x) {
      const Color c = format.at(src, x);
      line[static_cast<std::size_t>(x)] = alpha ? c : opaque(c);
    }
  }
}

Bitmap decodeDibPixels(const DibHeader& h, std::span<const std::byte> bits, const DibPixelOptions& options) {
  Bitmap out(h.width, h.height, clBlack, options.message);
  decodeDibPixels(h, bits, options, out.data(), static_cast<std::size_t>(h.width));
  return out;
}

}  // namespace kovo::bmp
