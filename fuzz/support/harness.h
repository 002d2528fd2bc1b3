#pragma once
// Shared by the fuzz targets: a decoder may only succeed or throw its own kind's message, and
// whatever it returns must draw into any rectangle without touching memory it does not own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "graphics/bitmap.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/graphic.h"

namespace kovo::fuzz {

// Caps every pixel buffer far below a real photo's so that one input cannot take the fuzzer's
// memory; libFuzzer's -malloc_limit_mb catches whatever bypasses the cap.
inline void capPixelLimits() {
  static const bool done = [] {
    setPixelLimits(PixelLimits{16384, 4'000'000});
    return true;
  }();
  (void)done;
}

inline std::span<const std::byte> bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const std::byte*>(data), size};
}

[[noreturn]] inline void fail(const char* what, const char* detail = "") {
  std::fprintf(stderr, "FUZZ FINDING: %s %s\n", what, detail);
  std::abort();
}

// A refusal must carry the kind's message; anything else is a finding.
inline void expectMessage(const InvalidGraphic& e, const char* message) {
  if (std::strcmp(e.what(), message) != 0) fail("wrong message:", e.what());
}

// Draws the picture stretched into the card's photo frame size, plus a rectangle hanging over
// the canvas's top-left corner, which drawing must clip.
inline void drawSmall(const Graphic& g) {
  if (g.width() <= 0 || g.height() <= 0) fail("decoded picture has an empty size");
  static Bitmap small(92, 116);
  Canvas cs(small);
  cs.StretchDraw(Rect{0, 0, 92, 116}, &g);
  cs.StretchDraw(Rect{-40, -30, 60, 70}, &g);
}

// drawSmall, then into a large rectangle.
inline void drawEverywhere(const Graphic& g) {
  drawSmall(g);
  static Bitmap large(1000, 800);
  Canvas cl(large);
  cl.StretchDraw(Rect{0, 0, 1000, 800}, &g);
}

}  // namespace kovo::fuzz
