#pragma once
// What the Qt window test programs share: the pinning of a run (the platform, the locale, folders
// of the run's own, a quiet offscreen platform), a menu chosen from the menu bar and the user's
// answer to a file dialog, typing a path. Used by the Qt backend's tests (tests/ui) and by the
// forms' Qt driver (tests/forms).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kovo::test {

// The user opens the menu of `menuAction` on `bar` with the mouse, its list `drop`, and goes down
// to `item` with the keys and takes it.
inline void chooseFromMenuBar(QMenuBar* bar, QAction* menuAction, QMenu* drop, QAction* item) {
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menuAction).center());
  ASSERT_NE(drop, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([drop] { return drop->isVisible(); }, 2000)) << "menu did not open";
  // A menu opened by a click has nothing highlighted: Down goes to the first item.
  int steps = 0;
  for (QAction* a : drop->actions()) {
    if (!a->isSeparator()) ++steps;
    if (a == item) break;
  }
  for (int i = 0; i < steps; ++i) QTest::keyClick(drop, Qt::Key_Down);
  ASSERT_EQ(drop->activeAction(), item);
  QTest::keyClick(drop, Qt::Key_Return);
}

// The user goes to the folder, types the whole path into the name field and confirms.
inline void typeIntoFileDialog(QFileDialog& fd, const std::string& path) {
  auto* nameEdit = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(nameEdit, nullptr);
  // A bare name would be taken relative to a folder the dialog may still be reading.
  const std::filesystem::path p(path);
  if (std::filesystem::is_directory(p.parent_path()))
    fd.setDirectory(QString::fromStdString(p.parent_path().string()));
  // Once the folder is listed, the name chosen last time is selected again and fills the name
  // field: the user types over it after that.
  std::error_code ec;
  const bool listed = !std::filesystem::is_empty(p.parent_path(), ec) && !ec;
  if (auto* list = fd.findChild<QAbstractItemView*>(QStringLiteral("listView")); list && listed)
    (void)QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) > 0; }, 2000);
  QTest::qWait(50);
  nameEdit->clear();
  QTest::keyClicks(nameEdit, QString::fromStdString(path));
  // The name completer's list would take the click.
  if (QCompleter* c = nameEdit->completer(); c && c->popup()) c->popup()->hide();
  auto* buttons = fd.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(buttons, nullptr);
  QPushButton* confirm =
      buttons->button(fd.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
  ASSERT_NE(confirm, nullptr);
  // The dialog enables its button once it has looked at the typed name, which a slow build (a
  // sanitizer's) may not have done yet.
  (void)QTest::qWaitFor([confirm] { return confirm->isEnabled(); }, 5000);
  QTest::mouseClick(confirm, Qt::LeftButton);
  if (fd.isVisible()) {
    ADD_FAILURE() << "the dialog did not take " << path << " (name field \"" << nameEdit->text().toStdString()
                  << "\", button " << (confirm->isEnabled() ? "enabled" : "disabled") << ")";
    fd.reject();
  }
}

// A folder of this run's own, mode 0700 as mkdtemp makes it, removed at the end.
class RunFolder {
 public:
  explicit RunFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string sub(const char* name) const {
    const auto p = path_ / name;
    std::filesystem::create_directory(p);
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

inline QtMessageHandler g_qtFallback = nullptr;
// The offscreen platform complains about every raise(); that is no news for these tests.
inline void quietQtHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
  if (g_qtFallback) g_qtFallback(type, context, message);
}

// What the windows depend on is pinned (the scale is the caller's): the platform, the locale, and
// folders of this run's own for Qt's runtime files and for the user's settings (which must stay
// empty). Quiets the offscreen platform's complaints. Before Qt starts.
inline void pinQtRun(const RunFolder& folder) {
  g_qtFallback = qInstallMessageHandler(quietQtHandler);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  setenv("XDG_RUNTIME_DIR", folder.sub("runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.sub("config").c_str(), 1);
}

}  // namespace kovo::test
