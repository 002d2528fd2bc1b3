/*
 * Turns a caption into pixels. Setting the caption converts it to Windows-1252, fits the box to
 * the text's width and has the peer repaint; rendering then draws the stored bytes, cut to the
 * part asked for. The constructor goes the same way, so the peer must exist before the first
 * caption is set.
 */
#include "label.h"

#include <algorithm>

#include "backend.h"
#include "fonts.h"
#include "form.h"
#include "graphics/cp1252.h"

namespace kovo::forms {

Box intersected(const Box& a, const Box& b) {
  const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
  const int right = std::min(a.left + a.width, b.left + b.width), bottom = std::min(a.top + a.height, b.top + b.height);
  // Boxes that only touch count as empty too.
  if (right <= left || bottom <= top) return Box{left, top, 0, 0};
  return Box{left, top, right - left, bottom - top};
}

Label::Label(Form& form, const Settings& s)
    : Control(form, s),
      color_(s.color.value_or(clWindowText)),
      align_(s.align),
      transparent_(s.transparent),
      anchorX_(s.align == Align::Right ? s.box.left + s.box.width : s.box.left),
      peer_(backend().makeLabel(*this)) {
  setCaption(std::string(s.text));
  peer_->setVisible(s.visible);
}

Label::~Label() = default;

ControlPeer& Label::controlPeer() const { return *peer_; }

void Label::setCaption(const std::string& utf8) {
  caption_ = utf8;
  cp1252_ = utf8ToCp1252(utf8);
  peer_->setAccessibleName(utf8);
  fitToText();
  peer_->invalidate();
  // Assistive technology hears of the window's description made from it.
  if (form().hasDescriber()) form().peer().descriptionChanged();
}

void Label::fitToText() {
  const int w = bitmapFont(font()).textWidth(cp1252_);
  const int h = BitmapFont::kCellHeight;
  // Counted from the anchor, not from the current box, so repeated changes do not drift: with the
  // right edge at 150, a text 30 wide starts at 120 and one 60 wide at 90.
  const int left = align_ == Align::Right ? anchorX_ - w : anchorX_;
  setBox(Box{left, box().top, w, h});
}

Color Label::backColor() const { return renderColor(form().color()); }

Box Label::visiblePart() const {
  const Box own{0, 0, box().width, box().height};
  // The client area is moved into label coordinates: a label at left -20 and 300 wide, in a client
  // area 200 wide, shows its pixels 20 to 220.
  return intersected(own, Box{-box().left, -box().top, form().clientWidth(), form().clientHeight()});
}

Bitmap Label::render() const { return render(visiblePart()); }

Bitmap Label::render(const Box& part) const {
  // Only the part asked for, within the label: a text may be far wider than any bitmap can be.
  const Box r = intersected(part, Box{0, 0, box().width, box().height});
  if (r.width <= 0 || r.height <= 0) return {};
  const Color back = transparent_ ? Color{0} : opaque(backColor());
  Bitmap b(r.width, r.height, back);
  // The text starts left of and above the bitmap by the part's offset, so the part's first pixel
  // lands at 0, 0.
  bitmapFont(font()).draw(b, -r.left, -r.top, cp1252_, opaque(color_));
  return b;
}

}  // namespace kovo::forms
