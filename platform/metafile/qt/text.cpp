// Text: LOGFONTs as installed faces, GDI alignment, advances and ETO clipping and opaquing.
#include "device.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "device_util.h"
#include "fonts.h"
#include "metafile/gdi_constants.h"
#include "work_cost.h"

namespace kovo::metafile {

using namespace gdi;

namespace {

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
    if (!afford(500 + areaCost(p.controlPointRect(), QRectF(bounds_)))) return;
    painter_.fillPath(p, qc(st_.bkColor));
  }
  if (s.isEmpty() || !textSupported()) return;
  if (options & EtoGlyphIndex) return;  // glyph indices of a font we do not have

  const LogFont lf = st_.font && st_.font->kind == GdiObject::Kind::Font ? st_.font->font : LogFont{};
  const FaceChoice face = chooseFace(lf.face, lf.pitchAndFamily);
  const double yScale = std::hypot(t.m21(), t.m22()), xScale = std::hypot(t.m11(), t.m12());
  double em;
  if (lf.height < 0)
    em = -double(lf.height) * yScale;
  else if (lf.height > 0)
    em = lf.height * yScale * cellToEm(face.family, &target_);
  else
    em = 12 * yScale;
  if (!std::isfinite(em) || em < 0.5 || em > 20000) return;

  QFont f(face.family);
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
      const int stretch = static_cast<int>(std::lround(std::clamp(100 * want / natural, 1.0, 4000.0)));
      if (stretch < 95 || stretch > 105) f.setStretch(std::clamp(stretch, 1, 4000));
    }
  }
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
  if (!haveDx && extra == 0) total = fm.horizontalAdvance(s);

  const bool updateCp = st_.textAlign & TaUpdateCp;
  const QPointF origin = t.map(updateCp ? st_.current : ref);
  if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || std::fabs(origin.x()) > 1e7 || std::fabs(origin.y()) > 1e7)
    return;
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
  place.rotate(-angle);
  painter_.setTransform(place);
  if (rect && (options & EtoClipped)) {
    QPainterPath cp;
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
  if (rect && (options & EtoClipped)) clipDirty_ = true, applyClip();
  if (updateCp && xScale > 0) {
    const std::uint32_t h = st_.textAlign & TaHorizontalMask;
    const double moved = h == TaRight ? -total : (h == TaCenter ? 0 : total);
    st_.current.setX(st_.current.x() + moved / xScale * (t.m11() < 0 ? -1 : 1));
  }
}

}  // namespace kovo::metafile
