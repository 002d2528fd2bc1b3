// Lines, curves, shapes, pixels, regions and gradients: figures mapped to output pixels and filled
// and stroked within the budget.
#include "device.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

#include "device_util.h"
#include "metafile/gdi_constants.h"
#include "work_cost.h"

namespace kovo::metafile {

using namespace gdi;

// Keeps coordinates within the range the rasteriser is given. Points are pulled in one by one, so
// a figure reaching far outside may change shape, but its element count and types stay the same.
QPainterPath Device::clamp(const QPainterPath& p) const {
  const QRectF b = p.controlPointRect();
  const double lim = kLimits.maxCoordinate;
  if (b.left() >= -lim && b.right() <= lim && b.top() >= -lim && b.bottom() <= lim) return p;
  QPainterPath q = p;
  for (int i = 0; i < q.elementCount(); ++i) {
    const auto e = q.elementAt(i);
    double x = e.x, y = e.y;
    // Must come before std::clamp, which hands NaN back unchanged. Infinities become 0 as well,
    // not the limit.
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    q.setElementPositionAt(i, std::clamp(x, -lim, lim), std::clamp(y, -lim, lim));
  }
  return q;
}

// Takes a path already in output pixels. Every painter setting it relies on is set again here,
// since other drawing methods leave their own behind.
void Device::fillOutput(const QPainterPath& out, const LogBrush& brush, Qt::FillRule rule) {
  if (brush.isNull()) return;
  QColor c = qc(brush.color);
  if (!applyRop2(c)) return;
  applyClip();
  QBrush b = qtBrush(brush);
  // Carries a colour replaced by applyRop2 (black or white) into the brush. Bitmap patterns are
  // left out, as their colours come from the image.
  if (b.style() == Qt::SolidPattern || (brush.style == BsHatched && b.style() != Qt::NoBrush)) b.setColor(c);
  QPainterPath p = clamp(out);
  p.setFillRule(rule);
  const QRectF drawn(bounds_);
  // Measured on the clamped path, so the charge fits what is really drawn.
  if (!afford(fillCost(measurePath(p, drawn), p.controlPointRect(), drawn))) return;
  // In opaque mode the gaps of a hatch are filled with the background colour; otherwise they show
  // what lies beneath.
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
  // Widened by the pen width, so that lines just outside the target whose stroke reaches into it
  // are still counted.
  const QRectF reach = QRectF(bounds_).adjusted(-w, -w, w, w);
  // Each piece is paid for just before it is drawn, so a long path can come out partly stroked
  // when the budget runs short.
  forEachPiece(p, kStrokePieceElements, [&](const QPainterPath& piece) {
    if (!afford(strokeCost(measurePath(piece, reach), w))) return false;
    painter_.drawPath(piece);
    return true;
  });
}

// The common end of most figure methods. Inside a path bracket the figure is stored in output
// pixels, so later changes of mapping do not move it. Otherwise it is filled first and stroked
// second, which keeps the outline on top.
void Device::emitFigure(const QPainterPath& logical, bool closed) {
  charge(logical.elementCount() + 1);
  const QPainterPath out = logicalToOutput().map(logical);
  if (inPath_) {
    // A figure that would exceed the limit is dropped whole, not cut short.
    if (static_cast<std::size_t>(path_.elementCount() + out.elementCount()) > kLimits.maxPathElements) return;
    path_.addPath(out);
    figureOpen_ = false;
    return;
  }
  if (closed) fillOutput(out, currentBrush(), st_.polyFillMode == Winding ? Qt::WindingFill : Qt::OddEvenFill);
  strokeOutput(out);
}

// moveTo only records a position; the path's own moveTo is written here, once something is drawn
// from it. Moves in a row therefore add no elements.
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
    QPainterPath l(st_.current);
    l.lineTo(p);
    emitFigure(l, false);
  }
  // Charged, and the position updated, even when a full path dropped the line, so later records
  // still start from the right point.
  charge(1);
  st_.current = p;
}

