// The tests' driver on the Win32 backend: the user's clicks and keys posted as window messages to
// the real windows of the backend's peers and run through the program's own loop (so the loop's
// keyboard rules and its watch of the user's input see them), the boxes and file dialogs answered
// from a hook on the thread's windows, the native windows read back with their own messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "driver.h"
#include "forms/application.h"
#include "forms/backend.h"
#include "forms/label.h"
#include "forms/win32/app.h"
#include "forms/win32/win32_backend.h"
#include "graphics/utf16.h"

namespace kovo::formstest {
namespace {

using forms::win32::controlWindows;
using forms::win32::windowHandle;

// The control ids Windows' dialogs use: a message box's text, a file dialog's name field (the
// Explorer style's combo box, the old style's edit field).
constexpr int kBoxTextId = 0xFFFF;
constexpr int kFileNameComboId = 0x47C;
constexpr int kFileNameEditId = 0x480;

std::string textOf(HWND w) {
  const int n = ::GetWindowTextLengthW(w);
  std::wstring text(static_cast<std::size_t>(std::max(n, 0)) + 1, L'\0');
  const int got = ::GetWindowTextW(w, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return win::utf8FromUtf16(text);
}

std::wstring classOf(HWND w) {
  wchar_t name[64] = {};
  ::GetClassNameW(w, name, 64);
  return name;
}

HWND mainWindowOf(const forms::Control& c) { return controlWindows(const_cast<forms::Control&>(c)).empty()
                                                   ? nullptr
                                                   : controlWindows(const_cast<forms::Control&>(c)).front(); }

HWND formWindowOf(const forms::Form& f) { return windowHandle(const_cast<forms::Form&>(f)); }

UINT scanOf(UINT vk) { return ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC); }

UINT vkOf(Key k) {
  switch (k) {
    case Key::Enter: return VK_RETURN;
    case Key::KeypadEnter: return VK_RETURN;
    case Key::Escape: return VK_ESCAPE;
    case Key::Tab: return VK_TAB;
    case Key::BackTab: return VK_TAB;
    case Key::Space: return VK_SPACE;
    case Key::F10: return VK_F10;
    case Key::Alt: return VK_MENU;
    case Key::Left: return VK_LEFT;
    case Key::Right: return VK_RIGHT;
    case Key::Up: return VK_UP;
    case Key::Down: return VK_DOWN;
    case Key::Home: return VK_HOME;
    case Key::End: return VK_END;
    case Key::Backspace: return VK_BACK;
  }
  return 0;
}

class Win32Driver;
Win32Driver* g_driver = nullptr;

class Win32Driver : public Driver {
 public:
  Win32Driver() {
    g_driver = this;
    hook_ = ::SetWindowsHookExW(WH_CBT, &Win32Driver::cbt, nullptr, ::GetCurrentThreadId());
  }
  ~Win32Driver() override {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    g_driver = nullptr;
  }

