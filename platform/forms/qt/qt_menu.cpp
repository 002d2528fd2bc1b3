
#include <QKeyEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <stdexcept>
#include <string>

#include "qt_peers.h"
#include "qt_text.h"

namespace kovo::forms::qt {
namespace {

// The application's style, with the menu bar's keyboard mode on a lone Alt: Qt's own bar then
// highlights without opening, moves with the arrows, opens with Down or Enter and leaves with
// Escape, as menu bars do on the desktops that have the mode.
class KeyboardMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
  // The menu that has the keyboard is drawn highlighted, as an open one is: some styles
  // highlight a bar's item only while its menu is open or pressed.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        QStyleOptionMenuItem keyed = *item;
        keyed.state |= State_Sunken;
        QProxyStyle::drawControl(element, &keyed, painter, widget);
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// One for every bar, owned by the application object, which outlives the windows: a widget does
// not own its style and may still reach it while it is destroyed.
QStyle* keyboardMenuStyle() {
  static QPointer<KeyboardMenuStyle> style;
  if (!style) {
    style = new KeyboardMenuStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

bool isF10(const QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  const auto* k = static_cast<const QKeyEvent*>(e);
  return k->key() == Qt::Key_F10 && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

MenuBarWidget::MenuBarWidget(MainMenu&, FormWidget& form) : QMenuBar(&form), form_(form) {
  setNativeMenuBar(false);
  setStyle(keyboardMenuStyle());
  form.setMenuBar(this);
}

// The bar filters its window's events (Qt installs it there); keys no control took reach it.
bool MenuBarWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &form_ && isF10(event) && isVisible()) {
    // F10 is the lone Alt's twin: the bar's keyboard mode toggles on the Alt key's release
    // after an Alt press that nothing else followed.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QMenuBar::eventFilter(&form_, &press);
    QMenuBar::eventFilter(&form_, &release);
    return true;
  }
  return QMenuBar::eventFilter(watched, event);
}

MenuAction::MenuAction(MenuItem& owner, QObject* parent) : QAction(parent), owner_(owner) {}

}  // namespace kovo::forms::qt
