/*
 * Puts a form on the desktop as a fixed-size Qt window and reports its activation, closing and
 * hiding back to the form that owns it. The form drives a peer, which forwards to the window
 * widget; the widget keeps the controls' client area in a layout, below a menu bar if one is set.
 * The size and layout position must be set before the first showing, because that is when the
 * window is fitted to the screen. A client area too big for the screen moves into a scroll area.
 * Placement may run a second time, once the real frame margins are known.
 */
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "forms/application.h"
#include "qt_backend.h"
#include "qt_fonts.h"
#include "qt_peers.h"
#include "qt_text.h"

namespace kovo::forms::qt {

FormWidget::FormWidget(Form& owner)
    : QWidget(nullptr), owner_(owner), layout_(new QVBoxLayout(this)), client_(new QWidget(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // The window takes its size from the layout, so a new client size or menu bar resizes it without
  // further calls.
  layout_->setSizeConstraint(QLayout::SetFixedSize);
  layout_->addWidget(client_);
  // Without this the client area would not paint the palette colour that setColor gives it.
  client_->setAutoFillBackground(true);
}

FormWidget::~FormWidget() = default;

void FormWidget::setClientSize(int width, int height, QPoint layoutPos) {
  client_->setFixedSize(width, height);
  layoutPos_ = layoutPos;
  move(layoutPos);
}

// Null margins mean that no frame is known yet, neither this window's nor another's.
QMargins FormWidget::frameMarginsNow() const {
  if (windowHandle() && isVisible()) {
    const QMargins own = windowHandle()->frameMargins();
    if (!own.isNull()) return own;
  }
  // Before its first showing a window's frame is not known yet: our other windows' frames are
  // alike.
  if (Application::exists())
    for (const auto& f : Application::instance().forms()) {
      const FormWidget* w = widgetOf(*f);
      if (w != this && w->isVisible() && w->windowHandle() && !w->windowHandle()->frameMargins().isNull())
        return w->windowHandle()->frameMargins();
    }
  return {};
}

void FormWidget::placeOnScreen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = frameMarginsNow();
  placedWith_ = frame;
  // Null margins make this placement provisional: event() repeats it when the window manager
  // reports a frame.
  refinePlacement_ = frame.isNull();
  // The whole window: menu and client area.
  if (scrolled()) setScrolled(false, {});
  // Scrolling is undone and the layout activated first, so that size() is the full size and not an
  // earlier, reduced one.
  layout_->activate();
  const QSize full = size();
  const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
  QSize shown = full;
  if (full.width() > room.width() || full.height() > room.height()) {
    // A scroll bar takes room from the other direction.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With room for 1000x700, a bar of 16 and a full size of 800x900, the height is cut to 700 and
    // the width grows to 816, so the vertical bar covers none of the client area.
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
  // setGeometry leaves the frame out, hence the margins in x and y. On a 1000 wide area starting
  // at 0, with side margins of 4, a 300 wide window laid out at 900 gets x = min(904, 696) = 696,
  // and its frame ends exactly at 1000.
  setGeometry(QRect(QPoint(x, y), shown));
}

// Moves the client area between the layout and the scroll area; its parent tells which of the two
// holds it. Repeating a call is harmless: true again only applies the new size, false again
// returns early. The size is ignored when scrolled is false.
void FormWidget::setScrolled(bool scrolled, QSize size) {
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
    // The layout's fixed-size constraint has to go first, or it would override the reduced size.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    setFixedSize(size);
    return;
  }
  if (!scroll_ || client_->parentWidget() == this) return;
  // takeWidget hands the client area back, so the scroll area no longer owns it; the empty scroll
  // area is kept for the next time.
  scroll_->takeWidget();
  layout_->removeWidget(scroll_);
  scroll_->hide();
  client_->setParent(this);
  layout_->addWidget(client_);
  // setParent hides a widget, so it must be shown again.
  client_->show();
  // Lifts the limits that setFixedSize left behind before the layout governs the size again.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  layout_->setSizeConstraint(QLayout::SetFixedSize);
}

void FormWidget::setMenuBar(QMenuBar* menu) { layout_->setMenuBar(menu); }

void FormWidget::showNow() {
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

bool FormWidget::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  // Placed before the window manager framed it: once the frame is known, placed again with it,
  // so the frame's corner comes to the layout's position.
  if ((e->type() == QEvent::Move || e->type() == QEvent::WindowActivate) && refinePlacement_ && isVisible() &&
      windowHandle() && !windowHandle()->frameMargins().isNull()) {
    // Cleared before placing, because placing moves the window and the resulting Move event comes
    // back through here.
    refinePlacement_ = false;
    if (windowHandle()->frameMargins() != placedWith_) placeOnScreen();
  }
  if (e->type() == QEvent::WindowActivate) owner_.peerActivated();
  return handled;
}

void FormWidget::closeEvent(QCloseEvent* e) {
  e->accept();
  owner_.peerClosing();
}

void FormWidget::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Spontaneous hides come from the window system, as when the user minimises the window; the
  // owner hears only of those the program causes.
  if (!e->spontaneous()) owner_.peerHidden();
}

