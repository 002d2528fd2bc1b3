// The tests' metafile set-up, which names the Qt player, is Windows' GDI player in the Windows
// build: the hostile metafiles go through our loader and then GDI, as the Windows cardtool's do.
#include "metafile/gdi_player.h"
#include "metafile/qt_player.h"

namespace kovo::metafile {
void setUpQtMetafilePlayer() { setUpGdiMetafilePlayer(); }
}  // namespace kovo::metafile
