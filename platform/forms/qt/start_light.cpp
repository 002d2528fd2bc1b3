#include "start_light.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolButton>
#include <cstdlib>
#include <system_error>
#include <thread>

#ifdef KOVO_HAVE_QT_DBUS
#include <QDBusConnection>
#endif
#ifdef KOVO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <locale.h>
#endif

namespace kovo::forms {
namespace {

// The object name Qt gives a menu bar's extension button, and ours for the filter below.
constexpr char kExtensionButton[] = "qt_menubar_ext_button";
constexpr char kIconFilter[] = "kovo_extension_icon_at_first_show";

// Gives the extension button its icon when it first shows, from the same style call Qt makes.
class IconAtFirstShow : public QObject {
 public:
  explicit IconAtFirstShow(QToolButton* button) : QObject(button), button_(button) {
    setObjectName(QLatin1String(kIconFilter));
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == button_ && e->type() == QEvent::Show) {
      button_->removeEventFilter(this);
      button_->setIcon(button_->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr,
                                                      button_->parentWidget()));
      deleteLater();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QToolButton* button_;
};

class DeferredExtensionIconStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    if (icon == SP_ToolBarHorizontalExtensionButton && !option) {
      if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
        auto* button = bar->findChild<QToolButton*>(QLatin1String(kExtensionButton), Qt::FindDirectChildrenOnly);
        // Until the button shows nothing draws its icon (Qt hides it at once, and shows it
        // only when menus do not fit); at its first show it gets the real one.
        if (button && !button->isVisible()) {
          if (!button->findChild<QObject*>(QLatin1String(kIconFilter), Qt::FindDirectChildrenOnly))
            button->installEventFilter(new IconAtFirstShow(button));
          return {};
        }
      }
    }
    return QProxyStyle::standardIcon(icon, option, widget);
  }
};

#ifdef KOVO_HAVE_QT_DBUS
// Asked first from this thread, the session bus connection is made while the main thread goes
// on. Joined when the application object goes.
class SessionBusAhead : public QObject {
 public:
  explicit SessionBusAhead(QObject* parent) : QObject(parent), thread_([] { QDBusConnection::sessionBus(); }) {}
  ~SessionBusAhead() override { thread_.join(); }

 private:
  std::thread thread_;
};

// The platforms whose integration brings the AT-SPI bridge.
bool platformHasAtSpi() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}
#endif

#ifdef KOVO_HAVE_FONTCONFIG
// The thread loading fontconfig; joined by lightenStart, or at exit if that never came.
struct FontConfigAhead {
  std::thread thread;
  void join() {
    if (thread.joinable()) thread.join();
  }
  ~FontConfigAhead() { join(); }
};

FontConfigAhead& fontConfigAhead() {
  static FontConfigAhead ahead;
  return ahead;
}

void loadFontConfig() {
  // The QApplication being made sets the process's locale meanwhile; this thread works in a C
  // locale of its own, untouched by that (fontconfig reads its numbers alike in every locale).
  const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  if (c) uselocale(c);
  FcInit();
  if (c) {
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(c);
  }
}

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
#endif

}  // namespace

void beginStartAhead() {
#ifdef KOVO_HAVE_FONTCONFIG
  if (envSet("DESKTOP_STARTUP_ID") || envSet("XDG_ACTIVATION_TOKEN")) return;
  FontConfigAhead& ahead = fontConfigAhead();
  if (ahead.thread.joinable()) return;
  try {
    ahead.thread = std::thread(loadFontConfig);
  } catch (const std::system_error&) {
    // No thread to be had: the first font loads fontconfig, as without this.
  }
#endif
}

void lightenStart() {
#ifdef KOVO_HAVE_FONTCONFIG
  fontConfigAhead().join();
#endif
#ifdef KOVO_HAVE_QT_DBUS
  if (platformHasAtSpi()) {
    try {
      new SessionBusAhead(QCoreApplication::instance());
    } catch (const std::system_error&) {
      // The bridge connects when it comes, as without this.
    }
  }
#endif
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  // Over the style the application has chosen (the desktop's, or -style / QT_STYLE_OVERRIDE);
  // the proxy takes it over, and the application the proxy.
  QApplication::setStyle(new DeferredExtensionIconStyle(QApplication::style()));
}

}  // namespace kovo::forms
