// The picture limits in a 32-bit process: every size they admit either gets its pixels or fails
// with the picture's own error, never bad_alloc, a length error or a crash, whatever the
// address space holds at that moment. Each case runs in a process of its own.
#include <gtest/gtest.h>

#include "graphics/bitmap.h"
#include "graphics/error.h"
#include "guarded_run.h"
#include "pixel_limit_cases.h"

namespace kovo::hostile {
namespace {

using namespace std::chrono_literals;

std::string allocationOutcome(int w, int h) {
  try {
    Bitmap b(w, h, clWhite, kBitmapInvalid);
    // Touch the last pixel: the pages are really there.
    b.setPixel(w - 1, h - 1, clBlack);
    return b.pixel(w - 1, h - 1) == clBlack ? "allocated" : "wrong pixel";
  } catch (const InvalidGraphic& e) {
    return std::string(e.what()) + (e.fault() == InvalidGraphic::Fault::TooLarge ? " (too large)" : " (damaged)");
  } catch (const std::exception& e) {
    return std::string("escaped: ") + e.what();
  }
}

}  // namespace

TEST(PixelLimitsWin, EveryAdmittedSizeIsAllocatedOrRefusedAsThePictures) {
  const std::string refused = std::string(kBitmapInvalid) + " (too large)";
  for (const auto& c : kAdmittedSizes) {
    SCOPED_TRACE(c.what);
    checkPixelSize(c.w, c.h, kBitmapInvalid);  // admitted by the limits
    const auto r = runGuarded([&] { return allocationOutcome(c.w, c.h); }, 60s);
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    if (c.mayNotFit) {
      EXPECT_TRUE(r.outcome == "allocated" || r.outcome == refused) << r.outcome;
    } else {
      EXPECT_EQ(r.outcome, "allocated");
    }
    if (sizeof(void*) == 4 && std::int64_t{c.w} * c.h * 4 >= (std::int64_t{1} << 32)) {
      EXPECT_EQ(r.outcome, refused) << "more than the address space";
    }
    std::printf("  %5d x %-5d %s\n", c.w, c.h, r.outcome.c_str());
  }
}

}  // namespace kovo::hostile
