#pragma once
#ifdef _WIN32
#include "../windows/guarded_run_win.h"  // the same under a job object
#else
// Runs one hostile case in a forked child, so that a crash, a hang or a runaway allocation is
// reported as a failed case instead of taking the whole test binary down.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace kovo::hostile {

// Peak resident memory of this process so far, in KiB.
inline long peakRssKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

inline long currentRssKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

struct GuardedResult {
  enum class End { Finished, Crashed, TimedOut } end = End::Crashed;
  std::string outcome;   // what the case returned, when it finished
  long rssGrowthKb = 0;  // peak resident memory of the child above what it started with
  int signal = 0;

  std::string describe() const {
    switch (end) {
      case End::Finished: return "finished: " + outcome + " (+" + std::to_string(rssGrowthKb / 1024) + " MiB)";
      case End::Crashed: return "crashed, signal " + std::to_string(signal) + " " + strsignal(signal);
      case End::TimedOut: return "still running at the watchdog";
    }
    return {};
  }
};

// `body` returns a short text that the parent compares. The child is killed after `limit`.
inline GuardedResult runGuarded(const std::function<std::string()>& body, std::chrono::seconds limit) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const long before = currentRssKb();
    std::string out;
    try {
      out = body();
    } catch (const std::exception& e) {
      out = std::string("unexpected exception: ") + e.what();
    }
    const long growth = peakRssKb() - before;
    const std::string msg = std::to_string(growth) + "\n" + out;
    ssize_t ignored = write(fds[1], msg.data(), msg.size());
    (void)ignored;
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  GuardedResult r;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(fds[0]);
      r.end = GuardedResult::End::TimedOut;
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  if (WIFSIGNALED(status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
    r.end = GuardedResult::End::Crashed;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
  }
  const auto nl = text.find('\n');
  r.end = GuardedResult::End::Finished;
  r.rssGrowthKb = std::stol(text.substr(0, nl));
  r.outcome = text.substr(nl + 1);
  return r;
}

}  // namespace kovo::hostile
#endif  // _WIN32
