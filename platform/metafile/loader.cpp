// Loading: the header checked, every record's size checked once against the file and its type's
// minimum, the frame and the picture's own size worked out. Playback trusts this index.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "graphics/bitmap.h"
#include "graphics/byte_reader.h"
#include "graphics/error.h"
#include "gdi_constants.h"
#include "graphics/picture.h"
#include "limits.h"
#include "metafile_graphic.h"
#include "record_types.h"

namespace kovo::metafile {

namespace {

using Fault = InvalidGraphic::Fault;

[[noreturn]] void damaged(const std::string& why) { throwMetafileInvalid(Fault::Damaged, why); }

std::uint32_t u32At(std::span<const std::byte> b, std::size_t at) {
  ByteReader r(b, at);
  std::uint32_t v = 0;
  r.u32(v);
  return v;
}

int ownSide(double pixels) {
  if (!std::isfinite(pixels)) return 1;
  const double p = std::max(1.0, std::round(std::fabs(pixels)));
  return p > 1e9 ? 1'000'000'000 : static_cast<int>(p);
}

void checkOwnSize(int w, int h) {
  const PixelLimits lim = pixelLimits();
  if (w > lim.maxSide || h > lim.maxSide || std::int64_t{w} * h > lim.maxPixels)
    throwMetafileInvalid(Fault::TooLarge, "picture size " + std::to_string(w) + "x" + std::to_string(h));
}

}  // namespace

MetafileGraphic::MetafileGraphic(const MetafilePlayer& player, Format format, std::shared_ptr<const ByteBuffer> file,
                                 std::vector<Record> records, Frame frame, int width, int height,
                                 std::uint32_t objectCount)
    : player_(player), format_(format), file_(std::move(file)), records_(std::move(records)), frame_(frame),
      width_(width), height_(height), objectCount_(objectCount) {}

std::shared_ptr<const MetafileGraphic> loadEmf(const std::shared_ptr<const ByteBuffer>& file,
                                               const MetafilePlayer& player) {
  if (!file) damaged("no file");
  const auto b = file->bytes();
  if (b.size() > kLimits.maxFileBytes) throwMetafileInvalid(Fault::TooLarge, "file too large");
  ByteReader h(b);
  std::uint32_t type = 0, size = 0;
  if (!h.u32(type) || !h.u32(size) || type != emr::Header) damaged("no EMF header record");
  if (size < 88 || size > b.size()) damaged("header record size");
  std::int32_t bounds[4], frame[4];
  for (auto& v : bounds) h.i32(v);
  for (auto& v : frame) h.i32(v);
  std::uint32_t signature = 0, version = 0, nBytes = 0, nRecords = 0;
  std::uint16_t nHandles = 0, reserved = 0;
  h.u32(signature); h.u32(version); h.u32(nBytes); h.u32(nRecords); h.u16(nHandles); h.u16(reserved);
  if (signature != 0x464D4520) damaged("EMF signature");
  std::uint32_t nDescription = 0, offDescription = 0, nPal = 0;
  std::int32_t devCx = 0, devCy = 0, mmCx = 0, mmCy = 0;
  h.u32(nDescription); h.u32(offDescription); h.u32(nPal);
  h.i32(devCx); h.i32(devCy); h.i32(mmCx); h.i32(mmCy);

  Frame f;
  if (devCx > 0 && devCy > 0 && mmCx > 0 && mmCy > 0) {
    f.pxPerMmX = double(devCx) / mmCx;
    f.pxPerMmY = double(devCy) / mmCy;
    // The header's extensions exist only where the description does not start earlier.
    const bool ext2 = size >= 108 && (nDescription == 0 || offDescription >= 108);
    if (ext2) {  // the micrometre size is the more precise one where given
      std::int32_t umCx = 0, umCy = 0;
      ByteReader m(b, 100);
      m.i32(umCx); m.i32(umCy);
      if (umCx > 0 && umCy > 0) {
        f.pxPerMmX = double(devCx) * 1000.0 / umCx;
        f.pxPerMmY = double(devCy) * 1000.0 / umCy;
      }
    }
  }
  double wMm = 0, hMm = 0;
  if (frame[2] > frame[0] && frame[3] > frame[1]) {
    // The frame is inclusive, in hundredths of a millimetre.
    f.left = frame[0] / 100.0 * f.pxPerMmX;
    f.top = frame[1] / 100.0 * f.pxPerMmY;
    f.right = (double(frame[2]) + 1) / 100.0 * f.pxPerMmX;
    f.bottom = (double(frame[3]) + 1) / 100.0 * f.pxPerMmY;
    wMm = (double(frame[2]) - frame[0]) / 100.0;
    hMm = (double(frame[3]) - frame[1]) / 100.0;
  } else if (bounds[2] >= bounds[0] && bounds[3] >= bounds[1]) {
    f.left = bounds[0];
    f.top = bounds[1];
    f.right = double(bounds[2]) + 1;
    f.bottom = double(bounds[3]) + 1;
    wMm = (f.right - f.left) / f.pxPerMmX;
    hMm = (f.bottom - f.top) / f.pxPerMmY;
  } else {
    damaged("neither frame nor bounds");
  }
  // Some producers put the drawing (its bounds, in device pixels) beside the frame rather than in
  // it; then the bounds say where the picture is.
  if (bounds[2] > bounds[0] && bounds[3] > bounds[1]) {
    const double bl = bounds[0], bt = bounds[1], br = double(bounds[2]) + 1, bb = double(bounds[3]) + 1;
    const double ix = std::max(0.0, std::min(br, f.right) - std::max(bl, f.left));
    const double iy = std::max(0.0, std::min(bb, f.bottom) - std::max(bt, f.top));
    if (ix * iy < 0.5 * (br - bl) * (bb - bt)) {
      f.left = bl, f.top = bt, f.right = br, f.bottom = bb;
    }
  }
  const int w = ownSide(wMm / 25.4 * 96), hgt = ownSide(hMm / 25.4 * 96);
  checkOwnSize(w, hgt);

  std::vector<Record> records;
  std::size_t pos = size;
  bool sawEof = false;
  while (pos + 8 <= b.size()) {
    const std::uint32_t t = u32At(b, pos), s = u32At(b, pos + 4);
    if (s < 8 || s % 4 != 0 || s > b.size() - pos || s < emfMinimumSize(t)) break;
    if (t == emr::Header) break;
    if (records.size() >= kLimits.maxRecords) break;
    records.push_back(Record{t, pos, s});
    pos += s;
    if (t == emr::Eof) {
      sawEof = true;
      break;
    }
  }
  if (records.empty() && !sawEof && pos < b.size()) damaged("first record after the header");
  const std::uint32_t objects = std::min<std::uint32_t>(std::max<std::uint32_t>(nHandles, 1), kLimits.maxObjects);
  auto g = std::make_shared<MetafileGraphic>(player, Format::Emf, file, std::move(records), f, w, hgt, objects);
  g->setTruncated(!sawEof);
  return g;
}

namespace {

// For a WMF without the placeable header: the window the file sets up, or failing that the
// extent of what it draws.
bool wmfWindow(std::span<const std::byte> b, const std::vector<Record>& records, Frame& f, int& mapMode) {
  double ox = 0, oy = 0;
  bool haveExt = false;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  double fontHeight = 12;
  // Text extends from its reference point by roughly its length and its height.
  auto seeText = [&](double x, double y, double chars) {
    minX = std::min(minX, x); maxX = std::max(maxX, x + chars * fontHeight * 0.55);
    minY = std::min(minY, y); maxY = std::max(maxY, y + fontHeight * 1.2);
  };
  auto see = [&](double x, double y) {
    minX = std::min(minX, x); maxX = std::max(maxX, x);
    minY = std::min(minY, y); maxY = std::max(maxY, y);
  };
  for (const Record& r : records) {
    ByteReader p(b, r.offset + 6);
    std::int16_t a = 0, c = 0, d = 0, e = 0;
    switch (r.type) {
      case wmr::SetMapMode:
        p.i16(a);
        mapMode = a;
        break;
      case wmr::SetWindowOrg:
        p.i16(a); p.i16(c);
        ox = c; oy = a;
        break;
      case wmr::SetWindowExt:
        p.i16(a); p.i16(c);
        if (!haveExt && a != 0 && c != 0) {
          f.left = ox; f.top = oy; f.right = ox + c; f.bottom = oy + a;
          haveExt = true;
        }
        break;
      case wmr::MoveTo: case wmr::LineTo:
        p.i16(a); p.i16(c);
        see(c, a);
        break;
      case wmr::Rectangle: case wmr::Ellipse: case wmr::RoundRect: {
        std::size_t skip = r.type == wmr::RoundRect ? 4 : 0;
        p.skip(skip);
        p.i16(a); p.i16(c); p.i16(d); p.i16(e);
        see(e, d); see(c, a);
        break;
      }
      case wmr::Polygon: case wmr::Polyline: {
        std::int16_t n = 0;
        p.i16(n);
        for (int i = 0; i < n; ++i) {
          if (!p.i16(a) || !p.i16(c)) break;
          see(a, c);
        }
        break;
      }
      case wmr::CreateFontIndirect:
        p.i16(a);
        if (a != 0) fontHeight = std::abs(a);
        break;
      case wmr::ExtTextOut:
        p.i16(a); p.i16(c); p.i16(d);
        seeText(c, a, std::max<int>(0, d));
        break;
      case wmr::TextOut: {
        p.i16(a);
        const int n = std::max<int>(0, a);
        if (!p.skip((static_cast<std::size_t>(n) + 1) & ~std::size_t{1})) break;
        p.i16(c); p.i16(d);
        seeText(d, c, n);
        break;
      }
      default:
        break;
    }
  }
  if (haveExt) return true;
  if (minX <= maxX && minY <= maxY && maxX > minX && maxY > minY) {
    f.left = minX; f.top = minY; f.right = maxX; f.bottom = maxY;
    return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<const MetafileGraphic> loadWmf(const std::shared_ptr<const ByteBuffer>& file,
                                               const MetafilePlayer& player) {
  if (!file) damaged("no file");
  const auto b = file->bytes();
  if (b.size() > kLimits.maxFileBytes) throwMetafileInvalid(Fault::TooLarge, "file too large");
  Frame f;
  double unitsPerInch = 96;
  std::size_t at = 0;
  if (u32At(b, 0) == 0x9AC6CDD7u) {
    if (b.size() < 22) damaged("placeable header");
    ByteReader p(b, 6);
    std::int16_t l = 0, t = 0, r = 0, bt = 0;
    std::uint16_t inch = 0;
    p.i16(l); p.i16(t); p.i16(r); p.i16(bt); p.u16(inch);
    // The checksum is not checked: many programs write it wrong.
    if (l == r || t == bt) damaged("empty placeable bounds");
    f.left = l; f.top = t; f.right = r; f.bottom = bt;
    f.placeable = true;
    unitsPerInch = inch ? inch : 1440;
    at = 22;
  }
  ByteReader h(b, at);
  std::uint16_t type = 0, headerWords = 0, version = 0, nObjects = 0, nMembers = 0;
  std::uint32_t sizeWords = 0, maxRecord = 0;
  if (!h.u16(type) || !h.u16(headerWords) || !h.u16(version) || !h.u32(sizeWords) || !h.u16(nObjects) ||
      !h.u32(maxRecord) || !h.u16(nMembers))
    damaged("WMF header");
  if ((type != 1 && type != 2) || headerWords != 9) damaged("WMF header type");

  std::vector<Record> records;
  std::size_t pos = at + 18;
  bool sawEof = false;
  while (pos + 6 <= b.size()) {
    ByteReader r(b, pos);
    std::uint32_t words = 0;
    std::uint16_t fn = 0;
    r.u32(words); r.u16(fn);
    if (fn == wmr::Eof) {
      sawEof = true;
      break;
    }
    if (words < 3 || words > (b.size() - pos) / 2) break;
    const std::size_t s = std::size_t{words} * 2;
    if (s < wmfMinimumSize(fn)) break;
    if (records.size() >= kLimits.maxRecords) break;
    records.push_back(Record{fn, pos, s});
    pos += s;
  }
  if (records.empty() && !sawEof) damaged("no records");

  int mapMode = gdi::MmText;
  if (!f.placeable && !wmfWindow(b, records, f, mapMode)) damaged("no window extent");
  if (!f.placeable) {
    switch (mapMode) {
      case gdi::MmLoMetric: unitsPerInch = 254; break;
      case gdi::MmHiMetric: unitsPerInch = 2540; break;
      case gdi::MmLoEnglish: unitsPerInch = 100; break;
      case gdi::MmHiEnglish: unitsPerInch = 1000; break;
      case gdi::MmTwips: unitsPerInch = 1440; break;
      default: unitsPerInch = 96; break;
    }
  }
  const int w = ownSide((f.right - f.left) * 96 / unitsPerInch);
  const int hgt = ownSide((f.bottom - f.top) * 96 / unitsPerInch);
  checkOwnSize(w, hgt);
  const std::uint32_t objects = std::min<std::uint32_t>(std::max<std::uint32_t>(nObjects, 1), kLimits.maxObjects);
  auto g = std::make_shared<MetafileGraphic>(player, Format::Wmf, file, std::move(records), f, w, hgt, objects);
  g->setTruncated(!sawEof && pos != b.size());
  return g;
}

void usePlayerForPictures(const MetafilePlayer& player) {
  // Picture decoders are plain functions: the player they load for is named by the table's owner.
  setMetafileDecoders(
      [&player](const std::shared_ptr<const ByteBuffer>& file) -> std::shared_ptr<const Graphic> {
        return loadEmf(file, player);
      },
      [&player](const std::shared_ptr<const ByteBuffer>& file) -> std::shared_ptr<const Graphic> {
        return loadWmf(file, player);
      },
      &player, kLimits.maxFileBytes);
}

}  // namespace kovo::metafile