void Device::polyline(std::span<const QPointF> pts) {
  if (pts.size() < 2) return;
  if (inPath_) {
    // Splitting off the first point makes it the start of a new figure.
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

// All polygons go into one path so that the fill rule works across them: under the alternate rule
// a ring inside another leaves a hole. A separate fill for each would cover it.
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
  // One start point, then three points a curve; leftovers are ignored. Nine points give two
  // curves, and the last two go unused.
  for (std::size_t i = 1; i + 2 < pts.size(); i += 3) l.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
  emitFigure(l, false);
}

void Device::polyBezierTo(std::span<const QPointF> pts) {
  if (pts.size() < 3) return;
  // Rounds down to whole curves: 8 points give 6, and the current position becomes pts[5].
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
  const std::size_t n = std::min(pts.size(), types.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The close flag shares the byte with the type, so it is masked off here and tested separately
    // below.
    const std::uint8_t t = types[i] & PtTypeMask;
    if (t == PtMoveTo) {
      l.moveTo(pts[i]);
    } else if (t == PtLineTo) {
      l.lineTo(pts[i]);
    } else if (t == PtBezierTo && i + 2 < n) {
      l.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
      // Steps to the curve's end point, so the close flag and the new current position are taken
      // from the third of its points.
      i += 2;
    }
    if (types[i] & PtCloseFigure) l.closeSubpath();
    st_.current = pts[i];
  }
  emitFigure(l, false);
}

void Device::rectangle(QRectF box) {
  QPainterPath l;
  l.addRect(normalized(box));
  emitFigure(l, true);
}

void Device::roundRect(QRectF box, QSizeF corner) {
  QPainterPath l;
  // The corner is given as the full width and height of its ellipse, while Qt takes radii: a
  // corner of 20 gives a radius of 10.
  l.addRoundedRect(normalized(box), std::fabs(corner.width()) / 2, std::fabs(corner.height()) / 2);
  emitFigure(l, true);
}

void Device::ellipse(QRectF box) {
  QPainterPath l;
  l.addEllipse(normalized(box));
  emitFigure(l, true);
}

namespace {
// Dividing by the radii undoes the ellipse's stretch, and y is negated because Qt's angles run
// counter-clockwise while y grows downwards. With centre (0, 0), rx 20 and ry 10, the point (20,
// -10) gives atan2(1, 1), 45 degrees.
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
  // A negative determinant means the mapping mirrors, which reverses the turning direction between
  // logical and output space; the next line swaps the direction to make up for it.
  const bool flipped = (t.m11() * t.m22() - t.m12() * t.m21()) < 0;
  const bool ccw = (st_.arcDirection != AdClockwise) != flipped;
  // Brings the sweep into (0, 360] counter-clockwise or [-360, 0) clockwise. From 90 to 0 degrees
  // is 270 one way and -90 the other; equal angles give the whole ellipse.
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
    // Used only to find where the arc begins, so that a line can join the current position to it.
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
      // Element 0 is the moveTo at the old current position, where the open figure already ends.
      // Copying the rest one by one continues that figure, while addPath would begin a new one.
      for (int i = 1; i < out.elementCount(); ++i) {
        const auto e = out.elementAt(i);
        if (e.isLineTo()) {
          path_.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < out.elementCount()) {
          // Qt stores a cubic as three consecutive elements, the first marked as the curve and the
          // other two carrying its remaining points.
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
  l.arcTo(box, startDeg, std::clamp(sweepDeg, -3600.0, 3600.0));
  st_.current = l.currentPosition();
  emitFigure(l, false);
}

void Device::setPixel(QPointF p, Color c) {
  charge(100);
  const QTransform t = logicalToOutput();
  const QPointF at = t.map(p);
  // The bound keeps the later conversions to integer pixels within range.
  if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || std::fabs(at.x()) > 1e7 || std::fabs(at.y()) > 1e7) return;
  QRect px = pixelRect(t.mapRect(QRectF(p, QSizeF(1, 1))));
  // One logical unit may cover several pixels or, scaled down, none; at least one pixel is
  // painted.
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
  // Winding, whatever the current polygon mode: the rectangles of a QRegion do not overlap, so
  // they are all filled.
  fillOutput(p, brush, Qt::WindingFill);
}

void Device::invertOutputRegion(const QRegion& r) {
  if (!afford(r.rectCount() * 50 + areaCost(QRectF(r.boundingRect()), QRectF(bounds_)))) return;
  applyClip();
  painter_.setTransform(QTransform());
  painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
  // The operation ignores the source, so the colour has no effect. The region's rectangles are
  // disjoint, so no pixel is inverted twice.
  for (const QRect& rc : r) painter_.fillRect(rc, Qt::black);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Device::frameOutputRegion(const QRegion& r, const LogBrush& brush, QSizeF w) {
  const QTransform t = logicalToOutput();
  auto side = [](double v) {
    // Frame thickness in pixels, from 1 to 1000: 0.2 becomes 1 and 2.6 becomes 3. The limit is
    // applied before rounding so that the result fits an int.
    return std::isfinite(v) ? std::clamp(static_cast<int>(std::lround(std::min(std::fabs(v), 1000.0))), 1, 1000) : 1;
  };
  const int wx = side(w.width() * t.m11()), wy = side(w.height() * t.m22());
  QRegion inner;
  for (const QRect& rc : r) inner += rc.adjusted(std::min(wx, 1000), std::min(wy, 1000), -std::min(wx, 1000), -std::min(wy, 1000));
  // The frame is what remains of the region once its shrunken rectangles are taken out.
  fillOutputRegion(r.subtracted(inner), brush);
}

void Device::gradientRect(const Vertex& a, const Vertex& b, bool vertical) {
  const QTransform t = logicalToOutput();
  const QPointF p0 = t.map(a.p), p1 = t.map(b.p);
  // The axis keeps one coordinate fixed, so the colour changes only along the other. It runs from
  // a to b even when b lies above or to the left, so each colour stays at its own corner.
  QLinearGradient g(p0, vertical ? QPointF(p0.x(), p1.y()) : QPointF(p1.x(), p0.y()));
  g.setColorAt(0, a.c);
  g.setColorAt(1, b.c);
  applyClip();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setTransform(QTransform());
  if (!afford(1000 + areaCost(QRectF(p0, p1), QRectF(bounds_)))) return;
  // Normalised because the corners may come in any order, and a rectangle of negative size would
  // not be filled properly.
  painter_.fillRect(QRectF(p0, p1).normalized(), QBrush(g));
}

void Device::gradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  const QTransform t = logicalToOutput();
  QPolygonF poly;
  poly << t.map(a.p) << t.map(b.p) << t.map(c.p);
  // The triangle gets one flat colour, the mean of its corners: pure red, green and blue give (85,
  // 85, 85).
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

}  // namespace kovo::metafile
