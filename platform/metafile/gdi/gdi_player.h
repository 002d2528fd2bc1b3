#pragma once
#include "metafile/player.h"

namespace kovo::metafile {

// The metafile player of the Windows build: the records our loader checked are drawn by Windows'
// own GDI, one by one (PlayEnhMetaFileRecord, PlayMetaFileRecord), into the canvas's pixels, so a
// metafile photo looks as Windows draws it. A process sets it up through setUpMetafilePlayer()
// (metafile/player_setup.h); this header is for what needs the player itself (its soak test).
const MetafilePlayer& gdiPlayer();

}  // namespace kovo::metafile
