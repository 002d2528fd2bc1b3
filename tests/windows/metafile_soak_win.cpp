// Mutants of the corpus metafiles (or, without the corpus, of the fuzz seeds and the hostile
// fixtures) through our loader and Windows' GDI player, at the card's photo frame and at
// 4000x3000: every one must end, within its time and memory, with a picture or "Metafile is not
// valid". The mutants run in batches in child processes, each under a job object; the parent
// watches a log the child writes before and after each mutant, so that a crash, a hang or a
// runaway allocation is charged to the mutant that caused it, and the batch goes on after it.
//
//   metafile_soak_win [gtest options]          the test: KOVO_SOAK_MUTANTS (300), KOVO_SOAK_SEED
//   metafile_soak_win --write DIR SEED COUNT   writes the mutants as files, for runs by hand
#include <gtest/gtest.h>
#include <windows.h>
// psapi after windows.h
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/file_access.h"
#include "metafile/gdi/gdi_player.h"
#include "metafile/metafile_graphic.h"
#include "metafile_mutants.h"

namespace fs = std::filesystem;

namespace kovo::soak {
namespace {

constexpr std::uint64_t kTestSeed = 0x4B6F766F19ull;
constexpr int kBatch = 40;                  // mutants per child process
// Applied twice by runAtSize: to the time logged for a finished mutant and, with 15 seconds added,
// to one still running.
constexpr auto kMutantLimit = std::chrono::seconds(60);

struct Source {
  std::string name;
  std::vector<std::byte> bytes;
  // Selects the loader as well as the record layout that the mutations assume.
  bool emf;
};

// A file that can't be opened gives an empty vector, which mutateOnce leaves as it is.
std::vector<std::byte> readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<char> c((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> b(c.size());
  std::memcpy(b.data(), c.data(), c.size());
  return b;
}

// The metafiles the mutants are made of, in a fixed order.
std::vector<Source> sources() {
  std::vector<fs::path> dirs;
  const fs::path corpus = KOVO_CORPUS_DIR;
  // The checks take an error code so that a missing directory counts as "no" instead of throwing.
  std::error_code ec;
  if (fs::is_directory(corpus / "emf", ec) || fs::is_directory(corpus / "wmf", ec)) {
    dirs = {corpus / "emf", corpus / "wmf"};
  } else {
    const fs::path src = KOVO_SOURCE_DIR;
    dirs = {src / "fuzz" / "seeds" / "emf", src / "fuzz" / "seeds" / "wmf", src / "tests" / "hostile" / "fixtures"};
  }
  std::vector<fs::path> files;
  for (const auto& d : dirs) {
    if (!fs::is_directory(d, ec)) continue;
    for (const auto& e : fs::directory_iterator(d)) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      if (e.is_regular_file() && (ext == ".emf" || ext == ".wmf")) files.push_back(e.path());
    }
  }
  // Directory order is unspecified and mutants pick their source by position, so the parent and
  // its children, which each build this list, agree only because it is sorted.
  std::sort(files.begin(), files.end());
  std::vector<Source> out;
  for (const auto& f : files) {
    std::string ext = f.extension().string();
    out.push_back({f.filename().string(), readAll(f), ext == ".emf" || ext == ".EMF"});
  }
  return out;
}

struct Mutant {
  std::vector<std::byte> bytes;
  bool emf;
  std::string what;  // source and mutations
};

// Depends on nothing but its arguments, which lets the parent rebuild what a child played from the
// index alone. With 10 sources and seed 3, mutants 0, 1 and 2 come from sources 3, 4 and 5. Adding
// or removing a source file gives most indices another source.
Mutant makeMutant(const std::vector<Source>& src, std::uint64_t seed, std::uint64_t i) {
  const Source& s = src[static_cast<std::size_t>((i * 0x9E3779B1ull + seed) % src.size())];
  std::string kinds;
  Mutant m{mutant(s.bytes, s.emf, seed, i, &kinds), s.emf, {}};
  m.what = s.name + ": " + kinds;
  return m;
}

// The high-water mark of the whole process, not of one mutant; 0 if the query fails.
std::size_t peakWorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  return ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof pmc) ? pmc.PeakWorkingSetSize : 0;
}

