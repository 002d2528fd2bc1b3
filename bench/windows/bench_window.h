// What the bench's own windows share (bench/windows/startup_bench.sh): their main window's
// class, whose WM_PAINT fills the client area black, the message loop, and the start-up probe:
// with KOVO_STARTUP_PROBE=<file> set, the first WM_PAINT of the main window, once painted, writes
// to <file> the line the program writes at its main window's first paint,
//   shown <performance counter in ns> cpu <CPU time used by the process in ns>
// and ends the program.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace bench_probe {

inline long long counterNs() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  // In two parts, so that ticks times 10^9 never overflows.
  return c.QuadPart / f.QuadPart * 1000000000LL + c.QuadPart % f.QuadPart * 1000000000LL / f.QuadPart;
}

inline long long cpuNs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 100;
}

// The probe's file, or empty.
inline const std::wstring& file() {
  static const std::wstring f = [] {
    const wchar_t* p = _wgetenv(L"KOVO_STARTUP_PROBE");
    return std::wstring(p ? p : L"");
  }();
  return f;
}

// Called after each WM_PAINT of the main window: the first one with a probe set writes the line
// and ends the loop.
inline void painted() {
  static bool done = false;
  if (done || file().empty()) return;
  done = true;
  char line[80];
  const int n = std::snprintf(line, sizeof line, "shown %lld cpu %lld\n", counterNs(), cpuNs());
  const HANDLE f = CreateFileW(file().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(f, line, static_cast<DWORD>(n), &written, nullptr);
    CloseHandle(f);
  }
  PostQuitMessage(0);
}

inline LRESULT CALLBACK blackWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(w, &ps);
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(w, &ps);
      painted();
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

// The main window's class: the arrow cursor, black client area, the probe at its first paint.
inline bool registerBlackWindow(HINSTANCE instance, const wchar_t* name) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = blackWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0;
}

// The message loop until the main window closes or the probe ends it; with `dialog`, Tab and
// the arrows move between its controls.
inline int runLoop(HWND dialog) {
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (dialog && IsDialogMessageW(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

}  // namespace bench_probe
