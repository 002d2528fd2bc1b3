#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bmp_dib.h"
#include "file_access.h"
#include "graphic.h"

namespace kovo::bmp {

struct RleOptions {
  const char* message = nullptr;  // the error every fault throws
  // A bitmap inside a metafile, taken the way metafile players draw them: a stream that stops
  // without its end-of-bitmap code (or inside a code) ends there; runs, literals and deltas
  // that go past the image are cut at its edges; indices past the palette show black. A
  // bitmap file is refused for each of these.
  bool lenient = false;
};

// An RLE8, RLE4 or RLE24 stream of a bottom-up picture, checked whole once, with where each
// row's codes start. Any row can then be painted on its own, so holding the picture costs its
// stream and 16 bytes a row, and painting a row costs that row's codes and its width, whatever
// size the header claims. Pixels the stream leaves undefined (skipped by deltas or
// end-of-line codes, or after an early end of bitmap) take palette index 0, or black in RLE24.
// Strict (a file): a run or delta past the image, an index outside the palette or a stream that
// ends without its end-of-bitmap code throws InvalidGraphic(options.message).
class RleStream {
 public:
  RleStream(std::span<const std::byte> stream, const DibHeader& header, const RleOptions& options);

  int width() const { return width_; }
  int height() const { return height_; }
  // RLE4 and RLE8 paint palette indices, RLE24 colours.
  bool indexed() const { return coding_ != Coding::Rle24; }
  // Paints row `y`, counted from the top, into `width()` entries of `out`.
  void paintRow(int y, std::uint8_t* out) const;
  void paintRow(int y, Color* out) const;

 private:
  template <typename Pixel>
  void paint(int y, Pixel* out) const;

  struct RowStart {
    std::size_t pos = 0;
    int x = -1;  // -1: the stream never enters the row
  };
  std::span<const std::byte> stream_;
  Coding coding_;
  int width_, height_;
  bool lenient_;
  std::vector<RowStart> rows_;  // by file row, bottom first
};

// A bitmap file's RLE picture: the stream stays in the file's bytes, and a stretch paints only
// the rows it samples.
class RleBitmap final : public BitmapGraphic {
 public:
  RleBitmap(std::shared_ptr<const ByteBuffer> file, RleStream stream, const std::array<Color, 256>& palette);
  int width() const override { return stream_.width(); }
  int height() const override { return stream_.height(); }
  Color pixel(int x, int y) const override;
  void sampleRow(int y, std::span<const int> xs, Color* out) const override;
  Bitmap toBitmap() const override;

 private:
  std::shared_ptr<const ByteBuffer> file_;  // holds the stream's bytes
  RleStream stream_;
  std::array<Color, 256> palette_;
};

// Checks the RLE stream at `offset` of a bitmap file whose header is `header`; throws
// "Bitmap image is not valid" for any fault.
std::shared_ptr<const BitmapGraphic> decodeRle(const std::shared_ptr<const ByteBuffer>& file, std::size_t offset,
                                               const DibHeader& header);

// The 256 colours an RLE4/RLE8 picture's indices name: its palette, then black.
std::array<Color, 256> rlePalette(const PixelFormat& format);

}  // namespace kovo::bmp
