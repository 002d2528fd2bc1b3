#include "form.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>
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
  move(left, top);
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
