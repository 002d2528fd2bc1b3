#pragma once
#include <cstddef>
#include <span>

#include <array>
#include <memory>
#include <vector>

#include "bitmap.h"
#include "bmp_dib.h"
#include "graphic.h"

namespace kovo::bmp {

// Decodes an RLE8, RLE4 or RLE24 stream of a bottom-up picture. Pixels the stream leaves
// undefined (skipped by deltas or end-of-line codes, or after an early end of bitmap) take
// palette index 0, or black without a palette. The stream is checked whole before the picture
// is allocated: a run or delta past the image, an index outside the palette or a stream that
// ends without its end-of-bitmap code fails with "Bitmap image is not valid".
// RLE8 and RLE4 pictures keep one palette index a pixel (a quarter of decoded colour), RLE24
// pictures their colours.
std::shared_ptr<const BitmapGraphic> decodeRle(std::span<const std::byte> stream, const DibHeader& header);

// A picture of palette indices, one byte a pixel, top-down.
class IndexedBitmap final : public BitmapGraphic {
 public:
  IndexedBitmap(int width, int height, const std::array<Color, 256>& palette);
  int width() const override { return width_; }
  int height() const override { return height_; }
  Color pixel(int x, int y) const override { return palette_[indices_[at(x, y)]]; }
  void sampleRow(int y, std::span<const int> xs, Color* out) const override;
  std::uint8_t* row(int y) { return indices_.data() + at(0, y); }

 private:
  std::size_t at(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  int width_, height_;
  std::array<Color, 256> palette_;
  std::vector<std::uint8_t> indices_;
};

}  // namespace kovo::bmp
