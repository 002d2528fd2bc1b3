#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "object.h"
#include "settings.h"

namespace kovo::forms {

class Form;
struct ButtonPeer;
struct CheckPeer;
struct ComboPeer;
struct ControlPeer;
struct EditPeer;
struct RadioPeer;

// What every control of a window has: its place in the client area, visibility, enabled state,
// font, tab stop and accessible name, and the window it belongs to.
class Control : public Object {
 public:
  Control(Form& form, const Settings& s);
  ~Control() override;

  Form& form() const { return form_; }
  const Box& box() const { return box_; }
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // The layout's font, or the window's.
  const FontDef& font() const { return font_; }
  int tab() const { return tab_; }
  const std::string& accessibleName() const { return accessibleName_; }
  void setAccessibleName(const std::string& utf8);
  void setFocus();
  bool hasFocus() const;

  // For backends and their tests.
  virtual ControlPeer& controlPeer() const = 0;

 protected:
  // For controls that size themselves.
  void setBox(const Box& box);

 private:
  Form& form_;
  Box box_;
  bool visible_;
  bool enabled_;
  FontDef font_;
  int tab_;
  std::string accessibleName_;
};

// A single-line edit field, of any length unless the layout sets one.
class Edit : public Control {
 public:
  static constexpr SettingSet kSettings = kControlSettings | SettingSet{Setting::Text, Setting::Color, Setting::MaxLength};
  Edit(Form& form, const Settings& s);
  ~Edit() override;
  static Edit* create(Form& form, const Settings& s) { return new Edit(form, s); }
  std::string text() const;
  void setText(const std::string& utf8);
  // 0: no limit.
  int maxLength() const { return maxLength_; }
  EditPeer& peer() const { return *peer_; }
  ControlPeer& controlPeer() const override;

 private:
  int maxLength_;
  std::unique_ptr<EditPeer> peer_;
};

// An editable drop-down list, whose text is as long as the user makes it, as an edit field's
// is. Its prompt text is no item; an item is selected only from the list (or by the program),
// never by typing, even text equal to an item's. With an item height set, every row of the open
// list is that high.
class ComboBox : public Control {
 public:
  static constexpr SettingSet kSettings =
      kControlSettings | SettingSet{Setting::Text, Setting::Items, Setting::ItemIndex, Setting::ItemHeight};
  static constexpr int kVisibleRows = 8;  // rows the open list shows before it scrolls
  ComboBox(Form& form, const Settings& s);
  ~ComboBox() override;
  static ComboBox* create(Form& form, const Settings& s) { return new ComboBox(form, s); }
  // The selected item, -1 when none is (at start-up, and once the user has typed).
  int itemIndex() const { return selected_; }
  std::string text() const;
  const std::vector<std::string>& items() const { return items_; }
  const std::string& prompt() const { return prompt_; }
  ComboPeer& peer() const { return *peer_; }
  ControlPeer& controlPeer() const override;

  // peer -> neutral: an item was selected (from the list, the keys, the wheel, the program).
  void peerPicked(int index);
  // peer -> neutral: the user edited the text.
  void peerTyped();

 private:
  std::vector<std::string> items_;
  std::string prompt_;
  int selected_;
  std::unique_ptr<ComboPeer> peer_;
};

// Mutually exclusive choices in a frame whose top line carries the caption. The click handler
// runs when the user selects an item other than the selected one.
class RadioGroup : public Control {
 public:
  static constexpr SettingSet kSettings =
      kControlSettings | SettingSet{Setting::Text, Setting::Items, Setting::Color, Setting::ItemIndex};
  RadioGroup(Form& form, const Settings& s);
  ~RadioGroup() override;
  static RadioGroup* create(Form& form, const Settings& s) { return new RadioGroup(form, s); }
  int itemIndex() const { return index_; }
  void setItemIndex(int index);
  int count() const { return static_cast<int>(items_.size()); }
  const std::string& caption() const { return caption_; }
  const std::vector<std::string>& items() const { return items_; }
  // What assistive technology calls item `index`: "caption: item".
  std::string itemAccessibleName(int index) const;
  // Where item `index` (its mark and text) lies, in the group's coordinates: the items share the
  // space below the caption in equal rows.
  Box itemBox(int index) const;
  void onEvent(std::function<void()> handler) { onClick_ = std::move(handler); }
  RadioPeer& peer() const { return *peer_; }
  ControlPeer& controlPeer() const override;

  // The frame's top line, in the group's coordinates: through the middle of the caption's
  // 13-pixel text cell.
  static constexpr int kFrameTop = 6;
  static constexpr int kCaptionLeft = 8;

  // peer -> neutral: item `index` became checked.
  void peerChose(int index);

 private:
  std::string caption_;
  std::vector<std::string> items_;
  int index_ = -1;
  std::function<void()> onClick_;
  std::unique_ptr<RadioPeer> peer_;
};

class CheckBox : public Control {
 public:
  static constexpr SettingSet kSettings = kControlSettings | SettingSet{Setting::Text, Setting::Color};
  CheckBox(Form& form, const Settings& s);
  ~CheckBox() override;
  static CheckBox* create(Form& form, const Settings& s) { return new CheckBox(form, s); }
  bool checked() const;
  void setChecked(bool checked);
  void onEvent(std::function<void()> handler) { onClick_ = std::move(handler); }
  CheckPeer& peer() const { return *peer_; }
  ControlPeer& controlPeer() const override;

  // peer -> neutral: the user clicked it (its state already changed).
  void peerClicked();

 private:
  std::function<void()> onClick_;
  std::unique_ptr<CheckPeer> peer_;
};

// A push button: a click, Space or Enter while it has the focus presses it.
class Button : public Control {
 public:
  static constexpr SettingSet kSettings = kControlSettings | SettingSet{Setting::Text};
  Button(Form& form, const Settings& s);
  ~Button() override;
  static Button* create(Form& form, const Settings& s) { return new Button(form, s); }
  const std::string& caption() const { return caption_; }
  void onEvent(std::function<void()> handler) { onClick_ = std::move(handler); }
  ButtonPeer& peer() const { return *peer_; }
  ControlPeer& controlPeer() const override;

  // peer -> neutral: pressed.
  void peerClicked();

 private:
  std::string caption_;
  std::function<void()> onClick_;
  std::unique_ptr<ButtonPeer> peer_;
};

}  // namespace kovo::forms
