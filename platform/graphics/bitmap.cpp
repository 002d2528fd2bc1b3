#include "bitmap.h"

#include <algorithm>
#include <new>

#include "error.h"

namespace kovo {
namespace {
PixelLimits g_limits;
}

PixelLimits pixelLimits() { return g_limits; }

PixelLimits setPixelLimits(PixelLimits limits) {
  PixelLimits old = g_limits;
  g_limits = limits;
  return old;
}

void checkPixelSize(std::int64_t width, std::int64_t height, const char* message) {
  if (width <= 0 || height <= 0) throw InvalidGraphic(message, InvalidGraphic::Fault::Damaged, "empty size");
  if (width > g_limits.maxSide || height > g_limits.maxSide)
    throw InvalidGraphic(message, InvalidGraphic::Fault::TooLarge, "side over the limit");
  // Both sides are at most maxSide (< 2^31), so the product fits in 64 bits.
  if (width * height > g_limits.maxPixels)
    throw InvalidGraphic(message, InvalidGraphic::Fault::TooLarge, "pixel count over the limit");
}

Bitmap::Bitmap(int width, int height, Color fill, const char* message) {
  checkPixelSize(width, height, message);
  width_ = width;
  height_ = height;
  // A 32-bit process cannot hold every size the limits admit (30000 x 30000 is 3.6 GB): more
  // pixels than its address space can take are refused here, before the count could wrap.
  if (std::uint64_t(width) * std::uint64_t(height) > pixels_.max_size())
    throw InvalidGraphic(message, InvalidGraphic::Fault::TooLarge, "more pixels than the address space holds");
  try {
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
  } catch (const std::bad_alloc&) {
    // A size the limits admit that this machine cannot hold is still the picture's own error.
    throw InvalidGraphic(message, InvalidGraphic::Fault::TooLarge, "no memory for the pixels");
  }
}

void Bitmap::fill(const Rect& r, Color c) {
  Rect clip = intersect(r, bounds());
  for (int y = clip.top; y < clip.bottom; ++y) {
    auto line = row(y);
    std::fill(line.begin() + clip.left, line.begin() + clip.right, c);
  }
}

}  // namespace kovo
