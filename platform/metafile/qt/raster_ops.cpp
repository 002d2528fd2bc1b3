// Bitmaps: source copies through Qt, every other ternary raster operation per pixel.
#include "device.h"

#include <algorithm>
#include <cmath>

#include "device_util.h"
#include "metafile/gdi_constants.h"
#include "work_cost.h"

namespace kovo::metafile {

using namespace gdi;

void Device::blit(QRectF dest, const QImage* src, QRectF srcRect, std::uint32_t rop, bool alphaBlend,
                  int constantAlpha) {
  const QTransform t = logicalToOutput();
  // This byte is a truth table: bit 4P + 2S + D holds the result for that combination of brush,
  // source and destination bits.
  const std::uint32_t rop3 = (rop >> 16) & 0xFF;
  // Compares the entries with S set against those with S clear. For 0xCC (source copy) they are
  // 0x33 and 0, so the source matters; for 0xF0 (pattern copy) both are 0x30, so it does not.
  const bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
  const bool copies = usesSource && (rop3 == (SrcCopy >> 16) || alphaBlend) && src;
  // A copy is Qt's scaled blend; any other operation our per-pixel loop, several times slower.
  if (!afford(2000 + areaCost(t.mapRect(dest), QRectF(bounds_), copies ? 1.0 : 8.0))) return;
  applyClip();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Zero extents must be turned away here and on the next line, since both are divisors further
  // down.
  if (usesSource && (!src || src->isNull() || srcRect.width() == 0 || srcRect.height() == 0)) return;
  if (dest.width() == 0 || dest.height() == 0) return;

  if (copies) {
    // Source copy, mirrored or scaled as the extents ask.
    const QTransform place = QTransform::fromTranslate(-srcRect.left(), -srcRect.top()) *
                             QTransform::fromScale(dest.width() / srcRect.width(), dest.height() / srcRect.height()) *
                             QTransform::fromTranslate(dest.left(), dest.top()) * t;
    // Qt applies the leftmost factor first: source corner to the origin, scale, move to the
    // destination, then map to output. A source 100 wide drawn into a width of -200 scales by -2,
    // which mirrors it.
    painter_.setTransform(place);
    if (alphaBlend) painter_.setOpacity(constantAlpha / 255.0);
    painter_.drawImage(srcRect, *src, srcRect);
    painter_.setOpacity(1.0);
    painter_.setTransform(QTransform());
    return;
  }
  // Any other raster operation, evaluated per pixel: P (the brush colour), S, D.
  const QRect out = pixelRect(t.mapRect(dest)).intersected(bounds_);
  if (out.isEmpty()) return;
  const LogBrush& br = currentBrush();
  const QRgb pat = br.isNull() ? 0 : (0xFF000000u | (br.color & 0xFFFFFFu));
  // Results go to a separate block, so D is read from an unmodified target, and the final
  // drawImage honours the painter's clip.
  QImage block(out.size(), QImage::Format_RGB32);
  const QPointF o0 = t.map(dest.topLeft()), o1 = t.map(dest.bottomRight());
  // Negative for mirrored output; dividing by it still gives a fraction that runs from 0 to 1
  // across the destination.
  const double ow = o1.x() - o0.x(), oh = o1.y() - o0.y();
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(block.scanLine(y));
    const auto* dst = reinterpret_cast<const QRgb*>(target_.constScanLine(out.top() + y));
    int sy = 0;
    if (usesSource) {
      // Samples at pixel centres. With 4 output rows over 2 source rows, row 1 gives 1.5 / 4 * 2 =
      // 0.75, source row 0, and row 2 gives 1.25, source row 1.
      const double fy = (out.top() + y + 0.5 - o0.y()) / oh;
      const double fsy = std::floor(srcRect.top() + fy * srcRect.height());
      sy = std::isfinite(fsy) ? static_cast<int>(std::clamp(fsy, 0.0, double(src->height() - 1))) : 0;
    }
    // The source must have 32-bit pixels, as its rows are read as QRgb words.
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
      // Works on all 32 bits at once: each set table bit adds the AND of P, S and D, complemented
      // where its index has a zero. For 0x5A, bits 1, 3, 4 and 6 together make P xor D.
      for (unsigned i = 0; i < 8; ++i) {
        if (!((rop3 >> i) & 1u)) continue;
        const std::uint32_t p = (i & 4) ? pat : ~pat, s = (i & 2) ? S : ~S, d = (i & 1) ? D : ~D;
        r |= p & s & d;
      }
      row[x] = 0xFF000000u | r;
    }
  }
  painter_.setTransform(QTransform());
  painter_.drawImage(out.topLeft(), block);
}

}  // namespace kovo::metafile
