#include "qt_dialogs.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "forms/dialogs.h"
#include "named_file_dialog.h"
#include "qt_application.h"
#include "qt_peers.h"
#include "qt_text.h"

namespace kovo::forms {
namespace {

std::vector<std::string_view> splitBars(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto bar = s.find('|', start);
    parts.push_back(s.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return parts;
}

// The file list's icons and types, decided by the name and the file's kind alone. Qt's own
// provider asks the MIME database about the contents, which reads the file: on /proc/kmsg that
// read never returns. The list calls this from its gathering thread, so the icons are made
// once, here, on the interface thread.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
 public:
  NameOnlyIconProvider() {
    const QStyle* style = QApplication::style();
    folder_ = style->standardIcon(QStyle::SP_DirIcon);
    file_ = style->standardIcon(QStyle::SP_FileIcon);
    link_ = style->standardIcon(QStyle::SP_FileLinkIcon);
    drive_ = style->standardIcon(QStyle::SP_DriveHDIcon);
  }
  QIcon icon(IconType type) const override {
    switch (type) {
      case Folder: return folder_;
      case Drive: return drive_;
      case Computer: case Desktop: case Trashcan: case Network: return folder_;
      case File: break;
    }
    return file_;
  }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return drive_;
    if (info.isDir()) return folder_;
    if (info.isSymLink()) return link_;
    return file_;
  }
  QString type(const QFileInfo& info) const override {
    if (info.isRoot()) return translated("Drive");
    if (info.isDir()) return translated("Folder");
    if (info.isFile()) {
      const QMimeType mime = mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
      return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
    if (info.isSymLink()) return translated("Shortcut");
    return translated("Unknown");
  }

 private:
  // Qt's catalogues hold these words under the provider's context or, in older ones, the file
  // dialog's.
  static QString translated(const char* word) {
    const QString source = QString::fromLatin1(word);
    for (const char* context : {"QAbstractFileIconProvider", "QFileDialog"}) {
      const QString t = QCoreApplication::translate(context, word, "All other platforms");
      if (t != source) return t;
      const QString plain = QCoreApplication::translate(context, word);
      if (plain != source) return plain;
    }
    return source;
  }

  QIcon folder_, file_, link_, drive_;
  QMimeDatabase mimeTypes_;
};

// The list's sizes and dates in the dialogs' language: Qt's list formats them by the system's
// locale, whatever language its words are in.
class ListFormats : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    enum { kSize = 1, kDate = 3 };
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (files && role == Qt::DisplayRole && (index.column() == kSize || index.column() == kDate)) {
      const QModelIndex entry = mapToSource(index).siblingAtColumn(0);
      if (index.column() == kSize) return files->isDir(entry) ? QString() : QLocale().formattedDataSize(files->size(entry));
      return QLocale().toString(files->lastModified(entry), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// The neutral preview as Qt's picture.
QPixmap previewOf(const std::string& path) {
  const std::optional<Bitmap> preview = previewFor(path);
  return preview ? QPixmap::fromImage(toQImage(*preview)) : QPixmap();
}

// Nothing of the dialogs survives the run: Qt keeps a file dialog's history, last folder and
// view in the user's "QtProject" settings, which are pointed here at a place where no file can
// be made (nor read back).
void keepNoSettings() {
  static const bool done = [] {
    const QString nowhere = QStringLiteral("/dev/null/kovo-keeps-no-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    return true;
  }();
  (void)done;
}

// The columns of the detailed list as wide as what they show, the names taking the rest, and
// the dialog opened wide enough for all of them (as far as the screen allows), so no column is
// cut: names of a fair length beside the widest size, type and date the list usually shows.
void fitColumns(QFileDialog& dialog) {
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  QHeaderView* header = tree->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  const QFontMetrics fm(tree->font());
  const int cells = fm.horizontalAdvance(QStringLiteral("una-foto-dal-nome-lungo.bmp")) +
                    fm.horizontalAdvance(QStringLiteral("1023,9 KiB")) +
                    fm.horizontalAdvance(QStringLiteral("immagine Windows BMP")) +
                    fm.horizontalAdvance(QStringLiteral("25/12/2026 21:32")) + 4 * 3 * fm.averageCharWidth();
  const int list = cells + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * tree->frameWidth();
  if (dialog.layout()) dialog.layout()->activate();
  const int besides = std::max(0, dialog.sizeHint().width() - tree->sizeHint().width());
  const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
  const int room = screen ? screen->availableGeometry().width() - 16 : besides + list;
  const int width = std::min(room, besides + list);
  if (width > dialog.width()) dialog.resize(width, dialog.height());
}

// A typed folder's name and Enter move the dialog into that folder; the name field is then
// emptied, so that the next name typed is not added to the folder's.
class PictureFileDialog : public NamedFileDialog {
 public:
  using NamedFileDialog::NamedFileDialog;
  void accept() override {
    const QStringList files = selectedFiles();
    if (files.isEmpty() || !QFileInfo(files.front()).isDir()) {
      NamedFileDialog::accept();
      return;
    }
    // A folder is never taken as the answer: the dialog moves into it ("/dev/" too).
    QFileDialog::accept();
    if (isVisible() && result() != QDialog::Accepted)
      if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
  }
};

}  // namespace

void speakItalian() {
  static QPointer<QTranslator> installed;
  if (installed || !QCoreApplication::instance()) return;
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (!qt->load(QLocale(QLocale::Italian), QStringLiteral("qt"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Without Qt's catalogue its texts stay English, and so do its dates and file types.
    delete qt;
    return;
  }
  QCoreApplication::installTranslator(qt);
  // Sizes, dates and file types in the lists follow the same language.
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  installed = qt;
}

void removeButtonIcons(QWidget& dialog) {
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());
}

QStringList nameFiltersFrom(std::string_view filter) {
  QStringList out;
  const auto parts = splitBars(filter);
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString description = toQt(parts[i]);
    QString patterns = toQt(parts[i + 1]);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    const auto open = description.lastIndexOf(QLatin1Char('('));
    if (open >= 0) description.truncate(open);
    out << description.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out;
}

std::optional<std::string> runPictureDialog(const FileDialogRequest& request) {
  QStringList filters, shownFilters;
  QList<QStringList> patterns;
  for (const FileFilter& f : request.filters) {
    QStringList own;
    for (const std::string& p : f.patterns) own << toQt(p);
    QString description = toQt(f.description);
    shownFilters << description;
    const auto open = description.lastIndexOf(QLatin1Char('('));
    if (open >= 0) description.truncate(open);
    filters << description.trimmed() + QStringLiteral(" (") + own.join(QLatin1Char(' ')) + QLatin1Char(')');
    patterns << own;
  }
  keepNoSettings();
  NameOnlyIconProvider icons;
  PictureFileDialog dialog(request.owner ? qt::widgetOf(*request.owner) : nullptr);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  // Qt's own dialog has no read-only box to show; its ReadOnly option would make the list so.
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setIconProvider(&icons);
  dialog.setProxyModel(new ListFormats(&dialog));
  dialog.setAcceptMode(request.mode == FileDialogRequest::Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Any name is taken, in the open dialog too: one that does not exist fails when it is loaded.
  dialog.setFileMode(request.anyName || request.mode == FileDialogRequest::Mode::Save ? QFileDialog::AnyFile
                                                                                       : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(toQt(request.defaultExtension));
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.front());
  // The list shows each filter as the layout words it; the dialog filters by its own entry of
  // the same place.
  if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    for (int i = 0; i < types->count() && i < shownFilters.size(); ++i) types->setItemText(i, shownFilters[i]);
  // No title of ours: Qt's, in the dialog's language ("Apri", "Salva come").
  if (!request.fileName.empty()) dialog.selectFile(toQt(request.fileName));
  removeButtonIcons(dialog);

  QLabel* preview = nullptr;
  if (request.preview) {
    preview = new QLabel(&dialog);
    preview->setObjectName(QString::fromLatin1(kPreviewName));
    preview->setAccessibleName(QStringLiteral("Anteprima"));
    preview->setFixedSize(kPreviewSide + 8, kPreviewSide + 8);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(preview, 1, grid->columnCount(), std::max(1, grid->rowCount() - 1), 1);
  }
  fitColumns(dialog);
  if (preview) {
    auto previewed = std::make_shared<QString>();
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview, previewed](const QString& path) {
      *previewed = path;
      preview->setPixmap(previewOf(fromQt(path)));
    });
    // A filter that hides the previewed file takes its preview away; one that shows it again
    // brings it back.
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      QObject::connect(types, qOverload<int>(&QComboBox::currentIndexChanged), preview,
                       [patterns, preview, previewed](int index) {
                         if (index < 0 || index >= patterns.size() || previewed->isEmpty()) return;
                         const QFileInfo file(*previewed);
                         if (!file.isDir() && QDir::match(patterns[index], file.fileName()))
                           preview->setPixmap(previewOf(fromQt(*previewed)));
                         else
                           preview->clear();
                       });
  }

  if (execModal(dialog, false) != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return fromQt(chosen.front());
}

}  // namespace kovo::forms
