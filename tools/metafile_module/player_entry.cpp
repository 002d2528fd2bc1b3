#include "player_entry.h"

#include "metafile/metafile_graphic.h"

extern "C" __attribute__((visibility("default"))) const kovo::metafile_module::PlayerEntry*
kovo_metafile_player_entry() {
  static constexpr kovo::metafile_module::PlayerEntry entry{kovo::metafile_module::kInterfaceVersion,
                                                            &kovo::metafile::decodeEmf, &kovo::metafile::decodeWmf};
  return &entry;
}
