#pragma once
#include <QColor>
#include <QPalette>

#include "forms/settings.h"

class QWidget;

namespace kovo::forms {

// The contrast ratio of two colours, 1 to 21, by their relative luminance (sRGB).
double contrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever stands out more on `ground` (at least 4.58:1 whatever it is).
QColor contrastingColor(const QColor& ground);

// What a layout's fixed colours need whatever the desktop's theme: a fixed text colour gets a
// fixed ground under it; radio and check marks are drawn black on white; every control the
// keyboard reaches shows a focus ring at 3:1 or more from the moment it has the focus. Called
// for each control a layout makes.
void keepContrast(QWidget& control, const Settings& s);

}  // namespace kovo::forms
