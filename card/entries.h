#pragma once
#include <string>

#include "card_face.h"

namespace kovo::card {

// The main window's entries that a preview activation reads.
struct Entries {
  std::string firstName;
  std::string surname;
  std::string nickname;
  std::string photoPath = "C:\\windows\\nuvole.bmp";
  int dayIndex = -1;    // the day list's selected index, -1 when none
  int monthIndex = -1;  // the month list's selected index, -1 when none
};

// One activation of the preview: loads the photo, then copies the nickname, the full name and
// the day and month codes. When the photo fails to load it throws and the face keeps every
// previous value.
void refreshCardFace(CardFace& face, const Entries& entries);

}  // namespace kovo::card
