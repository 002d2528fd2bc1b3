#pragma once
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <optional>
#include <string_view>

#include "qt_fonts.h"
#include "graphics/cp1252.h"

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

// Paints a one-line Windows-1252 text the way the controls draw theirs: the outline face of our
// bitmap font at the screen's scale, its 13-pixel text cell at the widget's top-left, over `back`
// if given. On a fractional scale this keeps a caption's strokes like those of the controls beside
// it, where the bitmap's pixels scaled one by one would come out one or two device pixels wide.
// Only the characters that reach into `part` are drawn, at the places the whole text gives them
// (the faces' advances are the bitmap's), so a text far wider than the window costs what shows.
inline void paintOutlineText(QWidget& widget, const QRect& part, const FontDef& font, std::string_view cp1252,
                             QColor color, std::optional<QColor> back) {
  QPainter p(&widget);
  p.setClipRect(part);
  if (back) p.fillRect(part, *back);
  const BitmapFont& bitmap = bitmapFont(font);
  // A glyph may reach a few pixels past its advance on either side.
  constexpr int kOverhang = 4;
  std::size_t first = 0;
  int x = 0;
  while (first < cp1252.size() && x + bitmap.advance(static_cast<unsigned char>(cp1252[first])) < part.left() - kOverhang)
    x += bitmap.advance(static_cast<unsigned char>(cp1252[first++]));
  std::size_t last = first;
  for (int end = x; last < cp1252.size() && end <= part.right() + kOverhang; ++last)
    end += bitmap.advance(static_cast<unsigned char>(cp1252[last]));
  QString text;
  text.reserve(static_cast<qsizetype>(last - first));
  for (std::size_t i = first; i < last; ++i) {
    const char32_t u = cp1252ToUnicode(static_cast<unsigned char>(cp1252[i]));
    text += QChar(u ? static_cast<char16_t>(u) : u'?');
  }
  p.setFont(qtFont(font));
  p.setPen(color);
  p.drawText(QPoint(x, BitmapFont::kBaseline), text);
}

}  // namespace kovo::forms
