/*
 * Builds the Qt side of each control, menu item and timer and carries calls both ways. A maker
 * creates the widget inside its window and wraps it in a peer; the neutral object then acts on the
 * widget through the peer, while the widget's signals call the owner's peer... methods. Changes
 * made by the program are mostly kept from coming back as user actions, by the choice of signal or
 * by blocking it. The widgetOf functions at the end lead from a neutral object back to its widget,
 * and work only once its peer exists.
 */
#include <QAbstractItemView>
#include <QAccessible>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <type_traits>

#include "forms/fonts.h"
#include "palette.h"
#include "qt_backend.h"
#include "qt_fonts.h"
#include "qt_peers.h"
#include "qt_text.h"

namespace kovo::forms::qt {

// To be called once per widget, after it is built: keepContrast installs a new focus ring at every
// call, and for a radio group it goes through the buttons, which must exist by then.
template <class W, class P>
void ControlPeerOf<W, P>::layoutRowDone(const Settings& s) {
  keepContrast(*w_, s);
}

namespace {

void setForeground(QWidget& w, QPalette::ColorRole role, Color c) {
  // The palette is copied, changed and set back, so the other roles stay. setColor without a group
  // covers the disabled state too: a fixed colour shows on a disabled control as well.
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
    // The width stays what Qt measures; only the height is replaced.
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

// Position, size, visibility, enabled state, font and colour of a Qt control from its settings.
void placeControl(QWidget& w, const Settings& s) {
  w.setGeometry(s.box.left, s.box.top, s.box.width, s.box.height);
  // Without a font in the settings the control keeps the one it gets from the application.
  if (s.font) w.setFont(qtFont(*s.font));
  // Set explicitly either way: a child added to a window already on screen stays hidden until
  // shown, and one hidden here stays hidden when its window appears.
  w.setVisible(s.visible);
  w.setEnabled(s.enabled);
}

// Controls are children of the window's client area, so their layout positions count from its
// corner. The form's peer must already exist.
QWidget* clientOf(const Control& c) { return widgetOf(c.form())->client(); }

class QtEditPeer : public ControlPeerOf<EditWidget, EditPeer> {
 public:
  using ControlPeerOf::ControlPeerOf;
  std::string text() const override { return fromQt(w_->QLineEdit::text()); }
  void setText(const std::string& utf8) override { w_->setText(toQt(utf8)); }
  void setMaxLength(int n) override { w_->setMaxLength(n); }
};

class QtComboPeer : public ControlPeerOf<ComboWidget, ComboPeer> {
 public:
  using ControlPeerOf::ControlPeerOf;
  std::string text() const override { return fromQt(w_->currentText()); }
  // setEditText does not raise textEdited, so text set by the program never reaches the owner as
  // peerTyped.
  void setText(const std::string& utf8) override { w_->setEditText(toQt(utf8)); }
  int count() const override { return w_->count(); }
  void setAccessibleName(const std::string& utf8) override {
    w_->setAccessibleName(toQt(utf8));
    // A combo box's edit field is read on its own too: it goes by the box's name.
    if (QLineEdit* edit = w_->lineEdit()) edit->setAccessibleName(w_->accessibleName());
  }
};

class QtRadioPeer : public ControlPeerOf<RadioGroupWidget, RadioPeer> {
 public:
  using ControlPeerOf::ControlPeerOf;
  // Goes through RadioGroupWidget::setChecked, which blocks the group's signal, so the owner is
  // not told of its own change.
  void setChecked(int index) override { w_->setChecked(index); }
};

class QtCheckPeer : public ControlPeerOf<CheckBoxWidget, CheckPeer> {
 public:
  using ControlPeerOf::ControlPeerOf;
  bool checked() const override { return w_->isChecked(); }
  // The widget reports only `clicked`, which setChecked does not raise, so the owner hears nothing
  // back.
  void setChecked(bool checked) override { w_->setChecked(checked); }
};

class QtButtonPeer : public ControlPeerOf<ButtonWidget, ButtonPeer> {
 public:
  using ControlPeerOf::ControlPeerOf;
  void setText(const std::string& utf8) override { w_->setText(toQt(utf8)); }
};

template <class W>
class QtPaintedPeer : public ControlPeerOf<W, PaintedPeer> {
 public:
  using ControlPeerOf<W, PaintedPeer>::ControlPeerOf;
  // update() only schedules a paint; several calls before the next one are merged.
  void invalidate() override { this->w_->update(); }
  void setAccessibleName(const std::string& utf8) override {
    this->w_->setAccessibleName(toQt(utf8));
    // Assistive technology hears of a label's new text.
    if constexpr (std::is_same_v<W, LabelWidget>) {
      // LabelAccessible answers with the owner's caption, not the name set above, so the caption
      // must already be the new one when this event goes out.
      QAccessibleEvent named(this->w_.data(), QAccessible::NameChanged);
      QAccessible::updateAccessibility(&named);
    }
  }
};

class QtMenuBarPeer : public ControlPeerOf<MenuBarWidget, MenuBarPeer> {
 public:
  using ControlPeerOf::ControlPeerOf;
};

// Holds the action through a QPointer, which turns null if the window, the action's parent, is
// destroyed first; the destructor then has nothing left to delete.
class QtMenuItemPeer : public MenuItemPeer {
 public:
  explicit QtMenuItemPeer(MenuAction* action) : action_(action) {}
  ~QtMenuItemPeer() override {
    // The drop-down is a child of the menu bar, not of the action, so deleting the action alone
    // would leave it behind. It goes first, while the action can still name it.
    if (action_) delete action_->dropDown();
    delete action_.data();
  }
  MenuAction* action() const { return action_.data(); }

 private:
  QPointer<MenuAction> action_;
};

// The timer is a child of the window, so it may be gone before this peer; the QPointer is null
// then and the delete does nothing.
class QtTimerPeer : public TimerPeer {
 public:
  explicit QtTimerPeer(TimerObject* timer) : timer_(timer) {}
  ~QtTimerPeer() override { delete timer_.data(); }
  TimerObject* timer() const { return timer_.data(); }
  void start(int intervalMs) override {
    timer_->setInterval(intervalMs);
    // On a timer already running this starts the wait again, so a full interval passes before the
    // next tick.
    timer_->start();
  }
  void stop() override { timer_->stop(); }
  bool running() const override { return timer_->isActive(); }

 private:
  QPointer<TimerObject> timer_;
};

}  // namespace

// The order matters: the line edit is replaced before anything is set on it, and the owner's
// signals are connected last, so that filling the list and choosing the first index do not reach
// the owner as picks.
ComboWidget::ComboWidget(ComboBox& owner, const Settings& s, QWidget* parent) : QComboBox(parent), owner_(owner) {
  placeControl(*this, s);
  setEditable(true);
  // The edit fields' own control, with their rule: no length limit, and a cost that follows
  // the text.
  setLineEdit(new LineEdit(this));
  // Pressing Enter in the field does not add its text to the list.
  setInsertPolicy(QComboBox::NoInsert);
  // Typed text stays what was typed: no completion, and no item chosen because the text
  // matches one (Qt does that when editing ends).
  setCompleter(nullptr);
  QObject::disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  setMaxVisibleItems(ComboBox::kVisibleRows);
  // A height of zero leaves the rows to Qt's own delegate.
  if (s.itemHeight > 0) {
    setItemDelegate(new FixedRowHeight(s.itemHeight, this));
    // Lets the list measure one row and use that for the rest, which holds because the delegate
    // gives them one height.
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
  }
  for (const std::string& item : owner.items()) addItem(toQt(item));
  // Adding to an empty box makes Qt select the first item, so the owner's index is set after the
  // items; -1 clears the choice.
  setCurrentIndex(owner.itemIndex());
  // The prompt is only text in the field: no item is current while it shows.
  if (owner.itemIndex() < 0) setEditText(toQt(owner.prompt()));
  // A prompt wider than the box shows its beginning, not its end.
  if (QLineEdit* edit = lineEdit()) edit->setCursorPosition(0);
  // Both signals are needed. Choosing row 3 while row 1 is current raises both, so peerPicked(3)
  // comes twice; choosing row 3 again raises only `activated`. peerPicked must therefore bear
  // repeats, and also -1, which currentIndexChanged sends when the choice is cleared.
  QObject::connect(this, &QComboBox::currentIndexChanged, this, [this](int index) { owner_.peerPicked(index); });
  QObject::connect(this, &QComboBox::activated, this, [this](int index) { owner_.peerPicked(index); });
  // textEdited comes from the user's editing only, not from text set by code.
  QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] { owner_.peerTyped(); });
}

