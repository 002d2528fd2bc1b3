// The start-up probe of the start-up bench (bench/windows/startup_bench.sh): with
// KOVO_STARTUP_PROBE=<file> set, the main window's first paint, once painted, writes to <file>
//   shown <performance counter in ns> cpu <the process's CPU time, user + kernel, in ns>
// and ends the program. Without it nothing changes.
#pragma once
#include "form_window.h"

namespace kovo::forms::win32 {

void armStartupProbe(FormWindow& main);

}  // namespace kovo::forms::win32
