// Dots per inch of a window and sizes at them. The layouts are drawn at 96 dpi; a window on a
// screen of more dpi gets every position and size in proportion. The calls that know a
// monitor's own dpi (Windows 10 1607 and later) are looked up at run time, with the system's
// dpi as the answer before them.
#pragma once
#include <windows.h>

namespace kovo::forms::win32 {

// The dpi of the system, or of the monitor `window` is on where Windows tells them apart.
int dpiOf(HWND window);
int systemDpi();

// `v` (a length at 96 dpi) at `dpi`, rounded to the nearest pixel.
inline int scaled(int v, int dpi) { return ::MulDiv(v, dpi, 96); }

// A system metric (GetSystemMetrics' index: a scroll bar's width...) for a window at `dpi`.
int metricAt(int index, int dpi);

// The window rectangle whose client area is `client` for a window of these styles at `dpi`.
RECT frameFor(const RECT& client, DWORD style, DWORD exStyle, bool menu, int dpi);

}  // namespace kovo::forms::win32
