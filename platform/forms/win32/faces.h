// The one face every control's text is drawn in: "Kovo Sans", the outline faces made from our
// bitmap font, loaded from the program's own bytes (private to the process), at the layout's
// pixel height scaled to the window's dots per inch.
#pragma once
#include <windows.h>

#include <cstddef>
#include <span>

#include "forms/settings.h"

namespace kovo::forms::win32 {

inline constexpr const wchar_t* kOutlineFamily = L"Kovo Sans";

// Loads the faces (regular, then bold) for this process. Throws std::runtime_error, naming the
// face, when Windows refuses one or what it loaded is not Kovo Sans.
void loadOutlineFaces(std::span<const std::byte> regular, std::span<const std::byte> bold);
// The faces the program carries, once; later calls change nothing.
void loadOutlineFaces();

// The font for a layout font at `dpi`, made once and kept until the program ends: "MS Sans
// Serif" is Kovo Sans at its pixel height, drawn without antialiasing so a control's text has the
// pixels of the bitmap font; any other name is asked of Windows' font mapper as it stands.
HFONT fontFor(const FontDef& font, int dpi);

// The pixel height a layout height (negative: the character height at 96 dpi) has at `dpi`.
int pixelHeight(int layoutHeight, int dpi);

}  // namespace kovo::forms::win32
