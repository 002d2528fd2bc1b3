// The set-up of a build that has no metafile player (no QtGui, not Windows): ".emf" and ".wmf"
// pictures keep failing as unsupported, with the reason.
#include "player_setup.h"

namespace kovo::metafile {

void setUpMetafilePlayer() {}

}  // namespace kovo::metafile
