/*
 * Keeps the neutral side of a window. The setters store a value and pass it on to the backend's
 * peer, while showing, closing and visibility are left to the peer itself. What the peer reports
 * comes back through the peer methods, which tell the application if there is one.
 */
#include "form.h"

#include <algorithm>
#include <stdexcept>

#include "application.h"
#include "backend.h"
#include "controls.h"

namespace kovo::forms {

// The colour is set in the body because peer_ is declared before color_, which has no value yet
// while the peer is made.
Form::Form() : peer_(backend().makeForm(*this)) { peer_->setColor(renderColor(color_)); }

// Taken down by hand, as a vector promises no order for destroying its elements. peer_ is still
// alive meanwhile, and with controls_ emptied first a removeControl call finds nothing to erase.
Form::~Form() {
  // The later components first: they may refer to the earlier ones (a menu item to its menu).
  controls_.clear();
  while (!owned_.empty()) owned_.pop_back();
}

void Form::setCaption(const std::string& utf8) {
  caption_ = utf8;
  peer_->setCaption(utf8);
}

void Form::setBounds(int left, int top, int clientWidth, int clientHeight) {
  bounds_ = Box{left, top, clientWidth, clientHeight};
  peer_->setBounds(bounds_);
}

void Form::setBorderStyle(BorderStyle style) {
  border_ = style;
  peer_->setBorderStyle(style);
}

void Form::setColor(Color c) {
  color_ = c;
  peer_->setColor(renderColor(c));
}

void Form::setFont(const FontDef& f) {
  font_ = f;
  peer_->setFont(f);
}

void Form::setName(std::string_view name) {
  setObjectName(name);
  peer_->setName(std::string(name));
}

void Form::Show() {
  if (Application::exists()) Application::instance().showing(*this);
  peer_->show();
}

void Form::Close() { peer_->close(); }

bool Form::visible() const { return peer_->visible(); }

void Form::activated() {
  if (onActivate_) Application::dispatch(onActivate_);
}

Object* Form::registerComponent(std::string_view name, std::unique_ptr<Object> c) {
  Object* added = c.get();
  // A second component of the same name is refused before owned_ takes it, so it dies with `c` and
  // the first keeps the name.
  if (!components_.emplace(std::string(name), added).second)
    throw std::logic_error("two components named " + std::string(name));
  owned_.push_back(std::move(c));
  return added;
}

void Form::removeControl(Control& c) { std::erase(controls_, &c); }

Object* Form::component(std::string_view name) const {
  auto it = components_.find(name);
  return it == components_.end() ? nullptr : it->second;
}

void Form::peerActivated() {
  if (Application::exists()) Application::instance().windowActivated(*this);
}

void Form::peerClosing() {
  // Closing the main window ends the program.
  if (Application::exists() && Application::instance().mainForm() == this) Application::instance().terminate();
}

void Form::peerHidden() {
  if (Application::exists()) Application::instance().windowHidden(*this);
}

}  // namespace kovo::forms
