/*
 * Draws GDI-style figures, regions, bitmaps and text on a QImage through one QPainter. Logical
 * points pass through the world transform, the page mapping and the device-to-output transform, so
 * shapes reach the painter in output pixels. Most figures go to emitFigure, which adds them to the
 * open path or fills and strokes them with the selected objects. Changes of clip are kept in the
 * saved state and marked dirty, and applyClip hands them to the painter just before something is
 * drawn. Costly drawing is first charged to a work budget for the whole playback, and is left out
 * once that is spent.
 */
#include "device.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "fonts.h"
#include "gdi_constants.h"
#include "work_cost.h"

namespace kovo::metafile {

using namespace gdi;

namespace {

QColor qc(Color c) { return QColor::fromRgb(redOf(c), greenOf(c), blueOf(c)); }

QRectF normalized(QRectF r) { return r.normalized(); }

// True when the transform has no rotation or shear, so that a rectangle's sides stay level. A
// quarter turn counts as not aligned, since its m12 and m21 are not zero.
bool axisAligned(const QTransform& t) { return std::fabs(t.m12()) < 1e-12 && std::fabs(t.m21()) < 1e-12; }

// A rectangle in output coordinates to whole pixels: the pixels whose centres it covers.
QRect pixelRect(const QRectF& r) {
  const QRectF n = r.normalized();
  // Clamped before rounding, so that the result fits an int. Rounding the edges picks the pixels
  // by their centres: 1.4 to 3.6 gives 1 and 4, the pixels 1 to 3.
  const double l = std::clamp(n.left(), -1e7, 1e7), t = std::clamp(n.top(), -1e7, 1e7);
  const double rr = std::clamp(n.right(), -1e7, 1e7), b = std::clamp(n.bottom(), -1e7, 1e7);
  const int x0 = static_cast<int>(std::lround(l)), y0 = static_cast<int>(std::lround(t));
  const int x1 = static_cast<int>(std::lround(rr)), y1 = static_cast<int>(std::lround(b));
  // QRect's corner form takes the last pixel, not the one after it, hence the minus one. A side
  // from 2.1 to 2.3 rounds to 2 and 2, which gives an empty rectangle; setPixel has to handle that
  // case.
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

ObjectRef makeBrush(std::uint32_t style, Color c) {
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::Kind::Brush;
  o->brush.style = style;
  o->brush.color = c;
  return o;
}

ObjectRef makePen(std::uint32_t style, Color c) {
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::Kind::Pen;
  o->pen.style = style;
  o->pen.color = c;
  return o;
}

ObjectRef makeFont(const char* face, int height, int weight) {
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::Kind::Font;
  o->font.face = QString::fromLatin1(face);
  o->font.height = height;
  o->font.weight = weight;
  return o;
}

}  // namespace

// The table is built on the first call and its objects are shared by every device, so a selected
// stock object must not be changed in place. An index past the table gives null.
ObjectRef Device::stockObject(std::uint32_t index) {
  static const std::vector<ObjectRef> stock = [] {
    std::vector<ObjectRef> s(StockObjectCount);
    s[WhiteBrush] = makeBrush(BsSolid, rgb(255, 255, 255));
    s[LtGrayBrush] = makeBrush(BsSolid, rgb(192, 192, 192));
    s[GrayBrush] = makeBrush(BsSolid, rgb(128, 128, 128));
    s[DkGrayBrush] = makeBrush(BsSolid, rgb(64, 64, 64));
    s[BlackBrush] = makeBrush(BsSolid, rgb(0, 0, 0));
    s[NullBrush] = makeBrush(BsNull, rgb(0, 0, 0));
    s[WhitePen] = makePen(PsSolid, rgb(255, 255, 255));
    s[BlackPen] = makePen(PsSolid, rgb(0, 0, 0));
    s[NullPen] = makePen(PsNull, rgb(0, 0, 0));
    s[OemFixedFont] = makeFont("Courier New", 12, 400);
    s[AnsiFixedFont] = makeFont("Courier New", 12, 400);
    s[AnsiVarFont] = makeFont("Arial", 12, 400);
    s[SystemFont] = makeFont("System", 16, 700);
    s[DeviceDefaultFont] = makeFont("System", 16, 700);
    s[SystemFixedFont] = makeFont("Courier New", 16, 400);
    // The sign of a height has a meaning, read in text(): negative is the em size, positive the
    // whole cell of ascent and descent. This font has an em of 11 units, the ones above are given
    // by their cells.
    s[DefaultGuiFont] = makeFont("Tahoma", -11, 400);
    s[DcBrush] = makeBrush(BsSolid, rgb(255, 255, 255));
    s[DcPen] = makePen(PsSolid, rgb(0, 0, 0));
    auto other = std::make_shared<GdiObject>();
    other->kind = GdiObject::Kind::Palette;
    s[9] = other;  // index 9 is unused; an object that selects nothing
    s[DefaultPalette] = other;
    return s;
  }();
  return index < stock.size() ? stock[index] : nullptr;
}

// The image is held by reference and stays open for painting until the destructor, so it must
// outlive the device. With antialiasing off a pixel is either covered or not, which the raster
// operations need to give exact colours.
Device::Device(QImage& target, const QRect& bounds, const QTransform& deviceToOutput)
    : target_(target), bounds_(bounds), devToOut_(deviceToOutput) {
  painter_.begin(&target_);
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.setClipRect(bounds_);
  st_.pen = stockObject(BlackPen);
  st_.brush = stockObject(WhiteBrush);
  st_.font = stockObject(SystemFont);
}

Device::~Device() { painter_.end(); }

// Pins the viewport: from here on setMapMode, setViewportOrg and setViewportExt do nothing, so the
// picture's records choose the window but not where it lands. The pinned values lie outside st_,
// so restoreDC does not bring an older viewport back.
void Device::setFixedViewport(const QPointF& org, const QPointF& ext) {
  fixedViewport_ = true;
  fixedVpOrg_ = org;
  fixedVpExt_ = ext;
  st_.mapMode = MmAnisotropic;
}

void Device::setMapMode(int mode) {
  if (fixedViewport_ || mode < MmText || mode > MmAnisotropic) return;
  st_.mapMode = mode;
}

// logicalToOutput divides by the window extent, so one with a zero side is ignored and the last
// usable one stays.
void Device::setWindowExt(QPointF e) {
  if (e.x() == 0 || e.y() == 0) return;
  st_.windowExt = e;
}

void Device::setViewportOrg(QPointF p) {
  if (!fixedViewport_) st_.viewportOrg = p;
}

// A zero side here would scale everything to a line or a point, so the call is ignored.
void Device::setViewportExt(QPointF e) {
  if (fixedViewport_ || e.x() == 0 || e.y() == 0) return;
  st_.viewportExt = e;
}

// Built afresh from the state at each call, so no cached matrix can go stale. Qt applies the left
// factor first: world, page, then devToOut_. The page part carries the window origin to the
// viewport origin: with a window origin of 10, a viewport origin of 100 and a scale of 2, x = 15
// gives 15 * 2 + 100 - 20 = 110.
QTransform Device::logicalToOutput() const {
  double sx = 1, sy = 1;
  QPointF wo = st_.windowOrg, vo = fixedViewport_ ? fixedVpOrg_ : st_.viewportOrg;
  const QPointF ve = fixedViewport_ ? fixedVpExt_ : st_.viewportExt;
  switch (fixedViewport_ ? MmAnisotropic : st_.mapMode) {
    // The metric, English and twip modes have units of a fixed physical size, so the extents play
    // no part in them. Their y runs up the page, hence the negative sy. A unit of MmLoEnglish is a
    // hundredth of an inch, 0.254 mm.
    case MmLoMetric: sx = pxPerMmX_ * 0.1, sy = -pxPerMmY_ * 0.1; break;
    case MmHiMetric: sx = pxPerMmX_ * 0.01, sy = -pxPerMmY_ * 0.01; break;
    case MmLoEnglish: sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254; break;
    case MmHiEnglish: sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254; break;
    case MmTwips: sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440; break;
    case MmIsotropic:
    case MmAnisotropic: {
      sx = ve.x() / st_.windowExt.x();
      sy = ve.y() / st_.windowExt.y();
      if (st_.mapMode == MmIsotropic && !fixedViewport_) {
        // Both axes take the smaller of the two scales, so the shape keeps its proportions and
        // still fits; each keeps its own sign. Scales of 2 and -0.5 become 0.5 and -0.5.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    }
    default: break;
  }
  // A quotient that overflowed would spread through every mapped point, so both scales fall back
  // to 1.
  if (!std::isfinite(sx) || !std::isfinite(sy)) sx = sy = 1;
  const QTransform page(sx, 0, 0, sy, vo.x() - wo.x() * sx, vo.y() - wo.y() * sy);
  return st_.world * page * devToOut_;
}

// One scale for both axes, used for pen widths: the root of the factor by which areas grow. Scales
// of 2 and 8 give 4, and a rotation changes nothing.
double Device::outputScale() const {
  const QTransform t = logicalToOutput();
  const double det = std::fabs(t.m11() * t.m22() - t.m12() * t.m21());
  return std::sqrt(det);
}

// ----- pens and brushes

const LogPen& Device::currentPen() const {
  // A null slot, or one holding an object of another kind, reads as a default pen, so callers can
  // use the result without a check.
  static const LogPen fallback;
  return st_.pen && st_.pen->kind == GdiObject::Kind::Pen ? st_.pen->pen : fallback;
}

const LogBrush& Device::currentBrush() const {
  static const LogBrush fallback;
  return st_.brush && st_.brush->kind == GdiObject::Kind::Brush ? st_.brush->brush : fallback;
}

QPen Device::qtPen() const {
  const LogPen& p = currentPen();
  QPen q(qc(p.color));
  double w = p.cosmetic ? 0 : p.width * outputScale();
  // Width 0 is Qt's cosmetic pen, one pixel wide under any transform. Widths that round to one
  // pixel use it as well, and so does a width that is not finite; this must come before the cap
  // below, which would turn infinity into the widest pen.
  if (!std::isfinite(w) || w < 1.5) w = 0;
  w = std::min(w, 32767.0);  // Qt refuses wider pens (and would draw one pixel wide)
  q.setWidthF(w);
  const std::uint32_t style = p.style & PsStyleMask;
  switch (style) {
    case PsDash: q.setStyle(Qt::DashLine); break;
    case PsDot: q.setStyle(Qt::DotLine); break;
    case PsDashDot: q.setStyle(Qt::DashDotLine); break;
    case PsDashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    case PsAlternate: q.setStyle(Qt::DotLine); break;
    case PsUserStyle: {
      QList<qreal> d;
      // Qt counts dashes in pen widths, while these lengths are in the pen's own units: a dash of
      // 30 with a pen 10 wide becomes 3. A one-pixel pen keeps the lengths as they are. Each entry
      // is at least 0.1, so none vanishes.
      const double unit = w > 0 ? p.width : 1.0;
      for (double v : p.dashes) d.append(std::max(0.1, v / (unit > 0 ? unit : 1.0)));
      // Qt's pattern is made of pairs, a dash and a gap. An empty or odd list is not passed on,
      // and the pen stays solid.
      if (d.size() >= 2 && d.size() % 2 == 0)
        q.setDashPattern(d);
      break;
    }
    default: q.setStyle(Qt::SolidLine); break;
  }
  if (w == 0) {
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
  } else {
    switch (p.style & PsEndcapMask) {
      case PsEndcapSquare: q.setCapStyle(Qt::SquareCap); break;
      case PsEndcapFlat: q.setCapStyle(Qt::FlatCap); break;
      default: q.setCapStyle(Qt::RoundCap); break;
    }
    switch (p.style & PsJoinMask) {
      case PsJoinBevel: q.setJoinStyle(Qt::BevelJoin); break;
      case PsJoinMiter: q.setJoinStyle(Qt::MiterJoin); break;
      default: q.setJoinStyle(Qt::RoundJoin); break;
    }
  }
  return q;
}

QBrush Device::qtBrush(const LogBrush& b) const {
  switch (b.style) {
    case BsNull: return QBrush(Qt::NoBrush);
    case BsHatched: {
      Qt::BrushStyle s = Qt::HorPattern;
      switch (b.hatch) {
        case HsHorizontal: s = Qt::HorPattern; break;
        case HsVertical: s = Qt::VerPattern; break;
        case HsFDiagonal: s = Qt::FDiagPattern; break;
        case HsBDiagonal: s = Qt::BDiagPattern; break;
        case HsCross: s = Qt::CrossPattern; break;
        case HsDiagCross: s = Qt::DiagCrossPattern; break;
        default: s = Qt::SolidPattern; break;
      }
      return QBrush(qc(b.color), s);
    }
    case BsPattern: case BsDibPattern: case BsDibPatternPt:
      if (!b.pattern.isNull()) {
        QBrush q(b.pattern);
        // Qt lays the tiles out from the coordinate origin, so the shift moves the grid to the
        // brush origin. fillOutput paints with no transform, which makes that origin a position in
        // output pixels.
        q.setTransform(QTransform::fromTranslate(st_.brushOrg.x(), st_.brushOrg.y()));
        return q;
      }
      // A pattern brush without an image paints nothing; it does not fall back to its colour.
      return QBrush(Qt::NoBrush);
    default: return QBrush(qc(b.color));
  }
}

// ROP2: the composition mode for the current mode; false when nothing is to be drawn.
bool Device::applyRop2(QColor& color) {
  // Copying the pen, and any unknown mode, is plain SourceOver. Black and white are copies too,
  // with the colour replaced, so the caller must paint with the colour as it stands after the
  // call.
  QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
  switch (st_.rop2) {
    case R2Black: color = Qt::black; break;
    case R2NotMergePen: m = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case R2MaskNotPen: m = QPainter::RasterOp_NotSourceAndDestination; break;
    case R2NotCopyPen: m = QPainter::RasterOp_NotSource; break;
    case R2MaskPenNot: m = QPainter::RasterOp_SourceAndNotDestination; break;
    case R2Not: m = QPainter::RasterOp_NotDestination; break;
    case R2XorPen: m = QPainter::RasterOp_SourceXorDestination; break;
    case R2NotMaskPen: m = QPainter::RasterOp_NotSourceOrNotDestination; break;
    case R2MaskPen: m = QPainter::RasterOp_SourceAndDestination; break;
    case R2NotXorPen: m = QPainter::RasterOp_NotSourceXorDestination; break;
    case R2Nop: return false;
    case R2MergeNotPen: m = QPainter::RasterOp_NotSourceOrDestination; break;
    case R2MergePenNot: m = QPainter::RasterOp_SourceOrNotDestination; break;
    case R2MergePen: m = QPainter::RasterOp_SourceOrDestination; break;
    case R2White: color = Qt::white; break;
    default: break;
  }
  // The mode stays on the painter after the drawing is done. Code that must not inherit it, such
  // as blit, text and the gradients, sets SourceOver itself.
  painter_.setCompositionMode(m);
  return true;
}

// Takes the units from the budget, or refuses. A refusal is final: work_ goes one past the limit,
// which leaves -1, and even a charge of 0 is more than that. Comparing with what is left, instead
// of adding first, keeps a huge charge from overflowing.
bool Device::afford(std::int64_t units) const {
  if (units > kLimits.maxWorkPerPlayback - work_) {
    work_ = kLimits.maxWorkPerPlayback + 1;
    return false;
  }
  work_ += units;
  return true;
}

// ----- clipping

// The pixels a filled path covers inside the target rectangle, as a region. Drawn rather than
// converted (QRegion's own polygon conversion leaks on degenerate input).
QRegion Device::regionOf(const QPainterPath& path) const {
  const QPainterPath clamped = clamp(path);
  // Paid for before the mask is allocated. A refusal gives an empty region, which under RgnAnd or
  // RgnCopy becomes a clip that hides everything.
  if (!afford(fillCost(measurePath(clamped, QRectF(bounds_)), QRectF(bounds_), QRectF(bounds_)))) return QRegion();
  QImage mask(bounds_.size(), QImage::Format_RGB32);
  if (mask.isNull()) return QRegion();
  mask.fill(Qt::white);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Pixel (0, 0) of the mask stands for the top left of bounds_, so the path is moved back by it
    // here and the spans are moved forward again below.
    p.translate(-bounds_.left(), -bounds_.top());
    p.drawPath(clamped);
  }
  QList<QRect> spans;
  // Each unbroken run of black pixels becomes a rectangle one pixel high: columns 3 to 5 of a row
  // give x 3, width 3. setRects relies on its input being sorted by row, then from left to right,
  // with no overlaps, which this scan yields.
  for (int y = 0; y < mask.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < mask.width();) {
      if ((row[x] & 0xFFFFFFu) != 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < mask.width() && (row[x] & 0xFFFFFFu) == 0) ++x;
      spans.append(QRect(bounds_.left() + start, bounds_.top() + y, x - start, 1));
    }
  }
  QRegion r;
  r.setRects(spans.constData(), static_cast<int>(spans.size()));
  return r;
}

// Cheap when nothing changed, so drawing code can call it each time. Qt reads a clip in the
// painter's current transform, so the painter has to be at the identity here; blit and text reset
// it after drawing for that reason. The cut to bounds_ is needed because combineClip may store a
// region that reaches beyond them.
void Device::applyClip() {
  if (!clipDirty_) return;
  clipDirty_ = false;
  if (st_.clip)
    painter_.setClipRegion(st_.clip->intersected(bounds_));
  else
    painter_.setClipRect(bounds_);
}

// A level rectangle is rounded straight to pixels at no charge. A turned one has no such form and
// is drawn through regionOf, which uses up budget.
QRegion Device::outputRectRegion(QRectF logical) const {
  const QTransform t = logicalToOutput();
  if (axisAligned(t)) return QRegion(pixelRect(t.mapRect(normalized(logical))));
  QPainterPath p;
  p.addPolygon(t.map(QPolygonF(normalized(logical))));
  return regionOf(p);
}

void Device::intersectClipRect(QRectF r) {
  const QRegion rr = outputRectRegion(r);
  st_.clip = st_.clip ? st_.clip->intersected(rr) : rr.intersected(bounds_);
  clipDirty_ = true;
}

// No clip at all and an empty clip are opposites: the first shows all of bounds_, the second hides
// everything. So without a clip the subtraction starts from the full bounds.
void Device::excludeClipRect(QRectF r) {
  const QRegion rr = outputRectRegion(r);
  st_.clip = (st_.clip ? *st_.clip : boundsRegion()).subtracted(rr);
  clipDirty_ = true;
}

// The region is in output pixels. Without one, RgnCopy lifts the clip and the other modes leave it
// alone. A mode not listed replaces the clip, as RgnCopy does.
void Device::combineClip(const std::optional<QRegion>& region, int mode) {
  clipDirty_ = true;
  if (!region) {
    if (mode == RgnCopy) st_.clip.reset();
    return;
  }
  const QRegion cur = st_.clip ? *st_.clip : boundsRegion();
  switch (mode) {
    case RgnAnd: st_.clip = cur.intersected(*region); break;
    case RgnOr: st_.clip = cur.united(*region); break;
    case RgnXor: st_.clip = cur.xored(*region); break;
    case RgnDiff: st_.clip = cur.subtracted(*region); break;
    default: st_.clip = *region; break;
  }
}

void Device::offsetClip(QPointF off) {
  if (!st_.clip) return;
  const QTransform t = logicalToOutput();
  // An offset is a distance, so the mapping's own shift has to be taken out. With a scale of 2 and
  // a shift of 50, an offset of 3 maps to 56, less 50 for the origin, which is 6 pixels.
  const QPointF d = t.map(off) - t.map(QPointF(0, 0));
  if (!std::isfinite(d.x()) || !std::isfinite(d.y()) || std::fabs(d.x()) > 1e6 || std::fabs(d.y()) > 1e6) return;
  st_.clip->translate(static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y())));
  clipDirty_ = true;
}

