// The yardstick for the Windows program's start: the least a Win32 window costs. One window class,
// one CreateWindowExW with the main window's border and client size, ShowWindow, and a message
// loop whose first WM_PAINT fills the client area black. Nothing else is loaded or made: no icon,
// menu, font, control or manifest. The start-up probe: bench_window.h.
#include <windows.h>

#include "bench_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  if (!bench_probe::registerBlackWindow(instance, L"KovoMinimalWindow")) return 1;
  // The main window's single border and its 346 x 333 client area.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r{0, 0, 346, 333};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  const HWND w = CreateWindowExW(0, L"KovoMinimalWindow", L"Minimal window", style, 183, 40, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (!w) return 1;
  ShowWindow(w, show);
  return bench_probe::runLoop(nullptr);
}
