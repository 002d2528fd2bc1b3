#pragma once
#include <memory>
#include <span>

#include "file_access.h"
#include "graphic.h"

namespace kovo {

// Decodes an icon file, choosing the image the platform shows for a 32 x 32 icon; throws
// InvalidGraphic("Icon image is not valid") on any fault.
std::shared_ptr<const IconGraphic> decodeIco(const std::shared_ptr<const ByteBuffer>& file);
std::shared_ptr<const IconGraphic> decodeIco(std::span<const std::byte> bytes);

// An icon is drawn at its own size and held decoded, so its image is limited to this many
// pixels a side (64 MB at most): the format's directory names no size above 256, and a PNG
// image of a few kilobytes could otherwise claim gigabytes. Larger images fail as too large.
inline constexpr int kMaxIconSide = 4096;

}  // namespace kovo
