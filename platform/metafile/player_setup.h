#pragma once

namespace kovo::metafile {

// The one call of a process's metafile set-up, made once at start: ".emf" and ".wmf" pictures
// load (Picture::LoadFromFile, decoderForFileName) through the player this build has. Each player
// defines it in its own set-up file and the build links one of them: QtGui's
// (qt/qt_player_setup.cpp), Windows' GDI (gdi/gdi_player_setup.cpp), none (no_player_setup.cpp,
// where metafiles stay unsupported); cardtool on Linux defines its own, which opens the QtGui
// player as a module at the first metafile (tools/metafile_module_setup.cpp). Repeating the call
// changes nothing.
void setUpMetafilePlayer();

}  // namespace kovo::metafile
