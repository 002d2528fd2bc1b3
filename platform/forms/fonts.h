#pragma once
#include <QFont>
#include <cstddef>
#include <span>

#include "graphics/bitmap_font.h"
#include "settings.h"

namespace kovo::forms {

// The family name of the outline faces made from our bitmap font.
inline constexpr const char* kOutlineFamily = "Kovo Sans";

// Registers the outline faces (regular, then bold) with Qt's font database. Once is enough;
// later calls change nothing. Throws std::runtime_error when Qt refuses a face.
void registerOutlineFaces(std::span<const std::byte> regular, std::span<const std::byte> bold);
// The faces the program carries.
void registerOutlineFaces();

// The Qt font for a layout font. "MS Sans Serif" is our bitmap font's outline face at its pixel
// size, drawn without antialiasing or hinting, so a control's text has the very pixels a label
// gets; "Comic Sans MS" is the nearest installed face.
QFont qtFont(const FontDef& font);
// Our own bitmap font, which labels and the card share.
const BitmapFont& bitmapFont(const FontDef& font);

}  // namespace kovo::forms
