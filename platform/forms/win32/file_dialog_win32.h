#pragma once
// The open and save picture dialogs of the Win32 backend: the system's own file dialog in its
// Explorer style, with a preview of the selected picture beside the file list, drawn by our
// decoders. Neutral types only: the callers need no <windows.h>.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovo::forms::win32 {

struct PictureDialogRequest {
  bool save = false;
  // UTF-8; empty leaves the system's own title ("Open", "Save As", in the user's language).
  std::string title;
  // {description, patterns} as the layout gives them: {"Bitmaps (*.bmp)", "*.bmp"}. The first
  // is selected when the dialog opens.
  std::vector<std::pair<std::string, std::string>> filters;
  // UTF-8; the file (with its folder) the dialog starts at, or empty for the system's choice.
  std::string initialPath;
  // The HWND the dialog is modal to, or null.
  void* ownerWindow = nullptr;
  // The options, each at the program's choice (the platform's defaults for picture dialogs):
  // Saving over an existing file asks first.
  bool confirmOverwrite = false;
  // Added to a typed name without one ("bmp"); empty: none.
  std::string defaultExtension;
  // The read-only check box shows.
  bool readOnlyBox = false;
  // Any typed name is taken, whether it or its folder exists; else the open dialog takes only an
  // existing file and the save dialog only a name in an existing folder.
  bool anyName = true;
  // The preview of the selected picture beside the file list.
  bool preview = true;
};

// Runs the dialog modally: the chosen file's full path in UTF-8, as the user gave it (with the
// options above, no extension added, whether or not the file exists), or nothing when the user
// cancels. The
// process' current folder is left as it was. Throws kovo::Exception when the system cannot show
// the dialog at all.
std::optional<std::string> runPictureDialog(const PictureDialogRequest& request);

}  // namespace kovo::forms::win32
