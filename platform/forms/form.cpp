#include "form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <stdexcept>

#include "application.h"
#include "fonts.h"
#include "qt_text.h"

namespace kovo::forms {

Form::Form() : QWidget(nullptr), layout_(new QVBoxLayout(this)), client_(new QWidget(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  layout_->setSizeConstraint(QLayout::SetFixedSize);
  layout_->addWidget(client_);
  client_->setAutoFillBackground(true);
  setColor(color_);
}

Form::~Form() = default;

std::string Form::caption() const { return fromQt(windowTitle()); }

void Form::setCaption(const std::string& utf8) { setWindowTitle(toQt(utf8)); }

void Form::setBounds(int left, int top, int clientWidth, int clientHeight) {
  client_->setFixedSize(clientWidth, clientHeight);
  layoutPos_ = QPoint(left, top);
  move(left, top);
}

QMargins Form::frameMarginsNow() const {
  if (windowHandle() && isVisible()) {
    const QMargins own = windowHandle()->frameMargins();
    if (!own.isNull()) return own;
  }
  // Before its first showing a window's frame is not known yet: our other windows' frames are
  // alike.
  if (Application::exists())
    for (const auto& f : Application::instance().forms())
      if (f.get() != this && f->isVisible() && f->windowHandle() && !f->windowHandle()->frameMargins().isNull())
        return f->windowHandle()->frameMargins();
  return {};
}

void Form::placeOnScreen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = frameMarginsNow();
  placedWith_ = frame;
  refinePlacement_ = frame.isNull();
  // The whole window: menu and client area.
  if (scrolled()) setScrolled(false, {});
  layout_->activate();
  const QSize full = size();
  const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
  QSize shown = full;
  if (full.width() > room.width() || full.height() > room.height()) {
    // A scroll bar takes room from the other direction.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    shown = full.boundedTo(room);
    if (full.width() > room.width()) shown.setHeight(std::min(room.height(), shown.height() + bar));
    if (full.height() > room.height()) shown.setWidth(std::min(room.width(), shown.width() + bar));
    setScrolled(true, shown);
  }
  // The frame's outer corner at the layout's position, the window moved in as far as it must for
  // it and its frame to fit; where they cannot, the frame's top-left stays visible.
  const int x = std::max(area.left() + frame.left(), std::min(layoutPos_.x() + frame.left(),
                                                              area.left() + area.width() - frame.right() - shown.width()));
  const int y = std::max(area.top() + frame.top(), std::min(layoutPos_.y() + frame.top(),
                                                            area.top() + area.height() - frame.bottom() - shown.height()));
  setGeometry(QRect(QPoint(x, y), shown));
}

void Form::setScrolled(bool scrolled, QSize size) {
  if (scrolled) {
    if (!scroll_) {
      scroll_ = new QScrollArea(this);
      scroll_->setFrameShape(QFrame::NoFrame);
      scroll_->setWidgetResizable(false);
      scroll_->setFocusPolicy(Qt::NoFocus);
    }
    if (client_->parentWidget() == this) {
      layout_->removeWidget(client_);
      scroll_->setWidget(client_);
      layout_->addWidget(scroll_);
      scroll_->show();
    }
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    setFixedSize(size);
    return;
  }
  if (!scroll_ || client_->parentWidget() == this) return;
  scroll_->takeWidget();
  layout_->removeWidget(scroll_);
  scroll_->hide();
  client_->setParent(this);
  layout_->addWidget(client_);
  client_->show();
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout_->setSizeConstraint(QLayout::SetFixedSize);
}

void Form::setBorderStyle(BorderStyle style) {
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (style == BorderStyle::ToolWindow) {
    flags |= Qt::Tool;
  } else {
    flags |= Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint;
  }
  setWindowFlags(flags);
}

void Form::setColor(Color c) {
  color_ = c;
  const Color shown = renderColor(c);
  QPalette p = client_->palette();
  p.setColor(QPalette::Window, toQColor(shown));
  client_->setPalette(p);
}

void Form::setFont(const FontDef& f) {
  font_ = f;
  QWidget::setFont(qtFont(f));
}

void Form::setMenuBar(QMenuBar* menu) { layout_->setMenuBar(menu); }

void Form::Show() {
  if (Application::exists()) Application::instance().showing(*this);
  // A minimised window comes back as it was.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  // Placed when first shown; afterwards it stays where the user left it.
  if (!placed_) {
    placed_ = true;
    placeOnScreen();
  }
  show();
  raise();
  activateWindow();
}

void Form::Close() { close(); }

void Form::activated() {
  if (onActivate_) Application::dispatch(onActivate_);
}

void Form::registerComponent(std::string_view name, QObject* c) {
  if (!components_.emplace(std::string(name), c).second)
    throw std::logic_error("two components named " + std::string(name));
  c->setObjectName(toQt(name));
}

QObject* Form::component(std::string_view name) const {
  auto it = components_.find(name);
  return it == components_.end() ? nullptr : it->second;
}

bool Form::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  // Placed before the window manager framed it: once the frame is known, placed again with it,
  // so the frame's corner comes to the layout's position.
  if ((e->type() == QEvent::Move || e->type() == QEvent::WindowActivate) && refinePlacement_ && isVisible() &&
      windowHandle() && !windowHandle()->frameMargins().isNull()) {
    refinePlacement_ = false;
    if (windowHandle()->frameMargins() != placedWith_) placeOnScreen();
  }
  if (e->type() == QEvent::WindowActivate && Application::exists()) Application::instance().windowActivated(*this);
  return handled;
}

void Form::closeEvent(QCloseEvent* e) {
  e->accept();
  if (Application::exists() && Application::instance().mainForm() == this) Application::instance().terminate();
}

void Form::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (Application::exists() && !e->spontaneous()) Application::instance().windowHidden(*this);
}

}  // namespace kovo::forms