QRegion Device::logicalRectsToOutput(const std::vector<QRectF>& rects) const {
  QRegion out;
  for (const QRectF& r : rects) out += outputRectRegion(r);
  return out;
}

// These are already in device units, so the world transform and the page mapping are skipped and
// devToOut_ alone applies.
QRegion Device::deviceRectsToOutput(const std::vector<QRectF>& rects) const {
  QRegion out;
  for (const QRectF& r : rects) out += QRegion(pixelRect(devToOut_.mapRect(r)));
  return out;
}

// ----- state

void Device::saveDC() {
  // The copy holds what lies in st_. The path under construction, the pinned viewport and the work
  // spent lie outside it and carry on across a save and restore.
  if (saved_.size() >= kLimits.maxSaveDepth) return;
  saved_.push_back(st_);
}

// A negative number counts back from the newest save, a positive one counts from the oldest,
// starting at 1. With three saves, -1 and 3 both restore index 2, and -3 and 1 both restore index
// 0. Zero, or a number beyond the saves, changes nothing.
void Device::restoreDC(int which) {
  std::size_t keep;
  if (which < 0) {
    // Widened before it is negated, because the lowest int has no positive counterpart.
    const std::size_t n = static_cast<std::size_t>(-static_cast<long long>(which));
    if (n > saved_.size()) return;
    keep = saved_.size() - n;
  } else if (which > 0) {
    if (static_cast<std::size_t>(which) > saved_.size()) return;
    keep = static_cast<std::size_t>(which) - 1;
  } else {
    return;
  }
  // Copied out before the resize, which destroys this entry along with the later ones. The painter
  // still holds the clip of the state being left, so the clip has to be marked dirty.
  st_ = saved_[keep];
  saved_.resize(keep);
  clipDirty_ = true;
}

