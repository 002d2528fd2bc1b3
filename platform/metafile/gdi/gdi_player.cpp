// Metafiles drawn by Windows' GDI. GDI is given a copy of the file made of the records our loader
// checked and nothing else: the header, then those records, then an end record, with the header's
// sizes (and an EMF's frame, which the loader may have corrected) set to match. Each record is then
// played on a device context over a DIB section that holds the canvas's pixels under the target.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gdi_player.h"
#include "graphics/bitmap.h"
#include "metafile/limits.h"
#include "metafile/metafile_graphic.h"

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
  // The handle table GDI makes holds the metafile itself in entry 0: never fewer than one entry.
  put16(out, 56, static_cast<std::uint16_t>(std::clamp<std::uint32_t>(mf.objectCount(), 1, 0xFFFF)));
  // No description, palette or pixel format for GDI to read from where the header says.
  put32(out, 60, 0);  // nDescription
  put32(out, 64, 0);  // offDescription
  put32(out, 68, 0);  // nPalEntries
  if (headerSize >= 100) {
    put32(out, 88, 0);  // cbPixelFormat
    put32(out, 92, 0);  // offPixelFormat
    put32(out, 96, 0);  // bOpenGL
  }
  // The reference device: the file's own where it is of a plausible size, else one of the
  // loader's pixels per millimetre within reason, so that the frame and the metric mapping modes
  // map onto the target by bounded factors.
  const Frame& f = mf.frame();
  std::int32_t device[4];
  std::memcpy(device, out.data() + 72, sizeof device);
  const auto plausible = [](std::int32_t v) { return v >= 1 && v <= 100'000; };
  const auto ratio = [](double pxPerMm) { return std::isfinite(pxPerMm) ? std::clamp(pxPerMm, 1.0 / 64, 1024.0) : 96 / 25.4; };
  const double rx = ratio(f.pxPerMmX), ry = ratio(f.pxPerMmY);
  if (!std::all_of(std::begin(device), std::end(device), plausible) || rx != f.pxPerMmX || ry != f.pxPerMmY) {
    constexpr std::int32_t kMm = 10000;
    const std::int32_t made[4] = {static_cast<std::int32_t>(std::lround(rx * kMm)), static_cast<std::int32_t>(std::lround(ry * kMm)),
                                  kMm, kMm};
    std::memcpy(out.data() + 72, made, sizeof made);
    if (headerSize >= 108) {
      put32(out, 100, kMm * 1000);  // szlMicrometers
      put32(out, 104, kMm * 1000);
    }
  } else if (headerSize >= 108) {  // micrometres where GDI finds them, after the description is gone
    std::int32_t um[2];
    std::memcpy(um, out.data() + 100, sizeof um);
    if (!(um[0] >= 1 && um[1] >= 1 && um[0] <= 100'000'000 && um[1] <= 100'000'000)) {
      put32(out, 100, static_cast<std::uint32_t>(device[2]) * 1000);
      put32(out, 104, static_cast<std::uint32_t>(device[3]) * 1000);
    }
  }
  // The frame, in hundredths of a millimetre (inclusive), where the loader placed the picture.
  const auto hundredths = [](double px, double pxPerMm) {
    const double v = std::round(px / pxPerMm * 100);
    return static_cast<std::int32_t>(std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0);
  };
  const std::int32_t frame[4] = {hundredths(f.left, rx), hundredths(f.top, ry), hundredths(f.right, rx) - 1,
                                 hundredths(f.bottom, ry) - 1};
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
// writing past it otherwise) and a stock object's number to name one that exists: a record naming
// anything else is not played. Entry 0 is the metafile itself. Only SELECTOBJECT may name a stock
// object (any of them) and SELECTPALETTE the default palette; a DELETEOBJECT of a stock object
// means nothing and is not played.
bool stockObjectExists(DWORD number) { return number <= 19 && number != 9; }  // WHITE_BRUSH ... DC_PEN

bool emfObjectsInTable(const ENHMETARECORD* record, int objects) {
  const std::uint64_t size = record->nSize;
  const auto at = [&](std::uint64_t offset) -> std::uint64_t {  // beyond the record: no index
    if (offset + 4 > size) return 0xFFFFFFFFu;
    std::uint32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const std::byte*>(record) + offset, 4);
    return v;
  };
  const auto ours = [&](std::uint64_t index) { return index > 0 && index < static_cast<std::uint64_t>(objects); };
  const std::uint64_t index = at(8);
  switch (record->iType) {
    case 37:  // SELECTOBJECT
      return (index & 0x80000000u) ? stockObjectExists(static_cast<DWORD>(index & 0x7FFFFFFFu)) : ours(index);
    case 48:  // SELECTPALETTE
      return index == (0x80000000u | DEFAULT_PALETTE) || ours(index);
    case 40:   // DELETEOBJECT
    case 38: case 39: case 49: case 82: case 93: case 94: case 95: case 99: case 122:  // the CREATE... records
    case 50: case 51:    // SETPALETTEENTRIES, RESIZEPALETTE
    case 100: case 101:  // SETCOLORSPACE, DELETECOLORSPACE
      return ours(index);
    case 71: case 72:  // FILLRGN, FRAMERGN: bounds, region size, brush
      return ours(at(28));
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

// The mapping GDI applies now, from the records' logical coordinates to the DIB's pixels: the
// world transform, then the window and the viewport, in doubles (GDI's own integers would
// overflow for the very mappings worth refusing).
struct Mapping {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f
  bool ok = true;
  double x(double lx, double ly) const { return a * lx + c * ly + e; }
  double y(double lx, double ly) const { return b * lx + d * ly + f; }
  // How far one logical unit reaches on the device, at most.
  double scale() const { return std::max(std::hypot(a, b), std::hypot(c, d)); }
};

Mapping currentMapping(HDC dc) {
  Mapping m;
  XFORM w{1, 0, 0, 1, 0, 0};
  POINT wo{}, vo{};
  SIZE we{1, 1}, ve{1, 1};
  if (!GetWorldTransform(dc, &w)) w = XFORM{1, 0, 0, 1, 0, 0};
  if (!GetWindowOrgEx(dc, &wo) || !GetWindowExtEx(dc, &we) || !GetViewportOrgEx(dc, &vo) || !GetViewportExtEx(dc, &ve) ||
      we.cx == 0 || we.cy == 0) {
    m.ok = false;
    return m;
  }
  const double sx = double(ve.cx) / we.cx, sy = double(ve.cy) / we.cy;
  m.a = w.eM11 * sx, m.c = w.eM21 * sx, m.e = (double(w.eDx) - wo.x) * sx + vo.x;
  m.b = w.eM12 * sy, m.d = w.eM22 * sy, m.f = (double(w.eDy) - wo.y) * sy + vo.y;
  for (const double v : {m.a, m.b, m.c, m.d, m.e, m.f}) m.ok = m.ok && std::isfinite(v);
  return m;
}

// What one playback keeps between records: how deep SaveDC has gone (a RestoreDC below the bottom
// is not played), the sizes of the pens and fonts at each object index, and the work done.
// Drawing work is counted in points weighted by the width of the pen that draws them, edges by the
// rows they cross, areas by their pixels inside the target and text by its glyphs' size, all under
// the mapping GDI applies; playback stops where the budget runs out: Windows' GDI (and Wine's far
// more) takes time and memory in proportion, and no file may keep the program drawing for minutes.
struct Playback {
  long depth = 0;
  double width = 1, height = 1;  // of the DIB drawn into
  // The widest pen worth drawing, in device pixels: one wider than the target and its surroundings
  // paints nothing more, and one of a few thousand pixels takes GDI hundreds of megabytes.
  double widestPen = 0;
  // How far outside the target a drawn point may lie, and the largest glyphs drawn, in device pixels.
  double reach = 0, largestFont = 0;
  std::vector<double> penWidth;  // device pixels of the pen at each object index, 0 for no pen
  struct Font {
    double height = 0, width = 0;  // logical
    bool set = false;
  };
  std::vector<Font> fonts;
  int font = -1;                 // the index of the font selected now, -1 for a stock one
  Font wmfFont;                  // a WMF's font made last
  double pen = 1;                // of the pen selected now
  double work = 0;

  void sizeTables(int objects) {
    if (penWidth.size() != static_cast<std::size_t>(objects)) {
      penWidth.assign(static_cast<std::size_t>(objects), 0);
      fonts.assign(static_cast<std::size_t>(objects), Font{});
    }
  }
};

constexpr double kWorkBudget = 8'000'000;

double devicePenWidth(const Mapping& m, LONG logical) {
  return std::max(1.0, std::fabs(double(logical)) * m.scale());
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

// The pen width `logical` capped at the playback's widest, in the logical units of `m`.
LONG cappedPenWidth(const Mapping& m, LONG logical, const Playback& pb) {
  const double scale = m.scale();
  if (!(scale > 0)) return std::abs(logical) > 1 ? 1 : logical;
  const double limit = std::max(1.0, std::floor(pb.widestPen / scale));
  return std::fabs(double(logical)) > limit ? static_cast<LONG>(std::min(limit, 2e9)) : logical;
}

// Whether a RestoreDC of `relative` (negative: that many levels up) has a level to go back to.
bool restoreWithin(Playback& pb, long relative) {
  const long to = relative < 0 ? pb.depth + relative : relative;
  if (relative == 0 || to < 0 || to >= pb.depth) return false;
  pb.depth = to;
  return true;
}

// The device extent of what a record draws: its points under the mapping, checked to lie within
// the playback's reach, and what GDI's work on them comes to.
class Extent {
 public:
  Extent(const Mapping& m, const Playback& pb) : m_(m), pb_(pb) {}
  // A point of a figure; `joined` when it continues the figure from the previous point.
  void add(double lx, double ly, bool joined = true) {
    const double x = m_.x(lx, ly), y = m_.y(lx, ly);
    if (!(x >= -pb_.reach && x <= pb_.width + pb_.reach && y >= -pb_.reach && y <= pb_.height + pb_.reach)) inside_ = false;
    if (any_ && joined) {
      rows_ += std::fabs(y - ly_);
      length_ += std::hypot(x - lx_, y - ly_);
    }
    lx_ = x, ly_ = y, any_ = true;
    minX_ = std::min(minX_, x), maxX_ = std::max(maxX_, x), minY_ = std::min(minY_, y), maxY_ = std::max(maxY_, y);
  }
  void box(double l, double t, double r, double b) {
    add(l, t, false), add(r, t), add(r, b), add(l, b), add(l, t);
  }
  bool inside() const { return inside_ && m_.ok; }
  double rows() const { return rows_; }      // edge-row crossings: a fill's scan conversion
  double length() const { return length_; }  // a stroke's length
  // The pixels of the box it covers inside the target.
  double area() const {
    if (!any_) return 0;
    const double w = std::min(maxX_, pb_.width) - std::max(minX_, 0.0), h = std::min(maxY_, pb_.height) - std::max(minY_, 0.0);
    return w > 0 && h > 0 ? w * h : 0;
  }
  double span() const { return any_ ? std::max(maxX_ - minX_, maxY_ - minY_) : 0; }

 private:
  const Mapping& m_;
  const Playback& pb_;
  bool inside_ = true, any_ = false;
  double lx_ = 0, ly_ = 0, rows_ = 0, length_ = 0;
  double minX_ = 1e300, maxX_ = -1e300, minY_ = 1e300, maxY_ = -1e300;
};

// Work units of the parts of a drawing (a unit is one thin point of a polyline).
constexpr double kPerRow = 0.25;        // an edge crossing a row of pixels
constexpr double kPerPixel = 1.0 / 16;  // a pixel filled or copied inside the target
constexpr double kPerLength = 0.25;     // a pixel of outline, per pixel of pen width / 4
constexpr double kPerSourcePixel = 1.0 / 8;

double strokeWork(const Extent& e, double pen) { return e.length() * kPerLength * (1 + pen / 4); }

// A text record's glyphs: the selected font under the mapping within the largest drawn.
bool fontWithinReach(const Mapping& m, const Playback& pb, const Playback::Font& font, std::uint64_t chars, double& work) {
  double h = 16, w = 0;  // a stock font: about 16 logical units high
  if (font.set) {
    h = font.height == 0 ? 16 : std::fabs(font.height);
    w = std::fabs(font.width);
  }
  const double em = std::max(h, w) * m.scale();
  if (!m.ok || !(em <= pb.largestFont)) return false;
  work += double(chars) * (4 + em * em / 64);
  return true;
}

bool textWithinReach(const Mapping& m, const Playback& pb, std::uint64_t chars, double& work) {
  const bool ours = pb.font >= 0 && static_cast<std::size_t>(pb.font) < pb.fonts.size();
  return fontWithinReach(m, pb, ours ? pb.fonts[static_cast<std::size_t>(pb.font)] : Playback::Font{}, chars, work);
}

// An EMF RGNDATA at `at` within `r`: its rectangles within its size, its bounds within reach.
bool emfRegionWithin(const Within& r, std::uint64_t at, std::uint64_t bytes, Extent& e, double& work) {
  if (bytes < 32 || !r.part(at, bytes)) return false;
  const std::uint64_t count = r.u32(at + 8);
  if (count > (bytes - 32) / 16) return false;
  const auto i32 = [&](std::uint64_t o) { return double(static_cast<std::int32_t>(r.u32(o))); };
  e.box(i32(at + 16), i32(at + 20), i32(at + 24), i32(at + 28));
  work += double(count) * 4 + e.rows() * kPerRow + e.area() * kPerPixel;
  return e.inside();
}

// Whether an EMF record draws within reach of the target, and the work it adds.
bool emfDrawingWithinReach(HDC dc, const ENHMETARECORD* record, const Mapping& m, const Playback& pb, double& work) {
  const Within r(record, record->nSize);
  const auto i32 = [&](std::uint64_t at) { return double(static_cast<std::int32_t>(r.u32(at))); };
  const auto i16 = [&](std::uint64_t at) { return double(static_cast<std::int16_t>(r.u16(at))); };
  Extent e(m, pb);
  const std::uint32_t t = record->iType;
  switch (t) {
    case 2: case 3: case 4: case 5: case 6: case 56:  // POLYBEZIER ... POLYLINETO, POLYDRAW
    case 85: case 86: case 87: case 88: case 89: case 92: {  // and the 16-bit forms
      const bool small = t >= 85;
      const std::uint64_t n = r.u32(24);
      for (std::uint64_t i = 0; i < n; ++i)
        small ? e.add(i16(28 + 4 * i), i16(30 + 4 * i)) : e.add(i32(28 + 8 * i), i32(32 + 8 * i));
      work += e.rows() * kPerRow + strokeWork(e, pb.pen) + (t == 3 || t == 86 ? e.area() * kPerPixel : 0);
      return e.inside();
    }
    case 7: case 8: case 90: case 91: {  // POLYPOLYLINE, POLYPOLYGON and the 16-bit forms
      const bool small = t >= 90;
      const std::uint64_t polys = r.u32(24);
      std::uint64_t at = 32 + 4 * polys;
      for (std::uint64_t p = 0; p < polys; ++p) {
        const std::uint64_t n = r.u32(32 + 4 * p);
        for (std::uint64_t i = 0; i < n; ++i, at += small ? 4 : 8)
          small ? e.add(i16(at), i16(at + 2), i > 0) : e.add(i32(at), i32(at + 4), i > 0);
      }
      work += e.rows() * kPerRow + strokeWork(e, pb.pen) + (t == 8 || t == 91 ? e.area() * kPerPixel : 0);
      return e.inside();
    }
    case 54: {  // LINETO, from the current position
      POINT from{};
      GetCurrentPositionEx(dc, &from);
      e.add(from.x, from.y, false);
      e.add(i32(8), i32(12));
      work += strokeWork(e, pb.pen);
      return e.inside();
    }
    case 15: case 27: case 53:  // SETPIXELV, MOVETOEX, EXTFLOODFILL: a point
      e.add(i32(8), i32(12));
      if (t == 53) work += pb.width * pb.height * kPerPixel * 4;
      return e.inside();
    case 42: case 43: case 44: case 45: case 46: case 47: case 55: {  // ELLIPSE ... ARCTO: a box
      e.box(i32(8), i32(12), i32(16), i32(20));
      if (t >= 45) e.add(i32(24), i32(28), false), e.add(i32(32), i32(36), false);
      // A curve's outline: about three times the box's longer side.
      work += 3 * e.span() * kPerLength * (1 + pb.pen / 4) + e.area() * kPerPixel + e.span() * kPerRow;
      return e.inside();
    }
    case 41: {  // ANGLEARC: centre and radius
      const double cx = i32(8), cy = i32(12), radius = double(r.u32(16));
      e.box(cx - radius, cy - radius, cx + radius, cy + radius);
      work += 7 * e.span() * kPerLength * (1 + pb.pen / 4);
      return e.inside();
    }
    case 83: case 84: {  // EXTTEXTOUTA/W: the reference point and the glyphs
      e.add(i32(36), i32(40));
      return e.inside() && textWithinReach(m, pb, r.u32(44), work);
    }
    case 76: case 77: case 78: case 114: case 116: case 81: case 80: case 79: {  // the bitmaps' targets
      if (t == 79) {  // PLGBLT: three corners
        for (int i = 0; i < 3; ++i) e.add(i32(24 + 8 * i), i32(28 + 8 * i), false);
      } else if (t == 81) {  // STRETCHDIBITS
        e.box(i32(24), i32(28), i32(24) + i32(72), i32(28) + i32(76));
      } else if (t == 80) {  // SETDIBITSTODEVICE: the source's size
        e.box(i32(24), i32(28), i32(24) + i32(40), i32(28) + i32(44));
      } else {
        e.box(i32(24), i32(28), i32(24) + i32(32), i32(28) + i32(36));
      }
      // The source: its pixels, as the header in the record claims them (checked to fit).
      const std::uint64_t bmiAt = t == 80 || t == 81 ? 48 : t == 76 || t == 78 ? 84 : 100;
      if (r.has(bmiAt + 16) && r.u32(bmiAt + 4) >= 40) {
        const std::uint64_t offBmi = r.u32(bmiAt);
        const double w = std::fabs(double(static_cast<std::int32_t>(r.u32(offBmi + 4))));
        const double h = std::fabs(double(static_cast<std::int32_t>(r.u32(offBmi + 8))));
        work += w * h * kPerSourcePixel;
      }
      work += e.area() * kPerPixel;
      return e.inside();
    }
    case 71: return emfRegionWithin(r, 32, r.u32(24), e, work);  // FILLRGN
    case 72: return emfRegionWithin(r, 40, r.u32(24), e, work) &&  // FRAMERGN: and its stroke
                    std::fabs(i32(32)) * m.scale() <= pb.widestPen && std::fabs(i32(36)) * m.scale() <= pb.widestPen;
    case 73: case 74: return emfRegionWithin(r, 28, r.u32(24), e, work);  // INVERTRGN, PAINTRGN
    case 75: {  // EXTSELECTCLIPRGN: none (RGN_COPY resets the clip), or a region
      const std::uint64_t bytes = r.u32(8);
      return bytes == 0 || emfRegionWithin(r, 16, bytes, e, work);
    }
    case 118: {  // GRADIENTFILL: the vertices
      const std::uint64_t n = r.u32(24);
      for (std::uint64_t i = 0; i < n; ++i) e.add(i32(36 + 16 * i), i32(40 + 16 * i), false);
      work += double(r.u32(28)) * 16 + e.area() * kPerPixel * 2;
      return e.inside();
    }
    default:
      return true;
  }
}

bool emfDraws(std::uint32_t t) {
  switch (t) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 15: case 27: case 41: case 42: case 43: case 44:
    case 45: case 46: case 47: case 53: case 54: case 55: case 56: case 71: case 72: case 73: case 74: case 75:
    case 76: case 77: case 78: case 79: case 80: case 81: case 83: case 84: case 85: case 86: case 87: case 88:
    case 89: case 90: case 91: case 92: case 114: case 116: case 118:
      return true;
    default:
      return false;
  }
}

// A font's escapement and orientation, in tenths of a degree, within one turn either way (a
// copy's field at `at`).
void oneTurn(std::byte* at) {
  std::int32_t v = 0;
  std::memcpy(&v, at, 4);
  if (v > 3600 || v < -3600) v %= 3600;
  std::memcpy(at, &v, 4);
}

int CALLBACK playEmfRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM data) {
  auto& pb = *reinterpret_cast<Playback*>(data);
  if (!emfObjectsInTable(record, objects) || !emfCountsWithin(record)) return 1;
  const std::uint32_t t = record->iType;
  const Mapping m = currentMapping(dc);
  double work = 1 + double(emfPoints(record)) * (1 + pb.pen / 4);
  if (emfDraws(t) && !emfDrawingWithinReach(dc, record, m, pb, work)) return 1;
  if (t == 33) {  // SAVEDC
    if (pb.depth >= static_cast<long>(kLimits.maxSaveDepth)) return 1;
    ++pb.depth;
  }
  if (t == 34 && !restoreWithin(pb, static_cast<std::int32_t>(record->dParm[0]))) return 1;
  const DWORD index = record->dParm[0];
  pb.sizeTables(objects);
  switch (t) {
    case 38: case 95:  // CREATEPEN, EXTCREATEPEN: the width at 16 or 32
      pb.penWidth[index] = devicePenWidth(m, static_cast<LONG>(record->dParm[t == 38 ? 2 : 6]));
      pb.fonts[index] = {};
      break;
    case 82: {  // EXTCREATEFONTINDIRECTW: height and width at 12 and 16
      pb.penWidth[index] = 0;
      pb.fonts[index] = {double(static_cast<LONG>(record->dParm[1])), double(static_cast<LONG>(record->dParm[2])), true};
      break;
    }
    case 39: case 93: case 94: case 49: case 99: case 122:  // other objects at that index
      pb.penWidth[index] = 0;
      pb.fonts[index] = {};
      break;
    case 37:  // SELECTOBJECT: a pen or a font of ours, or a stock one
      if (index & 0x80000000u) {
        const DWORD stock = index & 0x7FFFFFFFu;
        if (stock >= 6 && stock <= 8) pb.pen = 1;  // WHITE_PEN, BLACK_PEN, NULL_PEN
        if (stock >= 10 && stock <= 17 && stock != 15) pb.font = -1;
      } else if (pb.penWidth[index] > 0) {
        pb.pen = std::min(pb.penWidth[index], pb.widestPen);
      } else if (pb.fonts[index].set) {
        const int before = pb.font;
        pb.font = static_cast<int>(index);
        double ignored = 0;
        if (!textWithinReach(m, pb, 0, ignored)) {  // GDI would make its glyphs at this size
          pb.font = before;
          return 1;
        }
      }
      break;
    default:
      break;
  }
  pb.work += work;
  if (!(pb.work <= kWorkBudget)) return 0;  // the budget is spent: the rest is not drawn
  // A pen's width (at 16 for CREATEPEN, at 32 for EXTCREATEPEN) capped, a font's angles within
  // a turn, in a copy of the record.
  if (t == 38 || t == 95 || t == 82) {
    std::vector<std::byte> copy(reinterpret_cast<const std::byte*>(record),
                                reinterpret_cast<const std::byte*>(record) + record->nSize);
    if (t == 82) {
      oneTurn(copy.data() + 20);
      oneTurn(copy.data() + 24);
    } else {
      const std::size_t widthAt = t == 38 ? 16 : 32;
      LONG width = 0;
      std::memcpy(&width, copy.data() + widthAt, 4);
      width = cappedPenWidth(m, width, pb);
      std::memcpy(copy.data() + widthAt, &width, 4);
    }
    PlayEnhMetaFileRecord(dc, table, reinterpret_cast<const ENHMETARECORD*>(copy.data()), static_cast<UINT>(objects));
    return 1;
  }
  PlayEnhMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;  // a record GDI cannot play is skipped, as Windows' own playback does
}

// Whether a WMF record draws within reach of the target, and the work it adds.
bool wmfDrawingWithinReach(HDC dc, const METARECORD* record, const Mapping& m, const Playback& pb, double& work) {
  const std::uint64_t size = std::uint64_t{record->rdSize} * 2;
  const Within r(record, size);
  const auto v = [&](std::uint64_t word) { return double(static_cast<std::int16_t>(r.u16(6 + 2 * word))); };
  Extent e(m, pb);
  const auto box = [&](std::uint64_t at) { e.box(v(at + 3), v(at + 2), v(at + 1), v(at)); };  // bottom, right, top, left
  switch (record->rdFunction) {
    case 0x0324: case 0x0325: {  // POLYGON, POLYLINE
      const std::uint64_t n = r.u16(6);
      for (std::uint64_t i = 0; i < n; ++i) e.add(v(1 + 2 * i), v(2 + 2 * i));
      work += e.rows() * kPerRow + strokeWork(e, pb.pen) + (record->rdFunction == 0x0324 ? e.area() * kPerPixel : 0);
      return e.inside();
    }
    case 0x0538: {  // POLYPOLYGON
      const std::uint64_t polys = r.u16(6);
      std::uint64_t at = 1 + polys;
      for (std::uint64_t p = 0; p < polys; ++p) {
        const std::uint64_t n = r.u16(8 + 2 * p);
        for (std::uint64_t i = 0; i < n; ++i, at += 2) e.add(v(at), v(at + 1), i > 0);
      }
      work += e.rows() * kPerRow + strokeWork(e, pb.pen) + e.area() * kPerPixel;
      return e.inside();
    }
    case 0x0213: {  // LINETO: y, x
      POINT from{};
      GetCurrentPositionEx(dc, &from);
      e.add(from.x, from.y, false);
      e.add(v(1), v(0));
      work += strokeWork(e, pb.pen);
      return e.inside();
    }
    case 0x0214: case 0x041F: case 0x0419: case 0x0548:  // MOVETO, SETPIXEL, FLOODFILL, EXTFLOODFILL
      e.add(record->rdFunction == 0x0214 ? v(1) : v(3), record->rdFunction == 0x0214 ? v(0) : v(2));
      if (record->rdFunction == 0x0419 || record->rdFunction == 0x0548) work += pb.width * pb.height * kPerPixel * 4;
      return e.inside();
    case 0x041B: case 0x0418: case 0x061C: case 0x0817: case 0x081A: case 0x0830: {  // RECTANGLE ... CHORD
      const std::uint64_t at = record->rdFunction == 0x061C ? 2 : record->rdFunction == 0x041B || record->rdFunction == 0x0418 ? 0 : 4;
      box(at);
      work += 3 * e.span() * kPerLength * (1 + pb.pen / 4) + e.area() * kPerPixel + e.span() * kPerRow;
      return e.inside();
    }
    case 0x0521: {  // TEXTOUT: count, string, y, x
      const std::uint64_t n = r.u16(6), words = (n + 1) / 2;
      e.add(v(2 + words), v(1 + words));
      return e.inside() && fontWithinReach(m, pb, pb.wmfFont, n, work);
    }
    case 0x0A32:  // EXTTEXTOUT: y, x, count
      e.add(v(1), v(0));
      return e.inside() && fontWithinReach(m, pb, pb.wmfFont, r.u16(10), work);
    case 0x0F43: case 0x0B41: case 0x0940: case 0x0D33: {  // the bitmaps: the target's corner and size
      std::uint64_t x = 0, y = 0, w = 0, h = 0;
      switch (record->rdFunction) {
        case 0x0F43: x = 10, y = 9, w = 8, h = 7; break;  // STRETCHDIB
        case 0x0B41: x = 9, y = 8, w = 7, h = 6; break;   // DIBSTRETCHBLT
        case 0x0940: x = 7, y = 6, w = 5, h = 4; break;   // DIBBITBLT
        default: x = 8, y = 7, w = 6, h = 5; break;       // SETDIBTODEV
      }
      e.box(v(x), v(y), v(x) + v(w), v(y) + v(h));
      work += e.area() * kPerPixel + double(size) * kPerSourcePixel;
      return e.inside();
    }
    default:
      return true;
  }
}

int CALLBACK playWmfRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
  auto& pb = *reinterpret_cast<Playback*>(data);
  if (!wmfObjectsInTable(record, objects) || !wmfCountsWithin(record)) return 1;
  const Mapping m = currentMapping(dc);
  double work = 1;
  if (!wmfDrawingWithinReach(dc, record, m, pb, work)) return 1;
  if (record->rdFunction == 0x001E) {  // SAVEDC
    if (pb.depth >= static_cast<long>(kLimits.maxSaveDepth)) return 1;
    ++pb.depth;
  }
  if (record->rdFunction == 0x0127 && !restoreWithin(pb, static_cast<std::int16_t>(record->rdParm[0]))) return 1;
  // WMF polygons hold at most 32767 points a record; the budget counts them and the records.
  const bool poly = record->rdFunction == 0x0324 || record->rdFunction == 0x0325;
  work += poly ? record->rdParm[0] * (1 + pb.pen / 4) : 0;
  pb.work += work;
  if (!(pb.work <= kWorkBudget)) return 0;
  if (record->rdFunction == 0x02FA && record->rdSize >= 5) {  // CREATEPENINDIRECT: style, width
    std::vector<WORD> copy(record->rdSize * std::size_t{1});
    std::memcpy(copy.data(), record, copy.size() * 2);
    auto* pen = reinterpret_cast<METARECORD*>(copy.data());
    const LONG width = cappedPenWidth(m, static_cast<std::int16_t>(pen->rdParm[1]), pb);
    pen->rdParm[1] = static_cast<WORD>(std::min<LONG>(width, 0x7FFF));
    pb.pen = std::min(devicePenWidth(m, width), pb.widestPen);  // WMF pens are selected as made, mostly
    PlayMetaFileRecord(dc, table, pen, static_cast<UINT>(objects));
    return 1;
  }
  if (record->rdFunction == 0x02FB && record->rdSize >= 3 + 4) {  // CREATEFONTINDIRECT: height, width, angles
    std::vector<WORD> copy(record->rdSize * std::size_t{1});
    std::memcpy(copy.data(), record, copy.size() * 2);
    auto* font = reinterpret_cast<METARECORD*>(copy.data());
    for (int i : {2, 3}) {
      const auto angle = static_cast<std::int16_t>(font->rdParm[i]);
      if (angle > 3600 || angle < -3600) font->rdParm[i] = static_cast<WORD>(angle % 3600);
    }
    // A WMF's objects take the lowest free index, which GDI keeps to itself, so that every font is
    // made (a font left out would move the objects after it): one larger than the largest glyphs
    // drawn is made at that size, and text is judged by the font made last.
    Playback::Font f{double(static_cast<std::int16_t>(font->rdParm[0])), double(static_cast<std::int16_t>(font->rdParm[1])), true};
    double ignored = 0;
    if (!fontWithinReach(m, pb, f, 0, ignored)) {
      const double em = std::max(std::fabs(f.height), std::fabs(f.width)) * m.scale();
      const double shrink = m.ok && em > 0 && std::isfinite(em) ? pb.largestFont / em : 0;
      for (int i : {0, 1}) {
        const double v = std::trunc(static_cast<std::int16_t>(font->rdParm[i]) * shrink);
        font->rdParm[i] = static_cast<WORD>(static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0)));
      }
      if (font->rdParm[0] == 0) font->rdParm[0] = 1;  // 0 would mean the default height
      f = {double(static_cast<std::int16_t>(font->rdParm[0])), double(static_cast<std::int16_t>(font->rdParm[1])), true};
    }
    pb.wmfFont = f;
    PlayMetaFileRecord(dc, table, font, static_cast<UINT>(objects));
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
  playback.width = clip.width();
  playback.height = clip.height();
  playback.widestPen = std::min(kLimits.maxGdiPenPixels, 2.0 * (clip.width() + clip.height()));
  playback.reach = 64.0 * (clip.width() + clip.height());
  playback.largestFont = std::min(kLimits.maxGdiGlyphPixels, 2.0 * (clip.width() + clip.height()));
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

}  // namespace kovo::metafile
