#include "named_file_dialog.h"

#include <QFileInfo>

namespace kovo::forms {

void NamedFileDialog::accept() {
  // No name: the dialog stays open where it is (the side bar has already moved it there).
  const QStringList files = selectedFiles();
  if (files.isEmpty() || QFileInfo(files.front()).fileName().isEmpty()) return;
  QFileDialog::accept();
}

}  // namespace kovo::forms
