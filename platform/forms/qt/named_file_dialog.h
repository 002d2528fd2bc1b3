#pragma once
#include <QFileDialog>

namespace kovo::forms {

// Qt's file dialog, but one that never accepts without a file name. At a place without a path
// (the side bar's "Computer") Qt's own dialog takes an empty name and gives back "", which would
// empty the photo path or try to save under no name.
class NamedFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void accept() override;
};

}  // namespace kovo::forms
