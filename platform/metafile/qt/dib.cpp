/*
 * Decodes a metafile's embedded bitmap into a QImage, or reads only its size. Both entry points
 * parse the header first and turn the decoder's InvalidGraphic into an empty optional, so damage
 * costs the caller one bitmap and not an exception.
 */
#include "dib.h"

#include "graphics/bmp_dib.h"
#include "graphics/error.h"
#include "metafile/limits.h"

namespace kovo::metafile {

namespace {

bmp::DibOptions headerOptions(bool paletteIndices) {
  bmp::DibOptions header;
  header.message = kMetafileInvalid;
  header.paletteIndices = paletteIndices;
  header.shortPalette = true;
  header.embeddedImages = true;
  return header;
}

}  // namespace

std::optional<QSize> dibSize(std::span<const std::byte> info) {
  try {
    const bmp::DibHeader h = bmp::readDibHeader(info, 0, headerOptions(false));
    return QSize(h.width, h.height);
  } catch (const InvalidGraphic&) {
    return std::nullopt;
  }
}

std::optional<QImage> decodeDib(std::span<const std::byte> info, std::span<const std::byte> bits,
                                bool paletteIndices, bool keepAlpha, std::uint32_t scanLines) {
  try {
    const bmp::DibHeader h = bmp::readDibHeader(info, 0, headerOptions(paletteIndices));
    // Multiplied in 64 bits so that large sides cannot wrap past the limit, and tested before any
    // pixel memory is taken.
    if (std::int64_t{h.width} * h.height > kLimits.maxDibPixels) return std::nullopt;

    // Here the bits are a whole compressed image, so Qt's loader reads them and the row and
    // palette options below play no part.
    if (h.coding == bmp::Coding::Jpeg || h.coding == bmp::Coding::Png) {
      QImage img;
      if (!img.loadFromData(reinterpret_cast<const uchar*>(bits.data()), static_cast<int>(bits.size())))
        return std::nullopt;
      return img.convertToFormat(keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }

    bmp::DibPixelOptions pixels;
    pixels.message = kMetafileInvalid;
    pixels.shortBits = true;
    pixels.outOfPaletteBlack = true;
    pixels.lenientRle = true;
    pixels.keepAlpha = keepAlpha;
    pixels.scanLines = scanLines;
    // Our pixels are 0xAARRGGBB words, as QImage's 32-bit formats hold them: decoded straight
    // into the image, so the bitmap is held once.
    QImage img(h.width, h.height, keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull()) return std::nullopt;
    // The stride is passed in pixels: a row of 400 bytes goes in as 100.
    bmp::decodeDibPixels(h, bits, pixels, reinterpret_cast<Color*>(img.bits()),
                         static_cast<std::size_t>(img.bytesPerLine()) / sizeof(Color));
    return img;
  } catch (const InvalidGraphic&) {
    return std::nullopt;
  }
}

}  // namespace kovo::metafile
