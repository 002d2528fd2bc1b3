#pragma once
#include "graphics/bitmap_font.h"
#include "settings.h"

namespace kovo::forms {

// The family name of the outline faces made from our bitmap font, which a backend's controls
// draw their text in.
inline constexpr const char* kOutlineFamily = "Kovo Sans";

// Our own bitmap font, which labels and the card share.
const BitmapFont& bitmapFont(const FontDef& font);

}  // namespace kovo::forms
