#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graphics/file_access.h"
#include "graphics/graphic.h"
#include "player.h"

namespace kovo::metafile {

// One record of a loaded metafile: its type and its parameters (the bytes after the record's
// size and type fields). Its size was checked against the file and the type's minimum at load.
struct Record {
  std::uint32_t type = 0;
  std::size_t offset = 0;  // of the record itself in the file
  std::size_t size = 0;    // of the whole record
};

enum class Format { Emf, Wmf };

// What playback needs beyond the records: where the picture's frame lies in the coordinates the
// records draw in.
struct Frame {
  // EMF: the frame in reference-device pixels; WMF: the bounds in logical units.
  double left = 0, top = 0, right = 1, bottom = 1;
  // EMF only: reference-device pixels per millimetre (for the metric mapping modes).
  double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
  // WMF only: whether the file carries the placeable header.
  bool placeable = false;
};

// A WMF or EMF picture. The file's bytes stay shared; the records are indexed once at load and
// drawn by the player the picture was loaded for.
class MetafileGraphic final : public Graphic {
 public:
  MetafileGraphic(const MetafilePlayer& player, Format format, std::shared_ptr<const ByteBuffer> file,
                  std::vector<Record> records, Frame frame, int width, int height, std::uint32_t objectCount);
  Kind kind() const override { return Kind::Metafile; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  void draw(Canvas& canvas, const Rect& r) const override { player_.draw(*this, canvas, r); }

  Format format() const { return format_; }
  const Frame& frame() const { return frame_; }
  std::span<const Record> records() const { return records_; }
  std::span<const std::byte> bytes() const { return file_->bytes(); }
  std::uint32_t objectCount() const { return objectCount_; }
  // True when the records stopped before the end-of-file record (a damaged tail).
  bool truncated() const { return truncated_; }
  void setTruncated(bool t) { truncated_ = t; }

 private:
  const MetafilePlayer& player_;
  Format format_;
  std::shared_ptr<const ByteBuffer> file_;
  std::vector<Record> records_;
  Frame frame_;
  int width_, height_;
  std::uint32_t objectCount_;
  bool truncated_ = false;
};

// The loaders: the whole file in, a MetafileGraphic drawn by `player` out, or
// InvalidGraphic("Metafile is not valid") when nothing of it can be played.
std::shared_ptr<const MetafileGraphic> loadEmf(const std::shared_ptr<const ByteBuffer>& file,
                                               const MetafilePlayer& player);
std::shared_ptr<const MetafileGraphic> loadWmf(const std::shared_ptr<const ByteBuffer>& file,
                                               const MetafilePlayer& player);

}  // namespace kovo::metafile
