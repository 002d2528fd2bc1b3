#pragma once
#include <cstdint>

#include "graphics/picture.h"

// What the metafile player module hands to the program that loads it. The module's graphics
// symbols resolve against that program, so both share one picture table and one set of limits.
namespace kovo::metafile_module {

// Raised whenever PlayerEntry changes, so that a module left from another build is refused.
inline constexpr std::uint32_t kInterfaceVersion = 2;

// A picture decoder across the module's boundary: a plain function.
using ModuleDecoder = std::shared_ptr<const Graphic> (*)(const std::shared_ptr<const ByteBuffer>& file);

struct PlayerEntry {
  std::uint32_t interfaceVersion;
  ModuleDecoder emf;
  ModuleDecoder wmf;
};

inline constexpr const char* kEntrySymbol = "kovo_metafile_player_entry";

}  // namespace kovo::metafile_module

extern "C" const kovo::metafile_module::PlayerEntry* kovo_metafile_player_entry();
