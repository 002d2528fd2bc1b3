#pragma once
#include <cstddef>
#include <span>
#include <string>

// What the POSIX twin of file_access.h offers beyond the shared header, for its tests.
namespace kovo::posix {

// Where the atomic replace keeps the new file while it is written: unnamed (Linux O_TMPFILE)
// where the file system can, else under a temporary name. Named forces the second route, which
// file systems without unnamed files take.
enum class Temporary { Unnamed, Named };

// writeFileReplacing (file_access.h) with the route of its temporary file chosen.
void writeFileReplacing(const std::string& path, std::span<const std::byte> bytes, Temporary temporary);

}  // namespace kovo::posix
