/*
 * Wraps native Win32 controls (edit, combo box, radio group, check box, button, menu bar) as parts
 * of a FormWindow. Each control's constructor creates its window through the form's addChild, and
 * a handler given to onCommand turns the form's notifications into the control's callback, if one
 * is set. Boxes are layout pixels at 96 dpi, and text is UTF-8 converted to UTF-16 at the Win32
 * calls. The edit and the combo box raise setting_ while the program changes them, so their
 * callbacks tell only of the user's changes. The handlers capture this, so a control must stay at
 * its address while the form can call them.
 */
#include "native.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

#include "dpi.h"
#include "graphics/utf16.h"

namespace kovo::forms::win32 {
namespace {

// One counter serves every menu bar, so items of different windows never share an id. WM_COMMAND
// carries an id in 16 bits, which leaves 0x1000 to 0xFFFF.
UINT nextMenuId() {
  static UINT id = 0x1000;  // apart from the controls' ids
  return id++;
}

// A group box drawn by us: its frame, and its caption on the frame in the colours the parent's
// WM_CTLCOLORSTATIC gives (a themed group box, as Wine draws it, paints its caption in the
// theme's colour whatever the parent says).
void paintGroupBox(HWND w, HDC dc) {
  RECT all{};
  ::GetClientRect(w, &all);
  HWND parent = ::GetParent(w);
  // The parent answers with the background brush and may set the text colour on dc as it does so;
  // the caption below is drawn with what it left there.
  auto brush = reinterpret_cast<HBRUSH>(
      ::SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)));
  if (!brush) brush = ::GetSysColorBrush(COLOR_BTNFACE);
  // Selected before anything is measured: the frame's top and the caption's width both depend on
  // this font.
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(w, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  ::GetTextMetricsW(dc, &tm);
  RECT frame = all;
  // The top edge runs through the middle of the caption: with a text height of 16 the frame starts
  // at 8 and the caption covers 0 to 16.
  frame.top += tm.tmHeight / 2;
  ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  const int n = ::GetWindowTextLengthW(w);
  if (n > 0) {
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    // The reported length can exceed what is copied, so the string is cut to the count returned,
    // which also drops the terminator.
    text.resize(static_cast<std::size_t>(std::max(::GetWindowTextW(w, text.data(), n + 1), 0)));
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    const int gap = std::max(1, static_cast<int>(tm.tmAveCharWidth) / 2);
    // With an average character width of 6, the gap is 3 and the label starts at 10; a 40 pixel
    // caption then clears 10 to 56. In a frame 30 wide it starts at 7 and stops at 30.
    const int left = std::min(static_cast<int>(tm.tmAveCharWidth) + 4, static_cast<int>(all.right) / 4);
    RECT label{left, 0, std::min(left + static_cast<int>(extent.cx) + 2 * gap, static_cast<int>(all.right)), tm.tmHeight};
    ::FillRect(dc, &label, brush);
    // Has to come after WM_CTLCOLORSTATIC, whose colour it replaces for a disabled group.
    if (!::IsWindowEnabled(w)) ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    ::ExtTextOutW(dc, left + gap, 0, ETO_CLIPPED, &label, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  }
  ::SelectObject(dc, oldFont);
}

LRESULT CALLBACK groupBoxProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT.
      HDC dc = ::BeginPaint(w, &ps);
      paintGroupBox(w, dc);
      ::EndPaint(w, &ps);
      return 0;
    }
    // The caller supplies the device context in wParam, so there is no update region to begin or
    // end.
    case WM_PRINTCLIENT:
      paintGroupBox(w, reinterpret_cast<HDC>(wp));
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The button's own handling goes first, so the new text or state is in place when the
      // repaint reads it, and anything it drew itself is painted over.
      const LRESULT r = ::DefSubclassProc(w, msg, wp, lp);
      if (::IsWindowVisible(w)) ::InvalidateRect(w, nullptr, TRUE);
      return r;
    }
    // The subclass has to come off before the window is gone; the message still goes on down the
    // chain.
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(w, &groupBoxProc, 1);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(w, msg, wp, lp);
}

}  // namespace

