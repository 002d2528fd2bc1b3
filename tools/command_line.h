// A Windows command line split into its arguments, by the rules of Microsoft's C runtime, so
// that cardtool reads its arguments in UTF-16 without SHELL32 (whose CommandLineToArgvW would
// load user32 and more at every start).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovo::cardtool {

// The rules, as Microsoft documents them for its C runtime:
// - arguments are separated by spaces and tabs;
// - the first one is the program's path: quotes group it and are dropped, backslashes are kept
//   as they are;
// - in the others, a quoted part belongs to the argument whatever it holds; inside one, two
//   quotes in a row stand for one quote; a line that ends inside quotes ends the argument;
// - 2n backslashes before a quote give n backslashes and the quote opens or closes a quoted part;
//   2n + 1 backslashes before a quote give n backslashes and a quote;
// - backslashes anywhere else are kept as they are.
std::vector<std::wstring> splitCommandLine(std::wstring_view line);

}  // namespace kovo::cardtool
