#include "start_light.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolButton>

namespace kovo::forms {
namespace {

// The object name Qt gives a menu bar's extension button.
constexpr char kExtensionButton[] = "qt_menubar_ext_button";

// Gives the extension button its icon when it first shows, from the same style call Qt makes.
class IconAtFirstShow : public QObject {
 public:
  explicit IconAtFirstShow(QToolButton* button) : QObject(button), button_(button) {}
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
          button->installEventFilter(new IconAtFirstShow(button));
          return {};
        }
      }
    }
    return QProxyStyle::standardIcon(icon, option, widget);
  }
};

}  // namespace

void lightenMenuBarStart() {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  // Over the style the application has chosen (the desktop's, or -style / QT_STYLE_OVERRIDE);
  // the proxy takes it over, and the application the proxy.
  QApplication::setStyle(new DeferredExtensionIconStyle(QApplication::style()));
}

}  // namespace kovo::forms
