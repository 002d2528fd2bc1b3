#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_dialog.h"
#include "graphics/bitmap.h"
#include "object.h"
#include "settings.h"

namespace kovo::forms {

class Form;

// A picture file dialog with a preview of the selected file drawn by our own decoders. Keeps the
// platform's defaults: no overwrite prompt, no default extension.
class PictureDialog : public Object {
 public:
  // The text is the filter list: "description|patterns|description|patterns...".
  static constexpr SettingSet kSettings{Setting::Text};
  using Mode = FileDialogRequest::Mode;
  PictureDialog(Form& form, const Settings& s, Mode mode);

  // Runs modally; true with FileName set when the user confirms.
  bool Execute();
  std::string FileName;
  Mode mode() const { return mode_; }
  const std::vector<FileFilter>& filters() const { return filters_; }

 private:
  Form& form_;
  Mode mode_;
  std::vector<FileFilter> filters_;
};

class OpenPictureDialog : public PictureDialog {
 public:
  OpenPictureDialog(Form& form, const Settings& s) : PictureDialog(form, s, Mode::Open) {}
  static OpenPictureDialog* create(Form& form, const Settings& s) { return new OpenPictureDialog(form, s); }
};

class SavePictureDialog : public PictureDialog {
 public:
  SavePictureDialog(Form& form, const Settings& s) : PictureDialog(form, s, Mode::Save) {}
  static SavePictureDialog* create(Form& form, const Settings& s) { return new SavePictureDialog(form, s); }
};

// "Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico" as its filters: each description with the
// patterns after its bar (split at ';'); a description without patterns is left out.
std::vector<FileFilter> filtersFrom(std::string_view filter);

// The side of the square a dialog's preview fits the picture into.
inline constexpr int kPreviewSide = 160;

// The preview of the file at `path`: the picture scaled down to fit kPreviewSide, never up, on
// white. Nothing for what is no picture we read. Only a regular file with some bytes is opened
// at all: devices, FIFOs and sockets are left alone, and so are the empty-looking files of /proc
// (whose reads may never return); the loader itself reads without blocking and within the
// picture limits.
std::optional<Bitmap> previewFor(const std::string& path);

}  // namespace kovo::forms
