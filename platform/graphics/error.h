#pragma once
#include <stdexcept>
#include <string>

namespace kovo {

// A failing platform operation throws this with the text the user sees; the event dispatcher
// catches it and shows the error box.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Picture contents that cannot be loaded. The user sees one message per kind of picture; the
// fault says why, for tests and diagnostics.
class InvalidGraphic : public Exception {
 public:
  enum class Fault { Damaged, TooLarge, Unsupported };
  InvalidGraphic(const std::string& message, Fault fault, std::string detail = {})
      : Exception(message), fault_(fault), detail_(std::move(detail)) {}
  Fault fault() const { return fault_; }
  const std::string& detail() const { return detail_; }

 private:
  Fault fault_;
  std::string detail_;
};

inline constexpr const char* kBitmapInvalid = "Bitmap image is not valid";
inline constexpr const char* kIconInvalid = "Icon image is not valid";
inline constexpr const char* kMetafileInvalid = "Metafile is not valid";
// What the user reads when an operation cannot have the memory it needs.
inline constexpr const char* kOutOfMemory = "Out of memory";

[[noreturn]] void throwBitmapInvalid(InvalidGraphic::Fault fault, std::string detail);
[[noreturn]] void throwIconInvalid(InvalidGraphic::Fault fault, std::string detail);
[[noreturn]] void throwMetafileInvalid(InvalidGraphic::Fault fault, std::string detail);

// The text of the error box: a period is appended when the message's last character has a
// higher code than the period, so "...valid" gains one and "...(.)" does not.
std::string errorBoxText(const std::string& message);

// printf-style "%s" substitution for the platform's message templates.
std::string formatMessage(const char* pattern, const std::string& arg);

}  // namespace kovo
