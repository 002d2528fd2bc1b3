#include "qt_application.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "forms/application.h"
#include "forms/form.h"
#include "graphics/error.h"
#include "one_face.h"
#include "qt_dialogs.h"
#include "qt_fonts.h"
#include "qt_peers.h"
#include "qt_text.h"
#include "start_light.h"

namespace kovo::forms {
namespace {

ModalHook g_modalHook;

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

QWidget* boxParent() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  return Application::exists() && Application::instance().mainForm() ? qt::widgetOf(*Application::instance().mainForm())
                                                                        : nullptr;
}

// Room a window manager's title bar takes beside the title: the window menu, minimise,
// maximise and close buttons and the frame.
constexpr int kTitleBarExtras = 130;
// Room left between a box and the screen's edges for the window manager's frame.
constexpr int kScreenMargin = 16;
// Lines are broken with this, so the box's text itself keeps every character of the message.
constexpr char16_t kLineBreak = 0x2028;

// The message in lines no wider than `width`: broken after a space where a line has one, and
// anywhere in a word wider than the line. Nothing is left out and nothing is added but breaks.
QString brokenInto(const QString& text, const QFontMetrics& fm, int width) {
  QString out;
  QString line;
  auto fits = [&](const QString& s) {
    QString trimmed = s;
    while (trimmed.endsWith(QLatin1Char(' '))) trimmed.chop(1);
    return fm.horizontalAdvance(trimmed) <= width;
  };
  auto endLine = [&] {
    out += line;
    out += QChar(kLineBreak);
    line.clear();
  };
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  for (qsizetype p = 0; p < paragraphs.size(); ++p) {
    if (p > 0) out += QLatin1Char('\n');
    const QString& para = paragraphs[p];
    qsizetype i = 0;
    while (i < para.size()) {
      // The next word with the spaces after it.
      qsizetype end = i;
      while (end < para.size() && para[end] != QLatin1Char(' ')) ++end;
      while (end < para.size() && para[end] == QLatin1Char(' ')) ++end;
      const QString word = para.mid(i, end - i);
      i = end;
      if (fits(line + word)) {
        line += word;
        continue;
      }
      if (!line.isEmpty()) endLine();
      if (fits(word)) {
        line = word;
        continue;
      }
      // Wider than a line: character by character, a surrogate pair kept whole.
      for (qsizetype c = 0; c < word.size();) {
        const qsizetype n = word[c].isHighSurrogate() && c + 1 < word.size() ? 2 : 1;
        const QString ch = word.mid(c, n);
        if (!line.isEmpty() && !fits(line + ch)) endLine();
        line += ch;
        c += n;
      }
    }
    out += line;
    line.clear();
  }
  return out;
}

// A message box whose text is broken into lines that fit the screen, so that a long message
// (a long path, say) shows every character.
class MessageBox : public QMessageBox {
 public:
  explicit MessageBox(QWidget* parent) : QMessageBox(parent) {}

  void setMessage(const QString& message, int titleWidth) {
    setText(message);
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() - kScreenMargin : 640;
    // What the box needs beside its text: the icon, the margins and the spacing.
    label->setWordWrap(false);
    layout()->activate();
    const int extras = std::max(0, layout()->totalMinimumSize().width() - label->minimumSizeHint().width());
    // As wide as the title needs, and for a long text about half the screen, as Qt's boxes are;
    // never wider than the screen.
    const int boxWidth = std::min(screenWidth, std::max({titleWidth, std::min(screenWidth / 2, 500)}));
    const int lineWidth = std::max(1, boxWidth - extras);
    const QFontMetrics fm(label->font());
    const QString lines = brokenInto(message, fm, lineWidth);
    int widest = 0;
    for (const QString& line : QString(lines).replace(QChar(kLineBreak), QLatin1Char('\n')).split(QLatin1Char('\n')))
      widest = std::max(widest, fm.horizontalAdvance(line));
    label->setText(lines);
    label->setMinimumWidth(std::min(lineWidth, std::max(widest, titleWidth - extras)));
  }
};

void showQtBox(QMessageBox::Icon icon, const std::string& title, const std::string& text) {
  MessageBox box(boxParent());
  box.setIcon(icon);
  box.setWindowTitle(toQt(title));
  // The program's icon on every box, over the windows that have none of their own too.
  if (Application::exists() && Application::instance().mainForm())
    box.setWindowIcon(qt::widgetOf(*Application::instance().mainForm())->windowIcon());
  box.setTextFormat(Qt::PlainText);
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  removeButtonIcons(box);
  // As wide as the window manager's title needs, in the desktop's (bold) title font; Qt's own
  // estimate uses the box's small font.
  QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titleFont.setBold(true);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
  box.setMessage(toQt(text), titleWidth);
  execModal(box, true);
}

// Every event passes here: an allocation that fails in one, wherever it is handled, is told
// as the program tells it, once the event is over, and the program carries on.
class Guarded : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
      if (!told_) {
        told_ = true;
        QTimer::singleShot(0, this, [this] {
          ShowError(kOutOfMemory);
          told_ = false;
        });
      }
      return true;
    }
  }

 private:
  bool told_ = false;
};

}  // namespace

