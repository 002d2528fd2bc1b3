#include "card_face.h"

namespace kovo::card {

std::string dayCode(int dayIndex) { return std::to_string(238 - 7 * static_cast<long long>(dayIndex)); }

std::string monthCode(int monthIndex) {
  // C++ division truncates toward zero and the remainder takes the dividend's sign, as the
  // rule wants: -1 gives q = 0, r = -1, hence 88.
  const long long m = monthIndex;
  const long long q = m / 2;
  const long long r = m % 2;
  return std::to_string(r == 0 ? 86 - 9 * q : 88 - 9 * q);
}

std::string fullName(const std::string& first, const std::string& surname) { return first + " " + surname; }

std::string cardNumber(const CardFace& f) {
  return f.numberHead + f.firstSeparator + f.dayCode + f.secondSeparator + f.monthCode;
}

}  // namespace kovo::card
