/*
 * Gives a fault its name, and draws a graphic stretched over two bitmaps of fixed size.
 */
#include "picture_checks.h"

#include "graphics/bitmap.h"
#include "graphics/canvas.h"

namespace kovo::test {

std::string faultName(InvalidGraphic::Fault f) {
  switch (f) {
    case InvalidGraphic::Fault::Damaged: return "damaged";
    case InvalidGraphic::Fault::TooLarge: return "too large";
    case InvalidGraphic::Fault::Unsupported: return "unsupported";
  }
  return "?";
}

void drawSmallAndLarge(const Graphic& g) {
  // setPixelLimits hands back the limits it replaces; they are restored before drawing, so the
  // graphic itself is drawn under the case's own.
  const PixelLimits caseLimits = setPixelLimits(PixelLimits{});
  Bitmap small(92, 116), large(1000, 800);
  setPixelLimits(caseLimits);
  Canvas cs(small), cl(large);
  cs.StretchDraw(Rect{0, 0, 92, 116}, &g);
  cl.StretchDraw(Rect{0, 0, 1000, 800}, &g);
}

}  // namespace kovo::test
