// The Qt player's pens, brushes and binary raster operations: GDI's, as Qt's QPen, QBrush and
// colour arithmetic.
#include "device.h"

#include <algorithm>
#include <cmath>

#include "device_util.h"
#include "metafile/gdi_constants.h"

namespace kovo::metafile {

using namespace gdi;

// With no pen selected, or an object of another kind in its place, this gives a solid black
// cosmetic pen. The fallback is static so that the returned reference stays valid.
const LogPen& Device::currentPen() const {
  static const LogPen fallback;
  return st_.pen && st_.pen->kind == GdiObject::Kind::Pen ? st_.pen->pen : fallback;
}

// Follows currentPen(); the fallback here is a solid white brush.
const LogBrush& Device::currentBrush() const {
  static const LogBrush fallback;
  return st_.brush && st_.brush->kind == GdiObject::Kind::Brush ? st_.brush->brush : fallback;
}

// The width is in output pixels, because strokeOutput draws paths already mapped to output under
// an identity transform.
QPen Device::qtPen() const {
  const LogPen& p = currentPen();
  QPen q(qc(p.color));
  double w = p.cosmetic ? 0 : p.width * outputScale();
  // Width 0 is Qt's one-pixel cosmetic pen. Logical width 10 at scale 0.1 gives 1 and becomes 0,
  // while at scale 0.2 it gives 2 and is kept. NaN and infinity also end here.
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
      // Qt measures dashes in pen widths, so logical lengths are divided by the logical width:
      // dashes 12 and 8 on a pen 4 wide become 3 and 2. A hairline counts a logical unit as one
      // pixel.
      const double unit = w > 0 ? p.width : 1.0;
      for (double v : p.dashes) d.append(std::max(0.1, v / (unit > 0 ? unit : 1.0)));
      // Qt wants dash and gap in pairs; with any other count the pen stays solid, the style it was
      // constructed with.
      if (d.size() >= 2 && d.size() % 2 == 0)
        q.setDashPattern(d);
      break;
    }
    default: q.setStyle(Qt::SolidLine); break;
  }
  // The pen's own cap and join bits count only for wide lines.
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
        // An unknown hatch fills solidly in the hatch colour.
        default: s = Qt::SolidPattern; break;
      }
      return QBrush(qc(b.color), s);
    }
    case BsPattern: case BsDibPattern: case BsDibPatternPt:
      if (!b.pattern.isNull()) {
        QBrush q(b.pattern);
        // Pins the tile to the brush origin instead of the output's corner, so that shifting the
        // origin shifts the pattern.
        q.setTransform(QTransform::fromTranslate(st_.brushOrg.x(), st_.brushOrg.y()));
        return q;
      }
      return QBrush(Qt::NoBrush);
    default: return QBrush(qc(b.color));
  }
}

// ROP2: the composition mode for the current mode; false when nothing is to be drawn.
bool Device::applyRop2(QColor& color) {
  // Copy-pen and unknown modes keep this default. Black and white change the caller's colour
  // instead of the mode, so callers must draw with the colour as it is after the call.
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
    // Leaves before the painter is touched; callers must then skip drawing.
    case R2Nop: return false;
    case R2MergeNotPen: m = QPainter::RasterOp_NotSourceOrDestination; break;
    case R2MergePenNot: m = QPainter::RasterOp_SourceOrNotDestination; break;
    case R2MergePen: m = QPainter::RasterOp_SourceOrDestination; break;
    case R2White: color = Qt::white; break;
    default: break;
  }
  painter_.setCompositionMode(m);
  return true;
}

}  // namespace kovo::metafile
