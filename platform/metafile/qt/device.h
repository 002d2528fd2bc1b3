#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "metafile/limits.h"
#include "qt_device_state.h"

namespace kovo::metafile {

// GDI's drawing model over a QPainter: the device context state, the mapping from logical
// units to output pixels, objects selected, paths and clipping. The players decode records and
// call these; every coordinate given here is in logical units unless named otherwise.
class Device {
 public:
  // `target` wraps the canvas's pixels; `bounds` is the rectangle drawn into, already clipped
  // to the canvas. `deviceToOutput` maps the reference device's pixels (EMF) or the viewport
  // (WMF) onto output pixels.
  Device(QImage& target, const QRect& bounds, const QTransform& deviceToOutput);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  DcState& state() { return st_; }
  const DcState& state() const { return st_; }

  // Mapping: EMF uses the full GDI model; WMF keeps the viewport fixed on the target rectangle
  // and lets the file move only its window.
  void setFixedViewport(const QPointF& org, const QPointF& ext);
  bool fixedViewport() const { return fixedViewport_; }
  void setPixelsPerMm(double x, double y) { pxPerMmX_ = x, pxPerMmY_ = y; }
  void setMapMode(int mode);
  void setWindowOrg(QPointF p) { st_.windowOrg = p; }
  void setWindowExt(QPointF e);
  void setViewportOrg(QPointF p);
  void setViewportExt(QPointF e);
  QTransform logicalToOutput() const;
  QTransform deviceToOutput() const { return devToOut_; }
  QPointF toOutput(QPointF logical) const { return logicalToOutput().map(logical); }

  // Objects.
  void selectPen(ObjectRef p) { st_.pen = std::move(p); }
  void selectBrush(ObjectRef b) { st_.brush = std::move(b); }
  void selectFont(ObjectRef f) { st_.font = std::move(f); }
  static ObjectRef stockObject(std::uint32_t index);

  // Lines and shapes.
  void moveTo(QPointF p);
  void lineTo(QPointF p);
  void polyline(std::span<const QPointF> pts);
  void polylineTo(std::span<const QPointF> pts);
  void polygon(std::span<const QPointF> pts);
  void polyPolygon(const std::vector<QPolygonF>& polys);
  void polyPolyline(const std::vector<QPolygonF>& polys);
  void polyBezier(std::span<const QPointF> pts);
  void polyBezierTo(std::span<const QPointF> pts);
  void polyDraw(std::span<const QPointF> pts, std::span<const std::uint8_t> types);
  void rectangle(QRectF box);
  void roundRect(QRectF box, QSizeF corner);
  void ellipse(QRectF box);
  enum class ArcKind { Arc, ArcTo, Chord, Pie };
  void arc(QRectF box, QPointF start, QPointF end, ArcKind kind);
  void angleArc(QPointF centre, double radius, double startDeg, double sweepDeg);
  void setPixel(QPointF p, Color c);
  // Fills a region given in output pixels with a brush (FillRgn, PaintRgn) or inverts it.
  void fillOutputRegion(const QRegion& r, const LogBrush& brush);
  void invertOutputRegion(const QRegion& r);
  void frameOutputRegion(const QRegion& r, const LogBrush& brush, QSizeF logicalWidth);
  // A gradient fill: rectangles (horizontal or vertical) or triangles, logical vertices.
  struct Vertex {
    QPointF p;
    QColor c;
  };
  void gradientRect(const Vertex& a, const Vertex& b, bool vertical);
  void gradientTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

  // Text: `ref` is the reference point; `dx` are the advances in logical units (pairs when
  // `dxPairs`), empty for the font's own; `rect` is the ETO clipping/opaquing rectangle.
  void text(QPointF ref, const QString& s, std::uint32_t options, std::optional<QRectF> rect,
            std::span<const double> dx, bool dxPairs);

  // Bitmaps: `src` may be null for raster operations without a source. `srcRect` in source pixels.
  void blit(QRectF dest, const QImage* src, QRectF srcRect, std::uint32_t rop, bool alphaBlend = false,
            int constantAlpha = 255);

  // Paths.
  void beginPath();
  void endPath() { inPath_ = false; }
  void abortPath();
  void closeFigure();
  void fillPath();
  void strokePath();
  void strokeAndFillPath();
  void flattenPath();
  void selectClipPath(int mode);
  bool inPath() const { return inPath_; }

  // Clipping. Modes: RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5.
  void intersectClipRect(QRectF r);
  void excludeClipRect(QRectF r);
  void combineClip(const std::optional<QRegion>& outputRegion, int mode);
  void offsetClip(QPointF logicalOffset);
  QRegion logicalRectsToOutput(const std::vector<QRectF>& rects) const;
  QRegion deviceRectsToOutput(const std::vector<QRectF>& rects) const;

  // DC state stack.
  void saveDC();
  void restoreDC(int which);

  // The drawing budget, in work units of about a nanosecond of drawing (work_cost.h): true once
  // the playback asked for more than the limits allow.
  bool exhausted() const { return work_ > kLimits.maxWorkPerPlayback; }
  void charge(std::int64_t units) const { work_ += units; }
  // Takes `units` from the budget when they fit; otherwise the budget is spent, and the caller
  // draws nothing more (what is drawn so far stays).
  bool afford(std::int64_t units) const;
  std::int64_t workDone() const { return work_; }

  const LogBrush& currentBrush() const;
  const LogPen& currentPen() const;

 private:
  void emitFigure(const QPainterPath& logical, bool closed);
  void fillOutput(const QPainterPath& out, const LogBrush& brush, Qt::FillRule rule);
  void strokeOutput(const QPainterPath& out);
  void applyClip();
  bool applyRop2(QColor& color);
  QPen qtPen() const;
  QBrush qtBrush(const LogBrush& b) const;
  QRegion outputRectRegion(QRectF logical) const;
  QRegion regionOf(const QPainterPath& outputPath) const;
  QRegion boundsRegion() const { return QRegion(bounds_); }
  double outputScale() const;
  void ensureFigureStart();
  QPainterPath clamp(const QPainterPath& p) const;

  QImage& target_;
  QPainter painter_;
  QRect bounds_;
  QTransform devToOut_;
  bool fixedViewport_ = false;
  QPointF fixedVpOrg_, fixedVpExt_{1, 1};
  double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
  DcState st_;
  std::vector<DcState> saved_;
  QPainterPath path_;
  bool inPath_ = false;
  bool figureOpen_ = false;
  bool clipDirty_ = true;
  mutable std::int64_t work_ = 0;  // queries that draw (regions) pay too
};

// COLORREF (0x00BBGGRR) to our colour.
inline Color colorRef(std::uint32_t c) {
  return rgb(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16));
}

}  // namespace kovo::metafile
