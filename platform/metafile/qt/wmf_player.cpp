// WMF records to device calls. WMF parameters come in reverse order (y before x, bottom-right
// before top-left); every read goes through a RecordReader over exactly that record.
#include <algorithm>

#include "dib.h"
#include "fonts.h"
#include "graphics/bmp_dib.h"
#include "graphics/error.h"
#include "metafile/gdi_constants.h"
#include "metafile/record_reader.h"
#include "metafile/record_types.h"
#include "record_players.h"

namespace kovo::metafile {

using namespace gdi;

namespace {

// A packed DIB (BITMAPINFO followed by the rows): where the header, masks and colour table end,
// by the bitmap decoder's own header reader; 0 when the header is not one.
std::size_t packedInfoSize(std::span<const std::byte> dib) {
  // The reader reports a malformed header by throwing. Turning that into 0 lets packedDib drop the
  // one bitmap while the rest of the metafile goes on playing.
  try {
    return bmp::readDibHeader(dib, 0, bmp::DibOptions{kMetafileInvalid}).end;
  } catch (const InvalidGraphic&) {
    return 0;
  }
}

// Replays the records against a Device. The drawing state lives in the device; the player itself
// keeps only the table of created objects, which later records refer to by index, so records must
// run in file order.
class WmfPlayer {
 public:
  // The table starts with as many empty slots as the metafile declares; create() fills them from
  // the lowest up.
  WmfPlayer(const MetafileGraphic& mf, Device& dev) : mf_(mf), dev_(dev), objects_(mf.objectCount()) {}

  // Each record gets its own reader, bounded to that record's bytes, so a short record cannot read
  // into the next. Reading starts at byte 6, past the 32-bit size and the 16-bit function number.
  // Playback ends early once the device's work budget is spent.
  void play() {
    const auto bytes = mf_.bytes();
    for (const Record& rec : mf_.records()) {
      if (dev_.exhausted()) break;
      RecordReader r(bytes.subspan(rec.offset, rec.size), 6);
      one(static_cast<std::uint16_t>(rec.type), r, rec.size);
    }
  }

 private:
  // Declarators in one declaration are evaluated left to right, so y takes the first word. Writing
  // both reads as function arguments would leave their order unspecified; the same holds for the
  // other multi-value reads here.
  QPointF yx(RecordReader& r) {
    const double y = r.i16(), x = r.i16();
    return {x, y};
  }
  // bottom, right, top, left
  QRectF brtl(RecordReader& r) {
    // The corners are passed on as stored, without normalizing, so a record with swapped corners
    // gives a rectangle of negative width or height.
    const double b = r.i16(), rr = r.i16(), t = r.i16(), l = r.i16();
    return QRectF(QPointF(l, t), QPointF(rr, b));
  }

  // An object's index is implied by creation order: it takes the lowest empty slot. With slots 0
  // to 2 filled and 1 deleted, the next object becomes 1. Placing it elsewhere would make later
  // selections pick the wrong object. When no slot is empty the table grows up to the limit, and
  // beyond that the object is dropped.
  void create(std::shared_ptr<GdiObject> o) {
    for (auto& s : objects_)
      if (!s) {
        s = std::move(o);
        return;
      }
    if (objects_.size() < kLimits.maxObjects) objects_.push_back(std::move(o));
  }

  // Null covers both an index past the table and a slot that is empty or deleted, so callers need
  // a single test.
  ObjectRef at(std::uint16_t i) const { return i < objects_.size() ? objects_[i] : nullptr; }

