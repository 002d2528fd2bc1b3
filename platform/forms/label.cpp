#include "label.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

#include "accessibility.h"
#include "fonts.h"
#include "form.h"
#include "graphics/cp1252.h"
#include "paint_crisp.h"
#include "qt_text.h"

namespace kovo::forms {

Label::Label(Form& form, const Settings& s)
    : QWidget(form.client()),
      form_(form),
      font_(s.font.value_or(form.font())),
      color_(s.color.value_or(clWindowText)),
      align_(s.align),
      transparent_(s.transparent),
      anchorX_(s.align == Align::Right ? s.box.left + s.box.width : s.box.left) {
  move(s.box.left, s.box.top);
  setCaption(std::string(s.text));
  setVisible(s.visible);
}

void Label::setCaption(const std::string& utf8) {
  caption_ = utf8;
  cp1252_ = utf8ToCp1252(utf8);
  setAccessibleName(toQt(utf8));
  fitToText();
  update();
  // Assistive technology hears of the new text, and of the window's description made from it.
  QAccessibleEvent named(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  accessibleDescriptionChanged(*this);
}

void Label::fitToText() {
  const int w = bitmapFont(font_).textWidth(cp1252_);
  const int h = BitmapFont::kCellHeight;
  const int left = align_ == Align::Right ? anchorX_ - w : anchorX_;
  setGeometry(left, y(), w, h);
}

QRect Label::visiblePart() const {
  QRect part = rect();
  if (const QWidget* parent = parentWidget()) part &= QRect(mapFromParent(QPoint(0, 0)), parent->size());
  return part;
}

QImage Label::render() const { return render(visiblePart()); }

QImage Label::render(const QRect& part) const {
  // Only the part asked for, within the label: a text may be far wider than any bitmap can be.
  const QRect r = part & rect();
  if (r.isEmpty()) return {};
  const Color back = transparent_ ? Color{0} : opaque(renderColor(form_.color()));
  Bitmap b(r.width(), r.height(), back);
  bitmapFont(font_).draw(b, -r.x(), -r.y(), cp1252_, opaque(color_));
  return toQImage(b);
}

void Label::paintEvent(QPaintEvent* e) {
  // A paint must not fail: what cannot be drawn stays undrawn.
  try {
    if (!wholeScale(*this)) {
      // On a fractional scale the caption is drawn as the controls draw their text.
      const Color back = renderColor(form_.color());
      paintOutlineText(*this, e->rect() & visiblePart(), font_, cp1252_,
                       toQColor(color_),
                       transparent_ ? std::nullopt : std::optional<QColor>(toQColor(back)));
      return;
    }
    const QRect part = e->rect() & visiblePart();
    const QImage img = render(part);
    if (img.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(part.topLeft(), img.size()), img);
  } catch (const std::exception&) {
  }
}

}  // namespace kovo::forms
