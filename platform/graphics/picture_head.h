#pragma once
// What each kind of picture file can tell from its head alone: how many of its bytes a valid
// picture of the kind needs, or its own error for a file that no valid picture of the kind can
// be. Picture::LoadFromFile reads files through these (file_access.h, FileHeadCheck), so a huge
// file is refused, or read only as far as its picture goes, before memory is spent on the rest.
// Each gives the decoder the same verdict as a read of the whole file would: it refuses only
// what the decoder would refuse, and keeps every byte the decoder looks at.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kovo {

// A bitmap's file header and information header: the bytes up to the end of its rows (or its
// size field, if larger), the trailing data left unread; the whole file for an RLE stream, which
// runs to its own end code. Throws "Bitmap image is not valid".
std::uint64_t bmpBytesNeeded(std::span<const std::byte> head, std::uint64_t fileSize);

// An icon's directory: the bytes up to the end of its last image. Throws "Icon image is not valid".
std::uint64_t icoBytesNeeded(std::span<const std::byte> head, std::uint64_t fileSize);

// A metafile's header record, and the player's bound on a file's size (`maxFileBytes`): the
// whole file, its records running to their end record. Throws "Metafile is not valid".
std::uint64_t emfBytesNeeded(std::span<const std::byte> head, std::uint64_t fileSize, std::uint64_t maxFileBytes);
std::uint64_t wmfBytesNeeded(std::span<const std::byte> head, std::uint64_t fileSize, std::uint64_t maxFileBytes);

}  // namespace kovo
