#pragma once
#include <string>
#include <string_view>

namespace kovo {

// Letter case as the program's own names know it: A-Z and a-z only, whatever the C locale says
// (in a Turkish locale std::tolower('I') is 'I' or the dotless i, never 'i'). Every other byte,
// UTF-8 ones included, stays as it is.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

}  // namespace kovo
