// Metafiles drawn by Windows' GDI. GDI is given a copy of the file made of the records our loader
// checked and nothing else: the header, then those records, then an end record, with the header's
// sizes (and an EMF's frame, which the loader may have corrected) set to match. Each record is then
// played on a device context over a DIB section that holds the canvas's pixels under the target.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gdi_player.h"
#include "graphics/bitmap.h"
#include "limits.h"
#include "metafile_graphic.h"

namespace kovo::metafile {
namespace {

void put32(std::vector<std::byte>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put16(std::vector<std::byte>& b, std::size_t at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
std::uint32_t get32(std::span<const std::byte> b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void append(std::vector<std::byte>& out, std::span<const std::byte> part) { out.insert(out.end(), part.begin(), part.end()); }

constexpr std::uint32_t kEmrEof = 14;

// The EMF as GDI will see it: header, checked records, end record.
std::vector<std::byte> checkedEmf(const MetafileGraphic& mf) {
  const auto b = mf.bytes();
  const std::size_t headerSize = get32(b, 4);
  std::vector<std::byte> out;
  append(out, b.subspan(0, headerSize));
  std::uint32_t count = 1;
  bool eof = false;
  for (const Record& r : mf.records()) {
    append(out, b.subspan(r.offset, r.size));
    ++count;
    eof = r.type == kEmrEof;
  }
  if (!eof) {  // a damaged tail: GDI gets an end where our records end
    const std::uint32_t end[5] = {kEmrEof, 20, 0, 16, 20};
    append(out, std::as_bytes(std::span(end)));
    ++count;
  }
  put32(out, 48, static_cast<std::uint32_t>(out.size()));  // nBytes
  put32(out, 52, count);                                   // nRecords
  // The frame, in hundredths of a millimetre (inclusive), where the loader placed the picture.
  const Frame& f = mf.frame();
  const std::int32_t frame[4] = {static_cast<std::int32_t>(std::lround(f.left / f.pxPerMmX * 100)),
                                 static_cast<std::int32_t>(std::lround(f.top / f.pxPerMmY * 100)),
                                 static_cast<std::int32_t>(std::lround(f.right / f.pxPerMmX * 100)) - 1,
                                 static_cast<std::int32_t>(std::lround(f.bottom / f.pxPerMmY * 100)) - 1};
  std::memcpy(out.data() + 24, frame, sizeof frame);
  return out;
}

// The WMF as GDI will see it: the standard header (without the placeable one), checked records,
// end record; the header's size and largest record set to match.
std::vector<std::byte> checkedWmf(const MetafileGraphic& mf) {
  const auto b = mf.bytes();
  const std::size_t at = mf.frame().placeable ? 22 : 0;
  std::vector<std::byte> out;
  append(out, b.subspan(at, 18));
  std::size_t largest = 3;
  for (const Record& r : mf.records()) {
    append(out, b.subspan(r.offset, r.size));
    largest = std::max(largest, r.size / 2);
  }
  const std::uint16_t end[3] = {3, 0, 0};
  append(out, std::as_bytes(std::span(end)));
  put32(out, 6, static_cast<std::uint32_t>(out.size() / 2));  // mtSize, in words
  put32(out, 12, static_cast<std::uint32_t>(largest));        // mtMaxRecord
  put16(out, 10, static_cast<std::uint16_t>(std::min<std::uint32_t>(mf.objectCount(), 0xFFFF)));
  return out;
}

// GDI trusts the object indexes of a record to lie within the file's object table (reading and
// writing past it otherwise): a record naming an object outside it is not played. The loader
// has checked each record's size, so the index fields are there.
bool emfObjectsInTable(const ENHMETARECORD* record, int objects) {
  const auto index = [&] { return record->dParm[0]; };
  switch (record->iType) {
    case 37:  // SELECTOBJECT
    case 40:  // DELETEOBJECT
    case 48:  // SELECTPALETTE
      return (index() & 0x80000000u) || index() < static_cast<DWORD>(objects);  // a stock object, or ours
    case 38: case 39: case 49: case 82: case 93: case 94: case 95: case 99: case 122:  // the CREATE... records
    case 50: case 51:  // SETPALETTEENTRIES, RESIZEPALETTE
      return index() > 0 && index() < static_cast<DWORD>(objects);  // 0 is the metafile itself
    default:
      return true;
  }
}

bool wmfObjectsInTable(const METARECORD* record, int objects) {
  const auto inTable = [&](int i) { return record->rdParm[i] < objects; };
  switch (record->rdFunction) {
    case 0x012D:  // SELECTOBJECT
    case 0x01F0:  // DELETEOBJECT
    case 0x0234:  // SELECTPALETTE
    case 0x012C:  // SELECTCLIPREGION
    case 0x012B:  // PAINTREGION
    case 0x012A:  // INVERTREGION
      return inTable(0);
    case 0x0228:  // FILLREGION: region, brush
    case 0x0429:  // FRAMEREGION: region, brush
      return inTable(0) && inTable(1);
    default:
      return true;
  }
}

// GDI trusts a record's counts and offsets as well: the elements they claim must lie within the
// record, products taken in 64 bits. A record that claims more is not played.
class Within {
 public:
  Within(const void* record, std::uint64_t size) : p_(static_cast<const std::byte*>(record)), size_(size) {}
  std::uint32_t u32(std::uint64_t at) const { return at + 4 <= size_ ? get(at, 4) : 0; }
  std::uint16_t u16(std::uint64_t at) const { return at + 2 <= size_ ? static_cast<std::uint16_t>(get(at, 2)) : 0; }
  bool has(std::uint64_t at) const { return at <= size_; }
  // `count` elements of `bytes` each from `at`.
  bool fits(std::uint64_t at, std::uint64_t count, std::uint64_t bytes) const {
    return at <= size_ && count <= kMaxElements && count * bytes <= size_ - at;
  }
  // A part given by its offset and size in the record.
  bool part(std::uint64_t offset, std::uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }

 private:
  static constexpr std::uint64_t kMaxElements = 1u << 24;
  std::uint32_t get(std::uint64_t at, int n) const {
    std::uint32_t v = 0;
    std::memcpy(&v, p_ + at, static_cast<std::size_t>(n));
    return v;
  }
  const std::byte* p_;
  std::uint64_t size_;
};

// A bitmap's header at `offBmi` claims no more rows than its `cbBits` bytes hold (uncompressed)
// and no more pixels than the limits allow: GDI reads as many as the header says.
bool dibFits(const Within& r, std::uint64_t offBmi, std::uint64_t cbBits) {
  const auto width = static_cast<std::int32_t>(r.u32(offBmi + 4)), height = static_cast<std::int32_t>(r.u32(offBmi + 8));
  const std::uint64_t bits = r.u16(offBmi + 14), compression = r.u32(offBmi + 16);
  if (width <= 0 || height == 0 || height == INT32_MIN || bits == 0 || bits > 32) return false;
  const std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height < 0 ? -height : height);
  if (w * h > static_cast<std::uint64_t>(kLimits.maxDibPixels)) return false;
  const bool packed = compression == 0 || compression == 3 || compression == 6;  // RGB, BITFIELDS, ALPHABITFIELDS
  return !packed || (w * bits + 31) / 32 * 4 * h <= cbBits;
}

bool emfCountsWithin(const ENHMETARECORD* record) {
  const Within r(record, record->nSize);
  switch (record->iType) {
    case 2: case 3: case 4: case 5: case 6:  // POLYBEZIER ... POLYLINETO: bounds, count, POINTL
      return r.fits(28, r.u32(24), 8);
    case 85: case 86: case 87: case 88: case 89:  // the 16-bit forms: POINTS
      return r.fits(28, r.u32(24), 4);
    case 7: case 8: case 90: case 91: {  // POLYPOLYLINE, POLYPOLYGON and their 16-bit forms
      const std::uint64_t polys = r.u32(24), points = r.u32(28);
      if (!r.fits(32, polys, 4)) return false;
      std::uint64_t sum = 0;
      for (std::uint64_t i = 0; i < polys; ++i) sum += r.u32(32 + 4 * i);
      return sum == points && r.fits(32 + 4 * polys, points, record->iType < 90 ? 8 : 4);
    }
    case 56: case 92: {  // POLYDRAW: points, then one type byte each
      const std::uint64_t n = r.u32(24), size = record->iType == 56 ? 8 : 4;
      return r.fits(28, n, size + 1);
    }
    case 83: case 84: {  // EXTTEXTOUTA/W: the EMRTEXT at 36
      const std::uint64_t chars = r.u32(44), offString = r.u32(48), options = r.u32(52), offDx = r.u32(72);
      const std::uint64_t unit = record->iType == 84 ? 2 : 1;
      const std::uint64_t dxPer = (options & 0x2000) ? 2 : 1;  // ETO_PDY: x and y each
      return r.part(offString, chars * unit) && (chars == 0 || offDx == 0 || r.part(offDx, chars * 4 * dxPer)) &&
             chars <= (1u << 20);
    }
    case 96: case 97: return false;  // POLYTEXTOUT: no producer writes it, GDI reads it loosely
    case 76: case 77: case 78: case 79: case 80: case 81: case 114: case 116: {  // bitmaps
      // offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc sit at type-specific places.
      std::uint64_t at = 0;
      switch (record->iType) {
        case 76: at = 84; break;   // BITBLT
        case 77: at = 100; break;  // STRETCHBLT
        case 78: at = 84; break;   // MASKBLT (the mask's follow; not read)
        case 79: at = 100; break;  // PLGBLT
        case 80: at = 48; break;   // SETDIBITSTODEVICE
        case 81: at = 48; break;   // STRETCHDIBITS
        case 114: at = 100; break; // ALPHABLEND
        case 116: at = 100; break; // TRANSPARENTBLT
      }
      if (!r.has(at + 16)) return record->iType == 76 || record->iType == 77;  // a blt without a source
      const std::uint64_t offBmi = r.u32(at), cbBmi = r.u32(at + 4), offBits = r.u32(at + 8), cbBits = r.u32(at + 12);
      if (cbBmi == 0 && cbBits == 0) return true;
      return cbBmi >= 40 && r.part(offBmi, cbBmi) && r.part(offBits, cbBits) && dibFits(r, offBmi, cbBits);
    }
    case 93: case 94: {  // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT: index, usage, then the DIB
      const std::uint64_t offBmi = r.u32(16), cbBmi = r.u32(20), offBits = r.u32(24), cbBits = r.u32(28);
      return cbBmi >= 40 && r.part(offBmi, cbBmi) && r.part(offBits, cbBits) && dibFits(r, offBmi, cbBits);
    }
    case 95: {  // EXTCREATEPEN: the DIB, then the style entries
      const std::uint64_t offBmi = r.u32(12), cbBmi = r.u32(16), offBits = r.u32(20), cbBits = r.u32(24);
      return r.part(offBmi, cbBmi) && r.part(offBits, cbBits) && r.fits(52, r.u32(48), 4);
    }
    case 70: return r.fits(12, r.u32(8), 1);                 // GDICOMMENT
    case 75: return r.fits(16, r.u32(8), 1);                 // EXTSELECTCLIPRGN
    case 71: return r.fits(32, r.u32(24), 1);                // FILLRGN
    case 72: return r.fits(40, r.u32(24), 1);                // FRAMERGN
    case 73: case 74: return r.fits(28, r.u32(24), 1);       // INVERTRGN, PAINTRGN
    case 49: return r.fits(16, r.u16(14), 4);                // CREATEPALETTE: LOGPALETTE
    case 50: return r.fits(20, r.u32(16), 4);                // SETPALETTEENTRIES
    case 118: {                                              // GRADIENTFILL: vertices, then the mesh
      const std::uint64_t vertices = r.u32(24), meshes = r.u32(28), mode = r.u32(32);
      return r.fits(36, vertices, 16) && r.fits(36 + 16 * vertices, meshes, mode == 2 ? 12 : 8);
    }
    default:
      return true;
  }
}

// A DIB at `at`: header, colour table and rows within the record's `size` bytes.
bool wmfDibFits(const Within& r, std::uint64_t at, std::uint64_t size) {
  const std::uint64_t header = r.u32(at);
  if (header == 12) {  // the OS/2 core header: 16-bit sizes, no compression
    const std::uint64_t w = r.u16(at + 4), h = r.u16(at + 6), bits = r.u16(at + 10);
    const std::uint64_t palette = bits <= 8 ? (std::uint64_t{1} << bits) * 3 : 0;
    return w > 0 && h > 0 && bits > 0 && bits <= 32 && w * h <= static_cast<std::uint64_t>(kLimits.maxDibPixels) &&
           r.part(at, 12 + palette + (w * bits + 31) / 32 * 4 * h);
  }
  if (header < 40 || !r.part(at, header)) return false;
  const std::uint64_t bits = r.u16(at + 14), compression = r.u32(at + 16), used = r.u32(at + 32);
  const std::uint64_t colours = used ? used : bits <= 8 ? std::uint64_t{1} << bits : 0;
  const std::uint64_t masks = compression == 3 && header == 40 ? 12 : 0;
  const std::uint64_t rowsAt = at + header + masks + std::min<std::uint64_t>(colours, 1u << 16) * 4;
  return rowsAt <= size && dibFits(r, at, size - rowsAt);
}

bool wmfCountsWithin(const METARECORD* record) {
  const std::uint64_t size = std::uint64_t{record->rdSize} * 2;
  const Within r(record, size);
  switch (record->rdFunction) {
    case 0x0324: case 0x0325: return r.fits(8, r.u16(6), 4);  // POLYGON, POLYLINE
    case 0x0538: {                                            // POLYPOLYGON
      const std::uint64_t polys = r.u16(6);
      if (!r.fits(8, polys, 2)) return false;
      std::uint64_t sum = 0;
      for (std::uint64_t i = 0; i < polys; ++i) sum += r.u16(8 + 2 * i);
      return r.fits(8 + 2 * polys, sum, 4);
    }
    case 0x0521: return r.fits(8, r.u16(6), 1) && r.has(8 + ((r.u16(6) + 1) & ~1u) + 4);  // TEXTOUT
    case 0x0A32: {  // EXTTEXTOUT: y, x, count, options, [rect], string, [dx]
      const std::uint64_t count = r.u16(10), options = r.u16(12);
      const std::uint64_t at = 14 + ((options & 0x0006) ? 8 : 0);
      return r.fits(at, count, 1);
    }
    case 0x0626: return r.fits(10, r.u16(8), 1);              // ESCAPE
    case 0x00F7: return r.fits(10, r.u16(8), 4);              // CREATEPALETTE
    case 0x0037: case 0x0436: return r.fits(10, r.u16(8), 4); // SETPALENTRIES, ANIMATEPALETTE
    case 0x06FF: {                                            // CREATEREGION: scans of variable size
      return size >= 26 && r.u16(6 + 10) <= (size - 26) / 2 + 1;
    }
    // The bitmap records: the DIB follows the fixed parameters (DIBSTRETCHBLT and DIBBITBLT also
    // come without one, three words shorter, copying from the target itself).
    case 0x0F43: return wmfDibFits(r, 28, size);                       // STRETCHDIB
    case 0x0D33: return wmfDibFits(r, 24, size);                       // SETDIBTODEV
    case 0x0142: return wmfDibFits(r, 10, size);                       // DIBCREATEPATTERNBRUSH
    case 0x0B41: return size <= 26 + 2 || wmfDibFits(r, 26, size);     // DIBSTRETCHBLT
    case 0x0940: return size <= 22 + 2 || wmfDibFits(r, 22, size);     // DIBBITBLT
    case 0x01F9: case 0x0922: case 0x0B23: return false;               // the old device-dependent bitmaps
    default:
      return true;
  }
}

// What one playback keeps between records: how deep SaveDC has gone (a RestoreDC below the bottom
// is not played), and the widest pen worth drawing, in device pixels: a pen wider than the
// target and its surroundings paints nothing more, only takes GDI longer.
// Drawing work is counted as the Qt player counts it, in points weighted by the width of the pen
// that draws them, and playback stops where the budget runs out: Windows' GDI (and Wine's far
// more) takes time in proportion, and no file may keep the program drawing for minutes.
struct Playback {
  long depth = 0;
  long widestPen = 0;
  std::vector<double> penWidth;  // device pixels of the pen at each object index, 0 for no pen
  double pen = 1;                // of the pen selected now
  double work = 0;
};

constexpr double kWorkBudget = 8'000'000;

double devicePenWidth(HDC dc, LONG logical) {
  POINT p[2] = {{0, 0}, {logical, 0}};
  if (!LPtoDP(dc, p, 2)) return 1;
  return std::max(1.0, std::hypot(double(p[1].x - p[0].x), double(p[1].y - p[0].y)));
}

// The points an EMF drawing record draws, 0 for the others.
std::uint64_t emfPoints(const ENHMETARECORD* record) {
  switch (record->iType) {
    case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: case 56: case 92:
    case 7: case 8: case 90: case 91:
      return record->iType == 7 || record->iType == 8 || record->iType == 90 || record->iType == 91 ? record->dParm[5]
                                                                                                    : record->dParm[4];
    default:
      return 0;
  }
}

// The pen width `logical` capped at the playback's widest, in the DC's logical units now.
LONG cappedPenWidth(HDC dc, LONG logical, const Playback& pb) {
  POINT p[2] = {{0, 0}, {pb.widestPen, 0}};
  if (!DPtoLP(dc, p, 2)) return logical;
  const double limit = std::max(1.0, std::hypot(double(p[1].x - p[0].x), double(p[1].y - p[0].y)));
  return std::abs(double(logical)) > limit ? static_cast<LONG>(limit) : logical;
}

// Whether a RestoreDC of `relative` (negative: that many levels up) has a level to go back to.
bool restoreWithin(Playback& pb, long relative) {
  const long to = relative < 0 ? pb.depth + relative : relative;
  if (relative == 0 || to < 0 || to >= pb.depth) return false;
  pb.depth = to;
  return true;
}

// A curved shape whose box, on the device, is many times larger than the target shows at most
// a nearly straight sliver of its outline there, and costs GDI time in proportion to its size:
// it is not drawn.
bool shapeWithinReach(HDC dc, LONG left, LONG top, LONG right, LONG bottom, const Playback& pb) {
  POINT p[2] = {{left, top}, {right, bottom}};
  if (!LPtoDP(dc, p, 2)) return true;
  const double reach = 32.0 * double(pb.widestPen);
  return std::abs(double(p[1].x) - p[0].x) <= reach && std::abs(double(p[1].y) - p[0].y) <= reach;
}

int CALLBACK playEmfRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM data) {
  auto& pb = *reinterpret_cast<Playback*>(data);
  if (!emfObjectsInTable(record, objects) || !emfCountsWithin(record)) return 1;
  switch (record->iType) {
    case 42: case 44: case 45: case 46: case 47: case 55: {  // ELLIPSE, ROUNDRECT, ARC, CHORD, PIE, ARCTO
      const auto* box = reinterpret_cast<const LONG*>(record->dParm);
      if (!shapeWithinReach(dc, box[0], box[1], box[2], box[3], pb)) return 1;
      break;
    }
    default:
      break;
  }
  if (record->iType == 33) {  // SAVEDC
    if (pb.depth >= static_cast<long>(kLimits.maxSaveDepth)) return 1;
    ++pb.depth;
  }
  if (record->iType == 34 && !restoreWithin(pb, static_cast<std::int32_t>(record->dParm[0]))) return 1;
  const DWORD index = record->dParm[0];
  if (pb.penWidth.size() != static_cast<std::size_t>(objects)) pb.penWidth.assign(static_cast<std::size_t>(objects), 0);
  switch (record->iType) {
    case 38: case 95:  // CREATEPEN, EXTCREATEPEN: the width at 16 or 32
      pb.penWidth[index] = devicePenWidth(dc, static_cast<LONG>(record->dParm[record->iType == 38 ? 2 : 6]));
      break;
    case 39: case 82: case 93: case 94: case 49: case 99: case 122:  // other objects at that index
      pb.penWidth[index] = 0;
      break;
    case 37:  // SELECTOBJECT: a pen of ours, or a stock pen
      if (index & 0x80000000u) {
        const DWORD stock = index & 0x7FFFFFFFu;
        if (stock >= 6 && stock <= 8) pb.pen = 1;  // WHITE_PEN, BLACK_PEN, NULL_PEN
      } else if (pb.penWidth[index] > 0) {
        pb.pen = pb.penWidth[index];
      }
      break;
    default:
      break;
  }
  pb.work += 1 + double(emfPoints(record)) * (1 + pb.pen / 4);
  if (pb.work > kWorkBudget) return 0;  // the budget is spent: the rest is not drawn
  // A pen's width, at 16 (CREATEPEN) or 32 (EXTCREATEPEN), capped in a copy of the record.
  const std::size_t widthAt = record->iType == 38 ? 16 : record->iType == 95 ? 32 : 0;
  if (widthAt && record->nSize >= widthAt + 4) {
    std::vector<std::byte> copy(reinterpret_cast<const std::byte*>(record),
                                reinterpret_cast<const std::byte*>(record) + record->nSize);
    LONG width = 0;
    std::memcpy(&width, copy.data() + widthAt, 4);
    width = cappedPenWidth(dc, width, pb);
    std::memcpy(copy.data() + widthAt, &width, 4);
    PlayEnhMetaFileRecord(dc, table, reinterpret_cast<const ENHMETARECORD*>(copy.data()), static_cast<UINT>(objects));
    return 1;
  }
  PlayEnhMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;  // a record GDI cannot play is skipped, as Windows' own playback does
}

int CALLBACK playWmfRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
  auto& pb = *reinterpret_cast<Playback*>(data);
  if (!wmfObjectsInTable(record, objects) || !wmfCountsWithin(record)) return 1;
  // The box of a curved shape: its last four parameters, bottom, right, top, left.
  int boxAt = -1;
  switch (record->rdFunction) {
    case 0x0418: boxAt = 0; break;                          // ELLIPSE
    case 0x061C: boxAt = 2; break;                          // ROUNDRECT: height, width, box
    case 0x0817: case 0x081A: case 0x0830: boxAt = 4; break;  // ARC, PIE, CHORD: end, start, box
    default: break;
  }
  if (boxAt >= 0 && record->rdSize >= static_cast<DWORD>(3 + boxAt + 4)) {
    const auto v = [&](int i) { return static_cast<LONG>(static_cast<std::int16_t>(record->rdParm[boxAt + i])); };
    if (!shapeWithinReach(dc, v(3), v(2), v(1), v(0), pb)) return 1;
  }
  if (record->rdFunction == 0x001E) {  // SAVEDC
    if (pb.depth >= static_cast<long>(kLimits.maxSaveDepth)) return 1;
    ++pb.depth;
  }
  if (record->rdFunction == 0x0127 && !restoreWithin(pb, static_cast<std::int16_t>(record->rdParm[0]))) return 1;
  // WMF polygons hold at most 32767 points a record; the budget counts them and the records.
  const bool poly = record->rdFunction == 0x0324 || record->rdFunction == 0x0325;
  pb.work += 1 + (poly ? record->rdParm[0] : 0);
  if (pb.work > kWorkBudget) return 0;
  if (record->rdFunction == 0x02FA && record->rdSize >= 5) {  // CREATEPENINDIRECT: style, width
    std::vector<WORD> copy(record->rdSize * std::size_t{1});
    std::memcpy(copy.data(), record, copy.size() * 2);
    auto* pen = reinterpret_cast<METARECORD*>(copy.data());
    pen->rdParm[1] = static_cast<WORD>(
        std::min<LONG>(cappedPenWidth(dc, static_cast<std::int16_t>(pen->rdParm[1]), pb), 0x7FFF));
    PlayMetaFileRecord(dc, table, pen, static_cast<UINT>(objects));
    return 1;
  }
  PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;
}

class GdiPlayer final : public MetafilePlayer {
 public:
  void draw(const MetafileGraphic& mf, Canvas& canvas, const Rect& r) const override;
};

void GdiPlayer::draw(const MetafileGraphic& mf, Canvas& canvas, const Rect& r) const {
  Bitmap& bmp = canvas.bitmap();
  const Rect clip = playArea(bmp, r);
  if (clip.empty()) return;

  // A top-down 32-bit DIB over the clipped target: its pixels are our 0xAARRGGBB words.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = clip.width();
  info.bmiHeader.biHeight = -clip.height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    DeleteDC(dc);
    return;
  }
  HGDIOBJ old = SelectObject(dc, dib);
  auto* px = static_cast<Color*>(bits);
  const auto w = static_cast<std::size_t>(clip.width());
  for (int y = clip.top; y < clip.bottom; ++y)
    std::memcpy(px + static_cast<std::size_t>(y - clip.top) * w, bmp.row(y).data() + clip.left, w * sizeof(Color));

