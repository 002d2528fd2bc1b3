#pragma once
#include "player.h"

namespace kovo::metafile {

// The metafile player that draws through QtGui (QPainter on the canvas's pixels). Qt's text needs
// a QGuiApplication: the first call makes one on the "offscreen" platform when the process has no
// Qt application yet (cardtool, tests, fuzzers), kept for the life of the process; a program with
// its own QGuiApplication makes it before. Text is left out when the process has some other kind
// of Qt application.
const MetafilePlayer& qtPlayer();

// The set-up of a process that draws its metafiles through QtGui: ".emf" and ".wmf" pictures load
// for qtPlayer(). Called once at start by the program and the tests; repeating it changes nothing.
void setUpQtMetafilePlayer();

}  // namespace kovo::metafile
