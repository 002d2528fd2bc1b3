#pragma once
#include <QList>
#include <QObject>
#include <QStringList>
#include <string>
#include <string_view>

#include "settings.h"

class QFileDialog;
class QWidget;

namespace kovo::forms {

class Form;

// A picture file dialog with a preview of the selected file drawn by our own decoders. Keeps the
// platform's defaults: no overwrite prompt, no default extension.
class PictureDialog : public QObject {
 public:
  // The text is the filter list: "description|patterns|description|patterns...".
  static constexpr SettingSet kSettings{Setting::Text};
  enum class Mode { Open, Save };
  PictureDialog(Form& form, const Settings& s, Mode mode);

  // Runs modally; true with FileName set when the user confirms.
  bool Execute();
  std::string FileName;
  const QStringList& nameFilters() const { return filters_; }

 private:
  Form& form_;
  Mode mode_;
  QStringList filters_;
  QStringList shownFilters_;       // as the layout words them
  QList<QStringList> patterns_;    // of each filter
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
