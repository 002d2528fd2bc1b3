#include "application.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "dialogs.h"
#include "fonts.h"
#include "form.h"
#include "graphics/error.h"
#include "one_face.h"
#include "qt_text.h"

namespace kovo::forms {
namespace {

Application* g_application = nullptr;
ModalHook g_modalHook;

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

QWidget* boxParent() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  return Application::exists() ? Application::instance().mainForm() : nullptr;
}

// Room a window manager's title bar takes beside the title: the window menu, minimise,
// maximise and close buttons and the frame.
constexpr int kTitleBarExtras = 130;

void showBox(QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(boxParent());
  box.setIcon(icon);
  box.setWindowTitle(Application::exists() ? toQt(Application::instance().title()) : QString());
  box.setText(toQt(text));
  box.setTextFormat(Qt::PlainText);
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  removeButtonIcons(box);
  // As wide as the window manager's title needs, in the desktop's (bold) title font; Qt's own
  // estimate uses the box's small font.
  QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titleFont.setBold(true);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
  // Qt sizes the box to its layout, so the text's label carries the width.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) label->setMinimumWidth(titleWidth);
  Application::execModal(box, true);
}

}  // namespace

bool displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("QT_QPA_PLATFORM"); }

std::string noDisplayMessage(const std::string& program) {
  return program +
         ": no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
         "Run it from a desktop session, or without a screen under a virtual X server:\n"
         "  xvfb-run -a " +
         program + "\n";
}

std::unique_ptr<QApplication> startQt(int& argc, char** argv) {
  // Layouts are at 96 dpi and scale in proportion with the screen, fractional factors too: the
  // text is an outline face drawn without antialiasing, and pictures are drawn pixel for pixel
  // (paint_crisp.h), so nothing turns grey.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  auto app = std::make_unique<QApplication>(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    registerOutlineFaces();
  } catch (const std::exception& e) {
    // The faces are the program's own: only a damaged build gets here. Say why and stop, as
    // start-up does when a window's own picture cannot be read.
    const std::string text = errorBoxText(std::string("Cannot start: ") + e.what());
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "kovo-card-generator", text.c_str());
    ShowError(std::string("Cannot start: ") + e.what());
    std::exit(1);
  }
  // The windows' own font everywhere: controls, menus, boxes and drop-down lists. The classes a
  // desktop's theme gives fonts of their own are named, so the theme cannot override them.
  holdFace(qtFont(FontDef{}), {"QMenuBar", "QMenu", "QMenuItem", "QMessageBox", "QLabel", "QTipLabel", "QPushButton",
                               "QCheckBox", "QRadioButton", "QGroupBox", "QLineEdit", "QComboMenuItem", "QComboLineEdit",
                               "QAbstractItemView", "QListView", "QHeaderView"});
  QGuiApplication::setDesktopFileName(QStringLiteral("kovo-card-generator"));
  speakItalian();
  return app;
}

ModalHook setModalHook(ModalHook hook) {
  ModalHook old = std::move(g_modalHook);
  g_modalHook = std::move(hook);
  return old;
}

Application::Application() {
  if (g_application) throw std::logic_error("one application object per program");
  g_application = this;
}

Application::~Application() {
  // Later windows go first: they may refer to the earlier ones.
  while (!forms_.empty()) forms_.pop_back();
  g_application = nullptr;
}

Application& Application::instance() {
  if (!g_application) throw std::logic_error("no application object");
  return *g_application;
}

bool Application::exists() { return g_application != nullptr; }

void Application::adopt(std::unique_ptr<Form> form) { forms_.push_back(std::move(form)); }

int Application::run() {
  if (Form* main = mainForm()) main->Show();
  if (terminated_) return 0;
  return QApplication::exec();
}

void Application::terminate() {
  terminated_ = true;
  QCoreApplication::exit(0);
}

void Application::dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

int Application::execModal(QDialog& dialog, bool centreOnScreen) {
  QTimer::singleShot(0, &dialog, [&dialog, centreOnScreen] {
    if (centreOnScreen) {
      QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
      if (screen) {
        const QRect frame = dialog.frameGeometry();
        dialog.move(screen->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
      }
    }
    if (g_modalHook) g_modalHook(dialog);
  });
  return dialog.exec();
}

void Application::windowActivated(Form& form) {
  // A box or dialog is no window of ours, so the form it covered is still the last one active
  // when it closes; coming back from another program changes nothing either.
  if (lastActive_ == &form) return;
  lastActive_ = &form;
  form.activated();
}

void Application::windowHidden(Form& form) {
  if (lastActive_ == &form) lastActive_ = nullptr;
}

void ShowMessage(const std::string& utf8) { showBox(QMessageBox::NoIcon, utf8); }

void ShowError(const std::string& message) { showBox(QMessageBox::Critical, errorBoxText(message)); }

}  // namespace kovo::forms
