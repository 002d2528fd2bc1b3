#pragma once
#include "metafile/player.h"

namespace kovo::metafile {

// The metafile player that draws through QtGui (QPainter on the canvas's pixels). Qt's text needs
// a QGuiApplication: the first call makes one on the "offscreen" platform when the process has no
// Qt application yet (cardtool, tests, fuzzers), kept for the life of the process; a program with
// its own QGuiApplication makes it before. Text is left out when the process has some other kind
// of Qt application. A process sets it up through setUpMetafilePlayer() (metafile/player_setup.h);
// this header is for what needs the player itself (cardtool's player module, the player's tests).
const MetafilePlayer& qtPlayer();

}  // namespace kovo::metafile
