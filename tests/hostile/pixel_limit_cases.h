#pragma once
// Picture sizes that the pixel limits admit, shared by the limits' own test on every system
// (tests/hostile/limits_test.cpp) and by the allocation test of the 32-bit Windows process
// (tests/windows/limits_win_test.cpp): a size added here is checked against the limits
// everywhere and allocated where the address space is the question.
#include <cstdint>

namespace kovo::hostile {

struct AdmittedSize {
  const char* what;
  std::int32_t w, h;
  bool mayNotFit;  // whether a 32-bit address space may be too small for it at run time
};

inline constexpr AdmittedSize kAdmittedSizes[] = {
    {"the card", 361, 210, false},
    {"a 12-megapixel photo, 48 MB", 4000, 3000, false},
    {"a metafile's natural size, 750 MB", 12047, 15591, true},
    {"1 GB", 16384, 16384, true},
    {"1.6 GB", 20000, 20000, true},
    {"a very large real photo, 3.6 GB: more than a 32-bit process can ever hold", 30000, 30000, true},
    {"the longest side, one row high", 65535, 1, false},
    {"the longest side the limits admit, 4.2 GB", 65535, 16000, true},
};

}  // namespace kovo::hostile
