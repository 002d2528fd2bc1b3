// EMF records to device calls. Each record's parameters are read through a RecordReader over
// exactly that record, so nothing read can lie outside it.
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "dib.h"
#include "emf_objects.h"
#include "fonts.h"
#include "metafile/gdi_constants.h"
#include "metafile/record_reader.h"
#include "metafile/record_types.h"
#include "record_players.h"

namespace kovo::metafile {

using namespace gdi;

namespace {

// Plays the records in file order against one Device. play() gives each record a reader of its
// own, one() takes the fields in stored order and calls the device, and the helpers decode layouts
// that several record types share. The object table lives here, while the drawing state belongs to
// the Device, though one() edits some of its fields directly. A record that fails a check is
// skipped by itself and playing goes on with the next.
class EmfPlayer {
 public:
  EmfPlayer(const MetafileGraphic& mf, Device& dev) : mf_(mf), dev_(dev), objects_(mf.objectCount()) {}

  void play() {
    const auto bytes = mf_.bytes();
    for (const Record& rec : mf_.records()) {
      // Once the device's budget is spent, playing stops and what has been drawn so far stays.
      if (dev_.exhausted()) break;
      // Reading starts at 8, past the type and size words, but the span begins at the record's
      // start because the offsets stored in records count from there.
      RecordReader r(bytes.subspan(rec.offset, rec.size), 8);
      if (rec.type == emr::Eof) break;
      one(rec.type, r);
    }
  }

 private:
  QPointF pointl(RecordReader& r) {
    // Two declarators fix the order of the reads. As two arguments of one call they could be
    // evaluated either way round, swapping x and y.
    const double x = r.i32(), y = r.i32();
    return {x, y};
  }
  QRectF rectl(RecordReader& r) {
    // The corners stay as recorded, so the rectangle may have a negative width or height.
    const double l = r.i32(), t = r.i32(), rr = r.i32(), b = r.i32();
    return QRectF(QPointF(l, t), QPointF(rr, b));
  }

  ObjectRef* slot(std::uint32_t index) {
    // Index 0 is the metafile's own entry in the handle table, so no object may go there. The
    // upper bound keeps a single record from growing the table without limit: with 4 slots, index
    // 9 resizes it to 10. That resize can move the slots, so use the returned pointer before
    // calling slot() again.
    if (index == 0 || index >= kLimits.maxObjects) return nullptr;
    if (index >= objects_.size()) objects_.resize(index + 1);
    return &objects_[index];
  }

  void store(std::uint32_t index, std::shared_ptr<GdiObject> o) {
    if (ObjectRef* s = slot(index)) *s = std::move(o);
  }

  std::optional<QImage> dib(RecordReader& r, std::uint32_t usage, std::uint32_t offBmi, std::uint32_t cbBmi,
                            std::uint32_t offBits, std::uint32_t cbBits, bool alpha = false, std::uint32_t scans = 0) {
    const auto info = r.range(offBmi, cbBmi);
    const auto bits = r.range(offBits, cbBits);
    if (info.empty()) return std::nullopt;
    // Decoding reads every pixel of the bitmap, however small it is drawn.
    const auto size = dibSize(info);
    // The cost is asked for before decoding: a 100 by 50 bitmap needs 10000 units. The 64-bit
    // product keeps large sides from overflowing.
    if (size && !dev_.afford(2 * std::int64_t{size->width()} * size->height())) return std::nullopt;
    return decodeDib(info, bits, usage == DibPalColors, alpha, scans);
  }

