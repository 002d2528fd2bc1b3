#include "record_types.h"

namespace kovo::metafile {

#define KOVO_RECORD_MINIMUM(name, type, minimum) \
  case type:                                     \
    return minimum;

std::size_t emfMinimumSize(std::uint32_t type) {
  switch (type) {
    KOVO_EMF_RECORDS(KOVO_RECORD_MINIMUM)
    default: return 8;
  }
}

std::size_t wmfMinimumSize(std::uint16_t function) {
  switch (function) {
    KOVO_WMF_RECORDS(KOVO_RECORD_MINIMUM)
    default: return 6;
  }
}

#undef KOVO_RECORD_MINIMUM

}  // namespace kovo::metafile
