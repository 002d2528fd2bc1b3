#pragma once
#include "player.h"

namespace kovo::metafile {

// The metafile player of the Windows build: the records our loader checked are drawn by Windows'
// own GDI, one by one (PlayEnhMetaFileRecord, PlayMetaFileRecord), into the canvas's pixels, so a
// metafile photo looks as Windows draws it.
const MetafilePlayer& gdiPlayer();

// The set-up of a Windows process that draws its metafiles through GDI: ".emf" and ".wmf"
// pictures load for gdiPlayer(). Called once at start; repeating it changes nothing.
void setUpGdiMetafilePlayer();

}  // namespace kovo::metafile
