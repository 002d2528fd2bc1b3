#pragma once
#include "graphics/color.h"

namespace kovo::forms {

// The colours the window layouts name.
inline constexpr Color clRed = kovo::clRed;
inline constexpr Color clBlack = kovo::clBlack;
inline constexpr Color clWindowText = kovo::clWindowText;
// The colour a window leaves to the platform; ours renders it white, like the card's text boxes.
inline constexpr Color clNone = 0x00FFFFFFu;

// The colour a window, label or image background of colour `c` is painted in.
constexpr Color renderColor(Color c) { return c == clNone ? kovo::clWhite : c; }

}  // namespace kovo::forms
