// Clipping: rectangles, regions and paths combined into the output region the painter clips to.
#include "device.h"

#include <cmath>

#include "device_util.h"
#include "metafile/gdi_constants.h"
#include "work_cost.h"

namespace kovo::metafile {

using namespace gdi;

// The pixels a filled path covers inside the target rectangle, as a region. Drawn rather than
// converted (QRegion's own polygon conversion leaks on degenerate input).
QRegion Device::regionOf(const QPainterPath& path) const {
  const QPainterPath clamped = clamp(path);
  if (!afford(fillCost(measurePath(clamped, QRectF(bounds_)), QRectF(bounds_), QRectF(bounds_)))) return QRegion();
  QImage mask(bounds_.size(), QImage::Format_RGB32);
  if (mask.isNull()) return QRegion();
  mask.fill(Qt::white);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.translate(-bounds_.left(), -bounds_.top());
    p.drawPath(clamped);
  }
  QList<QRect> spans;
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

void Device::applyClip() {
  if (!clipDirty_) return;
  clipDirty_ = false;
  if (st_.clip)
    painter_.setClipRegion(st_.clip->intersected(bounds_));
  else
    painter_.setClipRect(bounds_);
}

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

void Device::excludeClipRect(QRectF r) {
  const QRegion rr = outputRectRegion(r);
  st_.clip = (st_.clip ? *st_.clip : boundsRegion()).subtracted(rr);
  clipDirty_ = true;
}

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

QRegion Device::deviceRectsToOutput(const std::vector<QRectF>& rects) const {
  QRegion out;
  for (const QRectF& r : rects) out += QRegion(pixelRect(devToOut_.mapRect(r)));
  return out;
}

}  // namespace kovo::metafile
