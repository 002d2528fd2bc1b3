// The device itself: its stock objects, the mapping from logical units to output pixels, the DC
// state stack and the drawing budget.
#include "device.h"

#include <algorithm>
#include <cmath>

#include "device_util.h"
#include "metafile/gdi_constants.h"

namespace kovo::metafile {

using namespace gdi;

namespace {

ObjectRef makeBrush(std::uint32_t style, Color c) {
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::Kind::Brush;
  o->brush.style = style;
  o->brush.color = c;
  return o;
}

ObjectRef makePen(std::uint32_t style, Color c) {
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::Kind::Pen;
  o->pen.style = style;
  o->pen.color = c;
  return o;
}

ObjectRef makeFont(const char* face, int height, int weight) {
  auto o = std::make_shared<GdiObject>();
  o->kind = GdiObject::Kind::Font;
  o->font.face = QString::fromLatin1(face);
  o->font.height = height;
  o->font.weight = weight;
  return o;
}

}  // namespace

ObjectRef Device::stockObject(std::uint32_t index) {
  static const std::vector<ObjectRef> stock = [] {
    std::vector<ObjectRef> s(StockObjectCount);
    s[WhiteBrush] = makeBrush(BsSolid, rgb(255, 255, 255));
    s[LtGrayBrush] = makeBrush(BsSolid, rgb(192, 192, 192));
    s[GrayBrush] = makeBrush(BsSolid, rgb(128, 128, 128));
    s[DkGrayBrush] = makeBrush(BsSolid, rgb(64, 64, 64));
    s[BlackBrush] = makeBrush(BsSolid, rgb(0, 0, 0));
    s[NullBrush] = makeBrush(BsNull, rgb(0, 0, 0));
    s[WhitePen] = makePen(PsSolid, rgb(255, 255, 255));
    s[BlackPen] = makePen(PsSolid, rgb(0, 0, 0));
    s[NullPen] = makePen(PsNull, rgb(0, 0, 0));
    s[OemFixedFont] = makeFont("Courier New", 12, 400);
    s[AnsiFixedFont] = makeFont("Courier New", 12, 400);
    s[AnsiVarFont] = makeFont("Arial", 12, 400);
    s[SystemFont] = makeFont("System", 16, 700);
    s[DeviceDefaultFont] = makeFont("System", 16, 700);
    s[SystemFixedFont] = makeFont("Courier New", 16, 400);
    s[DefaultGuiFont] = makeFont("Tahoma", -11, 400);
    s[DcBrush] = makeBrush(BsSolid, rgb(255, 255, 255));
    s[DcPen] = makePen(PsSolid, rgb(0, 0, 0));
    auto other = std::make_shared<GdiObject>();
    other->kind = GdiObject::Kind::Palette;
    s[9] = other;  // index 9 is unused; an object that selects nothing
    s[DefaultPalette] = other;
    return s;
  }();
  return index < stock.size() ? stock[index] : nullptr;
}

Device::Device(QImage& target, const QRect& bounds, const QTransform& deviceToOutput)
    : target_(target), bounds_(bounds), devToOut_(deviceToOutput) {
  painter_.begin(&target_);
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_.setClipRect(bounds_);
  st_.pen = stockObject(BlackPen);
  st_.brush = stockObject(WhiteBrush);
  st_.font = stockObject(SystemFont);
}

Device::~Device() { painter_.end(); }

void Device::setFixedViewport(const QPointF& org, const QPointF& ext) {
  fixedViewport_ = true;
  fixedVpOrg_ = org;
  fixedVpExt_ = ext;
  st_.mapMode = MmAnisotropic;
}

void Device::setMapMode(int mode) {
  if (fixedViewport_ || mode < MmText || mode > MmAnisotropic) return;
  st_.mapMode = mode;
}

void Device::setWindowExt(QPointF e) {
  if (e.x() == 0 || e.y() == 0) return;
  st_.windowExt = e;
}

void Device::setViewportOrg(QPointF p) {
  if (!fixedViewport_) st_.viewportOrg = p;
}

void Device::setViewportExt(QPointF e) {
  if (fixedViewport_ || e.x() == 0 || e.y() == 0) return;
  st_.viewportExt = e;
}

QTransform Device::logicalToOutput() const {
  double sx = 1, sy = 1;
  QPointF wo = st_.windowOrg, vo = fixedViewport_ ? fixedVpOrg_ : st_.viewportOrg;
  const QPointF ve = fixedViewport_ ? fixedVpExt_ : st_.viewportExt;
  switch (fixedViewport_ ? MmAnisotropic : st_.mapMode) {
    case MmLoMetric: sx = pxPerMmX_ * 0.1, sy = -pxPerMmY_ * 0.1; break;
    case MmHiMetric: sx = pxPerMmX_ * 0.01, sy = -pxPerMmY_ * 0.01; break;
    case MmLoEnglish: sx = pxPerMmX_ * 0.254, sy = -pxPerMmY_ * 0.254; break;
    case MmHiEnglish: sx = pxPerMmX_ * 0.0254, sy = -pxPerMmY_ * 0.0254; break;
    case MmTwips: sx = pxPerMmX_ * 25.4 / 1440, sy = -pxPerMmY_ * 25.4 / 1440; break;
    case MmIsotropic:
    case MmAnisotropic: {
      sx = ve.x() / st_.windowExt.x();
      sy = ve.y() / st_.windowExt.y();
      if (st_.mapMode == MmIsotropic && !fixedViewport_) {
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    }
    default: break;
  }
  if (!std::isfinite(sx) || !std::isfinite(sy)) sx = sy = 1;
  const QTransform page(sx, 0, 0, sy, vo.x() - wo.x() * sx, vo.y() - wo.y() * sy);
  return st_.world * page * devToOut_;
}

double Device::outputScale() const {
  const QTransform t = logicalToOutput();
  const double det = std::fabs(t.m11() * t.m22() - t.m12() * t.m21());
  return std::sqrt(det);
}


bool Device::afford(std::int64_t units) const {
  if (units > kLimits.maxWorkPerPlayback - work_) {
    work_ = kLimits.maxWorkPerPlayback + 1;
    return false;
  }
  work_ += units;
  return true;
}

void Device::saveDC() {
  if (saved_.size() >= kLimits.maxSaveDepth) return;
  saved_.push_back(st_);
}

void Device::restoreDC(int which) {
  std::size_t keep;
  if (which < 0) {
    const std::size_t n = static_cast<std::size_t>(-static_cast<long long>(which));
    if (n > saved_.size()) return;
    keep = saved_.size() - n;
  } else if (which > 0) {
    if (static_cast<std::size_t>(which) > saved_.size()) return;
    keep = static_cast<std::size_t>(which) - 1;
  } else {
    return;
  }
  st_ = saved_[keep];
  saved_.resize(keep);
  clipDirty_ = true;
}

}  // namespace kovo::metafile