RadioGroupWidget::RadioGroupWidget(RadioGroup& owner, const Settings& s, QWidget* parent)
    : QGroupBox(toQt(s.text), parent), owner_(owner), group_(new QButtonGroup(this)) {
  placeControl(*this, s);
  if (s.color) setForeground(*this, QPalette::WindowText, *s.color);
  group_->setExclusive(true);
  for (int i = 0; i < owner.count(); ++i) {
    auto* b = new QRadioButton(toQt(owner.items()[static_cast<std::size_t>(i)]), this);
    const Box at = owner.itemBox(i);
    b->setGeometry(at.left, at.top, at.width, at.height);
    b->setAccessibleName(toQt(owner.itemAccessibleName(i)));
    // The button's id is its item index, so idToggled hands the owner an index, and buttons_ is in
    // the same order.
    group_->addButton(b, i);
    buttons_.push_back(b);
  }
  QObject::connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // A change of choice toggles two buttons, the old one off and the new one on; only the second
    // is passed on.
    if (checked) owner_.peerChose(id);
  });
}

// An index outside the items, such as -1, clears the choice.
void RadioGroupWidget::setChecked(int index) {
  // Blocks idToggled until the function returns, so peerChose is not called for a choice the
  // program made.
  const QSignalBlocker block(group_);
  if (index >= 0 && index < count()) {
    buttons_[static_cast<std::size_t>(index)]->setChecked(true);
  } else if (QAbstractButton* b = group_->checkedButton()) {
    // An exclusive group refuses to uncheck its checked button, so the rule is lifted for that one
    // step.
    group_->setExclusive(false);
    b->setChecked(false);
    group_->setExclusive(true);
  }
}

