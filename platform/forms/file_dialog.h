#pragma once
#include <string>
#include <vector>

namespace kovo::forms {

class Form;

struct FileFilter {
  std::string description;            // as the layout words it
  std::vector<std::string> patterns;  // "*.bmp", ...
};

// A picture file dialog as the neutral part asks a backend for it.
struct FileDialogRequest {
  enum class Mode { Open, Save };
  Form* owner = nullptr;
  Mode mode = Mode::Open;
  // As the layout gives them, the first one preselected.
  std::vector<FileFilter> filters;
  // Preselected in the dialog when not empty.
  std::string fileName;
  // Saving over an existing file asks first.
  bool confirmOverwrite = false;
  // Added to a typed name without one ("bmp"); empty: none.
  std::string defaultExtension;
  // The dialog's read-only check box.
  bool readOnlyBox = false;
  // Any typed name is taken, in the open dialog too (one that does not exist fails when it is
  // loaded); a folder's name moves the dialog into the folder instead.
  bool anyName = true;
  // Beside the list, the preview of the selected file (previewFor in dialogs.h), cleared while
  // the filter hides the file.
  bool preview = true;
};

}  // namespace kovo::forms
