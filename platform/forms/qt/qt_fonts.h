#pragma once
#include <QFont>
#include <cstddef>
#include <span>

#include "forms/fonts.h"

namespace kovo::forms {

// Registers outline faces (regular, then bold) with Qt's font database. Throws
// std::runtime_error, naming the face, when Qt refuses one or it is not Kovo Sans.
void registerOutlineFaces(std::span<const std::byte> regular, std::span<const std::byte> bold);
// The faces the program carries, once; later calls change nothing.
void registerOutlineFaces();

// The Qt font for a layout font. "MS Sans Serif" is our bitmap font's outline face at its pixel
// size, drawn without antialiasing or hinting, so a control's text has the very pixels a label
// gets; "Comic Sans MS" is the nearest installed comic face, else the bold sans.
QFont qtFont(const FontDef& font);

}  // namespace kovo::forms
