#pragma once
#include <QImage>

namespace kovo::metafile::test {

// How alike two drawings on white are, from 0 (nothing in common) to 1 (the same).
//
// Both are flattened onto white, reduced to at most 160 pixels wide and blurred with a 5x5 box
// (twice), so that antialiasing, a pixel's shift or a line's width do not count. For each colour
// channel c, with ink I = 255 - value, blurred, and G = I's signed gradient (x and y differences):
//   ink_c  = 1 - sum|I_A - I_B| / (sum I_A + sum I_B)
//   edge_c = 1 - sum|G_A - G_B| / (sum|G_A| + sum|G_B|)
//   s_c = (ink_c + edge_c) / 2
// Each term is 1 for the same drawing and 0 for a blank against a drawing or for ink that does
// not overlap; the edge term drops fast when shapes are shifted or scaled even where large fills
// still overlap, and it turns negative-going edges against positive ones where a colour is wrong.
// The score is the smallest s_c over the channels that carry ink (at least 5% of the most inked
// channel's), so ink of the wrong colour scores low in the channel where it differs even when its
// shape is right.
//
// `b` is our rendering and `a` a peer's. We draw aliased, as GDI draws metafiles: a pen thinner than
// a pixel is a full pixel of ink, and small glyphs are solid; the peers draw both antialiased, at
// their true, fainter weight. So b's ink (I_B and G_B together) may be weighed by one gain k in
// {1, 0.9, ..., 0.5}, the best kept. The gain is the same for every pixel and channel: it cannot
// move ink, make missing ink appear or change a hue, so blank, shifted, scaled and recoloured
// renderings still score low (see the corpus test's table).
double similarity(const QImage& a, const QImage& b);

// A rendering matches a peer's when the score reaches this. Chosen from the scores of renderings
// known wrong (blank, shifted, scaled, recoloured; see the corpus test) and of correct ones,
// which antialiasing and font differences keep well below 1.
inline constexpr double kMatch = 0.60;

// The picture on white, cropped to its ink (pixels with a channel below 250); null when blank.
QImage cropToInk(const QImage& img);

// Flattened onto white, as RGB32.
QImage onWhite(const QImage& img);

}  // namespace kovo::metafile::test
