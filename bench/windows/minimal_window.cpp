// The yardstick for the Windows program's start: the least a Win32 window costs. One window class,
// one CreateWindowExW with the main window's border and client size, ShowWindow, and a message
// loop whose first WM_PAINT fills the client area black. Nothing else is loaded or made: no icon,
// menu, font, control or manifest. The start-up probe: startup_probe.h.
#include <windows.h>

#include "startup_probe.h"

namespace {

LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(w, &ps);
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(w, &ps);
      bench_probe::painted();
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = L"KovoMinimalWindow";
  if (!RegisterClassExW(&wc)) return 1;
  // The main window's single border and its 346 x 333 client area.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r{0, 0, 346, 333};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  const HWND w = CreateWindowExW(0, wc.lpszClassName, L"Minimal window", style, 183, 40, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (!w) return 1;
  ShowWindow(w, show);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