// Replaces QGroupBox's own painting of frame and title; the radio buttons are child widgets and
// paint themselves.
void RadioGroupWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An etched frame, a dark line with a light one inside it, seen on any window colour.
  const QRect frame = rect().adjusted(0, RadioGroup::kFrameTop, -1, -1);
  p.setPen(QColor(128, 128, 128));
  // With a one-pixel pen drawRect covers one pixel more than the width it is given. In a group 100
  // wide the dark line spans columns 0 to 98 and the light one 1 to 99, so both stay inside the
  // widget.
  p.drawRect(frame.adjusted(0, 0, -1, -1));
  p.setPen(QColor(255, 255, 255));
  p.drawRect(frame.adjusted(1, 1, 0, 0));
  // The caption sits on the top line over a gap of the window's colour, its text cell at the
  // top of the group, as a label's would be.
  const QString caption = title();
  if (caption.isEmpty()) return;
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(caption);
  // One pixel wider than the text on each side: a 40-pixel caption clears 42. This must come after
  // the frame and before the text.
  p.fillRect(QRect(RadioGroup::kCaptionLeft - 1, 0, textWidth + 2, BitmapFont::kCellHeight),
             palette().color(QPalette::Window));
  // A colour fixed by the layout was set for all palette groups, so such a caption looks the same
  // when disabled.
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.setFont(font());
  // The point given to drawText is on the baseline, not the top of the text, hence kBaseline for a
  // cell that starts at 0.
  p.drawText(QPoint(RadioGroup::kCaptionLeft, BitmapFont::kBaseline), caption);
}

