// Metafile loading and playback, through the same decoder table a photo path goes through:
// any bytes either load and play into any rectangle, or fail with the metafile message.
// Built twice, as fuzz_wmf and fuzz_emf, by the file name it decodes for.
#include "graphics/file_access.h"
#include "graphics/picture.h"
#include "harness.h"
#include "metafile/qt_player.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kovo::fuzz::capPixelLimits();
  static const kovo::GraphicDecoder decode = [] {
    kovo::metafile::setUpQtMetafilePlayer();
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
  kovo::fuzz::drawEverywhere(*g);
  return 0;
}
