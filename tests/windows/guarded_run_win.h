#pragma once
// The Windows side of tests/hostile/guarded_run.h: one hostile case in a process of its own, under
// a job object that caps its memory and is closed (killing the process) at the time limit.
//
// Windows has no fork, so the test program starts itself again for the one test that is
// running (--gtest_filter), with the number of the case in the environment. In that child the
// cases before it return at once without running, the chosen case runs, writes its outcome to
// a file and the child ends there. A test whose cases name files it made itself names them after
// guardedRunId(), so that the child makes and finds the same ones.
#include <gtest/gtest.h>
#include <windows.h>
// psapi after windows.h
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../hostile/guarded_run.h"

namespace kovo::hostile {

namespace guarded_detail {
inline std::size_t memoryInfo(bool peak) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof pmc)) return 0;
  return peak ? pmc.PeakWorkingSetSize : pmc.WorkingSetSize;
}
inline std::string env(const char* name) {
  char buf[1024];
  const DWORD n = ::GetEnvironmentVariableA(name, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}
constexpr const char* kCaseVar = "KOVO_GUARDED_CASE";
constexpr const char* kOutVar = "KOVO_GUARDED_OUT";
constexpr const char* kRunVar = "KOVO_GUARDED_RUN";
// Each test counts its guarded cases from 0, in the parent and in the child alike.
inline int nextCaseNumber() {
  static std::string test;
  static int count = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
  if (name != test) {
    test = name;
    count = 0;
  }
  return count++;
}
// Memory a case may take before the job refuses it more: far above any case that keeps to the
// limits, far below what the 32-bit address space would let a runaway allocation reach.
constexpr std::size_t kJobMemoryLimit = std::size_t{1536} << 20;
}  // namespace guarded_detail

// The same number in the test and in the children it starts for its cases, so that fixtures
// named after it are the same files in both.
inline std::string guardedRunId() {
  const std::string inherited = guarded_detail::env(guarded_detail::kRunVar);
  return inherited.empty() ? std::to_string(::GetCurrentProcessId()) : inherited;
}

inline long peakRssKb() { return static_cast<long>(guarded_detail::memoryInfo(true) / 1024); }
inline long currentRssKb() { return static_cast<long>(guarded_detail::memoryInfo(false) / 1024); }

namespace guarded_detail {
inline std::string crashText(int code) {
  char text[32];
  std::snprintf(text, sizeof text, "exit code 0x%08X", static_cast<unsigned>(code));
  return text;
}
}  // namespace guarded_detail

// `body` returns a short text that the parent compares. The child is ended after `limit`.
inline GuardedResult runGuarded(const std::function<std::string()>& body, std::chrono::seconds limit) {
  using namespace guarded_detail;
  const int number = nextCaseNumber();
  const std::string chosen = env(kCaseVar);
  if (!chosen.empty()) {
    // In the child: only the chosen case runs, and the child ends with it.
    if (std::stoi(chosen) != number) return {GuardedResult::End::Finished, "", 0, 0};
    const CaseOutput out = runCase(body);
    {
      std::ofstream f(env(kOutVar), std::ios::binary);
      f << out.growthKb << "\n" << out.text;
    }
    std::fflush(nullptr);
    ::ExitProcess(0);
  }

  GuardedResult r;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return r;
  wchar_t exe[MAX_PATH * 4];
  if (!::GetModuleFileNameW(nullptr, exe, MAX_PATH * 4)) return r;
  wchar_t tempDir[MAX_PATH + 1], outFile[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, tempDir);
  if (!::GetTempFileNameW(tempDir, L"kgr", 0, outFile)) return r;
  std::ostringstream narrowOut;
  for (const wchar_t* p = outFile; *p; ++p) narrowOut << static_cast<char>(*p < 128 ? *p : '?');

  std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --gtest_filter=";
  for (const char* p : {info->test_suite_name(), ".", info->name()})
    for (; *p; ++p) cmd += static_cast<wchar_t>(*p);
  ::SetEnvironmentVariableA(kCaseVar, std::to_string(number).c_str());
  ::SetEnvironmentVariableA(kOutVar, narrowOut.str().c_str());
  ::SetEnvironmentVariableA(kRunVar, guardedRunId().c_str());

  // The child's own test output would only repeat the parent's: it goes to NUL.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul;
  si.hStdOutput = nul;
  si.hStdError = nul;
  PROCESS_INFORMATION pi{};
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  limits.ProcessMemoryLimit = kJobMemoryLimit;
  if (job) ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  const BOOL started = ::CreateProcessW(exe, cmd.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
  ::SetEnvironmentVariableA(kCaseVar, nullptr);
  ::SetEnvironmentVariableA(kOutVar, nullptr);
  ::SetEnvironmentVariableA(kRunVar, nullptr);
  ::CloseHandle(nul);
  if (!started) {
    if (job) ::CloseHandle(job);
    ::DeleteFileW(outFile);
    return r;
  }
  if (job) ::AssignProcessToJobObject(job, pi.hProcess);
  ::ResumeThread(pi.hThread);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  const DWORD waited = ::WaitForSingleObject(pi.hProcess, static_cast<DWORD>(ms));
  DWORD code = 0;
  if (waited != WAIT_OBJECT_0) {
    if (job) ::TerminateJobObject(job, 1);
    ::TerminateProcess(pi.hProcess, 1);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    r.end = GuardedResult::End::TimedOut;
  } else {
    ::GetExitCodeProcess(pi.hProcess, &code);
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  if (job) ::CloseHandle(job);

  std::string text;
  {
    std::ifstream in(narrowOut.str(), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ::DeleteFileW(outFile);
  if (r.end == GuardedResult::End::TimedOut) return r;
  const auto nl = text.find('\n');
  if (code != 0 || nl == std::string::npos) {
    r.end = GuardedResult::End::Crashed;
    r.signal = static_cast<int>(code);
    return r;
  }
  r.end = GuardedResult::End::Finished;
  r.rssGrowthKb = std::stol(text.substr(0, nl));
  r.outcome = text.substr(nl + 1);
  return r;
}

}  // namespace kovo::hostile