// ----- figures

QPainterPath Device::clamp(const QPainterPath& p) const {
  // The control points enclose the whole path, so if their box is within the limit the path passes
  // unchanged. Otherwise each point is clamped by itself: a far point moves to the limit, and the
  // lines that meet it change their slope.
  const QRectF b = p.controlPointRect();
  const double lim = kLimits.maxCoordinate;
  if (b.left() >= -lim && b.right() <= lim && b.top() >= -lim && b.bottom() <= lim) return p;
  QPainterPath q = p;
  for (int i = 0; i < q.elementCount(); ++i) {
    const auto e = q.elementAt(i);
    double x = e.x, y = e.y;
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    q.setElementPositionAt(i, std::clamp(x, -lim, lim), std::clamp(y, -lim, lim));
  }
  return q;
}

// Expects a path already in output pixels. The clip, the raster mode and the budget are all
// handled here, so callers need not set them up.
void Device::fillOutput(const QPainterPath& out, const LogBrush& brush, Qt::FillRule rule) {
  if (brush.isNull()) return;
  QColor c = qc(brush.color);
  if (!applyRop2(c)) return;
  applyClip();
  QBrush b = qtBrush(brush);
  // Solid and hatched brushes take the colour applyRop2 may have replaced. A pattern brush keeps
  // the colours of its image, and only the composition mode affects it.
  if (b.style() == Qt::SolidPattern || (brush.style == BsHatched && b.style() != Qt::NoBrush)) b.setColor(c);
  QPainterPath p = clamp(out);
  p.setFillRule(rule);
  const QRectF drawn(bounds_);
  if (!afford(fillCost(measurePath(p, drawn), p.controlPointRect(), drawn))) return;
  // The background shows in the gaps of a hatch: Qt fills them with this colour in opaque mode and
  // leaves them open otherwise.
  painter_.setBackgroundMode(st_.bkMode == Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(qc(st_.bkColor));
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(b);
  painter_.setTransform(QTransform());
  painter_.drawPath(p);
}

void Device::strokeOutput(const QPainterPath& out) {
  const LogPen& pen = currentPen();
  if (pen.isNull()) return;
  QPen q = qtPen();
  QColor c = q.color();
  if (!applyRop2(c)) return;
  q.setColor(c);
  applyClip();
  painter_.setBackgroundMode(st_.bkMode == Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(qc(st_.bkColor));
  painter_.setPen(q);
  painter_.setBrush(Qt::NoBrush);
  painter_.setTransform(QTransform());
  const QPainterPath p = clamp(out);
  const double w = q.widthF();
  // A line outside the bounds can still mark pixels within them through its thickness, so the area
  // that counts is wider by the pen's width on each side.
  const QRectF reach = QRectF(bounds_).adjusted(-w, -w, w, w);
  // A long path is paid for and drawn piece by piece, so one that outruns the budget is still
  // drawn up to that point. After the first refusal afford refuses every later piece too.
  forEachPiece(p, kStrokePieceElements, [&](const QPainterPath& piece) {
    if (!afford(strokeCost(measurePath(piece, reach), w))) return false;
    painter_.drawPath(piece);
    return true;
  });
}

// Maps the figure once, with the mapping in force now. An open path therefore holds output pixels,
// and later changes of window or viewport do not move what is in it. Outside a path the fill comes
// first, so that the outline lies on top of it.
void Device::emitFigure(const QPainterPath& logical, bool closed) {
  charge(logical.elementCount() + 1);
  const QPainterPath out = logicalToOutput().map(logical);
  if (inPath_) {
    // A figure that would pass the limit is dropped whole, not cut in the middle.
    if (static_cast<std::size_t>(path_.elementCount() + out.elementCount()) > kLimits.maxPathElements) return;
    path_.addPath(out);
    // What was added is complete in itself, so the next lineTo has to start a figure of its own
    // from the current position.
    figureOpen_ = false;
    return;
  }
  if (closed) fillOutput(out, currentBrush(), st_.polyFillMode == Winding ? Qt::WindingFill : Qt::OddEvenFill);
  strokeOutput(out);
}

// moveTo adds nothing to the path, it just clears the flag; the start point is written when the
// first line follows. A run of moves therefore leaves no empty figures behind.
void Device::ensureFigureStart() {
  if (!figureOpen_) {
    path_.moveTo(toOutput(st_.current));
    figureOpen_ = true;
  }
}

void Device::moveTo(QPointF p) {
  st_.current = p;
  if (inPath_) figureOpen_ = false;
}

void Device::lineTo(QPointF p) {
  if (inPath_) {
    if (static_cast<std::size_t>(path_.elementCount()) < kLimits.maxPathElements) {
      ensureFigureStart();
      path_.lineTo(toOutput(p));
    }
  } else {
    // Outside a path each call is stroked at once as a figure of its own, so two lines that meet
    // get two caps there and not a join.
    QPainterPath l(st_.current);
    l.lineTo(p);
    emitFigure(l, false);
  }
  charge(1);
  st_.current = p;
}

void Device::polyline(std::span<const QPointF> pts) {
  if (pts.size() < 2) return;
  if (inPath_) {
    moveTo(pts[0]);
    polylineTo(pts.subspan(1));
    return;
  }
  QPainterPath l(pts[0]);
  for (std::size_t i = 1; i < pts.size(); ++i) l.lineTo(pts[i]);
  emitFigure(l, false);
}

void Device::polylineTo(std::span<const QPointF> pts) {
  if (pts.empty()) return;
  if (inPath_) {
    charge(static_cast<std::int64_t>(pts.size()));
    // Checked for the whole run before the figure is started, so a refused run leaves neither a
    // stray start point nor half its lines, and the current position stays.
    if (static_cast<std::size_t>(path_.elementCount()) + pts.size() > kLimits.maxPathElements) return;
    ensureFigureStart();
    const QTransform t = logicalToOutput();
    for (const QPointF& p : pts) path_.lineTo(t.map(p));
  } else {
    QPainterPath l(st_.current);
    for (const QPointF& p : pts) l.lineTo(p);
    emitFigure(l, false);
  }
  st_.current = pts.back();
}

void Device::polygon(std::span<const QPointF> pts) {
  if (pts.size() < 2) return;
  QPainterPath l(pts[0]);
  for (std::size_t i = 1; i < pts.size(); ++i) l.lineTo(pts[i]);
  l.closeSubpath();
  emitFigure(l, true);
}

// All polygons share one path, so the fill rule judges them together: under the odd-even rule a
// polygon inside another cuts a hole. Filled one by one, they would cover each other.
void Device::polyPolygon(const std::vector<QPolygonF>& polys) {
  QPainterPath l;
  for (const QPolygonF& p : polys) {
    if (p.size() < 2) continue;
    l.addPolygon(p);
    l.closeSubpath();
  }
  emitFigure(l, true);
}

void Device::polyPolyline(const std::vector<QPolygonF>& polys) {
  QPainterPath l;
  for (const QPolygonF& p : polys)
    if (p.size() >= 2) l.addPolygon(p);
  emitFigure(l, false);
}

void Device::polyBezier(std::span<const QPointF> pts) {
  if (pts.size() < 4) return;
  if (inPath_) {
    moveTo(pts[0]);
    polyBezierTo(pts.subspan(1));
    return;
  }
  QPainterPath l(pts[0]);
  // The first point is the start and each curve takes three more. Leftover points are ignored: of
  // nine points, 1 to 3 and 4 to 6 make curves, and 7 and 8 are not used.
  for (std::size_t i = 1; i + 2 < pts.size(); i += 3) l.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
  emitFigure(l, false);
}

void Device::polyBezierTo(std::span<const QPointF> pts) {
  if (pts.size() < 3) return;
  // Rounded down to whole curves: seven points give n = 6, two curves, and the current position
  // ends at pts[5].
  const std::size_t n = pts.size() / 3 * 3;
  if (inPath_) {
    charge(static_cast<std::int64_t>(n) * 4);
    if (static_cast<std::size_t>(path_.elementCount()) + n > kLimits.maxPathElements) return;
    ensureFigureStart();
    const QTransform t = logicalToOutput();
    for (std::size_t i = 0; i + 2 < n; i += 3) path_.cubicTo(t.map(pts[i]), t.map(pts[i + 1]), t.map(pts[i + 2]));
  } else {
    QPainterPath l(st_.current);
    for (std::size_t i = 0; i + 2 < n; i += 3) l.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    emitFigure(l, false);
  }
  st_.current = pts[n - 1];
}

void Device::polyDraw(std::span<const QPointF> pts, std::span<const std::uint8_t> types) {
  QPainterPath l(st_.current);
  // The shorter of the two spans sets the count, so neither is read past its end.
  const std::size_t n = std::min(pts.size(), types.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t t = types[i] & PtTypeMask;
    if (t == PtMoveTo) {
      l.moveTo(pts[i]);
    } else if (t == PtLineTo) {
      l.lineTo(pts[i]);
    } else if (t == PtBezierTo && i + 2 < n) {
      l.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
      // Moves on to the curve's last point, so the close flag and the current position below are
      // read from its end and not from its first control point.
      i += 2;
    }
    if (types[i] & PtCloseFigure) l.closeSubpath();
    st_.current = pts[i];
  }
  // Passed as not closed even when some figures were closed by flag: the outline is drawn and
  // nothing is filled.
  emitFigure(l, false);
}

void Device::rectangle(QRectF box) {
  QPainterPath l;
  l.addRect(normalized(box));
  emitFigure(l, true);
}

void Device::roundRect(QRectF box, QSizeF corner) {
  QPainterPath l;
  // The corner is given as the full size of its ellipse, while Qt wants radii: a corner of 20 by
  // 10 is rounded with 10 and 5.
  l.addRoundedRect(normalized(box), std::fabs(corner.width()) / 2, std::fabs(corner.height()) / 2);
  emitFigure(l, true);
}

void Device::ellipse(QRectF box) {
  QPainterPath l;
  l.addEllipse(normalized(box));
  emitFigure(l, true);
}

namespace {
// The angle in Qt's sense, counter-clockwise from three o'clock, hence the negated y. Dividing by
// the radii first turns the ellipse into a circle: with radii 100 and 50, a point 100 to the right
// and 50 above the centre lies at 45 degrees.
double angleOf(QPointF c, QPointF p, double rx, double ry) {
  return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / M_PI;
}
}  // namespace

void Device::arc(QRectF box, QPointF start, QPointF end, ArcKind kind) {
  box = normalized(box);
  if (box.width() <= 0 || box.height() <= 0) return;
  const QPointF c = box.center();
  const double rx = box.width() / 2, ry = box.height() / 2;
  const double a0 = angleOf(c, start, rx, ry), a1 = angleOf(c, end, rx, ry);
  double sweep = a1 - a0;
  const QTransform t = logicalToOutput();
  // The direction is meant as seen in the output. A mapping that mirrors one axis reverses every
  // turn, so the sweep in logical units has to run the other way to look right.
  const bool flipped = (t.m11() * t.m22() - t.m12() * t.m21()) < 0;
  const bool ccw = (st_.arcDirection != AdClockwise) != flipped;
  // Brings the sweep above 0 and up to 360, or its mirror image for clockwise. From 170 to -170
  // degrees the difference is -340, which becomes 20. Equal angles give a full turn, not an empty
  // arc.
  if (ccw) {
    while (sweep <= 0) sweep += 360;
    while (sweep > 360) sweep -= 360;
  } else {
    while (sweep >= 0) sweep -= 360;
    while (sweep < -360) sweep += 360;
  }
  QPainterPath l;
  if (kind == ArcKind::Pie) {
    l.moveTo(c);
    l.arcTo(box, a0, sweep);
    l.closeSubpath();
  } else if (kind == ArcKind::ArcTo) {
    l.moveTo(st_.current);
    // The arc's first point is found on a scratch path, because arcMoveTo on l itself would break
    // the line that leads to it.
    QPainterPath tmp;
    tmp.arcMoveTo(box, a0);
    l.lineTo(tmp.currentPosition());
    l.arcTo(box, a0, sweep);
  } else {
    l.arcMoveTo(box, a0);
    l.arcTo(box, a0, sweep);
    if (kind == ArcKind::Chord) l.closeSubpath();
  }
  if (kind == ArcKind::ArcTo) {
    st_.current = l.currentPosition();
    if (inPath_) {
      // continue the open figure
      const QPainterPath out = t.map(l);
      ensureFigureStart();
      for (int i = 1; i < out.elementCount(); ++i) {
        const auto e = out.elementAt(i);
        if (e.isLineTo()) {
          path_.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < out.elementCount()) {
          // Qt stores a curve as three elements, one marked as a curve and two that carry its
          // remaining points, so all three are read together and skipped together.
          const auto e1 = out.elementAt(i + 1), e2 = out.elementAt(i + 2);
          path_.cubicTo(QPointF(e.x, e.y), QPointF(e1.x, e1.y), QPointF(e2.x, e2.y));
          i += 2;
        }
      }
      return;
    }
  }
  emitFigure(l, kind == ArcKind::Chord || kind == ArcKind::Pie);
}

void Device::angleArc(QPointF centre, double radius, double startDeg, double sweepDeg) {
  if (!std::isfinite(radius) || !std::isfinite(startDeg) || !std::isfinite(sweepDeg)) return;
  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath l(st_.current);
  QPainterPath tmp;
  tmp.arcMoveTo(box, startDeg);
  l.lineTo(tmp.currentPosition());
  // Ten turns either way is the most that is passed on; more would just retrace the same ellipse.
  l.arcTo(box, startDeg, std::clamp(sweepDeg, -3600.0, 3600.0));
  st_.current = l.currentPosition();
  emitFigure(l, false);
}

void Device::setPixel(QPointF p, Color c) {
  charge(100);
  const QTransform t = logicalToOutput();
  const QPointF at = t.map(p);
  if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || std::fabs(at.x()) > 1e7 || std::fabs(at.y()) > 1e7) return;
  // Paints the whole logical unit: at a scale of 3 that is a block of three by three pixels. At a
  // small scale the rounding can leave no pixel, and then the one at the point itself is painted.
  // The ROP2 mode does not apply here.
  QRect px = pixelRect(t.mapRect(QRectF(p, QSizeF(1, 1))));
  if (px.isEmpty()) px = QRect(at.toPoint(), QSize(1, 1));
  applyClip();
  painter_.setTransform(QTransform());
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.fillRect(px.intersected(bounds_), qc(c));
}

void Device::fillOutputRegion(const QRegion& r, const LogBrush& brush) {
  QPainterPath p;
  p.addRegion(r);
  charge(r.rectCount() * 50);
  fillOutput(p, brush, Qt::WindingFill);
}

void Device::invertOutputRegion(const QRegion& r) {
  if (!afford(r.rectCount() * 50 + areaCost(QRectF(r.boundingRect()), QRectF(bounds_)))) return;
  applyClip();
  painter_.setTransform(QTransform());
  // This mode ignores the colour given to fillRect. The rectangles of a QRegion do not overlap, so
  // no pixel is inverted twice.
  painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
  for (const QRect& rc : r) painter_.fillRect(rc, Qt::black);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Device::frameOutputRegion(const QRegion& r, const LogBrush& brush, QSizeF w) {
  const QTransform t = logicalToOutput();
  // A side's thickness in whole pixels, from 1 to 1000, so a frame never rounds away to nothing; a
  // value that is not finite counts as 1.
  auto side = [](double v) {
    return std::isfinite(v) ? std::clamp(static_cast<int>(std::lround(std::min(std::fabs(v), 1000.0))), 1, 1000) : 1;
  };
  const int wx = side(w.width() * t.m11()), wy = side(w.height() * t.m22());
  QRegion inner;
  // The frame is the region less its rectangles, each shrunk by the thickness. For a rectangle of
  // 10 by 10 and a thickness of 2, the inner 6 by 6 is left out.
  for (const QRect& rc : r) inner += rc.adjusted(std::min(wx, 1000), std::min(wy, 1000), -std::min(wx, 1000), -std::min(wy, 1000));
  fillOutputRegion(r.subtracted(inner), brush);
}

void Device::gradientRect(const Vertex& a, const Vertex& b, bool vertical) {
  const QTransform t = logicalToOutput();
  const QPointF p0 = t.map(a.p), p1 = t.map(b.p);
  // The gradient line follows one axis, so the colour is constant along the other. It starts at a
  // even when b lies to the left or above; normalizing the rectangle below changes the area
  // filled, not the direction.
  QLinearGradient g(p0, vertical ? QPointF(p0.x(), p1.y()) : QPointF(p1.x(), p0.y()));
  g.setColorAt(0, a.c);
  g.setColorAt(1, b.c);
  applyClip();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setTransform(QTransform());
  if (!afford(1000 + areaCost(QRectF(p0, p1), QRectF(bounds_)))) return;
  painter_.fillRect(QRectF(p0, p1).normalized(), QBrush(g));
}

void Device::gradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  const QTransform t = logicalToOutput();
  QPolygonF poly;
  poly << t.map(a.p) << t.map(b.p) << t.map(c.p);
  // The triangle gets one flat colour, the mean of its corners: reds of 0, 90 and 255 give 115.
  const QColor avg((a.c.red() + b.c.red() + c.c.red()) / 3, (a.c.green() + b.c.green() + c.c.green()) / 3,
                   (a.c.blue() + b.c.blue() + c.c.blue()) / 3);
  applyClip();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setTransform(QTransform());
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(avg);
  QPainterPath p;
  p.addPolygon(poly);
  p = clamp(p);
  if (!afford(1000 + areaCost(p.controlPointRect(), QRectF(bounds_)))) return;
  painter_.drawPath(p);
}

// ----- paths

void Device::beginPath() {
  path_ = QPainterPath();
  inPath_ = true;
  figureOpen_ = false;
}

void Device::abortPath() {
  path_ = QPainterPath();
  inPath_ = false;
  figureOpen_ = false;
}

// The path is already in output pixels, so the lines that replace the curves suit the size at
// which they are drawn.
void Device::flattenPath() {
  QPainterPath flat;
  for (const QPolygonF& poly : path_.toSubpathPolygons()) flat.addPolygon(poly);
  path_ = flat;
}

// Closing does not move st_.current, and with the flag cleared the next line starts a new figure
// there.
void Device::closeFigure() {
  if (!path_.isEmpty()) path_.closeSubpath();
  figureOpen_ = false;
}

// The path was mapped as it was built, so it goes straight to fillOutput; through emitFigure it
// would be mapped twice. Open figures are filled as if closed. The path is used up afterwards.
void Device::fillPath() {
  inPath_ = false;
  fillOutput(path_, currentBrush(), st_.polyFillMode == Winding ? Qt::WindingFill : Qt::OddEvenFill);
  path_ = QPainterPath();
}

void Device::strokePath() {
  inPath_ = false;
  strokeOutput(path_);
  path_ = QPainterPath();
}

void Device::strokeAndFillPath() {
  inPath_ = false;
  // Filled first, because half of the pen's width lies inside the shape and a later fill would
  // cover it.
  fillOutput(path_, currentBrush(), st_.polyFillMode == Winding ? Qt::WindingFill : Qt::OddEvenFill);
  strokeOutput(path_);
  path_ = QPainterPath();
}

// The path is in output pixels, as combineClip expects. An empty path gives an empty region, not
// an absent one, so with RgnCopy it hides everything instead of lifting the clip.
void Device::selectClipPath(int mode) {
  inPath_ = false;
  QPainterPath p = path_;
  p.setFillRule(st_.polyFillMode == Winding ? Qt::WindingFill : Qt::OddEvenFill);
  path_ = QPainterPath();
  combineClip(regionOf(p), mode);
}

// ----- bitmaps

void Device::blit(QRectF dest, const QImage* src, QRectF srcRect, std::uint32_t rop, bool alphaBlend,
                  int constantAlpha) {
  const QTransform t = logicalToOutput();
  const std::uint32_t rop3 = (rop >> 16) & 0xFF;
  // The byte is a truth table whose bit number is made of P (4), S (2) and D (1). The source
  // matters when the entries with S set differ from those without: 0xCC gives 0x33 against 0,
  // while 0xF0 gives 0x30 on both sides and needs no source.
  const bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
  const bool copies = usesSource && (rop3 == (SrcCopy >> 16) || alphaBlend) && src;
  // A copy is Qt's scaled blend; any other operation our per-pixel loop, several times slower.
  if (!afford(2000 + areaCost(t.mapRect(dest), QRectF(bounds_), copies ? 1.0 : 8.0))) return;
  applyClip();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (usesSource && (!src || src->isNull() || srcRect.width() == 0 || srcRect.height() == 0)) return;
  // Both size checks come before the divisions below, by the source's size for a copy and by the
  // destination's for the pixel loop.
  if (dest.width() == 0 || dest.height() == 0) return;

  if (copies) {
    // Source copy, mirrored or scaled as the extents ask.
    const QTransform place = QTransform::fromTranslate(-srcRect.left(), -srcRect.top()) *
                             QTransform::fromScale(dest.width() / srcRect.width(), dest.height() / srcRect.height()) *
                             QTransform::fromTranslate(dest.left(), dest.top()) * t;
    // Carries source pixels all the way to the output, so the image is drawn onto its own source
    // rectangle. A source 10 wide on a destination 30 wide is scaled by 3, and a negative extent
    // mirrors it.
    painter_.setTransform(place);
    if (alphaBlend) painter_.setOpacity(constantAlpha / 255.0);
    painter_.drawImage(srcRect, *src, srcRect);
    // Opacity and transform stay on the painter, so they are put back for the drawing that
    // follows.
    painter_.setOpacity(1.0);
    painter_.setTransform(QTransform());
    return;
  }
  // Any other raster operation, evaluated per pixel: P (the brush colour), S, D.
  const QRect out = pixelRect(t.mapRect(dest)).intersected(bounds_);
  if (out.isEmpty()) return;
  const LogBrush& br = currentBrush();
  const QRgb pat = br.isNull() ? 0 : (0xFF000000u | (br.color & 0xFFFFFFu));
  // The result is collected apart from the target and drawn at the end, so that the painter's clip
  // applies to it.
  QImage block(out.size(), QImage::Format_RGB32);
  const QPointF o0 = t.map(dest.topLeft()), o1 = t.map(dest.bottomRight());
  const double ow = o1.x() - o0.x(), oh = o1.y() - o0.y();
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(block.scanLine(y));
    // The target and the source are read as one QRgb per pixel, so both must be in a 32-bit
    // format.
    const auto* dst = reinterpret_cast<const QRgb*>(target_.constScanLine(out.top() + y));
    int sy = 0;
    if (usesSource) {
      // Maps the centre of the output pixel back to the source: with 5 source rows over 10 output
      // rows, row 3 gives 3.5 / 10 * 5 = 1.75, so row 1. The clamp below keeps an edge pixel
      // inside the image when rounding would carry it out.
      const double fy = (out.top() + y + 0.5 - o0.y()) / oh;
      const double fsy = std::floor(srcRect.top() + fy * srcRect.height());
      sy = std::isfinite(fsy) ? static_cast<int>(std::clamp(fsy, 0.0, double(src->height() - 1))) : 0;
    }
    const QRgb* srow = usesSource ? reinterpret_cast<const QRgb*>(src->constScanLine(sy)) : nullptr;
    for (int x = 0; x < out.width(); ++x) {
      const std::uint32_t D = dst[out.left() + x];
      std::uint32_t S = 0;
      if (srow) {
        const double fx = (out.left() + x + 0.5 - o0.x()) / ow;
        const double fsx = std::floor(srcRect.left() + fx * srcRect.width());
        const int sx = std::isfinite(fsx) ? static_cast<int>(std::clamp(fsx, 0.0, double(src->width() - 1))) : 0;
        S = srow[sx];
      }
      std::uint32_t r = 0;
      // Each set bit adds one combination of P, S and D, worked on all bits of the pixel at once.
      // For 0x66 the bits 1, 2, 5 and 6 add the cases where S and D differ, whatever P is: an
      // exclusive or.
      for (unsigned i = 0; i < 8; ++i) {
        if (!((rop3 >> i) & 1u)) continue;
        const std::uint32_t p = (i & 4) ? pat : ~pat, s = (i & 2) ? S : ~S, d = (i & 1) ? D : ~D;
        r |= p & s & d;
      }
      // The inverted operands would leave the top byte arbitrary, so it is set to opaque.
      row[x] = 0xFF000000u | r;
    }
  }
  painter_.setTransform(QTransform());
  painter_.drawImage(out.topLeft(), block);
}

