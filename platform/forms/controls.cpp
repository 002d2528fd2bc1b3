/*
 * Keeps the neutral side of the controls in step with their native peers. A constructor first
 * registers the control with its window through Control, then copies what it needs from the
 * settings, and makes its peer last. Setters record the new state here and pass it on to the peer,
 * while an edit's or combo box's text and a check box's state live only in the peer and are read
 * back from it. User actions come in through the peer calls, which update the selection or run the
 * click handler.
 */
#include "controls.h"

#include <algorithm>

#include "backend.h"
#include "form.h"

namespace kovo::forms {

// Registration happens before the derived class and its peer exist, so addControl must not call
// controlPeer(). A window's font is copied here; changing it later does not reach this control.
Control::Control(Form& form, const Settings& s)
    : Object(s.name),
      form_(form),
      box_(s.box),
      visible_(s.visible),
      enabled_(s.enabled),
      font_(s.font.value_or(form.font())),
      tab_(s.tab) {
  form.addControl(*this);
}

// The derived part, with its peer, is already destroyed here, so removeControl must not call
// controlPeer() either.
Control::~Control() { form_.removeControl(*this); }

void Control::setBox(const Box& box) {
  box_ = box;
  controlPeer().setBounds(box);
}

void Control::setVisible(bool visible) {
  visible_ = visible;
  controlPeer().setVisible(visible);
}

void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  controlPeer().setEnabled(enabled);
}

void Control::setAccessibleName(const std::string& utf8) {
  accessibleName_ = utf8;
  controlPeer().setAccessibleName(utf8);
}

void Control::setFocus() { controlPeer().setFocus(); }

bool Control::hasFocus() const { return controlPeer().hasFocus(); }

Edit::Edit(Form& form, const Settings& s)
    : Control(form, s), maxLength_(s.maxLength > 0 ? s.maxLength : 0), peer_(backend().makeEdit(*this, s)) {
  // No limit unless the layout sets one.
  if (maxLength_ > 0) peer_->setMaxLength(maxLength_);
  // Goes through setText once the limit is known, so the layout's own text is cut like any other.
  setText(std::string(s.text));
}

Edit::~Edit() = default;

ControlPeer& Edit::controlPeer() const { return *peer_; }

std::string Edit::text() const { return peer_->text(); }

namespace {

// The longest beginning of `utf8` that is at most `limit` UTF-16 units long (the unit a field's
// limit counts in), ending at a whole character.
std::string cutTo(const std::string& utf8, int limit) {
  std::size_t at = 0;
  int units = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The lead byte gives the character's length; only four-byte characters need a surrogate pair,
    // hence two units. With limit 2, "a" followed by an emoji would need 3 units, so just "a" is
    // kept.
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const int needs = bytes == 4 ? 2 : 1;
    if (units + needs > limit) break;
    units += needs;
    at = std::min(utf8.size(), at + bytes);
  }
  return utf8.substr(0, at);
}

}  // namespace

// The limit holds for the program's text as for the user's typing.
void Edit::setText(const std::string& utf8) {
  peer_->setText(maxLength_ > 0 ? cutTo(utf8, maxLength_) : utf8);
}

namespace {

// Owned strings, so the items do not depend on the settings' views staying alive.
std::vector<std::string> copies(const std::vector<std::string_view>& items) {
  return std::vector<std::string>(items.begin(), items.end());
}

}  // namespace

// The selection is settled before the peer is made, because the peer reads itemIndex() while being
// built. With three items, 0 to 2 are accepted and anything else becomes -1.
ComboBox::ComboBox(Form& form, const Settings& s)
    : Control(form, s),
      items_(copies(s.items)),
      prompt_(s.text),
      selected_(s.itemIndex >= 0 && s.itemIndex < static_cast<int>(s.items.size()) ? s.itemIndex : -1),
      peer_(backend().makeComboBox(*this, s)) {}

ComboBox::~ComboBox() = default;

ControlPeer& ComboBox::controlPeer() const { return *peer_; }

std::string ComboBox::text() const { return peer_->text(); }

// An item is selected from the list (a click, the arrow keys, the wheel) or by the program; the
// user's typing selects none.
void ComboBox::peerPicked(int index) { selected_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1; }

void ComboBox::peerTyped() { selected_ = -1; }

RadioGroup::RadioGroup(Form& form, const Settings& s)
    : Control(form, s), caption_(s.text), items_(copies(s.items)), peer_(backend().makeRadioGroup(*this, s)) {
  // The peer was made with nothing selected; this range-checks the layout's choice and shows it.
  setItemIndex(s.itemIndex);
}

RadioGroup::~RadioGroup() = default;

ControlPeer& RadioGroup::controlPeer() const { return *peer_; }

void RadioGroup::setItemIndex(int index) {
  index_ = index >= 0 && index < count() ? index : -1;
  peer_->setChecked(index_);
}

std::string RadioGroup::itemAccessibleName(int index) const {
  if (index < 0 || index >= count()) return {};
  return caption_ + ": " + items_[static_cast<std::size_t>(index)];
}

// With height 80 and three items, each row gets 60 / 3 = 20 pixels, so item 1 starts at 16 + 20 +
// 1 = 37. The index is not checked here.
Box RadioGroup::itemBox(int index) const {
  constexpr int kTop = 16, kBottom = 4, kItemHeight = 17;
  const int n = count();
  const int row = n > 0 ? (box().height - kTop - kBottom) / n : 0;
  return Box{8, kTop + index * row + (row - kItemHeight) / 2, box().width - 12, kItemHeight};
}

// A report of the item already selected is dropped, so it does not run the handler. The index is
// stored first so that the handler sees the new choice.
void RadioGroup::peerChose(int index) {
  if (index == index_ || index < 0 || index >= count()) return;
  index_ = index;
  if (onClick_) onClick_();
}

CheckBox::CheckBox(Form& form, const Settings& s) : Control(form, s), peer_(backend().makeCheckBox(*this, s)) {}

CheckBox::~CheckBox() = default;

ControlPeer& CheckBox::controlPeer() const { return *peer_; }

bool CheckBox::checked() const { return peer_->checked(); }

void CheckBox::setChecked(bool checked) { peer_->setChecked(checked); }

void CheckBox::peerClicked() {
  if (onClick_) onClick_();
}

Button::Button(Form& form, const Settings& s) : Control(form, s), caption_(s.text), peer_(backend().makeButton(*this, s)) {}

Button::~Button() = default;

ControlPeer& Button::controlPeer() const { return *peer_; }

void Button::peerClicked() {
  if (onClick_) onClick_();
}

}  // namespace kovo::forms