// Null for an index outside the items.
QRadioButton* RadioGroupWidget::button(int index) const {
  return index >= 0 && index < count() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

CheckBoxWidget::CheckBoxWidget(CheckBox& owner, const Settings& s, QWidget* parent)
    : QCheckBox(toQt(s.text), parent), owner_(owner) {
  placeControl(*this, s);
  if (s.color) setForeground(*this, QPalette::WindowText, *s.color);
  setChecked(false);
  // `clicked` rather than `toggled`: it comes after the state has changed, and setChecked does not
  // raise it.
  QObject::connect(this, &QCheckBox::clicked, this, [this] { owner_.peerClicked(); });
}

ButtonWidget::ButtonWidget(Button& owner, const Settings& s, QWidget* parent)
    : QPushButton(toQt(s.text), parent), owner_(owner) {
  placeControl(*this, s);
  // Keeps Enter pressed elsewhere in a dialog from triggering this button; keyPressEvent handles
  // Enter while the button itself has the focus.
  setAutoDefault(false);
  QObject::connect(this, &QPushButton::clicked, this, [this] { owner_.peerClicked(); });
}

void ButtonWidget::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // The keypad's Enter arrives with KeypadModifier set, so that bit is masked out before the test.
  // Enter with Ctrl, Shift or Alt goes on to Qt's handling.
  if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    e->accept();
    // click() raises the same signal as the mouse, so the owner gets peerClicked either way, and
    // it does nothing on a disabled button.
    click();
    return;
  }
  QPushButton::keyPressEvent(e);
}

TimerObject::TimerObject(Timer& owner, QObject* parent) : QTimer(parent) {
  // Qt's default coarse timer may be off by about 5% of the interval; this type aims at the
  // millisecond.
  setTimerType(Qt::PreciseTimer);
  // The owner is captured by reference, so it must outlive this object, which the peer deletes.
  QObject::connect(this, &QTimer::timeout, this, [&owner] { owner.peerTicked(); });
}

std::unique_ptr<EditPeer> makeEditPeer(Edit& owner, const Settings& s) {
  auto* w = new EditWidget(owner, clientOf(owner));
  w->setObjectName(toQt(owner.name()));
  // The edit is placed and coloured here, while the combo box, radio group, check box and button
  // do this in their constructors.
  placeControl(*w, s);
  // Sets the text colour only; the matching field colour comes later, from keepContrast in
  // layoutRowDone.
  if (s.color) setForeground(*w, QPalette::Text, *s.color);
  return std::make_unique<QtEditPeer>(w);
}

std::unique_ptr<ComboPeer> makeComboPeer(ComboBox& owner, const Settings& s) {
  auto* w = new ComboWidget(owner, s, clientOf(owner));
  w->setObjectName(toQt(owner.name()));
  return std::make_unique<QtComboPeer>(w);
}

std::unique_ptr<RadioPeer> makeRadioPeer(RadioGroup& owner, const Settings& s) {
  auto* w = new RadioGroupWidget(owner, s, clientOf(owner));
  w->setObjectName(toQt(owner.name()));
  return std::make_unique<QtRadioPeer>(w);
}

std::unique_ptr<CheckPeer> makeCheckPeer(CheckBox& owner, const Settings& s) {
  auto* w = new CheckBoxWidget(owner, s, clientOf(owner));
  w->setObjectName(toQt(owner.name()));
  return std::make_unique<QtCheckPeer>(w);
}

std::unique_ptr<ButtonPeer> makeButtonPeer(Button& owner, const Settings& s) {
  auto* w = new ButtonWidget(owner, s, clientOf(owner));
  w->setObjectName(toQt(owner.name()));
  return std::make_unique<QtButtonPeer>(w);
}

std::unique_ptr<PaintedPeer> makeLabelPeer(Label& owner) {
  auto* w = new LabelWidget(owner, clientOf(owner));
  w->setObjectName(toQt(owner.name()));
  return std::make_unique<QtPaintedPeer<LabelWidget>>(w);
}

std::unique_ptr<PaintedPeer> makeImagePeer(Image& owner) {
  auto* w = new ImageWidget(owner, clientOf(owner));
  w->setObjectName(toQt(owner.name()));
  return std::make_unique<QtPaintedPeer<ImageWidget>>(w);
}