// One mutant, loaded and drawn as the card's photo (w 0) or onto a w x h picture.
std::string play(const Mutant& m, int w, int h) {
  try {
    const auto file = ByteBuffer::copyOf(m.bytes);
    const auto g = m.emf ? metafile::loadEmf(file, metafile::gdiPlayer()) : metafile::loadWmf(file, metafile::gdiPlayer());
    if (w == 0) {
      // The card is drawn at its own size, with the photo in its frame, 92 by 116 if the last two
      // numbers are right and bottom less the first two.
      Bitmap card(361, 210, clWhite);
      Canvas c(card);
      c.StretchDraw(Rect{26, 8, 118, 124}, g.get());
    } else {
      Bitmap out(w, h, clWhite);
      Canvas c(out);
      c.StretchDraw(Rect{0, 0, w, h}, g.get());
    }
    // Says only that loading and drawing threw nothing; the pixels are not looked at.
    return "picture";
  } catch (const InvalidGraphic& e) {
    // Any other message of the same exception type becomes "refused: ...", which runAtSize counts
    // as a failure.
    return std::string(e.what()) == kMetafileInvalid ? "invalid" : std::string("refused: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("exception: ") + e.what();
  }
}

// The child: mutants [first, first + count) at one size, each bracketed in the log.
int child(std::uint64_t seed, std::uint64_t first, std::uint64_t count, int w, int h, std::size_t limitMb,
          const char* log) {
  // Shared for reading, as the parent polls the log while it is being written. It already exists,
  // so the child opens it and appends.
  HANDLE f = ::CreateFileA(log, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 2;
  ::SetFilePointer(f, 0, nullptr, FILE_END);
  // WriteFile hands each line to the system at once. With a buffered stream, a crash would lose
  // the "start" line that names the culprit.
  const auto say = [&](const std::string& line) {
    DWORD n = 0;
    ::WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
  };
  const auto src = sources();
  // Nothing has been logged at this point, so the parent reports a child without progress, with
  // this code.
  if (src.empty()) return 3;
  for (std::uint64_t i = first; i < first + count; ++i) {
    // Made before "start" is written, so the logged time covers loading and drawing only.
    const Mutant m = makeMutant(src, seed, i);
    say("start " + std::to_string(i) + "\n");
    const auto t0 = std::chrono::steady_clock::now();
    const std::string outcome = play(m, w, h);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // For example "end 12 35 210 picture": index, milliseconds, peak in MB, outcome. The outcome
    // comes last because it may contain spaces.
    say("end " + std::to_string(i) + " " + std::to_string(ms) + " " + std::to_string(peakWorkingSet() >> 20) + " " +
        outcome + "\n");
    // The peak of a process only grows: past the limit, the mutants after this one start afresh.
    if ((peakWorkingSet() >> 20) > limitMb) break;
  }
  ::CloseHandle(f);
  return 0;
}

// The fallback also serves for an empty value and for one that doesn't fit the buffer, where the
// call returns the size it needs.
std::string env(const char* name, const std::string& otherwise) {
  char buf[256];
  const DWORD n = ::GetEnvironmentVariableA(name, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : otherwise;
}

// The child holds the log open for writing, so the open must allow shared writing or it would
// fail. An unopened log reads as empty.
std::string readShared(const std::string& path) {
  HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string s;
  char buf[65536];
  DWORD n = 0;
  while (::ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) s.append(buf, n);
  ::CloseHandle(f);
  return s;
}

struct Tally {
  // Counts every outcome text, the failing ones too; the test prints just these two.
  std::map<std::string, int> outcomes;  // picture, invalid
  std::vector<std::string> failures;
  long long slowestMs = 0;
  // Taken from process peaks, so a mutant's figure includes what earlier ones in its batch
  // reached.
  std::size_t peakMb = 0;
};

// Runs mutants [0, count) at one size, in batches, and charges every failure to its mutant.
Tally runAtSize(std::uint64_t seed, std::uint64_t count, int w, int h, std::size_t memoryLimitMb,
                const std::vector<Source>& src, const fs::path& failures) {
  Tally t;
  wchar_t exe[MAX_PATH * 4];
  ::GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
  char tempDir[MAX_PATH + 1], logName[MAX_PATH + 1];
  ::GetTempPathA(MAX_PATH + 1, tempDir);
  // Rebuilds the mutant and keeps it as a file for a run by hand. The width is in the name so that
  // the two sizes don't overwrite each other: mutant-17-0.emf is the card, mutant-17-4000.emf the
  // large picture. A mutant that fails on both time and memory gives two messages and one file.
  const auto fail = [&](std::uint64_t i, const std::string& why) {
    const Mutant m = makeMutant(src, seed, i);
    t.failures.push_back("mutant " + std::to_string(i) + " (" + m.what + "): " + why);
    std::error_code ec;
    fs::create_directories(failures, ec);
    std::ofstream(failures / ("mutant-" + std::to_string(i) + "-" + std::to_string(w) + (m.emf ? ".emf" : ".wmf")),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(m.bytes.data()), static_cast<std::streamsize>(m.bytes.size()));
  };
  // The first mutant not yet accounted for. Each pass either raises it or leaves the loop, so the
  // loop ends even if every child dies.
  std::uint64_t next = 0;
  while (next < count) {
    const std::uint64_t batch = std::min<std::uint64_t>(kBatch, count - next);
    // With 0 as the number the call creates an empty file with a unique name, so there is a log to
    // poll before the child has written one.
    if (!::GetTempFileNameA(tempDir, "kms", 0, logName)) break;
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --child";
    // The order must match what main reads after --child; with the program, the switch and the log
    // name it makes the nine arguments main checks for.
    for (const std::uint64_t v : {seed, next, batch, std::uint64_t(w), std::uint64_t(h), std::uint64_t(memoryLimitMb)}) cmd += L" " + std::to_wstring(v);
    cmd += L" \"";
    for (const char* p = logName; *p; ++p) cmd += static_cast<wchar_t>(*p);
    cmd += L"\"";
    // Standard handles reach the child only if they are inheritable and CreateProcessW is told to
    // inherit, as it is below.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The second flag ends the child when the last handle to the job closes, so it doesn't outlive
    // a parent that dies.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // Caps committed memory, while the child's own check and the log use the working set. 1024 MB
    // shifted by 20 is 1 GiB.
    limits.ProcessMemoryLimit = memoryLimitMb << 20;
    if (job) ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    // Suspended, so that the child is in the job before it runs its first instruction and can't
    // allocate outside the cap. The command line is passed as a writable buffer because
    // CreateProcessW may modify it.
    const BOOL started = ::CreateProcessW(exe, cmd.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi);
    ::CloseHandle(nul);
    if (!started) {
      t.failures.push_back("cannot start a child");
      if (job) ::CloseHandle(job);
      break;
    }
    if (job) ::AssignProcessToJobObject(job, pi.hProcess);
    ::ResumeThread(pi.hThread);
    // Watch the log: a mutant that has been running past its limit is a hang.
    std::string lastStart;
    // Runs from the launch at first, so a child that never logs a start is caught as well.
    auto since = std::chrono::steady_clock::now();
    bool hung = false;
    while (::WaitForSingleObject(pi.hProcess, 250) == WAIT_TIMEOUT) {
      const std::string log = readShared(logName);
      const auto s = log.rfind("start ");
      // The last start line identifies the mutant in progress. While it stays the same the clock
      // runs on; a new one resets it.
      const std::string current = s == std::string::npos ? "" : log.substr(s, log.find('\n', s) - s);
      if (current != lastStart) {
        lastStart = current;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > kMutantLimit + std::chrono::seconds(15)) {
        hung = true;
        // The job may be missing if its creation failed, so the process is also ended directly,
        // then waited for so that its exit code is final.
        if (job) ::TerminateJobObject(job, 1);
        ::TerminateProcess(pi.hProcess, 1);
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        break;
      }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    if (job) ::CloseHandle(job);
    // What the log says: every ended mutant, and the one that was running when the child ended.
    std::istringstream log(readShared(logName));
    ::DeleteFileA(logName);
    std::string word;
    // ended is one past the last finished mutant; both begin at next, so an empty log shows as no
    // progress.
    std::uint64_t running = next, ended = next;
    // True after a "start" without its "end", which means the child stopped inside that mutant.
    bool open = false;
    while (log >> word) {
      std::uint64_t i = 0;
      log >> i;
      if (word == "start") {
        running = i;
        open = true;
        continue;
      }
      long long ms = 0;
      std::size_t mb = 0;
      std::string outcome;
      log >> ms >> mb;
      // Takes the rest of the line, including the space after the number, which is removed next.
      std::getline(log, outcome);
      if (!outcome.empty() && outcome[0] == ' ') outcome.erase(0, 1);
      open = false;
      ended = i + 1;
      t.slowestMs = std::max(t.slowestMs, ms);
      t.peakMb = std::max(t.peakMb, mb);
      ++t.outcomes[outcome];
      if (outcome != "picture" && outcome != "invalid") fail(i, "ended with \"" + outcome + "\"");
      // Catches slow mutants that did finish: one of 62 seconds is reported here, one past about
      // 75 is stopped by the watchdog.
      if (ms > std::chrono::duration_cast<std::chrono::milliseconds>(kMutantLimit).count())
        fail(i, "took " + std::to_string(ms) + " ms");
      // The child stops after the mutant that crosses the limit, using the same comparison, so
      // later mutants aren't blamed for its peak.
      if (mb > memoryLimitMb) fail(i, "the process reached " + std::to_string(mb) + " MB");
    }
    if (open) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
      fail(running, hung ? "still running at the watchdog" : std::string("the child ended with ") + hex);
      // Steps over the culprit. If 57 was running when the child ended, the next one starts at 58.
      next = running + 1;
    } else if (ended == next) {
      // Starting again at the same index could repeat this forever, so the run at this size ends.
      t.failures.push_back("a child made no progress, code " + std::to_string(code));
      break;
    } else if (ended < next + batch && code != 0) {
      // The child died between two mutants, with no start line for the next, so that next one is
      // charged and skipped.
      fail(ended, "the child ended before it, with code " + std::to_string(code));
      next = ended + 1;
    } else {
      // Either the batch is complete or the child stopped early over its memory with code 0. A
      // batch from 40 that ended after 56 goes on at 57 in a fresh process.
      next = ended;
    }
  }
  return t;
}

}  // namespace

TEST(MetafileMutantsWin, EveryMutantEndsWithAPictureOrTheMessageInTimeAndMemory) {
  const auto src = sources();
  if (src.empty()) GTEST_SKIP() << "no metafiles to mutate";
  // Base 0 accepts the seed in hexadecimal with 0x, the form printed below, as well as in decimal.
  const std::uint64_t seed = std::stoull(env("KOVO_SOAK_SEED", std::to_string(kTestSeed)), nullptr, 0);
  const std::uint64_t count = std::stoull(env("KOVO_SOAK_MUTANTS", "300"));
  const fs::path failures = fs::current_path() / "metafile-soak-failures";
  std::printf("  %llu mutants of %zu metafiles, seed 0x%llX\n", static_cast<unsigned long long>(count), src.size(),
              static_cast<unsigned long long>(seed));
  const struct {
    const char* what;
    int w, h;
    // Used both as the cap of the job and as the mark past which a child stops taking mutants.
    std::size_t limitMb;
  } sizes[] = {{"card", 0, 0, 1024}, {"4000x3000", 4000, 3000, 1536}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.what);
    const auto start = std::chrono::steady_clock::now();
    const Tally t = runAtSize(seed, count, s.w, s.h, s.limitMb, src, failures);
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-10s %d pictures, %d invalid, %zu failures; slowest %lld ms, peak %zu MB, %lld s\n", s.what,
                t.outcomes.count("picture") ? t.outcomes.at("picture") : 0,
                t.outcomes.count("invalid") ? t.outcomes.at("invalid") : 0, t.failures.size(), t.slowestMs, t.peakMb,
                static_cast<long long>(secs));
    // Reported without stopping, so one run lists every failure at both sizes.
    for (const auto& f : t.failures) ADD_FAILURE() << f;
  }
}

}  // namespace kovo::soak

