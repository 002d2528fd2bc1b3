// Paths: figures gathered between BeginPath and EndPath, then filled, stroked or made the clip.
#include "device.h"

#include "metafile/gdi_constants.h"

namespace kovo::metafile {

using namespace gdi;

// Starting again discards figures gathered by a path that was not finished.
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

// Replaces curves by line segments. The path is already in output pixels, so the flattening is
// done at the final size.
void Device::flattenPath() {
  QPainterPath flat;
  for (const QPolygonF& poly : path_.toSubpathPolygons()) flat.addPolygon(poly);
  path_ = flat;
}

void Device::closeFigure() {
  if (!path_.isEmpty()) path_.closeSubpath();
  // The next line therefore starts a new figure at the current position, which closing leaves
  // where it was.
  figureOpen_ = false;
}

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
  fillOutput(path_, currentBrush(), st_.polyFillMode == Winding ? Qt::WindingFill : Qt::OddEvenFill);
  strokeOutput(path_);
  path_ = QPainterPath();
}

void Device::selectClipPath(int mode) {
  inPath_ = false;
  QPainterPath p = path_;
  p.setFillRule(st_.polyFillMode == Winding ? Qt::WindingFill : Qt::OddEvenFill);
  path_ = QPainterPath();
  // No transform is needed: path and clip are both held in output pixels.
  combineClip(regionOf(p), mode);
}

}  // namespace kovo::metafile