  // The target rectangle in the DIB's coordinates; GDI clips to the DIB, which is the clip.
  const RECT target{r.left - clip.left, r.top - clip.top, r.right - clip.left, r.bottom - clip.top};
  Playback playback;
  playback.widestPen = 2L * (clip.width() + clip.height());
  if (mf.format() == Format::Emf) {
    const auto file = checkedEmf(mf);
    if (HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(file.size()), reinterpret_cast<const BYTE*>(file.data()))) {
      EnumEnhMetaFile(dc, emf, playEmfRecord, &playback, &target);
      DeleteEnhMetaFile(emf);
    }
  } else {
    const auto file = checkedWmf(mf);
    if (HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(file.size()), reinterpret_cast<const BYTE*>(file.data()))) {
      // The picture's frame onto the target, as a program plays a WMF; the file's own window
      // records then set the window within it.
      const Frame& f = mf.frame();
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowOrgEx(dc, static_cast<int>(std::lround(f.left)), static_cast<int>(std::lround(f.top)), nullptr);
      SetWindowExtEx(dc, static_cast<int>(std::lround(f.right - f.left)), static_cast<int>(std::lround(f.bottom - f.top)),
                     nullptr);
      SetViewportOrgEx(dc, target.left, target.top, nullptr);
      SetViewportExtEx(dc, r.width(), r.height(), nullptr);
      EnumMetaFile(dc, wmf, playWmfRecord, reinterpret_cast<LPARAM>(&playback));
      DeleteMetaFile(wmf);
    }
  }
  GdiFlush();
  for (int y = clip.top; y < clip.bottom; ++y) {
    const Color* src = px + static_cast<std::size_t>(y - clip.top) * w;
    Color* row = bmp.row(y).data() + clip.left;
    for (std::size_t x = 0; x < w; ++x) row[x] = opaque(src[x]);
  }
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

}  // namespace

const MetafilePlayer& gdiPlayer() {
  static const GdiPlayer player;
  return player;
}

void setUpGdiMetafilePlayer() { usePlayerForPictures(gdiPlayer()); }

}  // namespace kovo::metafile
