// Starts a Windows program and checks that it comes up as a user sees it: within the time given
// its process owns a visible top-level window whose caption is one of those listed, and after a
// short wait the process is still running and the window still there. Then it closes that window
// as a user would (WM_CLOSE) and expects the program to end by itself with exit code 0.
//   window_check.exe CAPTIONS-FILE SECONDS PROGRAM [ARGUMENTS...]
// CAPTIONS-FILE holds the captions in UTF-8, one a line. The program starts in the current folder.
// Exit code 0 when all of it holds, else 1 with the reason on stdout.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

[[noreturn]] void fail(const std::string& why) {
  std::printf("FAIL: %s\n", why.c_str());
  std::fflush(stdout);
  std::exit(1);
}

// One argument as the C runtime's command-line split reads it back.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

struct Search {
  DWORD process;
  const std::vector<std::wstring>* captions;
  HWND found = nullptr;
  std::wstring caption;
  std::vector<std::wstring> others;  // the process's other top-level windows, for the message
};

BOOL CALLBACK visit(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.process || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  for (const auto& caption : *search.captions) {
    if (caption == text) {
      search.found = window;
      search.caption = text;
      return FALSE;
    }
  }
  search.others.emplace_back(text);
  return TRUE;
}

Search findWindow(DWORD process, const std::vector<std::wstring>& captions) {
  Search search{process, &captions, nullptr, {}, {}};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
  return search;
}

bool running(HANDLE process, DWORD* code) {
  GetExitCodeProcess(process, code);
  return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 4) fail("usage: window_check.exe CAPTIONS-FILE SECONDS PROGRAM [ARGUMENTS...]");

  std::ifstream file(argv[1], std::ios::binary);
  if (!file) fail("cannot read the captions file " + narrow(argv[1]));
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::wstring> captions;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) captions.push_back(wide(line));
    at = end + 1;
  }
  if (captions.empty()) fail("no caption in " + narrow(argv[1]));
  const DWORD limit = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10) * 1000);

  std::wstring command;
  for (int i = 3; i < argc; ++i) command += (i > 3 ? L" " : L"") + quoted(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(argv[3], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
    fail("cannot start " + narrow(argv[3]) + " (error " + std::to_string(GetLastError()) + ")");
  CloseHandle(child.hThread);

  const ULONGLONG start = GetTickCount64();
  Search search{0, &captions, nullptr, {}, {}};
  DWORD code = 0;
  for (;;) {
    if (!running(child.hProcess, &code))
      fail("the program ended with exit code " + std::to_string(code) + " before its window appeared");
    search = findWindow(child.dwProcessId, captions);
    if (search.found) break;
    if (GetTickCount64() - start > limit) {
      std::string seen;
      for (const auto& other : search.others) seen += " \"" + narrow(other) + "\"";
      TerminateProcess(child.hProcess, 1);
      fail("no window with the program's caption within " + std::to_string(limit / 1000) + " s (its windows:" +
           (seen.empty() ? std::string(" none") : seen) + ")");
    }
    Sleep(50);
  }
  const ULONGLONG appeared = GetTickCount64() - start;

  // Still up a moment later: not a window shown on the way out.
  Sleep(1000);
  if (!running(child.hProcess, &code))
    fail("the program ended with exit code " + std::to_string(code) + " a second after its window appeared");
  if (!IsWindow(search.found) || !IsWindowVisible(search.found)) fail("the window went away by itself");

  PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(child.hProcess, 15000) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 1);
    fail("the program did not end within 15 s of its window's closing");
  }
  GetExitCodeProcess(child.hProcess, &code);
  if (code != 0) fail("the program ended with exit code " + std::to_string(code) + " when its window closed");
  std::printf("window \"%s\" appeared after %llu ms; the program ended with 0 when it was closed\n",
              narrow(search.caption).c_str(), appeared);
  return 0;
}