std::string windowText(HWND w) {
  const int n = ::GetWindowTextLengthW(w);
  if (n <= 0) return {};
  std::wstring t(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = ::GetWindowTextW(w, t.data(), n + 1);
  t.resize(static_cast<std::size_t>(std::max(got, 0)));
  return kovo::win::utf8FromUtf16(t);
}

void setWindowText(HWND w, const std::string& utf8) {
  ::SetWindowTextW(w, kovo::win::utf16FromUtf8Lossy(utf8).c_str());
}

void unthemed(HWND w) { ::SetWindowTheme(w, L"", L""); }

NativeEdit::NativeEdit(FormWindow& form, const Box& box, const FontDef& font, const std::string& text)
    : form_(form),
      hwnd_(form.addChild(L"EDIT", WS_TABSTOP | WS_GROUP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, box, font,
                          kovo::win::utf16FromUtf8Lossy(text))) {
  // Lifts the edit's default limit of 32,767 typed characters.
  setMaxLength(0);
  form.onCommand(hwnd_, [this](WORD code) {
    if (code == EN_CHANGE && !setting_ && changed) changed();
  });
}

// EN_CHANGE is sent before SetWindowTextW returns, so raising the flag around the call is enough
// to keep changed from running.
void NativeEdit::setText(const std::string& utf8) {
  setting_ = true;
  setWindowText(hwnd_, utf8);
  setting_ = false;
}

void NativeEdit::setMaxLength(int n) {
  // 0 asks the edit for the most it can hold.
  ::SendMessageW(hwnd_, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(n, 0)), 0);
}

NativeCombo::NativeCombo(FormWindow& form, const Box& box, const FontDef& font, int itemHeight)
    : form_(form),
      box_(box),
      hwnd_(form.addChild(L"COMBOBOX", WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, box,
                          font, L"", kVisibleRows * (itemHeight > 0 ? itemHeight : 13) + 2)),
      itemHeight_(itemHeight) {
  // At CBN_SELCHANGE the list already has its new selection while the field may still show the old
  // text, so picked is given the index and not the text.
  form.onCommand(hwnd_, [this](WORD code) {
    if ((code != CBN_SELCHANGE && code != CBN_EDITCHANGE) || setting_) return;
    if (code == CBN_SELCHANGE && picked) picked(current());
    if (code == CBN_EDITCHANGE && typed) typed();
  });
  form.onRescale(hwnd_, [this](int dpi) {
    // The closed box as high as the layout's, each row of the list as high as its item height
    // (set only where the face's own heights differ: each change resizes the box).
    setItemHeight(-1, scaled(box_.height, dpi) - 6);
    // The rows of this list share one height, so setting it for index 0 sets it for all of them.
    if (itemHeight_ > 0) setItemHeight(0, scaled(itemHeight_, dpi));
    fitFieldMargins(dpi);
  });
  ::SendMessageW(hwnd_, CB_SETMINVISIBLE, kVisibleRows, 0);
  // As long a text as the user makes it (the box's own limit is 30,000 characters).
  ::SendMessageW(hwnd_, CB_LIMITTEXT, 0, 0);
}

void NativeCombo::setItems(const std::vector<std::string>& items) {
  setting_ = true;
  // A new box has no items and no text yet: each call saved is a round trip under Wine.
  const bool fresh = rows_ == 0 && ::GetWindowTextLengthW(hwnd_) == 0;
  // CB_RESETCONTENT empties the field along with the list, so the text is kept here and put back
  // afterwards. The selection is not put back.
  const std::string shown = fresh ? std::string() : text();
  if (!fresh) ::SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items)
    ::SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kovo::win::utf16FromUtf8Lossy(item).c_str()));
  rows_ = static_cast<int>(items.size());
  if (!fresh) setWindowText(hwnd_, shown);
  setting_ = false;
}

// An index outside the list means no selection and shows the prompt: with 3 rows, 2 selects the
// last one, while 3 and -1 both give the prompt.
void NativeCombo::setCurrent(int i, const std::string& prompt) {
  setting_ = true;
  const int want = i >= 0 && i < rows_ ? i : -1;
  if (want >= 0 || current() != -1) ::SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(want), 0);
  // After CB_SETCURSEL, because clearing the selection clears the field too.
  if (want < 0) setWindowText(hwnd_, prompt);
  // A text wider than the box shows its beginning.
  ::SendMessageW(hwnd_, CB_SETEDITSEL, 0, MAKELPARAM(0, 0));
  setting_ = false;
}