  // Takes everything from the reader's position to the end of the record as the bitmap. The reader
  // is not advanced, since range() works on absolute offsets. The result is empty when the header
  // is unreadable or the device cannot afford the decoding.
  std::optional<QImage> packedDib(RecordReader& r, std::uint16_t usage) {
    const auto rest = r.range(r.record().size() - r.remaining(), r.remaining());
    const std::size_t info = packedInfoSize(rest);
    if (!info) return std::nullopt;
    // Decoding reads every pixel of the bitmap, however small it is drawn.
    const auto size = dibSize(rest.first(info));
    // Two units of work per pixel, so a 100 by 50 bitmap asks for 10000. The product is formed in
    // 64 bits because large dimensions would overflow an int.
    if (size && !dev_.afford(2 * std::int64_t{size->width()} * size->height())) return std::nullopt;
    return decodeDib(rest.first(info), rest.subspan(info), usage == DibPalColors);
  }

  // The bytes carry no encoding of their own: the selected font's charset and the encoding of the
  // face chosen for it decide how they are read. Device::text makes the same face choice from the
  // same font, so the decoded characters suit the face that draws them.
  void text(const QPointF& p, std::span<const std::byte> str, std::uint16_t options, std::optional<QRectF> rect,
            std::vector<double> dx) {
    const LogFont lf = dev_.state().font ? dev_.state().font->font : LogFont{};
    const FontEncoding enc = chooseFace(lf.face, lf.pitchAndFamily).encoding;
    const QString s = decodeText(std::span(reinterpret_cast<const std::uint8_t*>(str.data()), str.size()), lf.charset, enc);
    dev_.text(p, s, options, rect, dx, false);
  }

  // Builds a region from scans, each a horizontal band with a list of x pairs. A band with x
  // values 10, 20, 30, 40 gives two rectangles, 10 to 20 and 30 to 40. Empty or reversed spans are
  // left out.
  std::shared_ptr<GdiObject> region(RecordReader& r) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Kind::Region;
    r.skip(10);  // next in chain, type, object count, size
    const std::uint16_t scans = r.u16();
    r.u16();  // max scan
    const double l = r.i16(), t = r.i16(), rr = r.i16(), b = r.i16();
    std::vector<QRectF> rects;
    for (std::uint16_t i = 0; i < scans && r.ok() && rects.size() < kLimits.maxClipRects; ++i) {
      const std::uint16_t n = r.u16();
      const double top = r.i16(), bottom = r.i16();
      // The count comes from the file, so it is checked against the bytes left before the loop
      // trusts it. Rectangles gathered from earlier scans are kept.
      if (!r.fits(n, 2)) break;
      for (std::uint16_t k = 0; k + 1 < n; k += 2) {
        const double x0 = r.i16(), x1 = r.i16();
        if (x1 > x0 && bottom > top) rects.emplace_back(QPointF(x0, top), QPointF(x1, bottom));
      }
      // An odd count leaves one x value without a partner. It is still consumed, as is the count
      // repeated after the list, so that the next scan starts at the right word.
      if (n % 2) r.i16();
      r.u16();
    }
    // With no usable scan the region falls back to its bounding box, provided that box is not
    // empty.
    if (rects.empty() && rr > l && b > t) rects.emplace_back(QPointF(l, t), QPointF(rr, b));
    o->region.rects = std::move(rects);
    return o;
  }