// ----- text

namespace {

// The factor from a cell height to a font size, measured once per family at size 100. If ascent
// and descent come to 120, a cell of 24 gives 24 * 100 / 120 = 20. The cache is shared by all
// devices, hence the lock.
double cellToEm(const QString& family, QPaintDevice* dev) {
  static std::map<QString, double> cache;
  static std::mutex m;
  std::lock_guard lock(m);
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  QFont f(family);
  f.setPointSizeF(100);
  QFontMetricsF fm(f, dev);
  const double cell = fm.ascent() + fm.descent();
  const double r = cell > 0 ? 100.0 / cell : 1.0;
  cache[family] = r;
  return r;
}

}  // namespace

void Device::text(QPointF ref, const QString& s, std::uint32_t options, std::optional<QRectF> rect,
                  std::span<const double> dx, bool dxPairs) {
  const QTransform t = logicalToOutput();
  charge(500);
  applyClip();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (rect && (options & EtoOpaque)) {
    painter_.setTransform(QTransform());
    QPainterPath p;
    p.addPolygon(t.map(QPolygonF(rect->normalized())));
    p = clamp(p);
    if (!afford(16 + areaCost(p.controlPointRect(), QRectF(bounds_)))) return;
    painter_.fillPath(p, qc(st_.bkColor));
  }
  // These checks come after the opaque rectangle, which is therefore painted even when no text is.
  if (s.isEmpty() || !textSupported()) return;
  if (options & EtoGlyphIndex) return;  // glyph indices of a font we do not have

  const LogFont lf = st_.font && st_.font->kind == GdiObject::Kind::Font ? st_.font->font : LogFont{};
  const FaceChoice face = chooseFace(lf.face, lf.pitchAndFamily);
  // The lengths of the mapped unit axes. Under a quarter turn m11 and m22 are zero, yet the text
  // keeps its size.
  const double yScale = std::hypot(t.m21(), t.m22()), xScale = std::hypot(t.m11(), t.m12());
  // The size in output pixels: a height of -20 at a scale of 1.5 gives 30. A height of zero stands
  // for an em of 12 units.
  double em;
  if (lf.height < 0)
    em = -double(lf.height) * yScale;
  else if (lf.height > 0)
    em = lf.height * yScale * cellToEm(face.family, &target_);
  else
    em = 12 * yScale;
  if (!std::isfinite(em) || em < 0.5 || em > 20000) return;

  QFont f(face.family);
  // The em is in output pixels but set in points; the two agree on a target of 72 dots per inch.
  f.setPointSizeF(em);
  f.setKerning(false);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferOutline));
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight ? lf.weight : 400, 100, 900)));
  f.setItalic(lf.italic);
  f.setUnderline(lf.underline);
  f.setStrikeOut(lf.strikeOut);
  if (lf.width != 0) {
    QFontMetricsF fm0(f, &target_);
    const double natural = weightedAverageCharWidth(fm0);
    const double want = std::fabs(double(lf.width)) * xScale;
    if (natural > 0 && std::isfinite(want)) {
      // The stretch is a percentage of the natural average width: a wanted 8 against a natural 10
      // gives 80. Within five percent of normal the font is left unstretched.
      const int stretch = static_cast<int>(std::lround(std::clamp(100 * want / natural, 1.0, 4000.0)));
      if (stretch < 95 || stretch > 105) f.setStretch(std::clamp(stretch, 1, 4000));
    }
  }
  // Measured again, since the stretch changes the widths that the advances and the alignment rest
  // on.
  QFontMetricsF fm(f, &target_);
  {
    // Each glyph covers up to its box, and never more than the drawn area.
    const double box = em * em * std::max(1.0, f.stretch() > 0 ? f.stretch() / 100.0 : 1.0);
    const double perGlyph = 300 + std::min(box, double(bounds_.width()) * bounds_.height());
    if (!afford(static_cast<std::int64_t>(std::min(9e15, perGlyph * double(s.size()))))) return;
  }

  // Advances along the baseline in output pixels.
  std::vector<double> adv(static_cast<std::size_t>(s.size()), 0.0);
  const bool haveDx = !dx.empty();
  const double extra = st_.charExtra * xScale;
  double total = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    // In the paired form each character has an x and a y distance, so the x of character 3 is at
    // index 6; the y is not used. Characters beyond the array fall back to the font's own advance.
    const std::size_t k = static_cast<std::size_t>(i) * (dxPairs ? 2 : 1);
    double a;
    if (haveDx && k < dx.size())
      a = dx[k] * xScale;
    else
      a = fm.horizontalAdvance(s.at(i)) + extra;
    if (!std::isfinite(a)) a = 0;
    adv[static_cast<std::size_t>(i)] = a;
    total += a;
  }
  // The string is then drawn in one run, whose width can differ from the sum of its characters'
  // widths.
  if (!haveDx && extra == 0) total = fm.horizontalAdvance(s);

  const bool updateCp = st_.textAlign & TaUpdateCp;
  const QPointF origin = t.map(updateCp ? st_.current : ref);
  if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || std::fabs(origin.x()) > 1e7 || std::fabs(origin.y()) > 1e7)
    return;
  // Offsets from the reference point to the left end of the baseline, measured along the text's
  // own turned axes. Centred text 80 wide starts at -40; with TaTop the baseline lies one ascent
  // below the point.
  double x0 = 0;
  switch (st_.textAlign & TaHorizontalMask) {
    case TaRight: x0 = -total; break;
    case TaCenter: x0 = -total / 2; break;
    default: break;
  }
  double y0 = 0;
  switch (st_.textAlign & TaVerticalMask) {
    case TaTop: y0 = fm.ascent(); break;
    case TaBottom: y0 = -fm.descent(); break;
    default: break;
  }
  // The escapement turns counter-clockwise as the page is seen when logical y runs down; a
  // mapping whose y runs up turns it the other way, as it turns every other angle.
  double angle = lf.escapement / 10.0 * (t.m22() < 0 ? -1 : 1);
  // An advanced-mode world transform may rotate the text too.
  const QPointF xAxis(t.m11(), t.m12());
  if (std::fabs(xAxis.y()) > 1e-9 * std::max(1.0, std::fabs(xAxis.x())))
    angle += -std::atan2(xAxis.y(), std::fabs(xAxis.x())) * 180 / M_PI * (t.m22() < 0 ? -1 : 1);
  if (!std::isfinite(angle)) angle = 0;

  QTransform place;
  place.translate(origin.x(), origin.y());
  // Qt turns clockwise for a positive angle, while this one is counter-clockwise.
  place.rotate(-angle);
  painter_.setTransform(place);
  if (rect && (options & EtoClipped)) {
    QPainterPath cp;
    // The painter reads the clip in the turned frame just set, so the rectangle is mapped to the
    // output and then back through place, which lands it on the same pixels.
    cp.addPolygon(place.inverted().map(t.map(QPolygonF(rect->normalized()))));
    painter_.setClipPath(cp, Qt::IntersectClip);
  }
  if (st_.bkMode == Opaque && !(rect && (options & EtoOpaque)))
    painter_.fillRect(QRectF(x0, y0 - fm.ascent(), total, fm.ascent() + fm.descent()), qc(st_.bkColor));
  painter_.setFont(f);
  painter_.setPen(qc(st_.textColor));
  // The text's background was filled above, as GDI does; Qt's own opaque mode would fill it
  // again with whatever background the last shape left.
  painter_.setBackgroundMode(Qt::TransparentMode);
  // Large or widely stretched glyphs go through outlines: Qt's glyph cache would allocate a
  // texture for each, which a hostile font size turns into a gigabyte.
  const double glyphBox = em * std::max(1.0, f.stretch() > 0 ? f.stretch() / 100.0 : 1.0);
  const bool outlines = glyphBox > 1024;
  auto drawRun = [&](QPointF at, const QString& run) {
    if (!outlines) {
      painter_.drawText(at, run);
      return;
    }
    QPainterPath path;
    path.addText(at, f, run);
    painter_.fillPath(path, qc(st_.textColor));
  };
  if (!haveDx && extra == 0) {
    drawRun(QPointF(x0, y0), s);
  } else {
    double x = x0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      const QChar ch = s.at(i);
      // Neither half of a surrogate pair is a character by itself, so both are drawn as one run
      // and both advances are added.
      if (ch.isHighSurrogate() && i + 1 < s.size()) {
        drawRun(QPointF(x, y0), s.mid(i, 2));
        x += adv[static_cast<std::size_t>(i)] + adv[static_cast<std::size_t>(i + 1)];
        ++i;
        continue;
      }
      if (!ch.isSpace()) drawRun(QPointF(x, y0), QString(ch));
      x += adv[static_cast<std::size_t>(i)];
    }
  }
  painter_.setTransform(QTransform());
  // Undoes the narrowing by the clip path: marked dirty, the state's own clip is set again. The
  // transform has to be reset before this, as applyClip works in output pixels.
  if (rect && (options & EtoClipped)) clipDirty_ = true, applyClip();
  if (updateCp && xScale > 0) {
    const std::uint32_t h = st_.textAlign & TaHorizontalMask;
    // The position moves by the drawn width, taken back to logical units: 120 pixels at a scale of
    // 1.5 are 80 units. Right-aligned text moves it backwards, and centred text leaves it in
    // place.
    const double moved = h == TaRight ? -total : (h == TaCenter ? 0 : total);
    st_.current.setX(st_.current.x() + moved / xScale * (t.m11() < 0 ? -1 : 1));
  }
}

}  // namespace kovo::metafile
