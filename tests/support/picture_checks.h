#pragma once
// What the hostile-picture tables check a decoded picture by.
#include <string>

#include "graphics/error.h"
#include "graphics/graphic.h"

namespace kovo::test {

// "damaged", "too large" or "unsupported".
std::string faultName(InvalidGraphic::Fault f);

// Draws `g` into the preview's (92 x 116) and the card's (1000 x 800) sizes. The canvases are
// ours, not the file's: they are made under the default pixel limits whatever a case has lowered.
void drawSmallAndLarge(const Graphic& g);

}  // namespace kovo::test
