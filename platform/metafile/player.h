#pragma once
#include <algorithm>

#include "graphics/canvas.h"

namespace kovo::metafile {

class MetafileGraphic;

// Draws a loaded metafile's checked records. Each process has one, set up explicitly at start
// (player_setup.h): QtGui's on Linux (qt/), Windows' GDI on Windows (gdi/). Players are stateless
// and live for the whole process, so a graphic may keep a reference to the one it was loaded for.
class MetafilePlayer {
 public:
  virtual ~MetafilePlayer() = default;
  // Plays the records with the frame stretched onto `r`; a right-to-left or bottom-to-top `r`
  // mirrors. Clipped to the canvas and to `r`.
  virtual void draw(const MetafileGraphic& mf, Canvas& canvas, const Rect& r) const = 0;
};

// The part of `bmp` a player draws into for the target `r`: `r` with its corners in order, clipped
// to the bitmap; empty when there is nothing to draw.
inline Rect playArea(const Bitmap& bmp, const Rect& r) {
  const Rect ordered{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                     std::max(r.top, r.bottom)};
  return intersect(ordered, bmp.bounds());
}

// Makes ".emf" and ".wmf" pictures load for `player` in this process (Picture::LoadFromFile and
// decoderForFileName). What each player's setUpMetafilePlayer() does.
void usePlayerForPictures(const MetafilePlayer& player);

}  // namespace kovo::metafile
