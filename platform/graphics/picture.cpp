#include "picture.h"

#include <mutex>
#include <stdexcept>

#include "ascii_case.h"
#include "bmp_reader.h"
#include "bmp_writer.h"
#include "error.h"
#include "graphic.h"
#include "ico_reader.h"
#include "picture_head.h"

namespace kovo {
namespace {

std::shared_ptr<const Graphic> noMetafilePlayer(const std::shared_ptr<const ByteBuffer>&) {
  throwMetafileInvalid(InvalidGraphic::Fault::Unsupported, "no metafile player installed");
}

// Written once, by the metafile set-up at start; read by every load after it.
struct MetafileDecoders {
  std::mutex lock;
  GraphicDecoder emf = noMetafilePlayer, wmf = noMetafilePlayer;
  std::uint64_t maxFileBytes = UINT64_MAX;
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

void setMetafileDecoders(GraphicDecoder emf, GraphicDecoder wmf, const void* owner, std::uint64_t maxFileBytes) {
  MetafileDecoders& t = metafileDecoders();
  std::lock_guard guard(t.lock);
  if (t.owner == owner && owner) return;
  if (t.owner || !owner || !emf || !wmf) throw std::logic_error("the metafile decoders are set up once per process");
  t.emf = std::move(emf);
  t.wmf = std::move(wmf);
  t.maxFileBytes = maxFileBytes;
  t.owner = owner;
}

namespace {

// A kind of picture file: its decoder, and what its head says of the bytes it needs.
struct PictureKind {
  GraphicDecoder decode;
  FileHeadCheck check;
};

PictureKind kindForFileName(const std::string& path) {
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
  if (key == "bmp") return {asAnyGraphic<static_cast<FileDecoder>(decodeBmp)>, bmpBytesNeeded};
  if (key == "ico") return {asAnyGraphic<static_cast<IconFileDecoder>(decodeIco)>, icoBytesNeeded};
  if (key == "emf" || key == "wmf") {
    MetafileDecoders& t = metafileDecoders();
    std::lock_guard guard(t.lock);
    const std::uint64_t limit = t.maxFileBytes;
    if (key == "emf")
      return {t.emf, [limit](std::span<const std::byte> head, std::uint64_t size) { return emfBytesNeeded(head, size, limit); }};
    return {t.wmf, [limit](std::span<const std::byte> head, std::uint64_t size) { return wmfBytesNeeded(head, size, limit); }};
  }
  throw Exception(formatMessage(kUnknownExtension, ext));
}

}  // namespace

GraphicDecoder decoderForFileName(const std::string& path) { return kindForFileName(path).decode; }

void Picture::LoadFromFile(const std::string& path) {
  PictureKind kind = kindForFileName(path);
  auto file = readRegularFile(path, kind.check);
  graphic_ = kind.decode(file);
}

void Picture::SaveToFile(const std::string& path) const {
  auto* bitmap = dynamic_cast<const BitmapGraphic*>(graphic_.get());
  if (!bitmap) throw Exception(formatMessage(kCannotCreateFile, path));
  saveBmp(bitmap->toBitmap(), path);
}

}  // namespace kovo
