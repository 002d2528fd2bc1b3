#include "card_composer.h"

#include <algorithm>
#include <climits>

#include "graphics/bmp_reader.h"
#include "graphics/bmp_writer.h"
#include "graphics/canvas.h"
#include "graphics/cp1252.h"
#include "graphics/file_access.h"
#include "resources.h"

namespace kovo::card {

const Bitmap& cardTemplate() {
  static const Bitmap bitmap = decodeBmp(ByteBuffer::ofStatic(res::cardTemplateBmp()))->toBitmap();
  return bitmap;
}

Bitmap composeCard(const CardFace& face) {
  Bitmap card = cardTemplate();
  Canvas canvas(card);  // default font: the 8-point sans, regular, window-text colour; white brush

  canvas.StretchDraw(kPhotoRect, face.photo.get());

  canvas.font.style = fsBold;
  canvas.TextOut(kNumberAt.x, kNumberAt.y, utf8ToCp1252(cardNumber(face)));
  canvas.font.style = 0;

  canvas.TextOut(kNicknameAt.x, kNicknameAt.y, utf8ToCp1252(face.nickname));

  // The full name is placed by its length, not its drawn width: it ends near x 335 when its
  // characters average 6 pixels.
  const std::string name = utf8ToCp1252(face.fullName);
  const long long x = kFullNameRight - kAverageCharWidth * static_cast<long long>(name.size());
  canvas.TextOut(static_cast<int>(std::max<long long>(x, INT_MIN / 2)), kFullNameY, name);
  return card;
}

void saveCard(const Bitmap& card, const std::string& path) { saveBmp(card, path); }

}  // namespace kovo::card
