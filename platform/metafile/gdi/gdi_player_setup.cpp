// The set-up of a Windows build, whose metafiles are drawn by Windows' GDI.
#include "gdi_player.h"
#include "metafile/player_setup.h"

namespace kovo::metafile {

void setUpMetafilePlayer() { usePlayerForPictures(gdiPlayer()); }

}  // namespace kovo::metafile
