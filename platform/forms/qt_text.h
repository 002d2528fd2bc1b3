#pragma once
// Qt's side of our texts, colours and bitmaps lives in the Qt backend: qt/qt_text.h. This name
// stays only while tools/icon_png.cpp includes it as "forms/qt_text.h"; nothing of the forms
// includes it.
#include "qt/qt_text.h"
