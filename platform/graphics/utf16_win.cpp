/*
 * Measures first, then converts into a string of exactly that length; both ways of widening share
 * one helper and differ in its flags.
 */
#include "utf16.h"

#include <windows.h>

namespace kovo::win {
namespace {

std::optional<std::wstring> widen(std::string_view utf8, DWORD flags) {
  // Windows fails the call on a zero length, which would read as bad UTF-8, so empty text is
  // answered here.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, w.data(), n);
  return w;
}

}  // namespace

std::optional<std::wstring> utf16FromUtf8(std::string_view utf8) { return widen(utf8, MB_ERR_INVALID_CHARS); }

// Without the flag a bad byte no longer fails the call.
std::wstring utf16FromUtf8Lossy(std::string_view utf8) { return widen(utf8, 0).value_or(std::wstring()); }

std::string utf8FromUtf16(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace kovo::win
