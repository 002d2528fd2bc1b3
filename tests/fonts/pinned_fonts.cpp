// Compiled into every test program that draws text through the system's fonts (see
// tests/CMakeLists.txt): before main runs, and so before Qt or fontconfig look at any font, the
// process and every program it starts (cardtool, the program under test) see only the tests' font
// set. The figures then hold on any machine with scripts/setup.sh's packages, whatever else it
// has installed, and whether the test runs under CTest or by hand.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool kFontsPinned = [] {
  return setenv("FONTCONFIG_FILE", KOVO_PINNED_FONTCONFIG, 1) == 0;
}();

}  // namespace
