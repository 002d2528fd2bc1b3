#pragma once
// The POSIX side of guarded_run.h: one hostile case in a forked child, so that a crash, a hang or
// a runaway allocation is reported as a failed case instead of taking the whole test binary down.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "guarded_run.h"

namespace kovo::hostile {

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

namespace guarded_detail {
inline std::string crashText(int code) { return "signal " + std::to_string(code) + " " + strsignal(code); }
}  // namespace guarded_detail

// `body` returns a short text that the parent compares. The child is killed after `limit`.
inline GuardedResult runGuarded(const std::function<std::string()>& body, std::chrono::seconds limit) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const CaseOutput out = runCase(body);
    const std::string msg = std::to_string(out.growthKb) + "\n" + out.text;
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
