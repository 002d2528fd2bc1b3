#pragma once
// One hostile case in a process of its own, so that a crash, a hang or a runaway allocation is
// a failed case, not a fallen test binary: runGuarded(body, limit) runs `body` there and tells
// how it ended. The result and the child's side are the same on every system; starting,
// limiting and ending the child are each system's own (a forked child on POSIX,
// guarded_run_posix.h; the test program started again under a job object on Windows,
// tests/windows/guarded_run_win.h).
#include <chrono>
#include <exception>
#include <functional>
#include <string>

namespace kovo::hostile {

// Resident memory of this process, now and at its peak so far, in KiB.
inline long currentRssKb();
inline long peakRssKb();

namespace guarded_detail {
// How a crashed child ended, in the system's terms.
inline std::string crashText(int code);
}  // namespace guarded_detail

struct GuardedResult {
  enum class End { Finished, Crashed, TimedOut } end = End::Crashed;
  std::string outcome;   // what the case returned, when it finished
  long rssGrowthKb = 0;  // peak memory of the child above what it started with
  int signal = 0;        // how the child ended when it crashed: its signal, or its exit code on Windows

  std::string describe() const {
    switch (end) {
      case End::Finished: return "finished: " + outcome + " (+" + std::to_string(rssGrowthKb / 1024) + " MiB)";
      case End::Crashed: return "crashed, " + guarded_detail::crashText(signal);
      case End::TimedOut: return "still running at the watchdog";
    }
    return {};
  }
};

// The child's side: the case's text (or the exception that escaped it) and how far the peak
// memory rose above where it started.
struct CaseOutput {
  long growthKb = 0;
  std::string text;
};
inline CaseOutput runCase(const std::function<std::string()>& body) {
  const long before = currentRssKb();
  CaseOutput out;
  try {
    out.text = body();
  } catch (const std::exception& e) {
    out.text = std::string("unexpected exception: ") + e.what();
  }
  out.growthKb = peakRssKb() - before;
  return out;
}

}  // namespace kovo::hostile

#ifdef _WIN32
#include "../windows/guarded_run_win.h"
#else
#include "guarded_run_posix.h"
#endif