namespace {

// Owns the window, which has no Qt parent to delete it.
class QtFormPeer : public FormPeer {
 public:
  explicit QtFormPeer(Form& owner) : w_(new FormWidget(owner)) {}
  ~QtFormPeer() override { delete w_; }
  FormWidget* widget() const { return w_; }

  void setName(const std::string& name) override { w_->setObjectName(toQt(name)); }
  void setCaption(const std::string& utf8) override { w_->setWindowTitle(toQt(utf8)); }
  void setBorderStyle(BorderStyle style) override {
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (style == BorderStyle::ToolWindow) {
      flags |= Qt::Tool;
    } else {
      flags |= Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    }
    // Qt hides a visible window when its flags change, so it needs showing again afterwards.
    w_->setWindowFlags(flags);
  }
  void setBounds(const Box& box) override { w_->setClientSize(box.width, box.height, QPoint(box.left, box.top)); }
  void setColor(Color color) override {
    QPalette p = w_->client()->palette();
    p.setColor(QPalette::Window, toQColor(color));
    w_->client()->setPalette(p);
  }
  void setFont(const FontDef& font) override { w_->setFont(qtFont(font)); }
  void setIcon(const Bitmap& image, std::span<const std::byte>) override {
    w_->setWindowIcon(QIcon(QPixmap::fromImage(toQImage(image))));
  }
  void show() override { w_->showNow(); }
  void close() override { w_->close(); }
  bool visible() const override { return w_->isVisible(); }
  void activate() override {
    w_->raise();
    w_->activateWindow();
  }
  void setTabChain(const std::vector<ControlPeer*>& chain) override {
    std::vector<QWidget*> widgets;
    for (ControlPeer* peer : chain) {
      auto* holder = dynamic_cast<WidgetHolder*>(peer);
      if (!holder) continue;
      // A radio group is one stop: its buttons follow each other.
      if (auto* group = dynamic_cast<RadioGroupWidget*>(holder->qwidget())) {
        for (int i = 0; i < group->count(); ++i) widgets.push_back(group->button(i));
      } else {
        widgets.push_back(holder->qwidget());
      }
    }
    // Links neighbours in pairs: an edit A, a group with buttons 1 and 2 and an edit B give A-1,
    // 1-2 and 2-B. Fewer than two widgets leave the order alone.
    for (std::size_t i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
  }
  void descriptionChanged() override { accessibleDescriptionChanged(*w_); }

 private:
  FormWidget* w_;
};

}  // namespace

std::unique_ptr<FormPeer> makeFormPeer(Form& owner) { return std::make_unique<QtFormPeer>(owner); }

// The cast is unchecked, so the form's peer must be one that makeFormPeer made.
FormWidget* widgetOf(const Form& form) { return static_cast<QtFormPeer&>(form.peer()).widget(); }

// Gives null for a null pointer and for a window that is not a FormWidget.
Form* formOf(const QWidget* window) {
  auto* w = dynamic_cast<const FormWidget*>(window);
  return w ? &w->owner() : nullptr;
}

}  // namespace kovo::forms::qt
