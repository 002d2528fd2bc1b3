#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "file_access.h"
#include "graphic.h"

namespace kovo {

// The decoders, one per kind of picture file (decodeBmp, decodeIco and the metafile player's).
// Each takes the whole file and returns the graphic or throws InvalidGraphic with its kind's
// message.
using GraphicDecoder = std::function<std::shared_ptr<const Graphic>(const std::shared_ptr<const ByteBuffer>& file)>;


// Metafiles are drawn by a player of their own (QtGui's, or Windows' GDI), so their decoders come
// from the process's one metafile set-up, made at start before any picture loads. Until then
// ".emf" and ".wmf" fail with the metafile message. `owner` names the set-up: repeating it changes
// nothing, and a second set-up with another owner is a programming error (std::logic_error), so
// no part of a process can swap the decoders under another.
// `maxFileBytes` is the largest file the decoders take: a larger one is refused with the
// metafile message before it is read.
void setMetafileDecoders(GraphicDecoder emf, GraphicDecoder wmf, const void* owner,
                         std::uint64_t maxFileBytes = UINT64_MAX);

// The decoder for a file name's extension (after the last dot of its last path element,
// compared without regard to case); throws "Unknown picture file extension (.%s)" for any other.
GraphicDecoder decoderForFileName(const std::string& path);

inline constexpr const char* kUnknownExtension = "Unknown picture file extension (.%s)";

// Holds one graphic, or none.
class Picture {
 public:
  // Loads by extension; the current graphic is replaced only when loading succeeded.
  void LoadFromFile(const std::string& path);
  // Writes the graphic in its own format; a bitmap as a 24-bit BMP.
  void SaveToFile(const std::string& path) const;

  const Graphic* graphic() const { return graphic_.get(); }
  const std::shared_ptr<const Graphic>& shared() const { return graphic_; }
  void assign(std::shared_ptr<const Graphic> graphic) { graphic_ = std::move(graphic); }
  void clear() { graphic_.reset(); }
  bool empty() const { return !graphic_; }
  int width() const { return graphic_ ? graphic_->width() : 0; }
  int height() const { return graphic_ ? graphic_->height() : 0; }

 private:
  std::shared_ptr<const Graphic> graphic_;
};

}  // namespace kovo
