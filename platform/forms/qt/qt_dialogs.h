#pragma once
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

#include "forms/backend.h"

class QWidget;

namespace kovo::forms {

// The Qt picture file dialog: Qt's own (not the desktop's), with the request's filters, options
// and preview (object name kPreviewName); the path chosen, or nothing.
std::optional<std::string> runPictureDialog(const FileDialogRequest& request);

// "Bitmaps (*.bmp)|*.bmp|..." as Qt's name filters ("Bitmaps (*.bmp)", ...): the description
// names the patterns Qt filters by, so the patterns after each bar replace the ones it shows.
QStringList nameFiltersFrom(std::string_view filter);

// Qt's own texts (file dialogs, box buttons, the edit fields' menu) in Italian, as every window
// of the program speaks, with Italian sizes, dates and file types in the dialogs' lists: one
// language throughout, whatever the system's. Where Qt's Italian catalogue is missing, Qt's
// texts stay all English. Call once the Qt application exists.
void speakItalian();

// Takes the icons off a dialog's buttons (some styles put a check mark on OK).
void removeButtonIcons(QWidget& dialog);

// The object name of the preview inside a picture dialog.
inline constexpr const char* kPreviewName = "PicturePreview";

}  // namespace kovo::forms
