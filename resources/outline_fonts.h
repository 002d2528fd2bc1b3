#pragma once
#include <cstddef>
#include <span>

// "Kovo Sans" Regular and Bold, TrueType faces generated at build time from the bundled bitmap
// font: every glyph is its bitmap's pixels as squares, so drawn at pixel size 11 without
// antialiasing or hinting it gives the bitmap font's pixels. For
// QFontDatabase::addApplicationFontFromData.
namespace kovo::res {
std::span<const std::byte> fontRegularTtf();
std::span<const std::byte> fontBoldTtf();
}  // namespace kovo::res
