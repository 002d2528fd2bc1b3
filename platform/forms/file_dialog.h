#pragma once
#include <string>
#include <vector>

namespace kovo::forms {

class Form;

struct FileFilter {
  std::string description;            // as the layout words it
  std::vector<std::string> patterns;  // "*.bmp", ...
};

struct FileDialogRequest {
  enum class Mode { Open, Save };
  Form* owner = nullptr;
  Mode mode = Mode::Open;
  // The first one preselected.
  std::vector<FileFilter> filters;
  // Preselected in the dialog when not empty.
  std::string fileName;
  // The options every picture dialog of the program has: no overwrite prompt, no default
  // extension, no read-only box, any typed name taken (one that does not exist fails when it is
  // loaded), a folder's name moves into the folder, and beside the list the preview of the
  // selected file (previewFor in dialogs.h), cleared when the filter hides it.
};

}  // namespace kovo::forms