int main(int argc, char** argv) {
  using namespace kovo::soak;
  // Checked before gtest sees the arguments. Error dialogs are turned off because a crashed child
  // would otherwise wait for someone to close one and look like a hang; this way its exit code
  // reaches the parent.
  if (argc == 9 && std::string(argv[1]) == "--child") {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    return child(std::stoull(argv[2]), std::stoull(argv[3]), std::stoull(argv[4]), std::stoi(argv[5]), std::stoi(argv[6]),
                 std::stoul(argv[7]), argv[8]);
  }
  if (argc == 5 && std::string(argv[1]) == "--write") {
    const auto src = sources();
    const std::uint64_t seed = std::stoull(argv[3], nullptr, 0), count = std::stoull(argv[4]);
    fs::create_directories(argv[2]);
    std::ofstream index(fs::path(argv[2]) / "mutants.txt");
    for (std::uint64_t i = 0; i < count; ++i) {
      // Made just as the test makes them: with the same seed and sources, m17 is the test's mutant
      // 17.
      const Mutant m = makeMutant(src, seed, i);
      const std::string name = "m" + std::to_string(i) + (m.emf ? ".emf" : ".wmf");
      std::ofstream(fs::path(argv[2]) / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(m.bytes.data()), static_cast<std::streamsize>(m.bytes.size()));
      index << name << "\t" << m.what << "\n";
    }
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
