// Builds without QtGui have no metafile player: ".emf" and ".wmf" keep failing as unsupported.
#include "metafile/qt_player.h"

namespace kovo::metafile {
void setUpQtMetafilePlayer() {}
}  // namespace kovo::metafile