void NativeCombo::fitFieldMargins(int dpi) {
  // The field's margins as narrow as Linux's: the face's own (which each new font brings back)
  // would cut a prompt that fills the box, "Giorno" in its 57 pixels.
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  // hwndItem is the edit inside the combo box; the margins are set on it, not on the box.
  if (!::GetComboBoxInfo(hwnd_, &info) || !info.hwndItem) return;
  const int m = scaled(1, dpi);
  ::SendMessageW(info.hwndItem, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(m, m));
}

// CB_GETCURSEL gives CB_ERR, which is -1, when no item is selected; setCurrent relies on that
// value.
int NativeCombo::current() const { return static_cast<int>(::SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)); }

void NativeCombo::setBox(const Box& box) {
  // Stored as well as applied, because the rescale handler works out the field's height from box_.
  box_ = box;
  form_.setChildBox(hwnd_, box);
  // The closed box gets its height from its field's item height, not from the window's size. A box
  // 20 high at 144 dpi is 30 device pixels, which gives a field of 24.
  setItemHeight(-1, scaled(box_.height, form_.dpi()) - 6);
  fitFieldMargins(form_.dpi());
}

// Index -1 means the field, 0 and up a row of the list. A height of zero or less is ignored, as a
// box of 6 device pixels or fewer would give.
void NativeCombo::setItemHeight(int which, int height) {
  const auto index = static_cast<WPARAM>(which);
  if (height > 0 && ::SendMessageW(hwnd_, CB_GETITEMHEIGHT, index, 0) != height)
    ::SendMessageW(hwnd_, CB_SETITEMHEIGHT, index, height);
}

void NativeCombo::setText(const std::string& utf8) {
  setting_ = true;
  setWindowText(hwnd_, utf8);
  setting_ = false;
}

NativeRadioGroup::NativeRadioGroup(FormWindow& form, const Box& box, const FontDef& font, const std::string& caption)
    : form_(form),
      box_(box),
      font_(font),
      frame_(form.addChild(L"BUTTON", BS_GROUPBOX | WS_GROUP, 0, box, font, kovo::win::utf16FromUtf8Lossy(caption))) {
  unthemed(frame_);
  ::SetWindowSubclass(frame_, &groupBoxProc, 1, 0);
  form.setChildColors(frame_, std::nullopt, true);
}

// Removing the children also drops the handlers the form keeps for them, which capture this. The
// form must therefore outlive the group.
NativeRadioGroup::~NativeRadioGroup() {
  for (HWND b : buttons_) form_.removeChild(b);
  form_.removeChild(frame_);
}

// Builds the buttons anew, so no item is checked afterwards; the stored colour, visibility and
// enabled state are applied to the new ones.
void NativeRadioGroup::setItems(const std::vector<std::string>& items) {
  for (HWND b : buttons_) form_.removeChild(b);
  buttons_.clear();
  HWND after = frame_;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The first item starts the group's arrow-key circle and is its tab stop.
    const DWORD style = BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0) | (enabled_ ? 0 : WS_DISABLED);
    HWND b = form_.addChild(L"BUTTON", style, 0, itemBox(static_cast<int>(i), static_cast<int>(items.size())), font_,
                            kovo::win::utf16FromUtf8Lossy(items[i]));
    if (!visible_) ::ShowWindow(b, SW_HIDE);
    unthemed(b);
    form_.setChildColors(b, color_, true);
    const int index = static_cast<int>(i);
    form_.onCommand(b, [this, b, index](WORD code) {
      // An auto radio button checks itself before it sends BN_CLICKED, so the state read here is
      // the new one. BM_SETCHECK sends no BN_CLICKED, so setChecked needs no setting_ flag.
      if (code == BN_CLICKED && ::SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED && selected) selected(index);
    });
    // Right after the frame (and the items before), so the frame does not paint over them.
    ::SetWindowPos(b, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = b;
    buttons_.push_back(b);
  }
}

Box NativeRadioGroup::itemBox(int i, int n) const {
  // The items share the space below the caption in equal rows.
  const int top = 16, bottom = 4;
  // A box 100 high with 4 items has rows of 20, and item 1 starts at 16 + 20 + 1 = 37 below the
  // box's top. Rows lower than 17 make neighbouring items overlap.
  const int row = n > 0 ? (box_.height - top - bottom) / n : 0;
  return Box{box_.left + 8, box_.top + top + i * row + (row - 17) / 2, box_.width - 12, 17};
}

