#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include <QImage>

namespace kovo::metafile {

// A device-independent bitmap as metafiles embed it: a BITMAPINFO (header and colour table) and
// the pixel rows, each in a byte range of its own. Decoded by the bitmap files' own decoder
// (platform/graphics' DIB header reader, pixel formats and RLE), with the leniency metafile
// bitmaps need (DibOptions and DibPixelOptions name each). Returns a top-down image, or nothing
// when the bitmap is damaged, unsupported or beyond the limits. `paletteIndices` is
// DIB_PAL_COLORS: the colour table holds 16-bit palette indices, shown here as greys since no
// palette is realised. `keepAlpha` keeps a 32-bit bitmap's alpha (for AlphaBlend); otherwise the
// image is opaque. `scanLines` > 0 limits the rows read (SetDIBitsToDevice).
std::optional<QImage> decodeDib(std::span<const std::byte> info, std::span<const std::byte> bits,
                                bool paletteIndices = false, bool keepAlpha = false,
                                std::uint32_t scanLines = 0);

// The width and height a BITMAPINFO declares (height as a positive number), or nothing when the
// header is damaged or unsupported: what decoding it would cost, before it is decoded.
std::optional<QSize> dibSize(std::span<const std::byte> info);

}  // namespace kovo::metafile
