/*
 * Picks the bold or regular bitmap face by the bold flag.
 */
#include "fonts.h"

namespace kovo::forms {

const BitmapFont& bitmapFont(const FontDef& f) { return f.bold ? BitmapFont::bold() : BitmapFont::regular(); }

}  // namespace kovo::forms
