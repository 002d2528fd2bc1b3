#pragma once
// What the picture dialogs' tests look into: the preview's rule for one path, and what the open
// dialog's preview drew last. Private to the dialogs and their tests.
#include <cstddef>
#include <string>

#include "graphics/bitmap.h"

namespace kovo::forms::win32::testing {

// The control id of the preview in the dialog's child template.
inline constexpr int kPreviewControlId = 0x0C00;

enum class PreviewOutcome {
  None,        // nothing previewed yet
  NotRegular,  // not a regular file with some bytes (folder, device, pipe, empty, offline): never opened
  NotDecoded,  // opened, but no picture our decoders take
  Shown,       // decoded and drawn
};

struct Preview {
  PreviewOutcome outcome = PreviewOutcome::None;
  kovo::Bitmap pixels;  // the picture as drawn, fitted into the preview; empty unless Shown
};

// The preview of `path` for a square of `side` pixels: scaled down to fit, never up beyond the
// whole factor `wholeScale` (1 at 96 dpi, 2 at 192).
Preview previewOf(const std::string& path, int side, int wholeScale);

struct LastPreview {
  std::string path;   // the path the dialog reported for the selection
  Preview preview;
  int updates = 0;    // how many selections have been previewed, in this process
};
// A copy of the last preview a dialog made, safe to take from another thread.
LastPreview lastPreview();

// The length, in UTF-16 units, of the first buffer handed to the dialog for the chosen path
// (by default the longest path Windows has); a test sets a short one to see it grow. 0 restores
// the default.
void setFirstPathBufferLength(std::size_t units);

}  // namespace kovo::forms::win32::testing
