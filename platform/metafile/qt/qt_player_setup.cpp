// The set-up of a build whose metafiles are drawn through QtGui.
#include "metafile/player_setup.h"
#include "qt_player.h"

namespace kovo::metafile {

void setUpMetafilePlayer() { usePlayerForPictures(qtPlayer()); }

}  // namespace kovo::metafile
