#include "dpi.h"

namespace kovo::forms::win32 {
namespace {

template <class F>
F user32Call(const char* name) {
  static HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

int systemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  static const auto forSystem = user32Call<GetDpiForSystemFn>("GetDpiForSystem");
  if (forSystem) return static_cast<int>(forSystem());
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int dpiOf(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto forWindow = user32Call<GetDpiForWindowFn>("GetDpiForWindow");
  if (forWindow && window) {
    const UINT dpi = forWindow(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return systemDpi();
}

int metricAt(int index, int dpi) {
  using GetMetricsForDpiFn = int(WINAPI*)(int, UINT);
  static const auto forDpi = user32Call<GetMetricsForDpiFn>("GetSystemMetricsForDpi");
  if (forDpi) return forDpi(index, static_cast<UINT>(dpi));
  return ::MulDiv(::GetSystemMetrics(index), dpi, systemDpi());
}

RECT frameFor(const RECT& client, DWORD style, DWORD exStyle, bool menu, int dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = user32Call<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  RECT r = client;
  if (adjustForDpi)
    adjustForDpi(&r, style, menu, exStyle, static_cast<UINT>(dpi));
  else
    ::AdjustWindowRectEx(&r, style, menu, exStyle);
  return r;
}

}  // namespace kovo::forms::win32
