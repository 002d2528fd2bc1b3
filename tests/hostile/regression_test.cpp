// Inputs that once crashed, hung or misbehaved in a decoder, kept as fixtures: each must now
// load, or fail with its kind's message, promptly and without a sanitizer report.
#include <gtest/gtest.h>

#include <filesystem>

#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "guarded_run.h"
#include "metafile/qt_player.h"

namespace kovo::hostile {

TEST(FuzzRegressions, EveryFixtureLoadsOrFailsWithItsMessage) {
  namespace fs = std::filesystem;
  metafile::setUpQtMetafilePlayer();
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(KOVO_HOSTILE_FIXTURES))
    if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
  if (files.empty()) GTEST_SKIP() << "no fixtures yet";
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    const auto r = runGuarded(
        [&]() -> std::string {
          Picture p;
          try {
            p.LoadFromFile(f.string());
          } catch (const InvalidGraphic& e) {
            if (e.fault() == InvalidGraphic::Fault::Unsupported) return "unsupported";
            return std::string("refused: ") + e.what();
          }
          Bitmap small(92, 116), large(1000, 800);
          Canvas cs(small), cl(large);
          cs.StretchDraw(Rect{0, 0, 92, 116}, p.graphic());
          cl.StretchDraw(Rect{0, 0, 1000, 800}, p.graphic());
          return "loaded";
        },
        std::chrono::seconds(60));
    ASSERT_EQ(r.end, GuardedResult::End::Finished) << r.describe();
    const std::string ext = f.extension().string();
    const std::string message = ext == ".bmp"   ? kBitmapInvalid
                                : ext == ".ico" ? kIconInvalid
                                                : kMetafileInvalid;
    EXPECT_TRUE(r.outcome == "loaded" || r.outcome == "unsupported" || r.outcome == "refused: " + message)
        << r.outcome;
  }
}

}  // namespace kovo::hostile
