#include "entries.h"

#include "graphics/picture.h"

namespace kovo::card {

void refreshCardFace(CardFace& face, const Entries& e) {
  Picture photo;
  photo.assign(face.photo);
  photo.LoadFromFile(e.photoPath);
  face.photo = photo.shared();
  face.nickname = e.nickname;
  face.fullName = fullName(e.firstName, e.surname);
  face.dayCode = dayCode(e.dayIndex);
  face.monthCode = monthCode(e.monthIndex);
}

}  // namespace kovo::card
