// The native controls of a form: Windows' own EDIT, COMBOBOX and BUTTON windows, each in the
// program's face at the layout's place, with what the program needs of each (its text in UTF-8,
// the user's changes told apart from the program's).
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form_window.h"

namespace kovo::forms::win32 {

// The text of a window in UTF-8; set from UTF-8.
std::string windowText(HWND w);
void setWindowText(HWND w, const std::string& utf8);

// A single-line edit field. `changed` runs for the user's edits only.
class NativeEdit {
 public:
  NativeEdit(FormWindow& form, const Box& box, const FontDef& font, const std::string& text);
  ~NativeEdit() { form_.removeChild(hwnd_); }
  NativeEdit(const NativeEdit&) = delete;
  NativeEdit& operator=(const NativeEdit&) = delete;
  HWND hwnd() const { return hwnd_; }
  std::string text() const { return windowText(hwnd_); }
  void setText(const std::string& utf8);
  // At most `n` UTF-16 units; 0 for none.
  void setMaxLength(int n);
  std::function<void()> changed;

 private:
  FormWindow& form_;
  HWND hwnd_;
  bool setting_ = false;
};

// An editable drop-down list that shows 8 rows at a time, its prompt (no item) while nothing is
// selected. `picked` runs when the user picks an item from the list, `typed` when the user
// types.
class NativeCombo {
 public:
  static constexpr int kVisibleRows = 8;
  NativeCombo(FormWindow& form, const Box& box, const FontDef& font, int itemHeight);
  ~NativeCombo() { form_.removeChild(hwnd_); }
  NativeCombo(const NativeCombo&) = delete;
  NativeCombo& operator=(const NativeCombo&) = delete;
  HWND hwnd() const { return hwnd_; }
  void setItems(const std::vector<std::string>& items);
  // Selects item `i` (its text shows), or none with `prompt` shown for -1.
  void setCurrent(int i, const std::string& prompt);
  int current() const;
  std::string text() const { return windowText(hwnd_); }
  void setText(const std::string& utf8);
  void setBox(const Box& box);
  std::function<void(int index)> picked;
  std::function<void()> typed;

 private:
  void setItemHeight(int which, int height);
  void fitFieldMargins(int dpi);
  FormWindow& form_;
  Box box_;
  HWND hwnd_;
  int itemHeight_;
  int rows_ = 0;
  bool setting_ = false;
};

// Mutually exclusive items in a frame whose top line carries the caption: a group box with an
// auto radio button per item, in equal rows below the caption. Drawn unthemed, so that their
// captions take the layout's colour. `selected` runs when the user checks an item.
class NativeRadioGroup {
 public:
  NativeRadioGroup(FormWindow& form, const Box& box, const FontDef& font, const std::string& caption);
  ~NativeRadioGroup();
  NativeRadioGroup(const NativeRadioGroup&) = delete;
  NativeRadioGroup& operator=(const NativeRadioGroup&) = delete;
  HWND frame() const { return frame_; }
  const std::vector<HWND>& buttons() const { return buttons_; }
  void setItems(const std::vector<std::string>& items);
  void setChecked(int i);
  int checked() const;
  void setTextColor(std::optional<Color> c);
  void setBox(const Box& box);
  void setVisible(bool v);
  void setEnabled(bool e);
  std::function<void(int index)> selected;

 private:
  void placeItems();
  Box itemBox(int i, int n) const;
  FormWindow& form_;
  Box box_;
  FontDef font_;
  HWND frame_;
  std::vector<HWND> buttons_;
  std::optional<Color> color_;
  bool visible_ = true, enabled_ = true;
};

// A check box, unthemed for its caption's colour. `clicked` runs when the user toggles it.
class NativeCheckBox {
 public:
  NativeCheckBox(FormWindow& form, const Box& box, const FontDef& font, const std::string& caption);
  ~NativeCheckBox() { form_.removeChild(hwnd_); }
  NativeCheckBox(const NativeCheckBox&) = delete;
  NativeCheckBox& operator=(const NativeCheckBox&) = delete;
  HWND hwnd() const { return hwnd_; }
  bool checked() const;
  void setChecked(bool c);
  std::function<void()> clicked;

 private:
  FormWindow& form_;
  HWND hwnd_;
};

// A push button: a click, Space, or Enter while it has the focus (the loop) presses it.
class NativeButton {
 public:
  NativeButton(FormWindow& form, const Box& box, const FontDef& font, const std::string& caption);
  ~NativeButton() { form_.removeChild(hwnd_); }
  NativeButton(const NativeButton&) = delete;
  NativeButton& operator=(const NativeButton&) = delete;
  HWND hwnd() const { return hwnd_; }
  std::function<void()> clicked;

 private:
  FormWindow& form_;
  HWND hwnd_;
};

// The menu bar of a form, its menus and their items; an item "-" is a separator.
class NativeMenuBar {
 public:
  explicit NativeMenuBar(FormWindow& form);
  HMENU handle() const { return bar_; }
  // A menu of the bar, or an item of `menu` (its id).
  HMENU addMenu(const std::string& caption);
  UINT addItem(HMENU menu, const std::string& caption, std::function<void()> chosen);
  void addSeparator(HMENU menu);
  // Shows the bar once its menus are in.
  void attach();

 private:
  FormWindow& form_;
  HMENU bar_;
};

// Turns off the visual style of `w`: classic controls draw their caption in the colour the
// window gives them (WM_CTLCOLORSTATIC); themed ones ignore it.
void unthemed(HWND w);

}  // namespace kovo::forms::win32
