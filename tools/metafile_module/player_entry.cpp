#include "player_entry.h"

#include "metafile/metafile_graphic.h"
#include "metafile/qt/qt_player.h"

namespace {

std::shared_ptr<const kovo::Graphic> decodeEmf(const std::shared_ptr<const kovo::ByteBuffer>& file) {
  return kovo::metafile::loadEmf(file, kovo::metafile::qtPlayer());
}

std::shared_ptr<const kovo::Graphic> decodeWmf(const std::shared_ptr<const kovo::ByteBuffer>& file) {
  return kovo::metafile::loadWmf(file, kovo::metafile::qtPlayer());
}

}  // namespace

// The module's set-up: the Qt player made here, before the program decodes its first metafile.
extern "C" __attribute__((visibility("default"))) const kovo::metafile_module::PlayerEntry*
kovo_metafile_player_entry() {
  (void)kovo::metafile::qtPlayer();
  static constexpr kovo::metafile_module::PlayerEntry entry{kovo::metafile_module::kInterfaceVersion, &decodeEmf,
                                                            &decodeWmf};
  return &entry;
}