void NativeRadioGroup::placeItems() {
  const int n = static_cast<int>(buttons_.size());
  for (int i = 0; i < n; ++i) form_.setChildBox(buttons_[static_cast<std::size_t>(i)], itemBox(i, n));
}

// BM_SETCHECK leaves the other buttons of the group alone, so each one is set; an index that
// matches none, such as -1, clears them all.
void NativeRadioGroup::setChecked(int i) {
  for (std::size_t k = 0; k < buttons_.size(); ++k)
    ::SendMessageW(buttons_[k], BM_SETCHECK, static_cast<int>(k) == i ? BST_CHECKED : BST_UNCHECKED, 0);
}

int NativeRadioGroup::checked() const {
  for (std::size_t k = 0; k < buttons_.size(); ++k)
    if (::SendMessageW(buttons_[k], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(k);
  return -1;
}

void NativeRadioGroup::setTextColor(std::optional<Color> c) {
  color_ = c;
  form_.setChildColors(frame_, c, true);
  for (HWND b : buttons_) form_.setChildColors(b, c, true);
}

void NativeRadioGroup::setBox(const Box& box) {
  box_ = box;
  form_.setChildBox(frame_, box);
  placeItems();
}

// The buttons are children of the form, not of the frame, so hiding the frame would leave them
// showing. SW_SHOWNA shows them without activating.
void NativeRadioGroup::setVisible(bool v) {
  visible_ = v;
  ::ShowWindow(frame_, v ? SW_SHOWNA : SW_HIDE);
  for (HWND b : buttons_) ::ShowWindow(b, v ? SW_SHOWNA : SW_HIDE);
}

// As with visibility, the frame's state does not reach the buttons; enabled_ is kept for those
// setItems makes later.
void NativeRadioGroup::setEnabled(bool e) {
  enabled_ = e;
  ::EnableWindow(frame_, e);
  for (HWND b : buttons_) ::EnableWindow(b, e);
}

NativeCheckBox::NativeCheckBox(FormWindow& form, const Box& box, const FontDef& font, const std::string& caption)
    : form_(form),
      hwnd_(form.addChild(L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, box, font,
                          kovo::win::utf16FromUtf8Lossy(caption))) {
  unthemed(hwnd_);
  form.setChildColors(hwnd_, std::nullopt, true);
  // The box has already toggled itself when BN_CLICKED arrives, so checked() called from clicked
  // gives the new state.
  form.onCommand(hwnd_, [this](WORD code) {
    if (code == BN_CLICKED && clicked) clicked();
  });
}

bool NativeCheckBox::checked() const { return ::SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void NativeCheckBox::setChecked(bool c) { ::SendMessageW(hwnd_, BM_SETCHECK, c ? BST_CHECKED : BST_UNCHECKED, 0); }

NativeButton::NativeButton(FormWindow& form, const Box& box, const FontDef& font, const std::string& caption)
    : form_(form),
      hwnd_(form.addChild(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, box, font,
                          kovo::win::utf16FromUtf8Lossy(caption))) {
  form.onCommand(hwnd_, [this](WORD code) {
    if (code == BN_CLICKED && clicked) clicked();
  });
}

NativeMenuBar::NativeMenuBar(FormWindow& form) : form_(form), bar_(::CreateMenu()) {}

HMENU NativeMenuBar::addMenu(const std::string& caption) {
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(bar_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu), kovo::win::utf16FromUtf8Lossy(caption).c_str());
  return menu;
}

// A caption of "-" adds a separator and drops chosen. The 0 it returns cannot be mistaken for an
// item, since ids start at 0x1000.
UINT NativeMenuBar::addItem(HMENU menu, const std::string& caption, std::function<void()> chosen) {
  if (caption == "-") {
    addSeparator(menu);
    return 0;
  }
  const UINT id = nextMenuId();
  ::AppendMenuW(menu, MF_STRING, id, kovo::win::utf16FromUtf8Lossy(caption).c_str());
  form_.onMenuCommand(id, std::move(chosen));
  return id;
}

void NativeMenuBar::addSeparator(HMENU menu) { ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }

void NativeMenuBar::attach() { form_.setMenu(bar_); }

}  // namespace kovo::forms::win32
