#include "palette.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "qt_peers.h"
#include "qt_text.h"

namespace kovo::forms {
namespace {

double channel(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

void setRole(QWidget& w, QPalette::ColorRole role, const QColor& c) {
  QPalette p = w.palette();
  p.setColor(role, c);
  w.setPalette(p);
}

// The ground a control is drawn on: where a focus ring inside it lies.
QPalette::ColorRole groundOf(const QWidget& w) {
  if (qobject_cast<const QRadioButton*>(&w) || qobject_cast<const QCheckBox*>(&w)) return QPalette::Window;
  if (qobject_cast<const QLineEdit*>(&w)) return QPalette::Base;
  return QPalette::Button;
}

// Draws a one-pixel ring in the colour that stands out most on the control's ground once the
// control has painted itself, whenever it has the focus: the style's own focus frame is faint on
// dark grounds and, on a button, waits for the first Tab.
class FocusRing : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || busy_) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->hasFocus()) return false;
    busy_ = true;
    watched->event(e);  // the control's own paint first
    busy_ = false;
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(contrastingColor(w->palette().color(groundOf(*w))), 1));
    p.setBrush(Qt::NoBrush);
    // Radio items and the check box: round the item and its text; the framed controls: just
    // inside their frame.
    const bool framed = groundOf(*w) != QPalette::Window;
    p.drawRect(w->rect().adjusted(framed ? 2 : 0, framed ? 2 : 0, framed ? -3 : -1, framed ? -3 : -1));
    return true;
  }

 private:
  bool busy_ = false;
};

// Once per control (keepContrast runs once for each), owned by it.
void addFocusRing(QWidget& w) { w.installEventFilter(new FocusRing(&w)); }

// A radio or check mark: black on a white box, whatever the theme's field colours.
void fixMarks(QAbstractButton& b) {
  setRole(b, QPalette::Base, Qt::white);
  setRole(b, QPalette::Text, Qt::black);
  addFocusRing(b);
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor contrastingColor(const QColor& ground) {
  return contrastRatio(ground, Qt::black) >= contrastRatio(ground, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

void keepContrast(QWidget& control, const Settings& s) {
  if (auto* edit = dynamic_cast<qt::EditWidget*>(&control)) {
    // A fixed text colour on the theme's field colour may vanish (black on a dark field): the
    // field under it is fixed too.
    if (s.color) setRole(*edit, QPalette::Base, contrastingColor(toQColor(*s.color)));
    addFocusRing(*edit);
  } else if (auto* group = dynamic_cast<qt::RadioGroupWidget*>(&control)) {
    for (int i = 0; i < group->count(); ++i) fixMarks(*group->button(i));
  } else if (auto* check = dynamic_cast<qt::CheckBoxWidget*>(&control)) {
    fixMarks(*check);
  } else if (dynamic_cast<qt::ComboWidget*>(&control) || dynamic_cast<qt::ButtonWidget*>(&control)) {
    addFocusRing(control);
  }
}

}  // namespace kovo::forms
