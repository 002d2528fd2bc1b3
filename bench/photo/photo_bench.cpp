// The photo path step by step: reading the file, decoding it, the stretch into the preview's and
// the card's frames, composing, encoding, and the whole load-compose-save, for photos of several
// sizes and layouts that the benchmark writes into a temporary folder of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <utility>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "card/card_composer.h"
#include "card/card_face.h"
#include "card/entries.h"
#include "graphics/bmp_reader.h"
#include "graphics/bmp_writer.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/file_access.h"
#include "photo_files.h"

namespace fs = std::filesystem;
using namespace kovo;
using kovo::bench::PhotoFormat;

namespace {

struct PhotoSize {
  int width;
  int height;
};
// A small picture, a 12-megapixel camera photo and a 48-megapixel one (144 MB at 24 bits).
constexpr PhotoSize kSizes[] = {{640, 480}, {4000, 3000}, {8000, 6000}};

// The preview's image control and the card's photo frame.
constexpr PhotoSize kPreviewFrame{97, 121};
constexpr PhotoSize kCardFrame{card::kPhotoRect.width(), card::kPhotoRect.height()};

std::string sizeName(PhotoSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Photo files, each written the first time a benchmark asks for it.
class Photos {
 public:
  explicit Photos(fs::path dir) : dir_(std::move(dir)) {}
  const std::string& file(PhotoFormat format, PhotoSize size) {
    const auto key = std::make_tuple(static_cast<int>(format), size.width, size.height);
    auto it = files_.find(key);
    if (it != files_.end()) return it->second;
    const fs::path path = dir_ / (std::string(bench::formatName(format)) + "-" + sizeName(size) + ".bmp");
    bench::writeWholeFile(path, bench::makeBmp(format, size.width, size.height));
    return files_.emplace(key, path.string()).first->second;
  }
  fs::path scratch(const char* name) const { return dir_ / name; }

 private:
  fs::path dir_;
  std::map<std::tuple<int, int, int>, std::string> files_;
};

Photos* gPhotos = nullptr;

// The last photo read and decoded: the benchmark library calls each case several times, and a
// 144 MB photo should not be read again for each call. One at a time keeps memory flat.
struct Loaded {
  PhotoFormat format{};
  PhotoSize size{};
  std::shared_ptr<const ByteBuffer> file;
  std::shared_ptr<const BitmapGraphic> graphic;
  std::string error;  // why the photo could not be used, empty when it can
};

// Differences between the decoded picture and what was written, on a grid of spots and the corners.
std::string checkDecoded(const BitmapGraphic& g, PhotoFormat format, PhotoSize size) {
  if (g.width() != size.width || g.height() != size.height)
    return "decoded as " + std::to_string(g.width()) + "x" + std::to_string(g.height());
  const int tolerance = bench::channelTolerance(format);
  auto close = [tolerance](unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= static_cast<unsigned>(tolerance); };
  for (int gy = 0; gy <= 8; ++gy)
    for (int gx = 0; gx <= 8; ++gx) {
      const int x = (size.width - 1) * gx / 8, y = (size.height - 1) * gy / 8;
      const Color want = bench::expectedPixel(format, size.width, size.height, x, y), got = g.pixel(x, y);
      if (!close(redOf(want), redOf(got)) || !close(greenOf(want), greenOf(got)) || !close(blueOf(want), blueOf(got))) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, written %06X", x, y, got & 0xFFFFFFu, want & 0xFFFFFFu);
        return text;
      }
    }
  return {};
}

const Loaded& load(PhotoFormat format, PhotoSize size) {
  static std::optional<Loaded> last;
  if (last && last->format == format && last->size.width == size.width && last->size.height == size.height) return *last;
  last.reset();
  Loaded l{format, size, nullptr, nullptr, {}};
  try {
    l.file = readRegularFile(gPhotos->file(format, size));
    l.graphic = decodeBmp(l.file);
    l.error = checkDecoded(*l.graphic, format, size);
  } catch (const std::exception& e) {
    l.error = std::string("decodeBmp refuses it: ") + e.what();
  }
  if (!l.error.empty()) l.graphic.reset();
  last = std::move(l);
  return *last;
}

void setFileCounters(benchmark::State& state, const Loaded& photo) {
  const auto size = static_cast<std::int64_t>(photo.file ? photo.file->size() : 0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

void readFile(benchmark::State& state, PhotoFormat format, PhotoSize size) {
  const std::string& path = gPhotos->file(format, size);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto file = readRegularFile(path);
    bytes = file->size();
    benchmark::DoNotOptimize(file->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void decode(benchmark::State& state, PhotoFormat format, PhotoSize size) {
  const Loaded& photo = load(format, size);
  if (!photo.graphic) return state.SkipWithError(photo.error.c_str());
  for (auto _ : state) {
    auto g = decodeBmp(photo.file);
    benchmark::DoNotOptimize(g.get());
  }
  setFileCounters(state, photo);
}

void stretch(benchmark::State& state, PhotoFormat format, PhotoSize size, PhotoSize frame) {
  const Loaded& photo = load(format, size);
  if (!photo.graphic) return state.SkipWithError(photo.error.c_str());
  Bitmap target(frame.width, frame.height);
  Canvas canvas(target);
  for (auto _ : state) {
    canvas.StretchDraw(target.bounds(), photo.graphic.get());
    benchmark::ClobberMemory();
  }
}

void compose(benchmark::State& state, PhotoFormat format, PhotoSize size) {
  const Loaded& photo = load(format, size);
  if (!photo.graphic) return state.SkipWithError(photo.error.c_str());
  card::CardFace face;
  face.photo = photo.graphic;
  for (auto _ : state) {
    Bitmap c = card::composeCard(face);
    benchmark::DoNotOptimize(c.data());
  }
}

void encode(benchmark::State& state) {
  const Bitmap c = card::composeCard(card::CardFace{});
  for (auto _ : state) {
    auto bytes = encodeBmp(c);
    benchmark::DoNotOptimize(bytes.data());
  }
}

// What one save from the command line does: load the photo from its file, compose, write the card.
void composeAndSave(benchmark::State& state, PhotoFormat format, PhotoSize size) {
  const Loaded& photo = load(format, size);
  if (!photo.graphic) return state.SkipWithError(photo.error.c_str());
  card::Entries entries;
  entries.photoPath = gPhotos->file(format, size);
  entries.nickname = "Kovo";
  const std::string out = gPhotos->scratch("card.bmp").string();
  for (auto _ : state) {
    card::CardFace face;
    card::refreshCardFace(face, entries);
    card::saveCard(card::composeCard(face), out);
  }
  setFileCounters(state, photo);
}

// One activation of the preview: load the photo, draw it into the preview's image.
void previewActivation(benchmark::State& state, PhotoFormat format, PhotoSize size) {
  const Loaded& photo = load(format, size);
  if (!photo.graphic) return state.SkipWithError(photo.error.c_str());
  card::Entries entries;
  entries.photoPath = gPhotos->file(format, size);
  card::CardFace face;
  Bitmap image(kPreviewFrame.width, kPreviewFrame.height);
  Canvas canvas(image);
  for (auto _ : state) {
    card::refreshCardFace(face, entries);
    canvas.StretchDraw(image.bounds(), face.photo.get());
    benchmark::ClobberMemory();
  }
  setFileCounters(state, photo);
}

// A run-length BMP of 30000 x 30000 whose stream is only its end-of-bitmap code, as a hostile
// file makes it: RLE8 with a 256-colour palette (1,080 bytes) or OS/2 RLE24 (80 bytes).
std::vector<std::byte> claimingRle(bool rle24) {
  std::vector<std::byte> b;
  auto u16 = [&](unsigned v) {
    b.push_back(std::byte(v & 0xFF));
    b.push_back(std::byte((v >> 8) & 0xFF));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const std::uint32_t header = rle24 ? 64 : 40, colours = rle24 ? 0 : 256, offset = 14 + header + 4 * colours;
  u16(0x4D42);
  u32(offset + 2);
  u32(0);
  u32(offset);
  u32(header);
  u32(30000);
  u32(30000);
  u16(1);
  u16(rle24 ? 24 : 8);
  u32(rle24 ? 4 : 1);
  u32(2);
  u32(2835);
  u32(2835);
  u32(colours);
  u32(0);
  b.resize(14 + header);
  for (std::uint32_t i = 0; i < colours; ++i) u32(i * 0x010101u);
  b.push_back(std::byte{0});
  b.push_back(std::byte{1});
  return b;
}

// What a user waits for when such a file is the photo: the load, and the drawing into the
// preview's image and the card's frame.
void claimingRleAsPhoto(benchmark::State& state, bool rle24) {
  const fs::path path = gPhotos->scratch(rle24 ? "claiming-rle24.bmp" : "claiming-rle8.bmp");
  const auto bytes = claimingRle(rle24);
  bench::writeWholeFile(path, bytes);
  Bitmap preview(kPreviewFrame.width, kPreviewFrame.height), frame(kCardFrame.width, kCardFrame.height);
  Canvas p(preview), f(frame);
  for (auto _ : state) {
    auto g = decodeBmp(readRegularFile(path.string()));
    p.StretchDraw(preview.bounds(), g.get());
    f.StretchDraw(frame.bounds(), g.get());
    benchmark::ClobberMemory();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The same calls after the process sat idle for a few seconds, as a user's does between picking a
// photo and saving the card: memory the system had just handed back is no longer at hand. The
// pause is left out of the time.
constexpr auto kIdle = std::chrono::seconds(3);

void afterIdle(benchmark::State& state, void (*step)(const std::string& path, const std::string& out)) {
  const std::string& path = gPhotos->file(PhotoFormat::Rgb24, {8000, 6000});
  const std::string out = gPhotos->scratch("card.bmp").string();
  step(path, out);  // the photo in the file cache
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(kIdle);
    state.ResumeTiming();
    step(path, out);
  }
}

void readStep(const std::string& path, const std::string&) { benchmark::DoNotOptimize(readRegularFile(path)->data()); }

void composeStep(const std::string& path, const std::string& out) {
  card::Entries entries;
  entries.photoPath = path;
  entries.nickname = "Kovo";
  card::CardFace face;
  card::refreshCardFace(face, entries);
  card::saveCard(card::composeCard(face), out);
}

// The yardstick: one plain read of the whole file into memory fresh from the system.
void plainReadStep(const std::string& path, const std::string&) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::size_t>(in.tellg());
  in.seekg(0);
  std::unique_ptr<char[]> fresh(new char[size]);
  in.read(fresh.get(), static_cast<std::streamsize>(size));
  benchmark::DoNotOptimize(fresh.get());
}

void backToBack(benchmark::State& state, void (*step)(const std::string& path, const std::string& out)) {
  const std::string& path = gPhotos->file(PhotoFormat::Rgb24, {8000, 6000});
  const std::string out = gPhotos->scratch("card.bmp").string();
  for (auto _ : state) step(path, out);
}

template <class... Args>
benchmark::internal::Benchmark* add(const std::string& name, void (*fn)(benchmark::State&, Args...), Args... args) {
  return benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A call on the largest photos may take longer than the minimum time, so its one iteration would
// stand alone, often paying for memory fresh from the system; the median of five tells more.
void repeatWhenLarge(benchmark::internal::Benchmark* b, PhotoSize size) {
  if (static_cast<long long>(size.width) * size.height >= 40'000'000) b->Repetitions(5)->ReportAggregatesOnly(true);
}

void registerAll() {
  for (PhotoSize size : kSizes)
    for (PhotoFormat format : bench::kAllPhotoFormats) {
      const std::string photo = std::string(bench::formatName(format)) + "/" + sizeName(size);
      repeatWhenLarge(add("readRegularFile/" + photo, readFile, format, size), size);
      repeatWhenLarge(add("decodeBmp/" + photo, decode, format, size), size);
      repeatWhenLarge(add("stretch_" + sizeName(kCardFrame) + "/" + photo, stretch, format, size, kCardFrame), size);
      repeatWhenLarge(add("stretch_" + sizeName(kPreviewFrame) + "/" + photo, stretch, format, size, kPreviewFrame), size);
      repeatWhenLarge(add("composeCard/" + photo, compose, format, size), size);
      repeatWhenLarge(add("composeAndSave/" + photo, composeAndSave, format, size), size);
    }
  benchmark::RegisterBenchmark("encodeBmp/card", encode)->Unit(benchmark::kMillisecond);
  // An ordinary camera photo: both what a user waits for must stay well under a tenth of a second.
  add("twelveMegapixel/previewActivation/rgb24/4000x3000", previewActivation, PhotoFormat::Rgb24, PhotoSize{4000, 3000});
  add("twelveMegapixel/composeAndSave/rgb24/4000x3000", composeAndSave, PhotoFormat::Rgb24, PhotoSize{4000, 3000});
  // The 144 MB photo back to back and after a pause, beside one plain read of it.
  using Step = void (*)(const std::string&, const std::string&);
  const std::pair<const char*, Step> steps[] = {
      {"readRegularFile", readStep}, {"composeAndSave", composeStep}, {"plainReadIntoFreshMemory", plainReadStep}};
  for (const auto& [name, step] : steps) {
    add(std::string("144MB/backToBack/") + name, backToBack, step)->Repetitions(5)->ReportAggregatesOnly(true);
    add(std::string("144MB/after3sIdle/") + name, afterIdle, step)->Iterations(5);
  }
  // Files of a few bytes claiming 30000 x 30000: they must cost what their bytes and the frames do.
  add("claiming30000x30000/loadAndDraw/rle8", claimingRleAsPhoto, false);
  add("claiming30000x30000/loadAndDraw/rle24", claimingRleAsPhoto, true);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::TempFolder folder;
  Photos photos(folder.path());
  gPhotos = &photos;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gPhotos = nullptr;
  return 0;
}
