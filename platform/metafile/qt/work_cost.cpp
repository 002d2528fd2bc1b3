#include "work_cost.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovo::metafile {

namespace {

// The length of segment a-b inside `r` (Liang-Barsky).
double clippedLength(QPointF a, QPointF b, const QRectF& r) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return 0;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return 0;
  }
  const double len = (t1 - t0) * std::hypot(dx, dy);
  return std::isfinite(len) ? len : 0;
}

std::int64_t units(double v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  return v >= 9e15 ? std::int64_t{9'000'000'000'000'000} : static_cast<std::int64_t>(v);
}

}  // namespace

PathMeasure measurePath(const QPainterPath& path, const QRectF& clip) {
  PathMeasure m;
  m.vertices = path.elementCount();
  QPointF last;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    const QPointF p(e.x, e.y);
    if (!e.isMoveTo()) m.length += clippedLength(last, p, clip);
    last = p;
  }
  return m;
}

// Measured with Qt 6.4's raster engine (bench/metafile): a unit is about a nanosecond. What a
// stroke or fill costs is mostly where its edges cross pixel rows, so length counts far more
// than area; a wide pen's stroker adds its outline and joins.
namespace {
constexpr double kVertex = 50;           // mapping and building one path element
constexpr double kWideVertex = 200;      // a wide pen's outline and join at one vertex ...
constexpr double kWideVertexPerPx = 20;  // ... growing with the pen's width
constexpr double kThinLength = 150;      // a one-pixel line, per pixel of length
constexpr double kEdgeLength = 400;      // a wide outline's edges, per pixel of length
constexpr double kFillEdgeLength = 200;  // a filled shape's edges, per pixel of length
}  // namespace

std::int64_t strokeCost(const PathMeasure& m, double width) {
  const double w = std::isfinite(width) ? std::max(1.0, width) : 1.0;
  const double v = double(m.vertices);
  if (w <= 1.5) return units(v * kVertex + m.length * kThinLength);
  return units(v * (kVertex + kWideVertex + kWideVertexPerPx * w) + m.length * (kEdgeLength + w));
}

std::int64_t fillCost(const PathMeasure& m, const QRectF& box, const QRectF& drawn) {
  return units(double(m.vertices) * kVertex + m.length * kFillEdgeLength) + areaCost(box, drawn);
}

std::int64_t areaCost(const QRectF& box, const QRectF& drawn, double perPixel) {
  const QRectF c = box.normalized().intersected(drawn);
  if (c.isEmpty()) return 0;
  return units(c.width() * c.height() * perPixel);
}

}  // namespace kovo::metafile