bool displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("QT_QPA_PLATFORM"); }

std::string noDisplayMessage(const std::string& program) {
  return program +
         ": no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
         "Run it from a desktop session, or without a screen under a virtual X server:\n"
         "  xvfb-run -a " +
         program + "\n";
}

std::string scaleBelowOneTakenAsOne() {
  // "1.5" for every screen, or "name=factor;..." (or bare factors) screen by screen.
  auto below = [](const std::string& factor) {
    char* end = nullptr;
    const double f = std::strtod(factor.c_str(), &end);
    return end != factor.c_str() && *end == '\0' && f > 0 && f < 1;
  };
  std::string said;
  if (const char* v = std::getenv("QT_SCALE_FACTOR"); v && below(v)) {
    said = std::string("QT_SCALE_FACTOR=") + v;
    setenv("QT_SCALE_FACTOR", "1", 1);
  }
  if (const char* v = std::getenv("QT_SCREEN_SCALE_FACTORS"); v && *v) {
    std::string out, entry;
    bool changed = false;
    const std::string all = v;
    for (std::size_t start = 0; start <= all.size();) {
      const std::size_t semi = std::min(all.find(';', start), all.size());
      entry = all.substr(start, semi - start);
      const std::size_t eq = entry.find('=');
      const std::string factor = eq == std::string::npos ? entry : entry.substr(eq + 1);
      if (below(factor)) {
        entry = (eq == std::string::npos ? std::string() : entry.substr(0, eq + 1)) + "1";
        changed = true;
      }
      if (!out.empty() || start > 0) out += ';';
      out += entry;
      start = semi + 1;
    }
    if (changed) {
      said += std::string(said.empty() ? "" : " and ") + "QT_SCREEN_SCALE_FACTORS=" + v;
      setenv("QT_SCREEN_SCALE_FACTORS", out.c_str(), 1);
    }
  }
  if (said.empty()) return {};
  return said + " asks for windows smaller than their layouts, which Qt's widgets do not draw whole; "
                "they are shown at 1 instead.";
}

std::unique_ptr<QApplication> startQt(int& argc, char** argv) {
  // Said once, on the terminal: the windows still come up, at their own size.
  if (const std::string notice = scaleBelowOneTakenAsOne(); !notice.empty())
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "kovo-card-generator", notice.c_str());
  // Layouts are at 96 dpi and scale in proportion with the screen, fractional factors too: the
  // text is an outline face drawn without antialiasing, and pictures are drawn pixel for pixel
  // (paint_crisp.h), so nothing turns grey.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  beginStartAhead();
  std::unique_ptr<QApplication> app = std::make_unique<Guarded>(argc, argv);
  lightenStart();
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    registerOutlineFaces();
  } catch (const std::exception&) {
    // The faces are the program's own: only a damaged build gets here. The start stops with
    // the reason, which the error box shows: the application object stays for it, to the end.
    (void)app.release();
    throw;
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

int execModal(QDialog& dialog, bool centreOnScreen) {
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
  // The window the box covers, to give the focus back to when it closes.
  // While it is up and as it goes, the focus belongs there: a window manager may give it to
  // another of our windows as the box closes, which is no move of the user's.
  Form* covered = nullptr;
  const bool app = Application::exists();
  if (app) covered = Application::instance().modalOpening(qt::formOf(QApplication::activeWindow()));
  const int result = dialog.exec();
  if (app && Application::exists()) Application::instance().modalClosed(covered);
  return result;
}

void showBox(BoxKind kind, const std::string& title, const std::string& text) {
  showQtBox(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title, text);
}

}  // namespace kovo::forms