  // Every read moves the reader on, so the order of reads within a case is the record's layout and
  // must not be rearranged. The size is the whole record in bytes, from which the text and bitmap
  // cases work out absolute offsets.
  void one(std::uint16_t fn, RecordReader& r, std::size_t size) {
    DcState& st = dev_.state();
    switch (fn) {
      case wmr::SaveDC: dev_.saveDC(); break;
      case wmr::RestoreDC: dev_.restoreDC(r.i16()); break;
      case wmr::SetBkMode: st.bkMode = r.u16(); break;
      case wmr::SetMapMode: dev_.setMapMode(r.u16()); break;
      case wmr::SetRop2: st.rop2 = r.u16(); break;
      case wmr::SetPolyFillMode: st.polyFillMode = r.u16(); break;
      case wmr::SetTextCharExtra: st.charExtra = r.i16(); break;
      case wmr::SetTextAlign: st.textAlign = r.u16(); break;
      case wmr::SetBkColor: st.bkColor = colorRef(r.u32()); break;
      case wmr::SetTextColor: st.textColor = colorRef(r.u32()); break;
      case wmr::SetWindowOrg: dev_.setWindowOrg(yx(r)); break;
      case wmr::SetWindowExt: dev_.setWindowExt(yx(r)); break;
      case wmr::SetViewportOrg: dev_.setViewportOrg(yx(r)); break;
      case wmr::SetViewportExt: dev_.setViewportExt(yx(r)); break;
      case wmr::OffsetWindowOrg: dev_.setWindowOrg(st.windowOrg + yx(r)); break;
      case wmr::OffsetViewportOrg: dev_.setViewportOrg(st.viewportOrg + yx(r)); break;
      case wmr::ScaleWindowExt: case wmr::ScaleViewportExt: {
        // Each denominator is stored before its numerator, and y before x. A window extent of 100
        // with xn 3 and xd 2 becomes 150. A zero denominator on either axis leaves both extents
        // unchanged.
        const double yd = r.i16(), yn = r.i16(), xd = r.i16(), xn = r.i16();
        if (xd == 0 || yd == 0) break;
        if (fn == wmr::ScaleWindowExt)
          dev_.setWindowExt(QPointF(st.windowExt.x() * xn / xd, st.windowExt.y() * yn / yd));
        else
          dev_.setViewportExt(QPointF(st.viewportExt.x() * xn / xd, st.viewportExt.y() * yn / yd));
        break;
      }
      case wmr::MoveTo: dev_.moveTo(yx(r)); break;
      case wmr::LineTo: dev_.lineTo(yx(r)); break;
      case wmr::Polygon: case wmr::Polyline: {
        const std::int16_t n = r.i16();
        // The count is signed in the record; a negative one must be refused before the cast turns
        // it into a huge unsigned number.
        if (n < 0 || !r.points(static_cast<std::uint32_t>(n), false, pts_)) break;
        if (fn == wmr::Polygon) dev_.polygon(pts_);
        else dev_.polyline(pts_);
        break;
      }
      case wmr::PolyPolygon: {
        const std::uint16_t n = r.u16();
        // Checked before the vector is sized, so the count list is known to fit in the record.
        if (!r.fits(n, 2)) break;
        std::vector<std::uint16_t> counts(n);
        std::uint32_t total = 0;
        // The sum cannot wrap: 65535 counts of at most 65535 come to 4294836225, just below the
        // 32-bit limit.
        for (auto& c : counts) total += (c = r.u16());
        if (!r.points(total, false, pts_)) break;
        std::vector<QPolygonF> polys;
        std::size_t k = 0;
        for (std::uint16_t c : counts) {
          // All polygons share one point list, cut up by running offset. Counts of 3 and 4 take
          // points 0 to 2 and then 3 to 6. The slices stay in range because exactly the total was
          // read above.
          polys.emplace_back(QList<QPointF>(pts_.begin() + static_cast<std::ptrdiff_t>(k),
                                            pts_.begin() + static_cast<std::ptrdiff_t>(k + c)));
          k += c;
        }
        dev_.polyPolygon(polys);
        break;
      }
      case wmr::Rectangle: dev_.rectangle(brtl(r)); break;
      case wmr::Ellipse: dev_.ellipse(brtl(r)); break;
      case wmr::RoundRect: {
        const double h = r.i16(), w = r.i16();
        dev_.roundRect(brtl(r), QSizeF(w, h));
        break;
      }
      case wmr::Arc: case wmr::Pie: case wmr::Chord: {
        // The end point is stored before the start point, and both before the box, while the
        // device takes box, start, end.
        const QPointF e = yx(r), s = yx(r);
        const QRectF b = brtl(r);
        dev_.arc(b, s, e, fn == wmr::Arc ? Device::ArcKind::Arc : fn == wmr::Pie ? Device::ArcKind::Pie : Device::ArcKind::Chord);
        break;
      }
      case wmr::SetPixel: {
        // The colour precedes the point in the record, so it is read in its own statement; as call
        // arguments the two reads could happen in either order.
        const Color c = colorRef(r.u32());
        dev_.setPixel(yx(r), c);
        break;
      }
      case wmr::IntersectClipRect: dev_.intersectClipRect(brtl(r)); break;
      case wmr::ExcludeClipRect: dev_.excludeClipRect(brtl(r)); break;
      case wmr::OffsetClipRgn: dev_.offsetClip(yx(r)); break;
      case wmr::SelectClipRegion: {
        const ObjectRef o = at(r.u16());
        // An index that names no region passes no list at all, which the device can tell apart
        // from a region whose list is empty.
        if (o && o->kind == GdiObject::Kind::Region)
          dev_.combineClip(dev_.logicalRectsToOutput(o->region.rects), RgnCopy);
        else
          dev_.combineClip(std::nullopt, RgnCopy);
        break;
      }
      case wmr::FillRegion: case wmr::FrameRegion: {
        const ObjectRef rg = at(r.u16()), br = at(r.u16());
        if (!rg || !br || rg->kind != GdiObject::Kind::Region || br->kind != GdiObject::Kind::Brush) break;
        const QRegion out = dev_.logicalRectsToOutput(rg->region.rects);
        if (fn == wmr::FillRegion) {
          dev_.fillOutputRegion(out, br->brush);
        } else {
          // Only the framing record carries a frame size after the two indices, height first.
          const double h = r.i16(), w = r.i16();
          dev_.frameOutputRegion(out, br->brush, QSizeF(w, h));
        }
        break;
      }
      case wmr::PaintRegion: case wmr::InvertRegion: {
        const ObjectRef rg = at(r.u16());
        if (!rg || rg->kind != GdiObject::Kind::Region) break;
        const QRegion out = dev_.logicalRectsToOutput(rg->region.rects);
        if (fn == wmr::PaintRegion) dev_.fillOutputRegion(out, dev_.currentBrush());
        else dev_.invertOutputRegion(out);
        break;
      }
      case wmr::SelectObject: {
        const ObjectRef o = at(r.u16());
        if (!o) break;
        if (o->kind == GdiObject::Kind::Pen) dev_.selectPen(o);
        else if (o->kind == GdiObject::Kind::Brush) dev_.selectBrush(o);
        else if (o->kind == GdiObject::Kind::Font) dev_.selectFont(o);
        else if (o->kind == GdiObject::Kind::Region)
          dev_.combineClip(dev_.logicalRectsToOutput(o->region.rects), RgnCopy);
        break;
      }
      case wmr::DeleteObject: {
        const std::uint16_t i = r.u16();
        // The slot is emptied, not erased, so the indices of the other objects stay put and
        // create() can reuse this one.
        if (i < objects_.size()) objects_[i].reset();
        break;
      }
      case wmr::CreatePenIndirect: {
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiObject::Kind::Pen;
        o->pen.style = r.u16();
        const int w = r.i16();
        r.i16();
        o->pen.color = colorRef(r.u32());
        // The sign of the width is dropped, so -3 draws as 3, and a width of 0 marks the pen as
        // cosmetic.
        o->pen.width = std::abs(w);
        o->pen.cosmetic = w == 0;
        create(o);
        break;
      }
      case wmr::CreateBrushIndirect: {
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiObject::Kind::Brush;
        const std::uint16_t style = r.u16();
        o->brush.color = colorRef(r.u32());
        o->brush.hatch = r.u16();
        // Any style other than null or hatched is treated as solid with the stored colour.
        o->brush.style = style == BsNull || style == BsHatched ? std::uint32_t{style} : std::uint32_t{BsSolid};
        create(o);
        break;
      }
      case wmr::DibCreatePatternBrush: case wmr::CreatePatternBrush: {
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiObject::Kind::Brush;
        // Solid grey is the fallback when the pattern is not decoded. The brush is created even
        // then, because skipping it would shift the index of each object created later.
        o->brush.style = BsSolid;
        o->brush.color = clGray;
        if (fn == wmr::DibCreatePatternBrush) {
          r.u16();  // style
          const std::uint16_t usage = r.u16();
          if (auto img = packedDib(r, usage)) {
            o->brush.style = BsDibPattern;
            o->brush.pattern = *img;
          }
        }
        create(o);
        break;
      }
      case wmr::CreateFontIndirect: {
        auto o = std::make_shared<GdiObject>();
        o->kind = GdiObject::Kind::Font;
        LogFont& f = o->font;
        f.height = r.i16(); f.width = r.i16(); f.escapement = r.i16(); f.orientation = r.i16(); f.weight = r.i16();
        f.italic = r.u8(); f.underline = r.u8(); f.strikeOut = r.u8(); f.charset = r.u8();
        r.u8(); r.u8(); r.u8();
        f.pitchAndFamily = r.u8();
        std::string name;
        // The name ends at a zero byte, at 32 characters or at the end of the record, whichever
        // comes first, so it need not be terminated.
        while (r.remaining() > 0 && name.size() < 32) {
          const std::uint8_t c = r.u8();
          if (!c) break;
          name.push_back(static_cast<char>(c));
        }
        f.face = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        create(o);
        break;
      }
      case wmr::CreatePalette: case wmr::CreateRegion: {
        if (fn == wmr::CreateRegion) {
          create(region(r));
        } else {
          // Palettes are not applied, but the placeholder has to occupy a slot to keep later
          // indices aligned.
          auto o = std::make_shared<GdiObject>();
          o->kind = GdiObject::Kind::Palette;
          create(o);
        }
        break;
      }
      case wmr::TextOut: {
        const std::int16_t n = r.i16();
        if (n <= 0) break;
        // Strings are padded to a whole word: 5 bytes occupy 6, and 4 stay 4. The position follows
        // the padding, so skipping the bare length would misread it after an odd string.
        const std::size_t padded = (static_cast<std::size_t>(n) + 1) & ~std::size_t{1};
        // Offset 8 is the 6-byte header plus the count. Since range() does not move the reader,
        // the skip below is still needed.
        const auto str = r.range(8, static_cast<std::size_t>(n));
        r.skip(padded);
        const QPointF p = yx(r);
        if (!r.ok() || str.empty()) break;
        text(p, str, 0, std::nullopt, {});
        break;
      }
      case wmr::ExtTextOut: {
        const QPointF p = yx(r);
        const std::int16_t n = r.i16();
        const std::uint16_t options = r.u16();
        std::optional<QRectF> rect;
        // The rectangle is present only when one of these flags is set; reading it regardless
        // would eat into the string. It is stored left, top, right, bottom, unlike the boxes that
        // brtl() reads.
        if (options & (EtoOpaque | EtoClipped)) {
          const double l = r.i16(), t = r.i16(), rr = r.i16(), b = r.i16();
          rect = QRectF(QPointF(l, t), QPointF(rr, b));
        }
        if (!r.ok() || n < 0) break;
        // Turns the reader's position into an offset from the start of the record: 14 without a
        // rectangle, 22 with one.
        const std::size_t start = size - r.remaining();
        const auto str = r.range(start, static_cast<std::size_t>(n));
        if (n > 0 && str.empty()) {
          // The string runs past the record, but the rectangle can still be filled: Device::text
          // does its opaquing before it looks at the string.
          if (rect) dev_.text(p, QString(), options, rect, {}, false);
          break;
        }
        r.skip((static_cast<std::size_t>(n) + 1) & ~std::size_t{1});
        std::vector<double> dx;
        // Spacing is optional. Unless a value for each of the n bytes fits, the list stays empty
        // and the device uses the font's own advances.
        if (r.ok() && r.fits(static_cast<std::uint32_t>(n), 2)) {
          dx.resize(static_cast<std::size_t>(n));
          for (auto& v : dx) v = r.i16();
        }
        text(p, str, options, rect, std::move(dx));
        break;
      }
      case wmr::PatBlt: {
        const std::uint32_t rop = r.u32();
        const double h = r.i16(), w = r.i16();
        const QPointF p = yx(r);
        if (r.ok()) dev_.blit(QRectF(p.x(), p.y(), w, h), nullptr, QRectF(), rop);
        break;
      }
      case wmr::DibBitBlt: case wmr::DibStretchBlt: {
        const bool stretch = fn == wmr::DibStretchBlt;
        // The function number's high byte counts the parameter words, and 3 more hold size and
        // function. For DibBitBlt the raster operation takes 2 words and the other fields 7, so a
        // record without a bitmap is 12 words, 24 bytes.
        const bool noBitmap = size == (std::size_t{(fn >> 8u) + 3u} * 2);
        const std::uint32_t rop = r.u32();
        double sh = 0, sw = 0;
        if (stretch) sh = r.i16(), sw = r.i16();
        const double ys = r.i16(), xs = r.i16();
        // This spare word exists only in the form without a bitmap; skipping it keeps the
        // destination fields aligned.
        if (noBitmap) r.u16();
        const double h = r.i16(), w = r.i16();
        const QPointF p = yx(r);
        if (!stretch) sh = h, sw = w;
        if (!r.ok()) break;
        if (noBitmap) {
          dev_.blit(QRectF(p.x(), p.y(), w, h), nullptr, QRectF(), rop);
          break;
        }
        if (auto img = packedDib(r, 0)) dev_.blit(QRectF(p.x(), p.y(), w, h), &*img, QRectF(xs, ys, sw, sh), rop);
        break;
      }
      case wmr::StretchDib: case wmr::SetDibToDev: {
        // SetDibToDev stores no raster operation, so this default stands for it.
        std::uint32_t rop = SrcCopy;
        std::uint16_t usage = 0;
        double sh, sw, ys, xs, h, w;
        if (fn == wmr::StretchDib) {
          rop = r.u32();
          usage = r.u16();
          sh = r.i16(); sw = r.i16(); ys = r.i16(); xs = r.i16(); h = r.i16(); w = r.i16();
        } else {
          usage = r.u16();
          r.u16();  // scan count
          r.u16();  // start scan
          ys = r.i16(); xs = r.i16(); h = r.i16(); w = r.i16();
          sh = h, sw = std::abs(w);
          sh = std::abs(h);
        }
        const QPointF p = yx(r);
        if (!r.ok()) break;
        const auto rest = r.range(size - r.remaining(), r.remaining());
        auto img = packedDib(r, usage);
        if (!img) break;
        double top = ys;
        RecordReader hr(rest, 8);
        // Byte 8 of the info header holds the bitmap's height, where a positive value means rows
        // stored bottom up. The source y then counts from the bottom edge and is converted to
        // count from the top: height 100, ys 10 and sh 30 give 60.
        if (rest.size() >= 12 && hr.i32() > 0 && fn == wmr::StretchDib) top = img->height() - ys - sh;
        dev_.blit(QRectF(p.x(), p.y(), w, h), &*img, QRectF(xs, top, sw, sh), rop);
        break;
      }
      default:
        break;  // escapes, palettes, and records without a drawing effect
    }
  }

  const MetafileGraphic& mf_;
  Device& dev_;
  std::vector<ObjectRef> objects_;
  // Scratch for the polygon cases, kept as a member so its storage is reused from record to
  // record.
  std::vector<QPointF> pts_;
};

}  // namespace

// The player is a temporary, so its object table lasts for this one playback; the graphic and the
// device are only borrowed.
void playWmf(const MetafileGraphic& mf, Device& dev) { WmfPlayer(mf, dev).play(); }

}  // namespace kovo::metafile
