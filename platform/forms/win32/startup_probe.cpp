/*
 * Takes both readings inside the main window's first-paint hook, so arming costs one look at the
 * environment and the figures stand for a finished paint.
 */
#include "startup_probe.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.h"

namespace kovo::forms::win32 {
namespace {

// At 10 MHz, 25,000,003 ticks are 2 whole seconds, or 2,000,000,000 ns, and 5,000,003 ticks over,
// or 500,000,300 ns.
long long counterNs() {
  LARGE_INTEGER c, f;
  ::QueryPerformanceCounter(&c);
  ::QueryPerformanceFrequency(&f);
  // In two parts, so that ticks times 10^9 never overflows.
  return c.QuadPart / f.QuadPart * 1000000000LL + c.QuadPart % f.QuadPart * 1000000000LL / f.QuadPart;
}

long long cpuNs() {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  // A FILETIME counts units of 100 ns in two 32-bit halves; the high one is widened before the
  // shift, which would otherwise lose it.
  const auto ticks = [](const FILETIME& t) {
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 100;
}

}  // namespace

void armStartupProbe(FormWindow& main) {
  const wchar_t* file = _wgetenv(L"KOVO_STARTUP_PROBE");
  if (!file || !*file) return;
  main.afterFirstPaint = [path = std::wstring(file)] {
    char line[80];
    const int n = std::snprintf(line, sizeof line, "shown %lld cpu %lld\n", counterNs(), cpuNs());
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      ::WriteFile(f, line, static_cast<DWORD>(n), &written, nullptr);
      ::CloseHandle(f);
    }
    // Outside the test above, so the program ends even when the file could not be opened.
    quitLoop(0);
  };
}

}  // namespace kovo::forms::win32
