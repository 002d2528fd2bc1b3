// Metafile playback speed: every corpus file played at the card's photo size (92 x 116) and at
// 1000 pixels wide (its own aspect), one benchmark per file and size; and files made here that
// ask for far more drawing than the budget allows (a million points under a 300-unit pen, once
// and ten times), each of which must stay within about a second at either size.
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
#include "metafile/metafile_graphic.h"
#include "metafile/player_setup.h"
#include "metafile/qt/qt_player.h"
#include "metafile/record_types.h"
#include "metafile_builder.h"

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

// A 1000 x 800 device-pixel frame drawn with one pen 300 units wide over `records` Polyline16
// records of a million points each, jumping across the frame.
std::shared_ptr<const kovo::Graphic> widePenPolylines(int records) {
  using namespace kovo::metafile;
  kovo::test::EmfWriter w(26458, 21167, 1000, 265);
  w.record(emr::CreatePen, {1, 0, 300, 0, 0x0000FF});
  w.record(emr::SelectObject, {1});
  std::vector<std::uint8_t> p = kovo::test::le32({0, 0, 1000, 800, 1'000'000});
  p.reserve(p.size() + 4'000'000);
  for (std::uint32_t i = 0; i < 1'000'000; ++i)
    for (std::uint32_t v : {i * 37 % 1000, i * 91 % 800}) p.insert(p.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  for (int i = 0; i < records; ++i) w.recordBytes(emr::Polyline16, p);
  return loadEmf(w.finish(), qtPlayer());
}

}  // namespace

int main(int argc, char** argv) {
  kovo::metafile::setUpMetafilePlayer();
  for (const int records : {1, 10}) {
    const auto g = widePenPolylines(records);
    const std::string name = "wide-pen/" + std::to_string(records) + "x1000000-points";
    benchmark::RegisterBenchmark((name + "/92x116").c_str(), play, g, 92, 116)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/1000x800").c_str(), play, g, 1000, 800)->Unit(benchmark::kMillisecond);
  }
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
