#pragma once
// Fixtures for the Windows tests, made through the UTF-16 calls so that a name's characters
// reach the disk as they are (std::filesystem on mingw converts narrow names through the ANSI
// code page). Paths are UTF-8, as everywhere in the program.
#include <windows.h>

#include <cstddef>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/utf16.h"

namespace kovo::wintest {

inline std::wstring wide(const std::string& utf8) { return win::utf16FromUtf8Lossy(utf8); }

inline std::string narrow(const std::wstring& w) { return win::utf8FromUtf16(w); }

// The \\?\ form that every call below takes, whatever the path's length.
inline std::wstring longForm(const std::string& utf8) {
  std::wstring w = wide(utf8);
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  return w.rfind(L"\\\\?\\", 0) == 0 ? w : L"\\\\?\\" + w;
}

inline bool exists(const std::string& path) { return GetFileAttributesW(longForm(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

inline void writeFile(const std::string& path, std::span<const std::byte> bytes) {
  HANDLE h = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write fixture " + path);
  DWORD put = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
  if (!ok || put != bytes.size()) throw std::runtime_error("cannot write fixture " + path);
}

inline void writeText(const std::string& path, const std::string& text) {
  writeFile(path, std::as_bytes(std::span(text.data(), text.size())));
}

inline std::string readText(const std::string& path) {
  HANDLE h = CreateFileW(longForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

inline void makeDir(const std::string& path) {
  if (!CreateDirectoryW(longForm(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    throw std::runtime_error("cannot make folder " + path);
}

inline void setReadOnly(const std::string& path, bool on) {
  SetFileAttributesW(longForm(path).c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

inline std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((longForm(folder) + L"\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring n = d.cFileName;
    if (n != L"." && n != L"..") out.push_back(narrow(n));
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return out;
}

// Removes a folder and everything in it, read-only files too.
inline void removeTree(const std::string& folder) {
  for (const auto& e : entries(folder)) {
    const std::string p = folder + "\\" + e;
    const DWORD a = GetFileAttributesW(longForm(p).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
      removeTree(p);
    } else {
      setReadOnly(p, false);
      if (!DeleteFileW(longForm(p).c_str())) RemoveDirectoryW(longForm(p).c_str());
    }
  }
  RemoveDirectoryW(longForm(folder).c_str());
}

// A scratch folder, absolute and in backslash form, removed with its contents at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = tempFolder() + "kovo-win-" + std::to_string(rd()) + std::to_string(rd());
    makeDir(path_);
  }
  // A folder of a given name, which may be there already: a test started again for one guarded
  // case (guarded_run_win.h) finds its parent's fixtures under the same names.
  explicit ScratchDir(const std::string& name) : path_(tempFolder() + name) { makeDir(path_); }
  ~ScratchDir() { removeTree(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "\\" + name; }

 private:
  static std::string tempFolder() {
    wchar_t tmp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
    return narrow(std::wstring(tmp, n));
  }
  std::string path_;
};

// A path of `n` folders of 120 characters under `base`, made on the disk: far past MAX_PATH.
inline std::string deepFolder(const std::string& base, int n) {
  std::string p = base;
  for (int i = 0; i < n; ++i) {
    p += "\\" + std::string(120, static_cast<char>('a' + i % 26));
    makeDir(p);
  }
  return p;
}

}  // namespace kovo::wintest
