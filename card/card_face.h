#pragma once
#include <memory>
#include <string>

#include "graphics/graphic.h"

namespace kovo::card {

// What one card shows. Texts are UTF-8 here and become Windows-1252 when drawn.
struct CardFace {
  std::string numberHead = "0001";
  std::string firstSeparator = "-";
  std::string dayCode = "000";
  std::string secondSeparator = "-";
  std::string monthCode = "00";
  std::string nickname = "Nick";
  std::string fullName = "Nome-cognome";
  std::shared_ptr<const Graphic> photo;  // none until a photo loaded
};

// Day code from the day list's selected index (-1 when none): 238 - 7 * d.
std::string dayCode(int dayIndex);
// Month code from the month list's selected index (-1 when none).
std::string monthCode(int monthIndex);
// First name, one space, surname; nothing trimmed.
std::string fullName(const std::string& first, const std::string& surname);
// Number head, separator, day code, separator, month code, with nothing between them.
std::string cardNumber(const CardFace& face);

}  // namespace kovo::card
