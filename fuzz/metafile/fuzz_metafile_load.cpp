// Metafile loading alone, on the Qt-free loader, at its own speed: any bytes either load into an
// index of records that all lie inside the file, each at least its type's minimum size, or fail
// with the metafile message. Built twice, as fuzz_wmf_load and fuzz_emf_load.
#include <algorithm>

#include "graphics/error.h"
#include "harness.h"
#include "metafile/limits.h"
#include "metafile/metafile_graphic.h"
#include "metafile/record_reader.h"
#include "metafile/record_types.h"

namespace {

// Loading never draws; a graphic that asks for drawing here is a finding.
class NoDrawing final : public kovo::metafile::MetafilePlayer {
 public:
  void draw(const kovo::metafile::MetafileGraphic&, kovo::Canvas&, const kovo::Rect&) const override {
    kovo::fuzz::fail("the loader drew");
  }
};

void checkIndex(const kovo::metafile::MetafileGraphic& g, std::size_t fileSize) {
  using namespace kovo::metafile;
  const kovo::PixelLimits lim = kovo::pixelLimits();
  if (g.width() <= 0 || g.height() <= 0 || g.width() > lim.maxSide || g.height() > lim.maxSide)
    kovo::fuzz::fail("picture size outside the limits");
  if (g.objectCount() == 0 || g.objectCount() > kLimits.maxObjects) kovo::fuzz::fail("object count");
  if (g.records().size() > kLimits.maxRecords) kovo::fuzz::fail("more records than the limit");
  const bool emf = g.format() == Format::Emf;
  std::size_t next = 0;
  for (const Record& r : g.records()) {
    if (r.offset < next) kovo::fuzz::fail("records overlap");
    if (r.offset > fileSize || r.size > fileSize - r.offset) kovo::fuzz::fail("record past the end of the file");
    const std::size_t minimum = emf ? emfMinimumSize(r.type) : wmfMinimumSize(static_cast<std::uint16_t>(r.type));
    if (r.size < minimum) kovo::fuzz::fail("record below its minimum size");
    next = r.offset + r.size;
    // Every parameter the record claims to hold can be read through its own reader.
    RecordReader reader(g.bytes().subspan(r.offset, r.size), emf ? 8 : 6);
    while (reader.remaining() >= 4) reader.u32();
    if (!reader.ok()) kovo::fuzz::fail("a record's reader ran out inside the record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kovo::fuzz::capPixelLimits();
  static const NoDrawing player;
  const auto file = kovo::ByteBuffer::copyOf(kovo::fuzz::bytesOf(data, size));
  std::shared_ptr<const kovo::metafile::MetafileGraphic> g;
  try {
    g = KOVO_FUZZ_LOAD(file, player);
  } catch (const kovo::InvalidGraphic& e) {
    kovo::fuzz::expectMessage(e, kovo::kMetafileInvalid);
    return 0;
  }
  if (!g) kovo::fuzz::fail("loader returned no picture");
  checkIndex(*g, size);
  return 0;
}
