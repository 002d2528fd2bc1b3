#pragma once
#include <cstdint>

#include <QPainterPath>
#include <QRectF>

namespace kovo::metafile {

// What drawing costs, in work units of about a nanosecond of Qt's raster engine: the drawing
// budget (Limits::maxWorkPerPlayback) counts these, so that a file is cut off by the work its
// drawing really does in output pixels (edges crossing rows, wide pens, areas filled, glyphs)
// rather than by how many records it has.

// The parts of a path that drawing pays for: its vertices, and the length of its segments inside
// the drawn area (curves by their control polygon, which is never shorter than the curve).
struct PathMeasure {
  double length = 0;          // output pixels, inside the clip rectangle
  std::int64_t vertices = 0;  // path elements
};
PathMeasure measurePath(const QPainterPath& outputPath, const QRectF& clip);

// Stroking with a pen `width` output pixels wide (0 or 1: a one-pixel line): the outline the
// stroker builds grows with the vertices and, at the joins, with the width; the pixels covered
// with length times width.
std::int64_t strokeCost(const PathMeasure& m, double width);
// Filling: every pixel of the covered box inside the drawn area, and every edge.
std::int64_t fillCost(const PathMeasure& m, const QRectF& outputBox, const QRectF& drawn);
// Covering an output area (blits, gradients, regions) at `perPixel` units a pixel.
std::int64_t areaCost(const QRectF& outputBox, const QRectF& drawn, double perPixel = 1.0);

// A path's elements at most this many at a time are handed to Qt's stroker, which builds the
// whole outline of what it is given in memory (a million wide round joins took gigabytes).
inline constexpr int kStrokePieceElements = 1024;

// Calls `draw` with consecutive pieces of `path` of at most about `maxElements` elements, split
// only at vertices; each piece after the first starts where the previous one ended. Stops early
// when `draw` returns false.
template <typename Draw>
void forEachPiece(const QPainterPath& path, int maxElements, Draw draw) {
  if (path.elementCount() <= maxElements) {
    draw(path);
    return;
  }
  QPainterPath piece;
  piece.setFillRule(path.fillRule());
  int count = 0;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      piece.moveTo(e.x, e.y);
    } else if (e.isLineTo()) {
      piece.lineTo(e.x, e.y);
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
      piece.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
      i += 2;
      count += 2;
    }
    if (++count >= maxElements && i + 1 < path.elementCount()) {
      if (!draw(piece)) return;
      const QPointF at = piece.currentPosition();
      piece = QPainterPath();
      piece.setFillRule(path.fillRule());
      piece.moveTo(at);
      count = 1;
    }
  }
  if (piece.elementCount() > 1) draw(piece);
}

}  // namespace kovo::metafile
