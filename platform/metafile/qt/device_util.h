#pragma once
// Small conversions the device's parts share.
#include <QColor>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "graphics/color.h"

namespace kovo::metafile {

inline QColor qc(Color c) { return QColor::fromRgb(redOf(c), greenOf(c), blueOf(c)); }

inline QRectF normalized(QRectF r) { return r.normalized(); }

inline bool axisAligned(const QTransform& t) { return std::fabs(t.m12()) < 1e-12 && std::fabs(t.m21()) < 1e-12; }

// A rectangle in output coordinates to whole pixels: the pixels whose centres it covers.
inline QRect pixelRect(const QRectF& r) {
  const QRectF n = r.normalized();
  const double l = std::clamp(n.left(), -1e7, 1e7), t = std::clamp(n.top(), -1e7, 1e7);
  const double rr = std::clamp(n.right(), -1e7, 1e7), b = std::clamp(n.bottom(), -1e7, 1e7);
  const int x0 = static_cast<int>(std::lround(l)), y0 = static_cast<int>(std::lround(t));
  const int x1 = static_cast<int>(std::lround(rr)), y1 = static_cast<int>(std::lround(b));
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

}  // namespace kovo::metafile
