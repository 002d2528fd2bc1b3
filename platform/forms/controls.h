#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <string>
#include <vector>

#include "line_edit.h"
#include "settings.h"

class QButtonGroup;

namespace kovo::forms {

class Form;

// A single-line edit field, of any length unless the layout sets one.
class Edit : public LineEdit {
 public:
  static constexpr SettingSet kSettings = kControlSettings | SettingSet{Setting::Text, Setting::Color, Setting::MaxLength};
  Edit(Form& form, const Settings& s);
  static Edit* create(Form& form, const Settings& s) { return new Edit(form, s); }
  std::string text() const;
  void setText(const std::string& utf8);
};

// An editable drop-down list, whose text is as long as the user makes it, as an edit field's
// is. Its prompt text is no item; an item is selected only from the list
// (or by the program), never by typing, even text equal to an item's. With an item height set,
// every row of the open list is that high.
class ComboBox : public QComboBox {
 public:
  static constexpr SettingSet kSettings =
      kControlSettings | SettingSet{Setting::Text, Setting::Items, Setting::ItemIndex, Setting::ItemHeight};
  static constexpr int kVisibleRows = 8;  // rows the open list shows before it scrolls
  ComboBox(Form& form, const Settings& s);
  static ComboBox* create(Form& form, const Settings& s) { return new ComboBox(form, s); }
  // The selected item, -1 when none is (at start-up, and once the user has typed).
  int itemIndex() const;
  std::string text() const;

 private:
  int selected_ = -1;
};

// Mutually exclusive choices in a frame whose top line carries the caption. The click handler
// runs when the user selects an item other than the selected one.
class RadioGroup : public QGroupBox {
 public:
  static constexpr SettingSet kSettings =
      kControlSettings | SettingSet{Setting::Text, Setting::Items, Setting::Color, Setting::ItemIndex};
  RadioGroup(Form& form, const Settings& s);
  static RadioGroup* create(Form& form, const Settings& s) { return new RadioGroup(form, s); }
  int itemIndex() const { return index_; }
  void setItemIndex(int index);
  QRadioButton* button(int index) const;
  int count() const { return static_cast<int>(buttons_.size()); }
  void onEvent(std::function<void()> handler) { onClick_ = std::move(handler); }

  // The frame's top line, in the group's coordinates: through the middle of the caption's
  // 13-pixel text cell.
  static constexpr int kFrameTop = 6;
  static constexpr int kCaptionLeft = 8;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<QRadioButton*> buttons_;
  QButtonGroup* group_;
  int index_ = -1;
  std::function<void()> onClick_;
};

class CheckBox : public QCheckBox {
 public:
  static constexpr SettingSet kSettings = kControlSettings | SettingSet{Setting::Text, Setting::Color};
  CheckBox(Form& form, const Settings& s);
  static CheckBox* create(Form& form, const Settings& s) { return new CheckBox(form, s); }
  void onEvent(std::function<void()> handler);
};

// A push button: a click, Space or Enter while it has the focus presses it.
class Button : public QPushButton {
 public:
  static constexpr SettingSet kSettings = kControlSettings | SettingSet{Setting::Text};
  Button(Form& form, const Settings& s);
  static Button* create(Form& form, const Settings& s) { return new Button(form, s); }
  void onEvent(std::function<void()> handler);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// Position, size, visibility, enabled state, font and colour of a Qt control from its settings.
void placeControl(QWidget& w, Form& form, const Settings& s);

}  // namespace kovo::forms
