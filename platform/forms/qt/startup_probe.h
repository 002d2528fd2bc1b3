#pragma once

class QWidget;

namespace kovo::forms {

// For the start-up benchmark: with KOVO_STARTUP_PROBE set, the first paint of `window` prints
// "shown <steady clock ns> cpu <process CPU ns>" and ends the program.
void armStartupProbe(QWidget& window);

}  // namespace kovo::forms
