/*
 * Measures start-up by printing the wall and CPU time at a window's first paint event and then
 * leaving the event loop.
 */
#include "startup_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kovo::forms {
namespace {

class FirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    // exit() only asks the loop to end, so another paint may still arrive; done_ keeps the output
    // to one line. The filter runs ahead of the window's own paint handler, whose time is
    // therefore not counted.
    if (e->type() == QEvent::Paint && !done_) {
      done_ = true;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
      timespec cpu{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
      std::printf("shown %lld cpu %lld\n", static_cast<long long>(ns),
                  static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
      // Output to a pipe is buffered, so the line is pushed out at once.
      std::fflush(stdout);
      QCoreApplication::exit(0);
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  bool done_ = false;
};

}  // namespace

void armStartupProbe(QWidget& window) {
  const char* v = std::getenv("KOVO_STARTUP_PROBE");
  if (!v || !*v) return;
  // The window is the filter's parent and deletes it.
  window.installEventFilter(new FirstPaint(&window));
}

}  // namespace kovo::forms
