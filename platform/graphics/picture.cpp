#include "picture.h"

#include <mutex>
#include <stdexcept>

#include "ascii_case.h"
#include "bmp_reader.h"
#include "bmp_writer.h"
#include "error.h"
#include "graphic.h"
#include "ico_reader.h"

namespace kovo {
namespace {

std::shared_ptr<const Graphic> noMetafilePlayer(const std::shared_ptr<const ByteBuffer>&) {
  throwMetafileInvalid(InvalidGraphic::Fault::Unsupported, "no metafile player installed");
}

// Written once, by the metafile set-up at start; read by every load after it.
struct MetafileDecoders {
  std::mutex lock;
  GraphicDecoder emf = noMetafilePlayer, wmf = noMetafilePlayer;
  const void* owner = nullptr;
};

MetafileDecoders& metafileDecoders() {
  static MetafileDecoders table;
  return table;
}

// A decoder of one kind's graphic, as the table's decoder of any graphic.
template <auto Decode>
std::shared_ptr<const Graphic> asAnyGraphic(const std::shared_ptr<const ByteBuffer>& file) {
  return Decode(file);
}

using FileDecoder = std::shared_ptr<const BitmapGraphic> (*)(const std::shared_ptr<const ByteBuffer>&);
using IconFileDecoder = std::shared_ptr<const IconGraphic> (*)(const std::shared_ptr<const ByteBuffer>&);

}  // namespace

void setMetafileDecoders(GraphicDecoder emf, GraphicDecoder wmf, const void* owner) {
  MetafileDecoders& t = metafileDecoders();
  std::lock_guard guard(t.lock);
  if (t.owner == owner && owner) return;
  if (t.owner || !owner || !emf || !wmf) throw std::logic_error("the metafile decoders are set up once per process");
  t.emf = std::move(emf);
  t.wmf = std::move(wmf);
  t.owner = owner;
}

GraphicDecoder decoderForFileName(const std::string& path) {
  // The extension is what follows the last dot of the file's own name: a dot in a folder's name
  // ("photos.bmp/me") starts no extension. On Windows a backslash separates folders too.
#ifdef _WIN32
  const auto slash = path.find_last_of("/\\");
#else
  const auto slash = path.rfind('/');
#endif
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  const std::string key = asciiLower(ext);
  if (key == "bmp") return asAnyGraphic<static_cast<FileDecoder>(decodeBmp)>;
  if (key == "ico") return asAnyGraphic<static_cast<IconFileDecoder>(decodeIco)>;
  if (key == "emf" || key == "wmf") {
    MetafileDecoders& t = metafileDecoders();
    std::lock_guard guard(t.lock);
    return key == "emf" ? t.emf : t.wmf;
  }
  throw Exception(formatMessage(kUnknownExtension, ext));
}

void Picture::LoadFromFile(const std::string& path) {
  GraphicDecoder decode = decoderForFileName(path);
  auto file = readRegularFile(path);
  graphic_ = decode(file);
}

void Picture::SaveToFile(const std::string& path) const {
  auto* bitmap = dynamic_cast<const BitmapGraphic*>(graphic_.get());
  if (!bitmap) throw Exception(formatMessage(kCannotCreateFile, path));
  saveBmp(bitmap->toBitmap(), path);
}

}  // namespace kovo
