#pragma once
#include <QColor>
#include <QImage>
#include <QString>
#include <string>
#include <string_view>

#include "graphics/bitmap.h"
#include "graphics/color.h"

namespace kovo::forms {

// Our texts are UTF-8 (std::string, string views of the layouts, literals).
inline QString toQt(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string fromQt(const QString& s) { return s.toStdString(); }

// The opaque Qt colour of one of ours (its alpha byte is not read).
inline QColor toQColor(Color c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// A copy of our bitmap as a Qt image; both keep 0xAARRGGBB words, straight alpha.
inline QImage toQImage(const Bitmap& b) {
  if (b.empty()) return {};
  return QImage(reinterpret_cast<const uchar*>(b.data()), b.width(), b.height(),
                static_cast<qsizetype>(b.bytesPerLine()), QImage::Format_ARGB32)
      .copy();
}

}  // namespace kovo::forms
