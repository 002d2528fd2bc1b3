#pragma once

namespace kovo::cardtool {

// cardtool's metafile set-up: makes ".emf" and ".wmf" pictures load through the metafile player module beside this
// program, opened the first time a metafile is decoded (Qt comes with it) and never closed,
// since the graphics it makes point into it. If it cannot be opened, decoding a metafile throws
// an Exception that names the module and says why; bitmaps and icons never need it.
void useMetafileModule();

}  // namespace kovo::cardtool
