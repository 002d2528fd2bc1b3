#include <QPaintEvent>
#include <QPainter>
#include <optional>

#include "forms/colors.h"
#include "paint_crisp.h"
#include "qt_peers.h"
#include "qt_text.h"

namespace kovo::forms::qt {
namespace {

QRect toQRect(const Box& b) { return QRect(b.left, b.top, b.width, b.height); }
Box toBox(const QRect& r) { return Box{r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

LabelWidget::LabelWidget(Label& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

QImage LabelWidget::render() const { return toQImage(owner_.render()); }

void LabelWidget::paintEvent(QPaintEvent* e) {
  // A paint must not fail: what cannot be drawn stays undrawn.
  try {
    const QRect part = e->rect() & toQRect(owner_.visiblePart());
    if (!wholeScale(*this)) {
      // On a fractional scale the caption is drawn as the controls draw their text.
      const Color back = renderColor(owner_.form().color());
      paintOutlineText(*this, part, owner_.font(), owner_.cp1252(), toQColor(owner_.fontColor()),
                       owner_.transparent() ? std::nullopt : std::optional<QColor>(toQColor(back)));
      return;
    }
    const QImage img = toQImage(owner_.render(toBox(part)));
    if (img.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(part.topLeft(), img.size()), img);
  } catch (const std::exception&) {
  }
}

ImageWidget::ImageWidget(Image& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

QImage ImageWidget::render() const { return toQImage(owner_.render()); }

void ImageWidget::paintEvent(QPaintEvent*) {
  // A paint must not fail: a picture that cannot be drawn leaves the control undrawn.
  try {
    paintCrisp(*this, toQImage(owner_.render()));
  } catch (const std::exception&) {
  }
}

}  // namespace kovo::forms::qt
