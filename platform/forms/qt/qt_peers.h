#pragma once
// The Qt backend's peers: each neutral window and control shows as a Qt widget. Private to the
// backend and its tests; the widgets are reached through widgetOf().
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMargins>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <vector>

#include "forms/backend.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/menu.h"
#include "forms/timer.h"
#include "line_edit.h"
#include "qt_text.h"

class QButtonGroup;
class QScrollArea;
class QVBoxLayout;

namespace kovo::forms::qt {

// The property a control keeps its heading label in (a QObject*), set when the layout loads.
inline constexpr const char* kHeadingProperty = "kovoHeading";

// A window: the menu bar above the client area, which holds the controls; placed on the screen
// when first shown, scrolled where the screen is smaller than the window.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(Form& owner);
  ~FormWidget() override;

  Form& owner() const { return owner_; }
  // True while the client area is larger than the screen leaves room for, and scrolls.
  bool scrolled() const { return scroll_ != nullptr && client_->parentWidget() != this; }
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* client() const { return client_; }
  void setMenuBar(QMenuBar* menu);
  void setClientSize(int width, int height, QPoint layoutPos);
  void showNow();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void placeOnScreen();
  void setScrolled(bool scrolled, QSize size);
  QMargins frameMarginsNow() const;

  Form& owner_;
  // Before layout_ and client_: making them sends the window events that read these.
  QScrollArea* scroll_ = nullptr;
  QPoint layoutPos_;
  bool placed_ = false;
  bool refinePlacement_ = false;  // placed before the window manager's frame was known
  QMargins placedWith_;
  QVBoxLayout* layout_;
  QWidget* client_;
};

// What every Qt peer of a control gives: its widget.
struct WidgetHolder {
  virtual ~WidgetHolder() = default;
  virtual QWidget* qwidget() const = 0;
};

// A control's peer around its widget, which it deletes with itself.
template <class W, class P>
class ControlPeerOf : public P, public WidgetHolder {
 public:
  explicit ControlPeerOf(W* widget) : w_(widget) {}
  ~ControlPeerOf() override { delete w_.data(); }
  W* widget() const { return w_.data(); }
  QWidget* qwidget() const override { return w_.data(); }

  void setBounds(const Box& b) override { w_->setGeometry(b.left, b.top, b.width, b.height); }
  void setVisible(bool visible) override { w_->setVisible(visible); }
  void setEnabled(bool enabled) override { w_->setEnabled(enabled); }
  void setFocus() override { w_->setFocus(); }
  bool hasFocus() const override { return w_->hasFocus(); }
  void setAccessibleName(const std::string& utf8) override { w_->setAccessibleName(toQt(utf8)); }
  void setHeading(ControlPeer& heading) override {
    if (auto* h = dynamic_cast<WidgetHolder*>(&heading))
      w_->setProperty(kHeadingProperty, QVariant::fromValue(static_cast<QObject*>(h->qwidget())));
  }
  void layoutRowDone(const Settings& s) override;

 protected:
  QPointer<W> w_;
};

class EditWidget : public LineEdit {
 public:
  EditWidget(Edit& owner, QWidget* parent) : LineEdit(parent), owner_(owner) {}
  Edit& owner() const { return owner_; }

 private:
  Edit& owner_;
};

class ComboWidget : public QComboBox {
 public:
  ComboWidget(ComboBox& owner, const Settings& s, QWidget* parent);
  ComboBox& owner() const { return owner_; }

 private:
  ComboBox& owner_;
};

class RadioGroupWidget : public QGroupBox {
 public:
  RadioGroupWidget(RadioGroup& owner, const Settings& s, QWidget* parent);
  RadioGroup& owner() const { return owner_; }
  QRadioButton* button(int index) const;
  int count() const { return static_cast<int>(buttons_.size()); }
  void setChecked(int index);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  RadioGroup& owner_;
  std::vector<QRadioButton*> buttons_;
  QButtonGroup* group_;
};

class CheckBoxWidget : public QCheckBox {
 public:
  CheckBoxWidget(CheckBox& owner, const Settings& s, QWidget* parent);
  CheckBox& owner() const { return owner_; }

 private:
  CheckBox& owner_;
};

// A push button: a click, Space or Enter while it has the focus presses it.
class ButtonWidget : public QPushButton {
 public:
  ButtonWidget(Button& owner, const Settings& s, QWidget* parent);
  Button& owner() const { return owner_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  Button& owner_;
};

// A label's caption, drawn from the neutral label's pixels.
class LabelWidget : public QWidget {
 public:
  LabelWidget(Label& owner, QWidget* parent);
  Label& owner() const { return owner_; }
  // The label's pixels as a Qt image (Label::render).
  QImage render() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Label& owner_;
};

class ImageWidget : public QWidget {
 public:
  ImageWidget(Image& owner, QWidget* parent);
  Image& owner() const { return owner_; }
  QImage render() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Image& owner_;
};

// The bar, with F10 as the lone Alt's twin.
class MenuBarWidget : public QMenuBar {
 public:
  MenuBarWidget(MainMenu& owner, FormWidget& form);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FormWidget& form_;
};

// A menu of the bar or an item of one.
class MenuAction : public QAction {
 public:
  MenuAction(MenuItem& owner, QObject* parent);
  MenuItem& owner() const { return owner_; }
  // The drop-down of a menu of the main menu; null for an item.
  QMenu* dropDown() const { return dropDown_; }
  void setDropDown(QMenu* menu) { dropDown_ = menu; }

 private:
  MenuItem& owner_;
  QPointer<QMenu> dropDown_;
};

class TimerObject : public QTimer {
 public:
  TimerObject(Timer& owner, QObject* parent);
};

// The widgets of the neutral objects, for the backend and its tests.
FormWidget* widgetOf(const Form& form);
EditWidget* widgetOf(const Edit& edit);
ComboWidget* widgetOf(const ComboBox& box);
RadioGroupWidget* widgetOf(const RadioGroup& group);
CheckBoxWidget* widgetOf(const CheckBox& box);
ButtonWidget* widgetOf(const Button& button);
LabelWidget* widgetOf(const Label& label);
ImageWidget* widgetOf(const Image& image);
MenuBarWidget* widgetOf(const MainMenu& menu);
MenuAction* actionOf(const MenuItem& item);
MenuAction* widgetOf(const MenuItem& item);
TimerObject* timerOf(const Timer& timer);
TimerObject* widgetOf(const Timer& timer);
// Any control's widget.
QWidget* anyWidgetOf(const Control& control);
// The neutral window of a Qt window, when it is one of ours.
Form* formOf(const QWidget* window);

}  // namespace kovo::forms::qt
