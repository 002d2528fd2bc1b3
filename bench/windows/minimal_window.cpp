// The yardstick for the Windows program's start: the least a Win32 window costs. One window class,
// one CreateWindowExW with the main window's border and client size, ShowWindow, and a message
// loop whose first WM_PAINT fills the client area black. Nothing else is loaded or made: no icon,
// menu, font, control or manifest.
//
// With KOVO_STARTUP_PROBE=<file> set, the first WM_PAINT, once painted, writes to <file> the
// line the program writes at its main window's first paint (see bench/windows/startup_bench.sh):
//   shown <performance counter in ns> cpu <CPU time used by the process in ns>
// and ends the program.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring g_probe;  // the probe's file, or empty
bool g_painted = false;

long long counterNs() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  // In two parts, so that ticks times 10^9 never overflows.
  return c.QuadPart / f.QuadPart * 1000000000LL + c.QuadPart % f.QuadPart * 1000000000LL / f.QuadPart;
}

long long cpuNs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 100;
}

void writeProbe() {
  char line[80];
  const int n = std::snprintf(line, sizeof line, "shown %lld cpu %lld\n", counterNs(), cpuNs());
  const HANDLE f = CreateFileW(g_probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, line, static_cast<DWORD>(n), &written, nullptr);
  CloseHandle(f);
}

LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(w, &ps);
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(w, &ps);
      if (!g_painted && !g_probe.empty()) {
        g_painted = true;
        writeProbe();
        PostQuitMessage(0);
      }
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
  if (const wchar_t* p = _wgetenv(L"KOVO_STARTUP_PROBE")) g_probe = p;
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