  void polyCommon(std::uint32_t type, RecordReader& r) {
    r.skip(16);  // bounds
    const std::uint32_t n = r.u32();
    // This relies on the numbering of the record types: the five with 32-bit points come first and
    // end at PolylineTo, and their 16-bit forms lie above it.
    const bool wide = type <= emr::PolylineTo;
    if (!r.points(n, wide, pts_)) return;
    switch (type) {
      case emr::PolyBezier: case emr::PolyBezier16: dev_.polyBezier(pts_); break;
      case emr::Polygon: case emr::Polygon16: dev_.polygon(pts_); break;
      case emr::Polyline: case emr::Polyline16: dev_.polyline(pts_); break;
      case emr::PolyBezierTo: case emr::PolyBezierTo16: dev_.polyBezierTo(pts_); break;
      // Only PolylineTo and PolylineTo16 get here, since one() sends no other types than these
      // ten. A type added there needs a case of its own.
      default: dev_.polylineTo(pts_); break;
    }
  }

  void polyPoly(std::uint32_t type, RecordReader& r) {
    r.skip(16);
    const std::uint32_t nPolys = r.u32(), total = r.u32();
    // Checked before the vector is sized, so a false count cannot cause a large allocation.
    if (nPolys > kLimits.maxPolygonsPerRecord || !r.fits(nPolys, 4)) return;
    std::vector<std::uint32_t> counts(nPolys);
    std::uint64_t sum = 0;
    // The sum has 64 bits because counts from the record could wrap a 32-bit one: two counts of
    // 0x80000000 would add up to 0 and pass the test below.
    for (auto& c : counts) sum += (c = r.u32());
    if (sum > total) return;
    const bool wide = type == emr::PolyPolyline || type == emr::PolyPolygon;
    if (!r.points(static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu)), wide, pts_)) return;
    std::vector<QPolygonF> polys;
    std::size_t at = 0;
    for (std::uint32_t c : counts) {
      // Each polygon is the next slice of the shared point list: counts 3 and 4 take points 0 to 2
      // and then 3 to 6. The test of the sum and the successful read of all points keep every
      // slice inside pts_.
      polys.emplace_back(QPolygonF(QList<QPointF>(pts_.begin() + static_cast<std::ptrdiff_t>(at),
                                                  pts_.begin() + static_cast<std::ptrdiff_t>(at + c))));
      at += c;
    }
    if (type == emr::PolyPolygon || type == emr::PolyPolygon16)
      dev_.polyPolygon(polys);
    else
      dev_.polyPolyline(polys);
  }

