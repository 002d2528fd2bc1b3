#pragma once
#include <cstddef>
#include <cstdint>

namespace kovo::metafile {

// Every bound the loader and the player enforce, in one place, so that no file (and no fuzzer)
// can make them allocate or work without end. A file beyond a bound is refused at load time or
// cut off during playback; a picture a person drew stays far inside all of them.
struct Limits {
  std::size_t maxFileBytes = 256u << 20;     // the whole file
  std::size_t maxRecords = 4'000'000;        // records indexed per file
  std::uint32_t maxObjects = 65535;          // object-table entries (EMF nHandles, WMF nObjects)
  std::uint32_t maxPointsPerRecord = 1'000'000;
  std::uint32_t maxPolygonsPerRecord = 100'000;
  std::size_t maxPathElements = 2'000'000;   // points held by an open path
  std::size_t maxSaveDepth = 1024;           // SaveDC nesting
  std::uint32_t maxTextChars = 32'768;       // characters in one text record
  std::int64_t maxDibPixels = 64'000'000;    // pixels of one embedded bitmap
  std::size_t maxClipRects = 100'000;        // rectangles in one region
  // Drawing work per playback, in units of about a nanosecond of drawing (work_cost.h), so that
  // no file takes much more than a second to draw at any size. A file asking for more is drawn
  // up to the point where the budget runs out.
  std::int64_t maxWorkPerPlayback = 800'000'000;
  double maxCoordinate = 4'194'304.0;        // output coordinates are clamped to +- this
  // Windows' GDI takes memory in proportion to a pen's width and a glyph's size in device pixels:
  // the widest pen it is handed and the largest glyphs it draws (both also within twice the
  // target's width plus height).
  double maxGdiPenPixels = 2048;
  double maxGdiGlyphPixels = 2048;
};

inline constexpr Limits kLimits{};

}  // namespace kovo::metafile
