// Text between UTF-8, the program's own everywhere (paths, entries, arguments), and UTF-16, the
// text of Windows' wide calls. Windows only (utf16_win.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovo::win {

// The UTF-16 form of `utf8`; nothing when its bytes are no UTF-8.
std::optional<std::wstring> utf16FromUtf8(std::string_view utf8);

// The UTF-16 form of `utf8`, bytes that are no UTF-8 each read as U+FFFD.
std::wstring utf16FromUtf8Lossy(std::string_view utf8);

// The UTF-8 form of `utf16`, a lone surrogate read as U+FFFD.
std::string utf8FromUtf16(std::wstring_view utf16);

}  // namespace kovo::win