std::unique_ptr<MenuBarPeer> makeMenuBarPeer(MainMenu& owner) {
  // The bar's parent is the window itself, not the client area that holds the controls.
  auto* w = new MenuBarWidget(owner, *widgetOf(owner.form()));
  w->setObjectName(toQt(owner.name()));
  return std::make_unique<QtMenuBarPeer>(w);
}

// Items without a parent go on the bar and get a drop-down; the others are added to their parent's
// drop-down. Only the first branch makes one, so a parent must be a top-level item whose peer
// already exists.
std::unique_ptr<MenuItemPeer> makeMenuItemPeer(MenuItem& owner) {
  auto* a = new MenuAction(owner, widgetOf(owner.form()));
  a->setObjectName(toQt(owner.name()));
  if (!owner.parentMenu()) {
    a->setText(toQt(owner.text()));
    MenuBarWidget* bar = widgetOf(owner.bar());
    // setMenu does not take ownership, so the drop-down has the bar as parent and QtMenuItemPeer
    // deletes it.
    auto* drop = new QMenu(toQt(owner.text()), bar);
    drop->setAccessibleName(toQt(owner.text()));
    a->setMenu(drop);
    a->setDropDown(drop);
    bar->addAction(a);
  } else {
    // A separator keeps no text: some styles draw a separator's text beside its line.
    if (owner.isSeparator())
      a->setSeparator(true);
    else
      a->setText(toQt(owner.text()));
    actionOf(*owner.parentMenu())->dropDown()->addAction(a);
  }
  QObject::connect(a, &QAction::triggered, a, [&owner] { owner.peerTriggered(); });
  return std::make_unique<QtMenuItemPeer>(a);
}

std::unique_ptr<TimerPeer> makeTimerPeer(Timer& owner) {
  auto* t = new TimerObject(owner, widgetOf(owner.form()));
  t->setObjectName(toQt(owner.name()));
  return std::make_unique<QtTimerPeer>(t);
}

// These casts are unchecked: they rely on the peer having been made by the maker above for the
// same kind of object.
EditWidget* widgetOf(const Edit& c) { return static_cast<QtEditPeer&>(c.peer()).widget(); }
ComboWidget* widgetOf(const ComboBox& c) { return static_cast<QtComboPeer&>(c.peer()).widget(); }
RadioGroupWidget* widgetOf(const RadioGroup& c) { return static_cast<QtRadioPeer&>(c.peer()).widget(); }
CheckBoxWidget* widgetOf(const CheckBox& c) { return static_cast<QtCheckPeer&>(c.peer()).widget(); }
ButtonWidget* widgetOf(const Button& c) { return static_cast<QtButtonPeer&>(c.peer()).widget(); }
LabelWidget* widgetOf(const Label& c) { return static_cast<QtPaintedPeer<LabelWidget>&>(c.peer()).widget(); }
ImageWidget* widgetOf(const Image& c) { return static_cast<QtPaintedPeer<ImageWidget>&>(c.peer()).widget(); }
MenuBarWidget* widgetOf(const MainMenu& c) { return static_cast<QtMenuBarPeer&>(c.peer()).widget(); }
MenuAction* actionOf(const MenuItem& item) { return static_cast<QtMenuItemPeer&>(item.peer()).action(); }
MenuAction* widgetOf(const MenuItem& item) { return actionOf(item); }
TimerObject* timerOf(const Timer& timer) { return static_cast<QtTimerPeer&>(timer.peer()).timer(); }
TimerObject* widgetOf(const Timer& timer) { return timerOf(timer); }
QWidget* anyWidgetOf(const Control& control) {
  // A cross-cast from the neutral peer interface, checked at run time because the kind of control
  // is unknown here; a peer that is no WidgetHolder gives null.
  auto* holder = dynamic_cast<WidgetHolder*>(&control.controlPeer());
  return holder ? holder->qwidget() : nullptr;
}

}  // namespace kovo::forms::qt