  // --- The user's acts: posted, then run through the program's loop.
  void click(forms::Control& c) override {
    flush();
    clickIn(c.form());
    HWND w = mainWindowOf(c);
    if (!w) {  // painted by its window: the click lands on the window, where it shows the control
      const forms::Box b = c.box();
      const forms::win32::FormWindow& form = forms::win32::formWindow(c.form());
      const POINT o = form.scrollOrigin();
      postClick(formWindowOf(c.form()), form.px(b.left + b.width / 2) - o.x, form.px(b.top + b.height / 2) - o.y);
    } else {
      RECT r{};
      ::GetClientRect(w, &r);
      postClick(w, r.right / 2, r.bottom / 2);
    }
    flush();
  }
  void clickItem(forms::RadioGroup& g, int index) override {
    flush();
    const std::vector<HWND> ws = controlWindows(g);
    ASSERT_LT(static_cast<std::size_t>(index) + 1, ws.size()) << "no item " << index;
    clickIn(g.form());
    HWND b = ws[static_cast<std::size_t>(index) + 1];
    RECT r{};
    ::GetClientRect(b, &r);
    postClick(b, r.right / 2, r.bottom / 2);
    flush();
  }
  void type(forms::Control& c, std::string_view utf8) override {
    focus(c);
    HWND target = ::GetFocus();
    for (wchar_t unit : win::utf16FromUtf8Lossy(utf8)) ::PostMessageW(target, WM_CHAR, unit, 1);
    flush();
  }
  void selectAll(forms::Control& c) override {
    focus(c);
    if (dynamic_cast<forms::ComboBox*>(&c))
      ::SendMessageW(mainWindowOf(c), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    else
      ::SendMessageW(mainWindowOf(c), EM_SETSEL, 0, -1);
  }
  void pasteOver(forms::Control& c, std::string_view utf8) override {
    const std::wstring text = win::utf16FromUtf8Lossy(utf8);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(mem, nullptr);
    std::memcpy(::GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(mem);
    if (!::SetClipboardData(CF_UNICODETEXT, mem)) ::GlobalFree(mem);
    ::CloseClipboard();
    selectAll(c);
    ::PostMessageW(::GetFocus(), WM_CHAR, 0x16, 1);  // Ctrl+V as the edit field gets it
    flush();
  }
  void pickItem(forms::ComboBox& box, int index) override {
    flush();
    HWND combo = mainWindowOf(box);
    ASSERT_TRUE(index >= 0 && index < static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0))) << index;
    clickIn(box.form());
    // The arrow opens the list; the user scrolls to the item and clicks it.
    ::SetFocus(combo);
    ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
    ASSERT_TRUE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the list did not open";
    ::SendMessageW(info.hwndList, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    RECT item{};
    ::SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    const int x = (item.left + item.right) / 2, y = (item.top + item.bottom) / 2;
    ::PostMessageW(info.hwndList, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    postClick(info.hwndList, x, y);
    flush();
    if (::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
      ADD_FAILURE() << "the list did not close";
      ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    }
  }
  void pressKey(forms::Form& form, Key key) override {
    if (!menuKeysPending_) flush();
    HWND focus = ::GetFocus();
    HWND target = focus && ::GetAncestor(focus, GA_ROOT) == formWindowOf(form) ? focus : formWindowOf(form);
    postKey(target, key);
  }
  void pressKey(forms::Control& c, Key key) override {
    focus(c);
    postKey(::GetFocus(), key);
  }
  bool activate(forms::Form& form) override {
    flush();
    HWND w = formWindowOf(form);
    // The press, then the activation the click brings.
    postClick(w, 1, 1);
    flush();
    ::SetForegroundWindow(w);
    ::SetActiveWindow(w);
    return waitFor([w] { return ::GetActiveWindow() == w; }, 2000);
  }
  bool returnFromElsewhere(forms::Form& form) override {
    flush();
    // A window that is none of the program's forms stands for the other program's.
    HWND elsewhere = ::CreateWindowExW(0, L"STATIC", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50,
                                       nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetForegroundWindow(elsewhere);
    ::SetActiveWindow(elsewhere);
    const bool away = waitFor([elsewhere] { return ::GetActiveWindow() == elsewhere; }, 2000);
    HWND w = formWindowOf(form);
    ::SetForegroundWindow(w);
    ::SetActiveWindow(w);
    const bool back = waitFor([w] { return ::GetActiveWindow() == w; }, 2000);
    ::DestroyWindow(elsewhere);
    flush();
    return away && back;
  }
  void managerActivates(forms::Form& form) override {
    flush();
    ::SetForegroundWindow(formWindowOf(form));
    ::SetActiveWindow(formWindowOf(form));
  }
  void closeBox(forms::Form& form) override {
    flush();
    clickIn(form);
    ::PostMessageW(formWindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
    flush();
  }
  void minimize(forms::Form& form) override {
    flush();
    HWND w = formWindowOf(form);
    ::PostMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    (void)waitFor([w] { return ::IsIconic(w) != FALSE; }, 2000);
  }
  bool minimized(const forms::Form& form) override {
    flush();
    return ::IsIconic(formWindowOf(form)) != FALSE;
  }
  void chooseMenu(forms::MenuItem& menu, forms::MenuItem& item) override {
    flush();
    HWND w = formWindowOf(menu.form());
    HMENU bar = ::GetMenu(w);
    ASSERT_NE(bar, nullptr) << "the window has no menu bar";
    const int k = positionOf(bar, menu.text());
    ASSERT_GE(k, 0) << menu.text() << " is not on the bar";
    HMENU drop = ::GetSubMenu(bar, k);
    int steps = 0;
    bool found = false;
    for (int i = 0; i < ::GetMenuItemCount(drop) && !found; ++i) {
      MENUITEMINFOW mi{};
      mi.cbSize = sizeof mi;
      mi.fMask = MIIM_FTYPE;
      ::GetMenuItemInfoW(drop, static_cast<UINT>(i), TRUE, &mi);
      if (mi.fType & MFT_SEPARATOR) continue;
      ++steps;
      found = menuText(drop, i) == item.text();
    }
    ASSERT_TRUE(found) << item.text() << " is not in " << menu.text();
    // F10 highlights the first menu; Right moves along the bar, Down opens the menu on its first
    // item and moves down it (past the separators), Enter chooses.
    clickIn(menu.form());
    HWND target = ::GetFocus() ? ::GetFocus() : w;
    postKey(target, Key::F10);
    for (int i = 0; i < k; ++i) postKey(w, Key::Right);
    postKey(w, Key::Down);
    for (int i = 1; i < steps; ++i) postKey(w, Key::Down);
    postKey(w, Key::Enter);
    flush();
  }

  // --- What the native windows show.
  std::string text(const forms::Control& c) override {
    flush();
    if (auto* l = dynamic_cast<const forms::Label*>(&c)) return l->caption();  // its pixels are ours
    HWND w = mainWindowOf(c);
    if (!w) {
      ADD_FAILURE() << c.name() << " shows no text";
      return {};
    }
    return textOf(w);
  }
  bool visible(const forms::Control& c) override {
    flush();
    HWND w = mainWindowOf(c);
    return w ? ::IsWindowVisible(w) != FALSE : c.visible() && visible(c.form());
  }
  bool enabled(const forms::Control& c) override {
    flush();
    HWND w = mainWindowOf(c);
    return w ? ::IsWindowEnabled(w) != FALSE : c.enabled();
  }
  forms::Box box(const forms::Control& c) override {
    flush();
    HWND w = mainWindowOf(c);
    if (!w) return c.box();
    RECT r{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, formWindowOf(c.form()), reinterpret_cast<POINT*>(&r), 2);
    // In the layout: where the view of a scrolled window starts, added back.
    const forms::win32::FormWindow& form = forms::win32::formWindow(c.form());
    ::OffsetRect(&r, form.scrollOrigin().x, form.scrollOrigin().y);
    const int dpi = form.dpi();
    auto layout = [dpi](LONG v) { return static_cast<int>((v * 96 + (v >= 0 ? dpi / 2 : -dpi / 2)) / dpi); };
    return {layout(r.left), layout(r.top), layout(r.right - r.left), layout(r.bottom - r.top)};
  }
  bool checked(const forms::CheckBox& b) override {
    flush();
    return ::SendMessageW(mainWindowOf(b), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  int checkedItem(const forms::RadioGroup& g) override {
    flush();
    const std::vector<HWND> ws = controlWindows(const_cast<forms::RadioGroup&>(g));
    for (std::size_t i = 1; i < ws.size(); ++i)
      if (::SendMessageW(ws[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i) - 1;
    return -1;
  }
  std::string caption(const forms::Form& f) override {
    flush();
    return textOf(formWindowOf(f));
  }
  bool visible(const forms::Form& f) override {
    flush();
    return ::IsWindowVisible(formWindowOf(f)) != FALSE;
  }
  forms::Form* activeForm() override {
    flush();
    return formOf(::GetActiveWindow());
  }
  forms::Control* focusedControl() override {
    flush();
    HWND focus = ::GetFocus();
    forms::Form* form = focus ? formOf(::GetAncestor(focus, GA_ROOT)) : nullptr;
    if (!form) return nullptr;
    for (forms::Control* c : form->controls())
      for (HWND w : controlWindows(*c))
        if (w == focus || ::IsChild(w, focus)) return c;
    return nullptr;
  }
  Bitmap grab(const forms::Form& f) override {
    flush();
    HWND w = formWindowOf(f);
    forms::win32::FormWindow& form = forms::win32::formWindow(const_cast<forms::Form&>(f));
    if (!form.scrollsHorizontally() && !form.scrollsVertically()) return print(w);
    // A scrolled window's whole client area, as Qt's grab of a scroll area's widget gives it: the
    // views across it, put together, and the view put back as it was.
    const SIZE all = form.contentSize();
    const POINT was = form.scrollOrigin();
    Bitmap shot(std::max<int>(all.cx, 1), std::max<int>(all.cy, 1));
    RECT view{};
    ::GetClientRect(w, &view);
    const int stepX = std::max<int>(view.right, 1), stepY = std::max<int>(view.bottom, 1);
    for (int y = 0;; y += stepY) {
      for (int x = 0;; x += stepX) {
        form.scrollTo(x, y);
        const POINT at = form.scrollOrigin();
        const Bitmap part = print(w);
        for (int ty = 0; ty < part.height() && at.y + ty < shot.height(); ++ty)
          for (int tx = 0; tx < part.width() && at.x + tx < shot.width(); ++tx)
            shot.setPixel(at.x + tx, at.y + ty, part.pixel(tx, ty));
        if (at.x + stepX >= all.cx) break;
      }
      if (form.scrollOrigin().y + stepY >= all.cy) break;
    }
    form.scrollTo(was.x, was.y);
    return shot;
  }

  bool waitFor(const std::function<bool()>& done, int ms) override {
    const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
    for (;;) {
      flush();
      if (done()) return true;
      if (::GetTickCount64() >= end) return false;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }

  void reset() override {
    Driver::reset();
    menuKeysPending_ = false;
  }

 private:
  // The client area of `w` as it shows now, children and all.
  static Bitmap print(HWND w) {
    RECT r{};
    ::GetClientRect(w, &r);
    const int width = std::max<int>(r.right, 1), height = std::max<int>(r.bottom, 1);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP dib = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    Bitmap shot(width, height);
    if (dib && bits) {
      HGDIOBJ old = ::SelectObject(dc, dib);
      ::SendMessageW(w, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND);
      ::GdiFlush();
      const auto* px = static_cast<const std::uint32_t*>(bits);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) shot.setPixel(x, y, px[y * width + x] | 0xFF000000u);
      ::SelectObject(dc, old);
      ::DeleteObject(dib);
    }
    ::DeleteDC(dc);
    return shot;
  }

  static forms::Form* formOf(HWND w) {
    if (!w || !forms::Application::exists()) return nullptr;
    for (const auto& f : forms::Application::instance().forms())
      if (windowHandle(*f) == w) return f.get();
    return nullptr;
  }

  static std::string menuText(HMENU m, int pos) {
    wchar_t buf[256] = {};
    ::GetMenuStringW(m, static_cast<UINT>(pos), buf, 256, MF_BYPOSITION);
    std::wstring t = buf;
    t.erase(std::remove(t.begin(), t.end(), L'&'), t.end());  // mnemonics
    return win::utf8FromUtf16(t);
  }
  static int positionOf(HMENU m, const std::string& text) {
    for (int i = 0; i < ::GetMenuItemCount(m); ++i)
      if (menuText(m, i) == text) return i;
    return -1;
  }

  // A click in a window that is not the active one makes it active first, as Windows does.
  void clickIn(forms::Form& form) {
    if (::GetActiveWindow() != formWindowOf(form)) (void)activate(form);
  }
  void focus(forms::Control& c) {
    flush();
    HWND w = mainWindowOf(c);
    if (!w) return;
    HWND f = ::GetFocus();
    if (f && (f == w || ::IsChild(w, f))) return;
    clickIn(c.form());
    ::SetFocus(w);
    flush();
  }

  static void postClick(HWND w, int x, int y) {
    ::PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }

  // A key's press and release as the keyboard gives them (the loop's TranslateMessage makes the
  // characters). F10 and Alt go to the menu bar, whose menu loop then reads the keys posted after
  // them: those are only posted, and run at the next read.
  void postKey(HWND target, Key key) {
    const UINT vk = vkOf(key);
    const LPARAM scan = static_cast<LPARAM>(scanOf(vk)) << 16;
    const bool sys = key == Key::F10 || key == Key::Alt;
    const LPARAM alt = (key == Key::Alt ? (LPARAM{1} << 29) : 0) | (key == Key::KeypadEnter ? (LPARAM{1} << 24) : 0);
    BYTE state[256] = {};
    const bool shift = key == Key::BackTab;
    if (shift) {
      ::GetKeyboardState(state);
      state[VK_SHIFT] |= 0x80;
      ::SetKeyboardState(state);
    }
    ::PostMessageW(target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | scan | alt);
    ::PostMessageW(target, sys ? WM_SYSKEYUP : WM_KEYUP, vk, 1 | scan | alt | (LPARAM{1} << 30) | (LPARAM{1} << 31));
    if (sys) menuKeysPending_ = true;
    if (!menuKeysPending_) flush();
    if (shift) {
      state[VK_SHIFT] &= 0x7F;
      ::SetKeyboardState(state);
    }
  }

  // Runs what is queued through the program's own loop until nothing is left. A menu loop left
  // open by the keys is closed after a while, and the test told.
  void flush() {
    const bool menu = menuKeysPending_;
    menuKeysPending_ = false;
    UINT_PTR watchdog = 0;
    if (menu) watchdog = ::SetTimer(nullptr, 0, 3000, &Win32Driver::menuLeftOpen);
    MSG msg{};
    for (int idle = 0; idle < 2;) {
      if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++idle;
        ::Sleep(0);
        continue;
      }
      idle = 0;
      if (msg.message == WM_QUIT) {  // for the loop that runs the program, if one does
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      forms::win32::dispatch(msg);
    }
    if (watchdog) ::KillTimer(nullptr, watchdog);
  }
  static void CALLBACK menuLeftOpen(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ADD_FAILURE() << "the keys left a menu open";
    ::EndMenu();
  }

  // Boxes and file dialogs as they become active.
  static LRESULT CALLBACK cbt(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_DESTROYWND && g_driver && reinterpret_cast<HWND>(wp) == g_driver->answered_) {
      g_driver->answered_ = nullptr;
      // Once the box is gone, from the loop the program goes back to.
      if (g_driver->afterBox) ::SetTimer(nullptr, 0, 1, &Win32Driver::runAfterBox);
    }
    if (code == HCBT_ACTIVATE && g_driver) {
      HWND w = reinterpret_cast<HWND>(wp);
      if (classOf(w) == L"#32770" && !(::GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) && g_driver->answered_ != w) {
        // Answered from the dialog's own loop, once its controls are made and filled.
        g_driver->answered_ = w;
        const UINT_PTR id = ::SetTimer(nullptr, 0, 1, &Win32Driver::answerLater);
        g_driver->pending_[id] = w;
      }
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
  }

  static void CALLBACK runAfterBox(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (g_driver && g_driver->afterBox) g_driver->afterBox();
  }
  static void CALLBACK answerLater(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    if (!g_driver) return;
    const auto it = g_driver->pending_.find(id);
    if (it == g_driver->pending_.end()) return;
    const HWND dialog = it->second;
    g_driver->pending_.erase(it);
    if (::IsWindow(dialog)) g_driver->answer(dialog);
  }

  void answer(HWND dialog) {
    if (::GetDlgItem(dialog, kFileNameComboId) || ::GetDlgItem(dialog, kFileNameEditId)) {
      std::optional<std::string> path;
      if (!takeDialogAnswer(path)) {
        ADD_FAILURE() << "unexpected file dialog";
      } else if (path) {
        HWND name = ::GetDlgItem(dialog, kFileNameComboId);
        if (!name) name = ::GetDlgItem(dialog, kFileNameEditId);
        ::SetWindowTextW(name, win::utf16FromUtf8Lossy(*path).c_str());
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
        return;
      }
      ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
      return;
    }
    SeenBox seen;
    seen.title = textOf(dialog);
    // The text's control: Windows' id, or else the static control with the longest text.
    if (HWND t = ::GetDlgItem(dialog, kBoxTextId)) seen.text = textOf(t);
    seen.icon = BoxIcon::None;
    static const HICON error = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32513));  // IDI_ERROR
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      const std::wstring cls = classOf(c);
      if (lstrcmpiW(cls.c_str(), L"Button") == 0 && ::IsWindowVisible(c)) ++seen.buttons;
      if (lstrcmpiW(cls.c_str(), L"Static") == 0 && (::GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON &&
          !::GetDlgItem(dialog, kBoxTextId)) {
        const std::string t = textOf(c);
        if (t.size() > seen.text.size()) seen.text = t;
      }
      if (lstrcmpiW(cls.c_str(), L"Static") == 0 && (::GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
          ::IsWindowVisible(c)) {
        const auto icon = reinterpret_cast<HICON>(::SendMessageW(c, STM_GETICON, 0, 0));
        if (icon) seen.icon = icon == error ? BoxIcon::Error : BoxIcon::Other;
      }
    }
    boxes.push_back(seen);
    if (duringBox) duringBox(boxes.back());
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
  }

  HHOOK hook_ = nullptr;
  HWND answered_ = nullptr;
  std::map<UINT_PTR, HWND> pending_;
  bool menuKeysPending_ = false;
};

class Win32Keeper : public BackendKeeper {
 public:
  std::unique_ptr<forms::BackendRun> run_;
};

}  // namespace

Driver& Driver::instance() {
  static Win32Driver driver;
  return driver;
}

std::unique_ptr<BackendKeeper> startTestBackend(int& argc, char** argv) {
  // A desktop of this process's own: the foreground window and the focus are per desktop, so
  // test programs run side by side do not take them from each other.
  const std::wstring name = L"kovo-forms-" + std::to_wstring(::GetCurrentProcessId());
  if (HDESK desk = ::CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr)) {
    if (!::SetThreadDesktop(desk)) std::fprintf(stderr, "forms_tests: no desktop of its own (%lu)\n", ::GetLastError());
  }
  auto keeper = std::make_unique<Win32Keeper>();
  keeper->run_ = forms::startBackend(argc, argv);
  (void)Driver::instance();  // answers the boxes from now on
  return keeper;
}

}  // namespace kovo::formstest
