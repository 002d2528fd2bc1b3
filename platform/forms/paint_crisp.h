#pragma once
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <optional>

#include "fonts.h"

namespace kovo::forms {

// True on a screen scaled by a whole factor (96 dpi included): each pixel of ours becomes an
// equal square of device pixels there.
inline bool wholeScale(const QWidget& widget) {
  const qreal ratio = widget.devicePixelRatioF();
  return std::abs(ratio - std::round(ratio)) < 1e-6;
}

// Paints a rendering of ours at the widget's top-left, each pixel as the screen's scale makes
// it, never smoothed: at a whole factor every pixel is an equal square; at a fractional one a
// pixel becomes one or two device pixels across, so a picture keeps its size and its place among
// the controls and stays sharp.
inline void paintCrisp(QWidget& widget, const QImage& img) {
  if (img.isNull()) return;
  QPainter p(&widget);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(0, 0, img.width(), img.height()), img);
}

// Paints a one-line text the way the controls draw theirs: the outline face of our bitmap font
// at the screen's scale, its 13-pixel text cell at the widget's top-left, over `back` if given.
// On a fractional scale this keeps a caption's strokes like those of the controls beside it,
// where the bitmap's pixels scaled one by one would come out one or two device pixels wide.
inline void paintOutlineText(QWidget& widget, const FontDef& font, const QString& text, QColor color,
                             std::optional<QColor> back) {
  QPainter p(&widget);
  if (back) p.fillRect(widget.rect(), *back);
  p.setFont(qtFont(font));
  p.setPen(color);
  p.drawText(QPoint(0, BitmapFont::kBaseline), text);
}

}  // namespace kovo::forms