  std::optional<QRegion> region(RecordReader& r, std::uint32_t cb) {
    // The region header alone takes 32 bytes, so a smaller size cannot hold one. An empty result
    // means unusable data, and the callers then leave out the drawing or clipping.
    if (cb < 32 || cb > r.remaining()) return std::nullopt;
    r.u32();  // dwSize
    r.u32();  // iType
    const std::uint32_t n = r.u32();
    r.u32();  // nRgnSize
    r.skip(16);
    if (n > kLimits.maxClipRects || !r.fits(n, 16)) return std::nullopt;
    std::vector<QRectF> rects;
    rects.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const double l = r.i32(), t = r.i32(), rr = r.i32(), b = r.i32();
      // Empty and inverted rectangles cover nothing and are left out. If none remain, the empty
      // list is still converted, so that is not treated as a failure.
      if (rr > l && b > t) rects.emplace_back(QPointF(l, t), QPointF(rr, b));
    }
    // Charged by the declared count, including rectangles dropped above: 200 of them cost 10000
    // units.
    dev_.charge(std::int64_t{n} * 50);
    return dev_.deviceRectsToOutput(rects);
  }

  const LogBrush* brushAt(std::uint32_t ih) {
    if (ih & kStockObjectFlag) {
      auto s = Device::stockObject(ih & ~kStockObjectFlag);
      // The caller gets a bare pointer into the object, so this member keeps a stock brush alive
      // after the local reference goes. It holds until the next stock lookup; a pointer to a table
      // brush lasts only while its slot keeps that object.
      stockHold_ = s;
      return s && s->kind == GdiObject::Kind::Brush ? &s->brush : nullptr;
    }
    if (ih >= objects_.size() || !objects_[ih] || objects_[ih]->kind != GdiObject::Kind::Brush) return nullptr;
    return &objects_[ih]->brush;
  }

  QString decode(std::span<const std::byte> str, bool wide) const {
    const LogFont lf = dev_.state().font ? dev_.state().font->font : LogFont{};
    // The encoding follows the font selected now, so the same bytes can decode differently after
    // another font is selected. With no font selected, a default LogFont decides.
    const FontEncoding enc = chooseFace(lf.face, lf.pitchAndFamily).encoding;
    if (wide) {
      std::vector<char16_t> u(str.size() / 2);
      // Units are put together from single bytes, low byte first, because the string may start at
      // an odd address and the host's byte order must not matter.
      for (std::size_t i = 0; i < u.size(); ++i)
        u[i] = static_cast<char16_t>(std::to_integer<unsigned>(str[2 * i]) | (std::to_integer<unsigned>(str[2 * i + 1]) << 8));
      return decodeWideText(u, enc);
    }
    return decodeText(std::span(reinterpret_cast<const std::uint8_t*>(str.data()), str.size()), lf.charset, enc);
  }

  // One EMRTEXT at the reader's position; its offsets count from the record's start.
  void emrText(RecordReader& r, bool wide) {
    const QPointF ref = pointl(r);
    const std::uint32_t n = r.u32(), offString = r.u32(), options = r.u32();
    const QRectF rc = rectl(r);
    const std::uint32_t offDx = r.u32();
    // All fixed fields have been read by now, so one test covers them, and the character limit
    // applies before any string is decoded.
    if (!r.ok() || n > kLimits.maxTextChars) return;
    const auto str = r.range(offString, std::uint64_t{n} * (wide ? 2 : 1));
    // An empty range for a nonzero count means that the string lies outside the record. A count of
    // 0 goes on, since the text call may still have a rectangle to fill.
    if (n > 0 && str.empty()) return;
    const QString s = decode(str, wide);
    const bool pairs = options & EtoPdy;
    std::vector<double> dx;
    if (offDx != 0) {
      // With ETO_PDY each character has two advances, across and down: 5 characters take 10
      // values, or 40 bytes. The 64-bit count keeps the doubling from wrapping.
      const std::uint64_t count = std::uint64_t{n} * (pairs ? 2 : 1);
      const auto d = r.range(offDx, count * 4);
      // Advances that do not fit are ignored and the text is drawn without them, unlike a bad
      // string, which drops the text.
      if (!d.empty()) {
        RecordReader dr(d, 0);
        dx.resize(static_cast<std::size_t>(count));
        for (auto& v : dx) v = dr.i32();
      }
    }
    std::optional<QRectF> clip;
    // Without one of these flags the rectangle has no use, so the device is not given one.
    if (options & (EtoOpaque | EtoClipped)) clip = rc;
    dev_.text(ref, s, options, clip, dx, pairs);
  }

  void text(std::uint32_t type, RecordReader& r) {
    r.skip(16);  // bounds
    r.u32();     // graphics mode
    r.f32();
    r.f32();
    emrText(r, type == emr::ExtTextOutW);
  }

  // Several strings, each with its own reference point, options and advances.
  void polyText(std::uint32_t type, RecordReader& r) {
    r.skip(16 + 12);  // bounds, graphics mode, scales
    const std::uint32_t count = r.u32();
    // One EMRTEXT has 40 fixed bytes: 8 for the point, 12 for count, offset and options, 16 for
    // the rectangle and 4 for the advances' offset.
    if (!r.fits(count, 40)) return;
    for (std::uint32_t i = 0; i < count && !dev_.exhausted(); ++i) emrText(r, type == emr::PolyTextOutW);
  }

  // The compact form: no advances; the rectangle only without ETO_NO_RECT, and 8-bit characters
  // with ETO_SMALL_CHARS.
  void smallText(RecordReader& r) {
    const QPointF ref = pointl(r);
    const std::uint32_t n = r.u32(), options = r.u32();
    r.u32();  // graphics mode
    r.f32();
    r.f32();
    std::optional<QRectF> rect;
    // The string follows directly after these fields, so a rectangle that is present must be read
    // even if it is dropped further down.
    if (!(options & EtoNoRect)) rect = rectl(r);
    if (!r.ok() || n > kLimits.maxTextChars) return;
    const bool wide = !(options & EtoSmallChars);
    const std::uint64_t bytes = std::uint64_t{n} * (wide ? 2 : 1);
    if (bytes > r.remaining()) return;
    // range() counts from the record's start, so the current position is worked out from what is
    // left: 10 bytes remaining of 60 give offset 50.
    const std::size_t at = r.record().size() - r.remaining();
    const QString s = decode(r.range(at, bytes), wide);
    if (!(options & (EtoOpaque | EtoClipped))) rect.reset();
    // The two flags removed here only describe how the record is laid out, which has been dealt
    // with by now.
    dev_.text(ref, s, options & ~std::uint32_t{EtoNoRect | EtoSmallChars}, rect, {}, false);
  }

  void one(std::uint32_t type, RecordReader& r) {
    // Fetched again for each record, so that a SaveDC or RestoreDC in between is followed.
    DcState& st = dev_.state();
    switch (type) {
      case emr::PolyBezier: case emr::Polygon: case emr::Polyline: case emr::PolyBezierTo:
      case emr::PolylineTo: case emr::PolyBezier16: case emr::Polygon16: case emr::Polyline16:
      case emr::PolyBezierTo16: case emr::PolylineTo16:
        polyCommon(type, r);
        break;
      case emr::PolyPolyline: case emr::PolyPolygon: case emr::PolyPolyline16: case emr::PolyPolygon16:
        polyPoly(type, r);
        break;
      case emr::PolyDraw: case emr::PolyDraw16: {
        r.skip(16);
        const std::uint32_t n = r.u32();
        // The type bytes come after all the points, one for each, so the points must be read
        // before fits() can test for the types.
        if (!r.points(n, type == emr::PolyDraw, pts_) || !r.fits(n, 1)) return;
        std::vector<std::uint8_t> types(n);
        for (auto& t : types) t = r.u8();
        dev_.polyDraw(pts_, types);
        break;
      }
      case emr::SetWindowExtEx: { const QPointF p = pointl(r); dev_.setWindowExt(p); break; }
      case emr::SetWindowOrgEx: { const QPointF p = pointl(r); dev_.setWindowOrg(p); break; }
      case emr::SetViewportExtEx: { const QPointF p = pointl(r); dev_.setViewportExt(p); break; }
      case emr::SetViewportOrgEx: { const QPointF p = pointl(r); dev_.setViewportOrg(p); break; }
      case emr::SetBrushOrgEx: { const int x = r.i32(), y = r.i32(); st.brushOrg = QPoint(x, y); break; }
      case emr::SetPixelV: {
        const QPointF p = pointl(r);
        dev_.setPixel(p, colorRef(r.u32()));
        break;
      }
      case emr::SetMapMode: dev_.setMapMode(static_cast<int>(r.u32())); break;
      case emr::SetBkMode: st.bkMode = static_cast<int>(r.u32()); break;
      case emr::SetPolyFillMode: st.polyFillMode = static_cast<int>(r.u32()); break;
      case emr::SetRop2: st.rop2 = static_cast<int>(r.u32()); break;
      case emr::SetTextAlign: st.textAlign = r.u32(); break;
      case emr::SetTextColor: st.textColor = colorRef(r.u32()); break;
      case emr::SetBkColor: st.bkColor = colorRef(r.u32()); break;
      case emr::SetArcDirection: st.arcDirection = static_cast<int>(r.u32()); break;
      case emr::OffsetClipRgn: dev_.offsetClip(pointl(r)); break;
      case emr::MoveToEx: dev_.moveTo(pointl(r)); break;
      case emr::LineTo: dev_.lineTo(pointl(r)); break;
      case emr::ExcludeClipRect: dev_.excludeClipRect(rectl(r)); break;
      case emr::IntersectClipRect: dev_.intersectClipRect(rectl(r)); break;
      case emr::ScaleViewportExtEx: case emr::ScaleWindowExtEx: {
        const double xn = r.i32(), xd = r.i32(), yn = r.i32(), yd = r.i32();
        // A zero denominator leaves both extents as they were, even if only one axis has it.
        if (xd == 0 || yd == 0) break;
        // Worked out in doubles, so nothing is cut off between the steps: an extent of 25 scaled
        // by 3 over 2 becomes 37.5.
        if (type == emr::ScaleViewportExtEx)
          dev_.setViewportExt(QPointF(st.viewportExt.x() * xn / xd, st.viewportExt.y() * yn / yd));
        else
          dev_.setWindowExt(QPointF(st.windowExt.x() * xn / xd, st.windowExt.y() * yn / yd));
        break;
      }
      case emr::SaveDC: dev_.saveDC(); break;
      case emr::RestoreDC: dev_.restoreDC(r.i32()); break;
      case emr::SetWorldTransform: case emr::ModifyWorldTransform: {
        const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32(), dx = r.f32(), dy = r.f32();
        const QTransform x(m11, m12, m21, m22, dx, dy);
        // SetWorldTransform has no mode word, so none may be read for it, or the ok() test below
        // would fail a complete record.
        const std::uint32_t mode = type == emr::SetWorldTransform ? MwtSet : r.u32();
        if (!r.ok()) break;
        switch (mode) {
          case MwtIdentity: st.world = QTransform(); break;
          // QTransform applies the left factor first. With a world that moves x by 10 and a new
          // matrix that doubles it, x = 5 becomes 20 here, but 30 with the right multiply below.
          case MwtLeftMultiply: st.world = x * st.world; break;
          case MwtRightMultiply: st.world = st.world * x; break;
          case MwtSet: st.world = x; break;
          default: break;
        }
        // A matrix without an inverse, such as one that scales x by 0, gives way to the identity,
        // so the world transform can be inverted after this record.
        if (!st.world.isInvertible()) st.world = QTransform();
        break;
      }
      case emr::SelectObject: {
        const std::uint32_t ih = r.u32();
        ObjectRef o;
        // The flag bit tells stock objects from table indices. It is tested first, as a flagged
        // value is no position in objects_.
        if (ih & kStockObjectFlag)
          o = Device::stockObject(ih & ~kStockObjectFlag);
        else if (ih < objects_.size())
          o = objects_[ih];
        // An unknown index or a deleted object leaves the current selection alone. A palette
        // passes this test but matches none of the kinds below.
        if (!o) break;
        if (o->kind == GdiObject::Kind::Pen) dev_.selectPen(o);
        else if (o->kind == GdiObject::Kind::Brush) dev_.selectBrush(o);
        else if (o->kind == GdiObject::Kind::Font) dev_.selectFont(o);
        break;
      }
      case emr::DeleteObject: {
        const std::uint32_t ih = r.u32();
        // This drops only the table's reference; an object that is still shared elsewhere lives on
        // until its last holder lets go.
        if (ih < objects_.size()) objects_[ih].reset();
        break;
      }
      case emr::CreatePen: case emr::ExtCreatePen: case emr::CreateBrushIndirect: case emr::ExtCreateFontIndirectW: {
        const std::uint32_t ih = r.u32();
        // A record that cannot be read leaves whatever the slot held before.
        if (auto o = createdObject(type, r)) store(ih, o);
        break;
      }
      case emr::CreateMonoBrush: case emr::CreateDibPatternBrushPt: {
        const std::uint32_t ih = r.u32(), usage = r.u32(), offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(),
                            cbBits = r.u32();
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiObject::Kind::Brush;
        o->brush.style = BsDibPattern;
        if (auto img = dib(r, usage, offBmi, cbBmi, offBits, cbBits)) {
          // The colours are fixed when the brush is created: a later SetTextColor or SetBkColor
          // does not change it. Greys up to 127 take the text colour and lighter ones the
          // background. The image is in a 32-bit format, so its rows can be walked as QRgb.
          if (type == emr::CreateMonoBrush) {
            // Monochrome patterns take the text and background colours.
            for (int y = 0; y < img->height(); ++y) {
              auto* row = reinterpret_cast<QRgb*>(img->scanLine(y));
              for (int x = 0; x < img->width(); ++x)
                row[x] = qGray(row[x]) < 128 ? (0xFF000000u | (st.textColor & 0xFFFFFFu)) : (0xFF000000u | (st.bkColor & 0xFFFFFFu));
            }
          }
          o->brush.pattern = *img;
          o->brush.color = img->pixel(0, 0);
        }
        // Without a usable bitmap the brush becomes solid grey but is still stored, so selecting
        // its index does not silently keep the earlier brush.
        if (o->brush.pattern.isNull()) o->brush.style = BsSolid, o->brush.color = clGray;
        store(ih, o);
        break;
      }
      case emr::CreatePalette: {
        // The palette's entries are not read. The object only takes its slot, replacing any older
        // one there, so that selecting this index does nothing.
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiObject::Kind::Palette;
        store(r.u32(), o);
        break;
      }
      case emr::AngleArc: {
        const QPointF c = pointl(r);
        const double radius = r.u32(), a = r.f32(), s = r.f32();
        if (r.ok()) dev_.angleArc(c, radius, a, s);
        break;
      }
      case emr::Ellipse: dev_.ellipse(rectl(r)); break;
      case emr::Rectangle: dev_.rectangle(rectl(r)); break;
      case emr::RoundRect: {
        const QRectF b = rectl(r);
        const double w = r.i32(), h = r.i32();
        dev_.roundRect(b, QSizeF(w, h));
        break;
      }
      case emr::Arc: case emr::Chord: case emr::Pie: case emr::ArcTo: {
        const QRectF b = rectl(r);
        const QPointF s = pointl(r), e = pointl(r);
        const auto kind = type == emr::Arc ? Device::ArcKind::Arc
                          : type == emr::Chord ? Device::ArcKind::Chord
                          : type == emr::Pie ? Device::ArcKind::Pie : Device::ArcKind::ArcTo;
        dev_.arc(b, s, e, kind);
        break;
      }
      case emr::BeginPath: dev_.beginPath(); break;
      case emr::EndPath: dev_.endPath(); break;
      case emr::CloseFigure: dev_.closeFigure(); break;
      case emr::FillPath: dev_.fillPath(); break;
      case emr::StrokeAndFillPath: dev_.strokeAndFillPath(); break;
      case emr::StrokePath: dev_.strokePath(); break;
      case emr::FlattenPath: dev_.flattenPath(); break;
      case emr::AbortPath: dev_.abortPath(); break;
      case emr::SelectClipPath: dev_.selectClipPath(static_cast<int>(r.u32())); break;
      case emr::ExtSelectClipRgn: {
        const std::uint32_t cb = r.u32(), mode = r.u32();
        // A size of 0 is a valid record with no region, and the device is told so; a region that
        // cannot be read skips the record and leaves the clip unchanged.
        if (cb == 0) {
          dev_.combineClip(std::nullopt, static_cast<int>(mode));
          break;
        }
        if (auto rg = region(r, cb)) dev_.combineClip(*rg, static_cast<int>(mode));
        break;
      }
      case emr::FillRgn: case emr::FrameRgn: {
        r.skip(16);
        const std::uint32_t cb = r.u32(), ih = r.u32();
        double w = 1, h = 1;
        // The frame's width and height stand between the brush index and the region data, so they
        // must be read before region() runs.
        if (type == emr::FrameRgn) w = r.i32(), h = r.i32();
        const LogBrush* b = brushAt(ih);
        if (!b) break;
        // A copy does not depend on the table slot or on stockHold_ while the device draws.
        const LogBrush copy = *b;
        if (auto rg = region(r, cb)) {
          if (type == emr::FillRgn) dev_.fillOutputRegion(*rg, copy);
          else dev_.frameOutputRegion(*rg, copy, QSizeF(w, h));
        }
        break;
      }
      case emr::PaintRgn: case emr::InvertRgn: {
        r.skip(16);
        const std::uint32_t cb = r.u32();
        if (auto rg = region(r, cb)) {
          if (type == emr::PaintRgn) dev_.fillOutputRegion(*rg, dev_.currentBrush());
          else dev_.invertOutputRegion(*rg);
        }
        break;
      }
      case emr::BitBlt: case emr::StretchBlt: case emr::AlphaBlend: case emr::TransparentBlt: {
        r.skip(16);
        const double xd = r.i32(), yd = r.i32(), cxd = r.i32(), cyd = r.i32();
        // The meaning of this word depends on the type: a raster operation for BitBlt and
        // StretchBlt, the blend settings for AlphaBlend, and the transparent colour for
        // TransparentBlt.
        const std::uint32_t rop = r.u32();
        const double xs = r.i32(), ys = r.i32();
        r.skip(24);  // source transform
        r.u32();     // source background colour
        const std::uint32_t usage = r.u32(), offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32();
        // A BitBlt record has no source size, as it never stretches; the other three store it at
        // the end.
        double cxs = cxd, cys = cyd;
        if (type != emr::BitBlt) cxs = r.i32(), cys = r.i32();
        if (!r.ok()) break;
        const QRectF dest(xd, yd, cxd, cyd);
        // With no bitmap there is no source to read. For AlphaBlend and TransparentBlt the word is
        // not a raster operation, so it must not be passed on as one.
        if (cbBmi == 0) {
          dev_.blit(dest, nullptr, QRectF(), type == emr::BitBlt || type == emr::StretchBlt ? rop : SrcCopy);
          break;
        }
        // Bit 24 says that the source has alpha of its own, and bits 16 to 23 hold an alpha for
        // the whole image: 0x01800000 means per-pixel alpha and an overall 128.
        const bool alpha = type == emr::AlphaBlend && ((rop >> 24) & 1u);
        auto img = dib(r, usage, offBmi, cbBmi, offBits, cbBits, alpha);
        if (!img) break;
        if (type == emr::AlphaBlend) {
          // AlphaBlend sources already have their colours multiplied by alpha, so the format is
          // only relabelled; converting would multiply them a second time.
          if (alpha) img->reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
          dev_.blit(dest, &*img, QRectF(xs, ys, cxs, cys), SrcCopy, true, static_cast<int>((rop >> 16) & 0xFF));
        } else if (type == emr::TransparentBlt) {
          // The 32-bit format without alpha cannot hold a transparent pixel, hence the conversion.
          // Alpha is forced on for the comparison, so only the colour decides whether a pixel
          // matches.
          QImage keyed = img->convertToFormat(QImage::Format_ARGB32);
          const QRgb key = 0xFF000000u | (colorRef(rop) & 0xFFFFFFu);
          for (int y = 0; y < keyed.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x)
              if ((row[x] | 0xFF000000u) == key) row[x] = 0;
          }
          dev_.blit(dest, &keyed, QRectF(xs, ys, cxs, cys), SrcCopy, true, 255);
        } else {
          dev_.blit(dest, &*img, QRectF(xs, ys, cxs, cys), rop);
        }
        break;
      }
      case emr::StretchDIBits: case emr::SetDIBitsToDevice: {
        r.skip(16);
        const double xd = r.i32(), yd = r.i32(), xs = r.i32(), ys = r.i32(), cxs = r.i32(), cys = r.i32();
        const std::uint32_t offBmi = r.u32(), cbBmi = r.u32(), offBits = r.u32(), cbBits = r.u32(), usage = r.u32();
        std::uint32_t rop = SrcCopy, scans = 0;
        // SetDIBitsToDevice stores no destination size and draws at the source's size;
        // StretchDIBits replaces both values below.
        double cxd = cxs, cyd = cys;
        if (type == emr::StretchDIBits) {
          rop = r.u32();
          cxd = r.i32();
          cyd = r.i32();
        } else {
          r.u32();  // start scan
          scans = r.u32();
        }
        if (!r.ok()) break;
        auto img = dib(r, usage, offBmi, cbBmi, offBits, cbBits, false, scans);
        if (!img) break;
        // The source rectangle counts rows from the bottom of a bottom-up bitmap.
        const auto info = r.range(offBmi, cbBmi);
        RecordReader hr(info, 8);
        // The height is at offset 8 of a BITMAPINFOHEADER, and its sign gives the row order, which
        // the decoded image no longer shows. Info that is too short counts as bottom-up.
        const std::int32_t h = info.size() >= 12 ? hr.i32() : 1;
        double top = ys;
        // The image is top-down, so the offset is turned over: with 100 rows, a start of 10 and a
        // height of 20, the top is row 70.
        if (h > 0) top = img->height() - ys - cys;
        dev_.blit(QRectF(xd, yd, cxd, cyd), &*img, QRectF(xs, top, cxs, cys), rop);
        break;
      }
      case emr::ExtTextOutA: case emr::ExtTextOutW: text(type, r); break;
      case emr::PolyTextOutA: case emr::PolyTextOutW: polyText(type, r); break;
      case emr::SmallTextOut: smallText(r); break;
      case emr::GradientFill: {
        r.skip(16);
        const std::uint32_t nVer = r.u32(), nTri = r.u32(), mode = r.u32();
        if (!r.fits(nVer, 16) || nVer > 100000) break;
        std::vector<Device::Vertex> v(nVer);
        for (auto& x : v) {
          const double px = r.i32(), py = r.i32();
          // Channels have 16 bits and the high byte is kept: 0xFF00 becomes 255.
          const int red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
          r.u16();
          x = Device::Vertex{QPointF(px, py), QColor(red, green, blue)};
        }
        // A triangle has three 32-bit indices and a rectangle two, so the mode decides how many
        // bytes the list must have.
        const std::uint64_t each = mode == GradientFillTriangle ? 12 : 8;
        if (!r.fits(nTri, each)) break;
        // One record can hold a great many shapes, so the budget is tested inside the loop as well
        // as between records.
        for (std::uint32_t i = 0; i < nTri && !dev_.exhausted(); ++i) {
          const std::uint32_t a = r.u32(), b = r.u32();
          if (mode == GradientFillTriangle) {
            const std::uint32_t c = r.u32();
            // The indices come from the record and may point past the vertices; a bad one skips
            // only its own shape, since all three have been read.
            if (a < nVer && b < nVer && c < nVer) dev_.gradientTriangle(v[a], v[b], v[c]);
          } else if (a < nVer && b < nVer) {
            dev_.gradientRect(v[a], v[b], mode == GradientFillRectV);
          }
        }
        break;
      }
      default:
        break;  // comments (EMF+ among them), palettes, colour management and the rest
    }
  }

  const MetafileGraphic& mf_;
  Device& dev_;
  // Indexed by the handle numbers used in the records; a null entry is unused or deleted.
  std::vector<ObjectRef> objects_;
  // Scratch space kept between records to save allocations; the next points() call overwrites it.
  std::vector<QPointF> pts_;
  ObjectRef stockHold_;
};

}  // namespace

// The player lasts for this call only, so every playback starts with an empty object table.
void playEmf(const MetafileGraphic& mf, Device& dev) { EmfPlayer(mf, dev).play(); }

}  // namespace kovo::metafile
