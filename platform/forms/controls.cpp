#include "controls.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "fonts.h"
#include "form.h"
#include "qt_text.h"

namespace kovo::forms {
namespace {

void setForeground(QWidget& w, QPalette::ColorRole role, Color c) {
  QPalette p = w.palette();
  p.setColor(role, toQColor(c));
  w.setPalette(p);
}

// Every row of a drop-down list exactly as high as the layout says (layout pixels, which Qt
// scales with the screen).
class FixedRowHeight : public QStyledItemDelegate {
 public:
  FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

}  // namespace

void placeControl(QWidget& w, Form&, const Settings& s) {
  w.setGeometry(s.box.left, s.box.top, s.box.width, s.box.height);
  if (s.font) w.setFont(qtFont(*s.font));
  w.setVisible(s.visible);
  w.setEnabled(s.enabled);
}

Edit::Edit(Form& form, const Settings& s) : LineEdit(form.client()) {
  placeControl(*this, form, s);
  // No limit unless the layout sets one.
  if (s.maxLength > 0) setMaxLength(s.maxLength);
  if (s.color) setForeground(*this, QPalette::Text, *s.color);
  LineEdit::setText(toQt(s.text));
}

std::string Edit::text() const { return fromQt(QLineEdit::text()); }

void Edit::setText(const std::string& utf8) { LineEdit::setText(toQt(utf8)); }

ComboBox::ComboBox(Form& form, const Settings& s) : QComboBox(form.client()) {
  placeControl(*this, form, s);
  setEditable(true);
  // The edit fields' own control, with their rule: no length limit, and a cost that follows
  // the text.
  setLineEdit(new LineEdit(this));
  setInsertPolicy(QComboBox::NoInsert);
  // Typed text stays what was typed: no completion, and no item chosen because the text
  // matches one (Qt does that when editing ends).
  setCompleter(nullptr);
  QObject::disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  setMaxVisibleItems(kVisibleRows);
  if (s.itemHeight > 0) {
    setItemDelegate(new FixedRowHeight(s.itemHeight, this));
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
  }
  for (std::string_view item : s.items) addItem(toQt(item));
  setCurrentIndex(s.itemIndex);
  selected_ = currentIndex();
  if (s.itemIndex < 0) setEditText(toQt(s.text));
  // A prompt wider than the box shows its beginning, not its end.
  if (QLineEdit* edit = lineEdit()) edit->setCursorPosition(0);
  // An item is selected from the list (a click, the arrow keys, the wheel) or by the program;
  // the user's typing selects none.
  QObject::connect(this, &QComboBox::currentIndexChanged, this, [this](int index) { selected_ = index; });
  QObject::connect(this, &QComboBox::activated, this, [this](int index) { selected_ = index; });
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] { selected_ = -1; });
}

int ComboBox::itemIndex() const { return selected_; }

std::string ComboBox::text() const { return fromQt(currentText()); }

RadioGroup::RadioGroup(Form& form, const Settings& s) : QGroupBox(toQt(s.text), form.client()), group_(new QButtonGroup(this)) {
  placeControl(*this, form, s);
  if (s.color) setForeground(*this, QPalette::WindowText, *s.color);
  group_->setExclusive(true);
  // The items share the space below the caption in equal rows.
  const int n = static_cast<int>(s.items.size());
  const int top = 16, bottom = 4;
  const int row = n > 0 ? (s.box.height - top - bottom) / n : 0;
  for (int i = 0; i < n; ++i) {
    auto* b = new QRadioButton(toQt(s.items[static_cast<std::size_t>(i)]), this);
    b->setGeometry(8, top + i * row + (row - 17) / 2, s.box.width - 12, 17);
    b->setAccessibleName(toQt(s.text) + QStringLiteral(": ") + b->text());
    group_->addButton(b, i);
    buttons_.push_back(b);
  }
  setItemIndex(s.itemIndex);
  QObject::connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (!checked || id == index_) return;
    index_ = id;
    if (onClick_) onClick_();
  });
}

void RadioGroup::setItemIndex(int index) {
  index_ = index >= 0 && index < count() ? index : -1;
  const QSignalBlocker block(group_);
  if (index_ >= 0) {
    buttons_[static_cast<std::size_t>(index_)]->setChecked(true);
  } else if (QAbstractButton* b = group_->checkedButton()) {
    group_->setExclusive(false);
    b->setChecked(false);
    group_->setExclusive(true);
  }
}

void RadioGroup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An etched frame, a dark line with a light one inside it, seen on any window colour.
  const QRect frame = rect().adjusted(0, kFrameTop, -1, -1);
  p.setPen(QColor(128, 128, 128));
  p.drawRect(frame.adjusted(0, 0, -1, -1));
  p.setPen(QColor(255, 255, 255));
  p.drawRect(frame.adjusted(1, 1, 0, 0));
  // The caption sits on the top line over a gap of the window's colour, its text cell at the
  // top of the group, as a label's would be.
  const QString caption = title();
  if (caption.isEmpty()) return;
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(caption);
  p.fillRect(QRect(kCaptionLeft - 1, 0, textWidth + 2, BitmapFont::kCellHeight), palette().color(QPalette::Window));
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.setFont(font());
  p.drawText(QPoint(kCaptionLeft, BitmapFont::kBaseline), caption);
}

QRadioButton* RadioGroup::button(int index) const {
  return index >= 0 && index < count() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

CheckBox::CheckBox(Form& form, const Settings& s) : QCheckBox(toQt(s.text), form.client()) {
  placeControl(*this, form, s);
  if (s.color) setForeground(*this, QPalette::WindowText, *s.color);
  setChecked(false);
}

void CheckBox::onEvent(std::function<void()> handler) {
  QObject::connect(this, &QCheckBox::clicked, this, [h = std::move(handler)] { h(); });
}

Button::Button(Form& form, const Settings& s) : QPushButton(toQt(s.text), form.client()) {
  placeControl(*this, form, s);
  setAutoDefault(false);
}

void Button::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    e->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(e);
}

void Button::onEvent(std::function<void()> handler) {
  QObject::connect(this, &QPushButton::clicked, this, [h = std::move(handler)] { h(); });
}

}  // namespace kovo::forms
