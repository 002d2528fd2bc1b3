// Metafile playback speed: every corpus file played at the card's photo size (92 x 116) and at
// 1000 pixels wide (its own aspect), one benchmark per file and size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/file_access.h"
#include "graphics/picture.h"
#include "metafile/qt_player.h"

namespace {

namespace fs = std::filesystem;

void play(benchmark::State& state, std::shared_ptr<const kovo::Graphic> g, int w, int h) {
  kovo::Bitmap bmp(w, h, kovo::clWhite);
  kovo::Canvas canvas(bmp);
  for (auto _ : state) {
    g->draw(canvas, kovo::Rect{0, 0, w, h});
    benchmark::DoNotOptimize(bmp.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  kovo::metafile::setUpQtMetafilePlayer();
  const fs::path corpus = KOVO_CORPUS_DIR;
  int registered = 0;
  for (const char* folder : {"wmf", "emf"}) {
    if (!fs::is_directory(corpus / folder)) continue;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus / folder))
      if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      kovo::Picture pic;
      try {
        pic.LoadFromFile(f.string());
      } catch (const std::exception&) {
        continue;
      }
      const auto g = pic.shared();
      const std::string name = std::string(folder) + "/" + f.filename().string();
      benchmark::RegisterBenchmark((name + "/92x116").c_str(), play, g, 92, 116)->Unit(benchmark::kMillisecond);
      const int h = std::clamp(1000 * g->height() / std::max(1, g->width()), 1, 4000);
      benchmark::RegisterBenchmark((name + "/1000w").c_str(), play, g, 1000, h)->Unit(benchmark::kMillisecond);
      ++registered;
    }
  }
  if (!registered) std::fprintf(stderr, "no metafile corpus at %s: nothing to measure\n", corpus.c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
