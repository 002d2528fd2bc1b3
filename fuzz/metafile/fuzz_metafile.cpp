// Metafile loading and playback, through the same decoder table a photo path goes through:
// any bytes either load and play into any rectangle, or fail with the metafile message.
// Built twice, as fuzz_wmf and fuzz_emf, by the file name it decodes for. Playing costs by the
// pixels drawn, so most inputs play at the card's photo size and one in eight also at 1000 x 800.
#include "graphics/file_access.h"
#include "graphics/picture.h"
#include "harness.h"
#include "metafile/player_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kovo::fuzz::capPixelLimits();
  static const kovo::GraphicDecoder decode = [] {
    kovo::metafile::setUpMetafilePlayer();
    return kovo::decoderForFileName(KOVO_FUZZ_FILE_NAME);
  }();
  std::shared_ptr<const kovo::Graphic> g;
  try {
    g = decode(kovo::ByteBuffer::copyOf(kovo::fuzz::bytesOf(data, size)));
  } catch (const kovo::InvalidGraphic& e) {
    kovo::fuzz::expectMessage(e, kovo::kMetafileInvalid);
    return 0;
  }
  if (!g) kovo::fuzz::fail("decoder returned no picture");
  if (g->kind() != kovo::Graphic::Kind::Metafile) kovo::fuzz::fail("not a metafile");
  // The same input always takes the same sizes, so a finding reproduces.
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  if ((h & 7) == 0)
    kovo::fuzz::drawEverywhere(*g);
  else
    kovo::fuzz::drawSmall(*g);
  return 0;
}
