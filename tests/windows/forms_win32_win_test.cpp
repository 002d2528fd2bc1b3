// The Win32 backend's own machinery under Wine: real windows and Windows' own controls, driven
// by the messages Windows sends them.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <functional>
#include <thread>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "forms/win32/app.h"
#include "forms/win32/dpi.h"
#include "forms/win32/faces.h"
#include "forms/win32/form_window.h"
#include "forms/win32/native.h"
#include "graphics/bitmap_font.h"
#include "graphics/utf16.h"
#include "resources.h"

namespace kovo::forms::win32 {
namespace {

const FontDef kFont{"MS Sans Serif", -11, false};

// Runs what the queue holds, as the program's loop would.
void pump() {
  MSG msg;
  for (int round = 0; round < 3; ++round) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) dispatch(msg);
    ::Sleep(1);
  }
}

class Win32Forms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loadOutlineFaces(); }
  void TearDown() override { setFailureHandler(nullptr); }
};

Box clientOf(HWND w) {
  RECT r{};
  ::GetClientRect(w, &r);
  return Box{0, 0, r.right, r.bottom};
}

// The pixels a control paints of itself (WM_PRINTCLIENT), over `under`, as 0xRRGGBB.
struct Printed {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
};

Printed printClient(HWND w, COLORREF under) {
  const Box c = clientOf(w);
  Printed out{c.width, c.height, {}};
  HDC dc = ::CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), c.width, -c.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, dib);
  RECT all{0, 0, c.width, c.height};
  HBRUSH brush = ::CreateSolidBrush(under);
  ::FillRect(dc, &all, brush);
  ::DeleteObject(brush);
  ::SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  ::GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  out.px.assign(p, p + static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
  for (auto& v : out.px) v &= 0xFFFFFFu;
  ::SelectObject(dc, old);
  ::DeleteObject(dib);
  ::DeleteDC(dc);
  return out;
}

// The points of exactly `colour`, moved so that the leftmost and the topmost are at 0.
std::vector<std::pair<int, int>> inkOf(const std::uint32_t* px, int width, int height, std::uint32_t colour) {
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((px[y * width + x] & 0xFFFFFFu) == colour) ink.emplace_back(x, y);
  int minX = 1 << 20, minY = 1 << 20;
  for (auto [x, y] : ink) minX = std::min(minX, x), minY = std::min(minY, y);
  for (auto& [x, y] : ink) x -= minX, y -= minY;
  std::sort(ink.begin(), ink.end());
  return ink;
}

// The bitmap font's ink of a text, as inkOf gives it.
std::vector<std::pair<int, int>> fontInk(const std::string& text) {
  const BitmapFont& font = BitmapFont::regular();
  Bitmap b(font.textWidth(text) + 2, 13, clWhite);
  font.draw(b, 0, 0, text, clBlack);
  return inkOf(reinterpret_cast<const std::uint32_t*>(b.data()), b.width(), b.height(), 0x000000u);
}

TEST_F(Win32Forms, WindowsOpenWithTheLayoutsClientSizeAndTheirFramesOuterCornerAtItsPosition) {
  ASSERT_EQ(dpiOf(nullptr), 96) << "the tests pin 96 dpi";
  struct Case {
    BorderStyle border;
    Box layout;
    bool menu;
  } cases[] = {
      {BorderStyle::Single, {183, 40, 346, 333}, true},
      {BorderStyle::ToolWindow, {175, 116, 354, 246}, false},
      {BorderStyle::ToolWindow, {194, 87, 435, 210}, false},
  };
  for (const Case& c : cases) {
    FormWindow form(c.border, "Kovo");
    if (c.menu) {
      NativeMenuBar bar(form);
      HMENU file = bar.addMenu("File");
      bar.addItem(file, "Salva come...", [] {});
      bar.addItem(file, "-", nullptr);
      bar.addItem(file, "Exit", [] {});
      bar.addItem(bar.addMenu("Help"), "About...", [] {});
      bar.attach();
    }
    form.setBounds(c.layout);
    form.show();
    pump();
    const Box client = clientOf(form.hwnd());
    EXPECT_EQ(client.width, c.layout.width);
    EXPECT_EQ(client.height, c.layout.height);
    RECT outer{};
    ::GetWindowRect(form.hwnd(), &outer);
    EXPECT_EQ(outer.left, c.layout.left);
    EXPECT_EQ(outer.top, c.layout.top);
    const LONG_PTR style = ::GetWindowLongPtrW(form.hwnd(), GWL_STYLE);
    const LONG_PTR ex = ::GetWindowLongPtrW(form.hwnd(), GWL_EXSTYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_EQ((style & WS_MINIMIZEBOX) != 0, c.border == BorderStyle::Single);
    EXPECT_EQ((ex & WS_EX_TOOLWINDOW) != 0, c.border == BorderStyle::ToolWindow);
    EXPECT_FALSE(style & (WS_HSCROLL | WS_VSCROLL)) << "a window that fits does not scroll";
  }
}

// The work area the windows land in (the primary monitor's), of a size the scrolling tests can
// overflow with a window and still show a view of it.
RECT workArea() {
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_GE(work.right - work.left, 400) << "the tests need a work area of some size";
  EXPECT_GE(work.bottom - work.top, 300) << "the tests need a work area of some size";
  return work;
}

// Where a child is in its form's client area, device pixels.
RECT placeIn(HWND form, HWND child) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool inView(HWND form, HWND child) {
  const RECT r = placeIn(form, child);
  const Box view = clientOf(form);
  return r.left >= 0 && r.top >= 0 && r.right <= view.width && r.bottom <= view.height;
}

// A window twice the work area's width and three times its height, a button at each end and a
// red mark the window paints near its far corner.
struct LargeForm {
  struct Mark : Painted {
    Box box;
    Box paintBox() const override { return box; }
    bool paintVisible() const override { return true; }
    Bitmap paintPixels() const override { return Bitmap(box.width, box.height, clRed); }
  };
  RECT work = workArea();
  Box layout{static_cast<int>(work.left) + 20, static_cast<int>(work.top) + 20,
             static_cast<int>(work.right - work.left) * 2, static_cast<int>(work.bottom - work.top) * 3};
  FormWindow form{BorderStyle::Single, "Kovo"};
  NativeButton nearButton{form, {8, 8, 80, 20}, kFont, "Vicino"};
  NativeButton farButton{form, {layout.width - 90, layout.height - 30, 80, 20}, kFont, "Lontano"};
  Mark mark;

  LargeForm() {
    form.setBackground(clBlack);
    form.setBounds(layout);
    mark.box = {layout.width - 8, layout.height - 6, 4, 3};
    form.addPainted(mark);
    form.show();
    pump();
  }
  POINT origin() const { return form.scrollOrigin(); }
  void scroll(UINT msg, WORD code, WORD thumb = 0) {
    ::SendMessageW(form.hwnd(), msg, MAKEWPARAM(code, thumb), 0);
  }
};

TEST_F(Win32Forms, AWindowLargerThanTheWorkAreaFillsItAndItsClientAreaScrollsToEveryControl) {
  ASSERT_EQ(dpiOf(nullptr), 96) << "the tests pin 96 dpi";
  LargeForm big;
  HWND w = big.form.hwnd();
  // The frame is the work area: larger both ways, it is as large as the area allows.
  RECT outer{};
  ::GetWindowRect(w, &outer);
  EXPECT_EQ(outer.left, big.work.left);
  EXPECT_EQ(outer.top, big.work.top);
  EXPECT_EQ(outer.right, big.work.right);
  EXPECT_EQ(outer.bottom, big.work.bottom);
  const LONG_PTR style = ::GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & WS_HSCROLL);
  const Box view = clientOf(w);
  ASSERT_GT(view.width, 100);
  ASSERT_GT(view.height, 100);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(::GetScrollInfo(w, SB_VERT, &si));
  EXPECT_EQ(si.nMax, big.layout.height - 1);
  EXPECT_EQ(static_cast<int>(si.nPage), view.height);
  EXPECT_EQ(si.nPos, 0);

  // At first the near corner is in view, the far one is not.
  EXPECT_EQ(big.origin().x, 0);
  EXPECT_EQ(big.origin().y, 0);
  EXPECT_TRUE(inView(w, big.nearButton.hwnd()));
  EXPECT_EQ(placeIn(w, big.nearButton.hwnd()).top, 8);
  EXPECT_FALSE(inView(w, big.farButton.hwnd()));

  // A page down: the view and every child move up by the view's height.
  big.scroll(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(big.origin().y, view.height);
  EXPECT_EQ(::GetScrollPos(w, SB_VERT), view.height);
  EXPECT_EQ(placeIn(w, big.nearButton.hwnd()).top, 8 - view.height);
  // A line, the thumb dragged, the wheel (through a child, as Windows hands it up).
  big.scroll(WM_VSCROLL, SB_TOP);
  big.scroll(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(big.origin().y, 16);
  big.scroll(WM_VSCROLL, SB_THUMBTRACK, 100);
  EXPECT_EQ(big.origin().y, 100);
  big.scroll(WM_VSCROLL, SB_LINEUP);
  EXPECT_EQ(big.origin().y, 84);
  UINT lines = 0, chars = 0;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLCHARS, 0, &chars, 0);
  ASSERT_TRUE(lines > 0 && lines < 10 && chars > 0 && chars < 10) << lines << " " << chars;
  ::SendMessageW(big.nearButton.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(big.origin().y, 84 + static_cast<int>(lines) * 16);
  ::SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(big.origin().y, 84);
  ::SendMessageW(w, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(big.origin().x, static_cast<int>(chars) * 16);

  // To the bottom and the right end: the far button in view where the layout puts it, the mark
  // painted with the same offset.
  big.scroll(WM_VSCROLL, SB_BOTTOM);
  big.scroll(WM_HSCROLL, SB_RIGHT);
  EXPECT_EQ(big.origin().x, big.layout.width - view.width);
  EXPECT_EQ(big.origin().y, big.layout.height - view.height);
  EXPECT_EQ(::GetScrollPos(w, SB_HORZ), big.layout.width - view.width);
  pump();
  ASSERT_TRUE(inView(w, big.farButton.hwnd()));
  const RECT farPlace = placeIn(w, big.farButton.hwnd());
  EXPECT_EQ(farPlace.left + big.origin().x, big.layout.width - 90);
  EXPECT_EQ(farPlace.top + big.origin().y, big.layout.height - 30);
  const Printed shown = printClient(w, RGB(0, 255, 0));
  const auto at = [&](int layoutX, int layoutY) {
    return shown.px[static_cast<std::size_t>((layoutY - big.origin().y) * shown.width + layoutX - big.origin().x)];
  };
  EXPECT_EQ(at(big.layout.width - 8, big.layout.height - 6), 0xFF0000u);
  EXPECT_EQ(at(big.layout.width - 5, big.layout.height - 4), 0xFF0000u);
  EXPECT_EQ(at(big.layout.width - 9, big.layout.height - 6), 0x000000u);
  EXPECT_EQ(at(big.layout.width - 8, big.layout.height - 7), 0x000000u);
  // What the window paints in its own coordinates stays the layout's.
  EXPECT_EQ(big.form.renderClient().pixel(big.layout.width - 8, big.layout.height - 6), clRed);

  big.scroll(WM_HSCROLL, SB_LEFT);
  big.scroll(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(big.origin().x, 0);
  EXPECT_EQ(big.origin().y, 0);
  EXPECT_EQ(placeIn(w, big.nearButton.hwnd()).left, 8);
  EXPECT_EQ(placeIn(w, big.nearButton.hwnd()).top, 8);
}

// A window too large one way only scrolls that way, unless the scroll bar then leaves too little
// room the other way: then it scrolls both ways.
TEST_F(Win32Forms, AScrollBarTakesRoomFromTheOtherDirection) {
  const RECT work = workArea();
  // The frame's edges, from a window that fits.
  RECT edges{};
  {
    FormWindow small(BorderStyle::ToolWindow, "Kovo");
    small.setBounds({static_cast<int>(work.left), static_cast<int>(work.top), 100, 100});
    ::GetWindowRect(small.hwnd(), &edges);
  }
  const int roomW = (work.right - work.left) - (edges.right - edges.left - 100);
  const int roomH = (work.bottom - work.top) - (edges.bottom - edges.top - 100);
  const int bar = ::GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_EQ(bar, ::GetSystemMetrics(SM_CYHSCROLL));
  ASSERT_GT(bar, 5);
  struct Case {
    int width, height;
    bool horizontal, vertical;
  } cases[] = {
      {roomW - bar - 1, roomH + 100, false, true},
      {roomW - 5, roomH + 100, true, true},
      {roomW + 100, roomH - bar - 1, true, false},
      {roomW + 100, roomH - 5, true, true},
  };
  for (const Case& c : cases) {
    FormWindow form(BorderStyle::ToolWindow, "Kovo");
    form.setBounds({static_cast<int>(work.left), static_cast<int>(work.top), c.width, c.height});
    const LONG_PTR got = ::GetWindowLongPtrW(form.hwnd(), GWL_STYLE);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ((got & WS_HSCROLL) != 0, c.horizontal) << what;
    EXPECT_EQ((got & WS_VSCROLL) != 0, c.vertical) << what;
    const Box client = clientOf(form.hwnd());
    // The direction that does not scroll shows the whole layout.
    if (!c.horizontal) {
      EXPECT_EQ(client.width, c.width) << what;
    }
    if (!c.vertical) {
      EXPECT_EQ(client.height, c.height) << what;
    }
    RECT outer{};
    ::GetWindowRect(form.hwnd(), &outer);
    EXPECT_LE(outer.right, work.right) << what;
    EXPECT_LE(outer.bottom, work.bottom) << what;
  }
}

// Tab through the dialog navigation to a control out of view scrolls it into view, as back.
TEST_F(Win32Forms, TheFocusMovingToAControlOutOfViewScrollsItIntoView) {
  LargeForm big;
  HWND w = big.form.hwnd();
  ::SetFocus(big.nearButton.hwnd());
  pump();
  ASSERT_EQ(big.origin().y, 0);
  const auto tab = [](bool shift) {
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(state);
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001);
    ::PostMessageW(::GetFocus(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001u));
    pump();
    state[VK_SHIFT] = 0;
    ::SetKeyboardState(state);
  };
  tab(false);
  ASSERT_EQ(::GetFocus(), big.farButton.hwnd());
  EXPECT_TRUE(inView(w, big.farButton.hwnd()));
  EXPECT_GT(big.origin().x, 0);
  EXPECT_GT(big.origin().y, 0);
  tab(true);
  ASSERT_EQ(::GetFocus(), big.nearButton.hwnd());
  EXPECT_TRUE(inView(w, big.nearButton.hwnd()));
  EXPECT_EQ(big.origin().x, 0);
  EXPECT_EQ(big.origin().y, 0);
}

// A window that fits at 96 dpi and not at 192: scroll bars while it is too large, none and the
// view back at the layout's corner once it fits again.
TEST_F(Win32Forms, AWindowScrollsWhileADpiMakesItTooLargeAndNoLongerOnceItFitsAgain) {
  const RECT work = workArea();
  const int ww = work.right - work.left, wh = work.bottom - work.top;
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBackground(clBlack);
  const Box layout{static_cast<int>(work.left) + 10, static_cast<int>(work.top) + 10, ww * 2 / 3, wh * 9 / 10};
  form.setBounds(layout);
  NativeEdit edit(form, {8, 24, 137, 21}, kFont, "");
  NativeButton farButton(form, {layout.width - 90, layout.height - 30, 80, 20}, kFont, "Lontano");
  form.show();
  pump();
  const auto scrollBars = [&] { return ::GetWindowLongPtrW(form.hwnd(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
  EXPECT_EQ(scrollBars(), 0);

  RECT suggested{work.left, work.top, work.left + 400, work.top + 300};
  ::SendMessageW(form.hwnd(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(scrollBars(), WS_HSCROLL | WS_VSCROLL);
  RECT outer{};
  ::GetWindowRect(form.hwnd(), &outer);
  EXPECT_GE(outer.left, work.left);
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LE(outer.bottom, work.bottom);
  EXPECT_EQ(form.contentSize().cx, scaled(layout.width, 192));
  ::SendMessageW(form.hwnd(), WM_VSCROLL, SB_BOTTOM, 0);
  ::SendMessageW(form.hwnd(), WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_GT(form.scrollOrigin().y, 0);
  EXPECT_TRUE(inView(form.hwnd(), farButton.hwnd()));
  EXPECT_FALSE(inView(form.hwnd(), edit.hwnd()));
  // Another dpi at which it is still too large: the view stays on the same part of the layout.
  ::SendMessageW(form.hwnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), 0);
  ::SendMessageW(form.hwnd(), WM_HSCROLL, SB_LEFT, 0);
  ASSERT_EQ(form.scrollOrigin().y, 200);
  ::SendMessageW(form.hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(scrollBars(), WS_HSCROLL | WS_VSCROLL);
  EXPECT_EQ(form.scrollOrigin().y, 150);
  EXPECT_EQ(placeIn(form.hwnd(), edit.hwnd()).top, scaled(24, 144) - 150);

  ::SendMessageW(form.hwnd(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(scrollBars(), 0);
  EXPECT_EQ(form.scrollOrigin().x, 0);
  EXPECT_EQ(form.scrollOrigin().y, 0);
  const Box client = clientOf(form.hwnd());
  EXPECT_EQ(client.width, layout.width);
  EXPECT_EQ(client.height, layout.height);
  const RECT at = placeIn(form.hwnd(), edit.hwnd());
  EXPECT_EQ(at.left, 8);
  EXPECT_EQ(at.top, 24);
  EXPECT_TRUE(inView(form.hwnd(), farButton.hwnd()));
}

TEST_F(Win32Forms, AWindowPastTheScreensEdgeIsMovedInFrameAndAll) {
  FormWindow form(BorderStyle::ToolWindow, "Kovo");
  const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
  form.setBounds({screenW - 50, screenH - 40, 200, 100});
  RECT outer{};
  ::GetWindowRect(form.hwnd(), &outer);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(outer.right, work.right);
  EXPECT_EQ(outer.bottom, work.bottom);
}

// Every control's text in Kovo Sans, drawn to the bitmap font's pixels: the face loaded from the
// program's bytes, selected into the control, gives the glyphs the labels and the card get.
TEST_F(Win32Forms, ControlsGetTheOutlineFaceLoadedFromMemoryAndItDrawsTheBitmapFontsPixels) {
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBounds({10, 10, 300, 100});
  NativeEdit edit(form, {8, 24, 137, 21}, kFont, "x");
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(edit.hwnd(), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, fontFor(kFont, 96));

  HDC dc = ::CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -13, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  for (bool bold : {false, true}) {
    const FontDef def{"MS Sans Serif", -11, bold};
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = ::SelectObject(dc, dib);
    HGDIOBJ oldFont = ::SelectObject(dc, fontFor(def, 96));
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    EXPECT_STREQ(face, L"Kovo Sans");
    RECT all{0, 0, 200, 13};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const std::string text = "Giorno Gruppo Sanguigno";
    const std::wstring wide(text.begin(), text.end());
    ::ExtTextOutW(dc, 0, BitmapFont::kBaseline, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
    ::GdiFlush();
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    const BitmapFont& bitmapFont = bold ? BitmapFont::bold() : BitmapFont::regular();
    EXPECT_EQ(extent.cx, bitmapFont.textWidth(text));
    Bitmap want(200, 13, clWhite);
    bitmapFont.draw(want, 0, 0, text, clBlack);
    int off = 0;
    const auto* got = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < 200 * 13; ++i)
      if ((got[i] & 0xFFFFFFu) != (want.data()[i] & 0xFFFFFFu)) ++off;
    EXPECT_EQ(off, 0) << (bold ? "bold" : "regular") << ": pixels that differ from the bitmap font's";
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(dib);
  }
  ::DeleteDC(dc);
}

TEST_F(Win32Forms, ComboBoxTellsPicksFromTheListApartFromTypingAndShowsItsPrompt) {
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBounds({10, 10, 300, 200});
  form.show();
  NativeCombo combo(form, {8, 176 - 150, 57, 21}, kFont, 13);
  combo.setItems({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  combo.setCurrent(-1, "Giorno");
  std::vector<std::string> events;
  combo.picked = [&](int i) { events.push_back("picked " + std::to_string(i)); };
  combo.typed = [&] { events.push_back("typed"); };
  EXPECT_EQ(combo.current(), -1);
  EXPECT_EQ(combo.text(), "Giorno");
  EXPECT_TRUE(events.empty()) << "the program's own setting is no user's";
  EXPECT_EQ(::SendMessageW(combo.hwnd(), CB_GETMINVISIBLE, 0, 0), 8);

  // The down arrow in the closed box picks the next item, as the list would.
  ::SetFocus(combo.hwnd());
  ::SendMessageW(combo.hwnd(), WM_KEYDOWN, VK_DOWN, 0);
  pump();
  ASSERT_EQ(events, std::vector<std::string>{"picked 0"});
  EXPECT_EQ(combo.text(), "1");
  // Typing into its field.
  HWND field = ::GetWindow(combo.hwnd(), GW_CHILD);
  ASSERT_NE(field, nullptr);
  ::SendMessageW(field, WM_CHAR, L'7', 0);
  pump();
  EXPECT_EQ(events.back(), "typed");
  EXPECT_EQ(combo.text(), "7") << "the picked item's text is selected, and typing replaces it";
  // A closed box of the layout's height.
  RECT r{};
  ::GetWindowRect(combo.hwnd(), &r);
  EXPECT_EQ(r.bottom - r.top, 21);
}

TEST_F(Win32Forms, EnterPressesTheFocusedButtonAndNoOther) {
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBounds({10, 10, 300, 200});
  form.show();
  NativeButton first(form, {8, 8, 80, 20}, kFont, "Change...");
  NativeButton second(form, {8, 40, 80, 20}, kFont, "Genera");
  NativeEdit edit(form, {8, 80, 80, 21}, kFont, "");
  std::vector<std::string> pressed;
  first.clicked = [&] { pressed.push_back("first"); };
  second.clicked = [&] { pressed.push_back("second"); };
  pump();
  for (HWND focus : {second.hwnd(), edit.hwnd(), first.hwnd()}) {
    ::SetFocus(focus);
    ::PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(focus, WM_KEYUP, VK_RETURN, 0xC0000001);
    pump();
  }
  EXPECT_EQ(pressed, (std::vector<std::string>{"second", "first"}));
}

// The menu bar by the keyboard, as in every Windows program: F10 highlights it, Down opens the
// menu, Enter chooses its first item; the loop's keyboard handling lets these keys through.
TEST_F(Win32Forms, F10OrALoneAltThenDownAndEnterChoosesTheFirstItemOfTheFirstMenu) {
  for (WPARAM menuKey : {WPARAM{VK_F10}, WPARAM{VK_MENU}}) {
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBounds({10, 10, 300, 200});
  NativeEdit edit(form, {8, 8, 80, 21}, kFont, "");
  NativeMenuBar bar(form);
  std::vector<std::string> chosen;
  HMENU file = bar.addMenu("File");
  bar.addItem(file, "Salva come...", [&] { chosen.push_back("Salva come..."); });
  bar.addItem(file, "Exit", [&] { chosen.push_back("Exit"); });
  bar.addItem(bar.addMenu("Help"), "About...", [&] { chosen.push_back("About..."); });
  bar.attach();
  form.show();
  ::SetFocus(edit.hwnd());
  pump();
  // The keys as they come from the keyboard, all queued at once: the menu's own loop reads the
  // ones after F10.
  const auto key = [&](UINT down, WPARAM vk) {
    // Alt itself comes with its context bit (Alt down) on its press.
    const LPARAM alt = vk == VK_MENU ? 0x20000000 : 0;
    ::PostMessageW(::GetFocus(), down, vk, 0x00000001 | alt);
    ::PostMessageW(::GetFocus(), down + 1, vk, static_cast<LPARAM>(0xC0000001u));
  };
  key(WM_SYSKEYDOWN, menuKey);
  key(WM_KEYDOWN, VK_DOWN);
  key(WM_KEYDOWN, VK_RETURN);
  const DWORD until = ::GetTickCount() + 5000;
  while (chosen.empty() && ::GetTickCount() < until) pump();
  EXPECT_EQ(chosen, std::vector<std::string>{"Salva come..."}) << (menuKey == VK_F10 ? "F10" : "Alt");
  }
}

TEST_F(Win32Forms, AnEditFieldKeepsTextOfAnyScriptAndGivesItBackAsTheSameUtf8) {
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBounds({10, 10, 300, 200});
  NativeEdit edit(form, {8, 24, 137, 21}, kFont, "");
  int changes = 0;
  edit.changed = [&] { ++changes; };
  const std::string texts[] = {"Kovo !\xC2\xA1!", "Perch\xC3\xAC", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                               "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA",
                               "\xF0\x9F\x98\x80 \xF0\x90\x8D\x88"};
  for (const std::string& t : texts) {
    edit.setText(t);
    EXPECT_EQ(edit.text(), t);
  }
  EXPECT_EQ(changes, 0) << "the program's own setting is no user's";
  // Typed: a character outside the first plane arrives as two UTF-16 units.
  edit.setText("");
  for (wchar_t unit : std::wstring(L"\u00a1\u00ec\xD83D\xDE00"))
    ::SendMessageW(edit.hwnd(), WM_CHAR, unit, 0);
  EXPECT_EQ(edit.text(), "\xC2\xA1\xC3\xAC\xF0\x9F\x98\x80");
  EXPECT_GT(changes, 0);
  // A limit counts what the field holds; 0 is none.
  edit.setMaxLength(3);
  edit.setText("");
  for (wchar_t c : std::wstring(L"abcdef")) ::SendMessageW(edit.hwnd(), WM_CHAR, c, 0);
  EXPECT_EQ(edit.text(), "abc");
  edit.setMaxLength(0);
  for (wchar_t c : std::wstring(L"def")) ::SendMessageW(edit.hwnd(), WM_CHAR, c, 0);
  EXPECT_EQ(edit.text(), "abcdef");
}

TEST_F(Win32Forms, RadioItemsAndTheCheckBoxGetTheirCaptionColourAndTellTheUsersChoice) {
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBackground(clBlack);
  form.setBounds({10, 10, 346, 333});
  form.show();
  NativeRadioGroup group(form, {144, 48, 97, 113}, kFont, "Sex");
  group.setItems({"Maschio", "Femmina", "ehm...altro"});
  group.setTextColor(clRed);
  group.setChecked(0);
  NativeCheckBox check(form, {232, 248, 49, 17}, kFont, "RH+");
  form.setChildColors(check.hwnd(), clRed, true);
  std::vector<int> chosen;
  group.selected = [&](int i) { chosen.push_back(i); };
  int toggles = 0;
  check.clicked = [&] { ++toggles; };

  ASSERT_EQ(group.buttons().size(), 3u);
  // The items in equal rows below the caption, inside the frame.
  RECT item{};
  ::GetWindowRect(group.buttons()[1], &item);
  POINT at{item.left, item.top};
  ::ScreenToClient(form.hwnd(), &at);
  EXPECT_EQ(at.x, 152);
  EXPECT_EQ(at.y, 48 + 16 + 31 + 7);

  HDC dc = ::CreateCompatibleDC(nullptr);
  for (HWND w : {group.frame(), group.buttons()[0], group.buttons()[2], check.hwnd()}) {
    ::SetTextColor(dc, RGB(0, 0, 255));
    ::SendMessageW(form.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w));
    EXPECT_EQ(::GetTextColor(dc), RGB(255, 0, 0));
    EXPECT_EQ(::GetBkColor(dc), RGB(0, 0, 0));
  }
  ::DeleteDC(dc);

  ::SendMessageW(group.buttons()[1], BM_CLICK, 0, 0);
  pump();
  EXPECT_EQ(group.checked(), 1);
  EXPECT_EQ(chosen, std::vector<int>{1});
  ::SendMessageW(check.hwnd(), BM_CLICK, 0, 0);
  EXPECT_TRUE(check.checked());
  EXPECT_EQ(toggles, 1);
}

// The texts a control draws of itself come out whole and in their colour: a combo box's prompt
// that fills its box to the arrow ("Giorno" in 57 pixels, "Gruppo Sanguigno" in 113), and the
// radio group's caption on its frame, red on black.
TEST_F(Win32Forms, APromptFillingItsBoxAndTheGroupsCaptionShowWholeInTheirColour) {
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBackground(clBlack);
  form.setBounds({10, 10, 346, 200});
  form.show();
  for (const auto& [text, width] : {std::pair<std::string, int>{"Giorno", 57}, {"Mese", 49}, {"Gruppo Sanguigno", 113}}) {
    NativeCombo combo(form, {8, 20, width, 21}, kFont, 13);
    combo.setItems({"1", "2"});
    combo.setCurrent(-1, text);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetComboBoxInfo(combo.hwnd(), &info));
    const Printed field = printClient(info.hwndItem, RGB(255, 255, 255));
    EXPECT_EQ(inkOf(field.px.data(), field.width, field.height, 0x000000u), fontInk(text))
        << text << ": the prompt's pixels are not the face's whole text";
  }
  NativeRadioGroup group(form, {144, 48, 97, 113}, kFont, "Sex");
  group.setItems({"Maschio", "Femmina"});
  group.setTextColor(clRed);
  const Printed frame = printClient(group.frame(), RGB(0, 0, 0));
  // The caption's band: the rows above the first item.
  EXPECT_EQ(inkOf(frame.px.data(), frame.width, 14, 0xFF0000u), fontInk("Sex"));
  // The frame's top line is broken by the caption, and shows beside it.
  int lit = 0;
  for (int y = 0; y < 14; ++y) {
    int row = 0;
    for (int x = 0; x < frame.width; ++x) row += frame.px[static_cast<std::size_t>(y * frame.width + x)] != 0 ? 1 : 0;
    lit = std::max(lit, row);
  }
  EXPECT_GT(lit, frame.width / 2);
  EXPECT_LT(lit, frame.width - 15);
}

// Answers the next message box from a thread of its own, once it has its text: what it shows
// (title, text, an icon or none, where), then OK.
struct BoxSeen {
  std::wstring title, text;
  bool icon = false;
  RECT rect{};
};

BoxSeen answerNextBox(const std::function<void()>& show) {
  BoxSeen seen;
  std::atomic<bool> done{false};
  std::thread answer([&] {
    const DWORD until = ::GetTickCount() + 10000;
    while (!done && ::GetTickCount() < until) {
      ::Sleep(20);
      HWND box = ::FindWindowW(L"#32770", nullptr);
      DWORD pid = 0;
      if (!box || (::GetWindowThreadProcessId(box, &pid), pid != ::GetCurrentProcessId())) continue;
      wchar_t buf[512] = {};
      ::GetWindowTextW(box, buf, 512);
      seen.title = buf;
      seen.text.clear();
      for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        ::GetClassNameW(c, cls, 32);
        if (lstrcmpiW(cls, L"Static") != 0 || !::IsWindowVisible(c)) continue;
        if ((::GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
          seen.icon = seen.icon || ::SendMessageW(c, STM_GETICON, 0, 0) != 0;
        else if (::GetWindowTextW(c, buf, 512) > 0)
          seen.text = buf;
      }
      if (seen.text.empty()) continue;
      ::GetWindowRect(box, &seen.rect);
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      return;
    }
  });
  show();
  done = true;
  answer.join();
  return seen;
}

TEST_F(Win32Forms, MessageBoxesCarryTheTitleAndAnIconOnlyForErrorsCentredOnTheScreen) {
  struct Case {
    BoxKind kind;
    bool icon;
  } cases[] = {{BoxKind::Notice, false}, {BoxKind::Error, true}};
  for (const Case& c : cases) {
    const BoxSeen box = answerNextBox([&] {
      showBox(c.kind, "Kovo Card Generator v2.0", "Non penserai davvero di cavartela con cos\xC3\xAC poco? ^_^");
    });
    EXPECT_EQ(box.title, L"Kovo Card Generator v2.0");
    EXPECT_EQ(box.text, L"Non penserai davvero di cavartela con cos\u00ec poco? ^_^");
    EXPECT_EQ(box.icon, c.icon);
    const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_NEAR((box.rect.left + box.rect.right) / 2, screenW / 2, 2);
    EXPECT_NEAR((box.rect.top + box.rect.bottom) / 2, screenH / 2, 40);
  }
}

TEST_F(Win32Forms, AFailureInAWindowProcedureGoesToTheErrorPathAndTheLoopGoesOn) {
  FormWindow form(BorderStyle::Single, "Kovo");
  form.setBounds({10, 10, 300, 200});
  NativeButton button(form, {8, 8, 80, 20}, kFont, "Genera");
  button.clicked = [] { throw std::runtime_error("Cannot open file C:\\windows\\nuvole.bmp"); };
  std::vector<std::string> failures;
  setFailureHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      failures.push_back(x.what());
    }
  });
  ::SendMessageW(button.hwnd(), BM_CLICK, 0, 0);
  ::SendMessageW(button.hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(failures, (std::vector<std::string>(2, "Cannot open file C:\\windows\\nuvole.bmp")));
  // A timer's failure too.
  Timer timer([] { throw std::runtime_error("tick"); });
  timer.start(1);
  const DWORD until = ::GetTickCount() + 2000;
  while (failures.size() < 3 && ::GetTickCount() < until) pump();
  timer.stop();
  ASSERT_GE(failures.size(), 3u);
  EXPECT_EQ(failures[2], "tick");
}

TEST_F(Win32Forms, ClosingAWindowRunsItsCloseHandlerWhichCanEndTheLoop) {
  FormWindow main(BorderStyle::Single, "Kovo");
  main.setBounds({10, 10, 300, 200});
  FormWindow other(BorderStyle::ToolWindow, "Other");
  other.setBounds({40, 40, 100, 100});
  main.show();
  other.show();
  main.onClose = [] { quitLoop(7); };
  ::PostMessageW(other.hwnd(), WM_CLOSE, 0, 0);  // no handler: it hides
  ::PostMessageW(main.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(runLoop(), 7);
  EXPECT_FALSE(other.visible());
  EXPECT_TRUE(::IsWindow(main.hwnd()));
}

// What the window paints itself: its colour, then each item over the ones before, seen through
// where an item's pixels are transparent.
TEST_F(Win32Forms, PaintedItemsAreLaidOverTheWindowsColourInOrder) {
  struct Item : Painted {
    Box box;
    Bitmap pixels;
    bool shown = true;
    Box paintBox() const override { return box; }
    bool paintVisible() const override { return shown; }
    Bitmap paintPixels() const override { return pixels; }
  };
  FormWindow form(BorderStyle::ToolWindow, "Kovo");
  form.setBackground(clBlack);
  form.setBounds({10, 10, 20, 10});
  Item back, label, hidden;
  back.box = {-8, 0, 20, 10};
  back.pixels = Bitmap(20, 10, clWhite);
  label.box = {4, 2, 4, 2};
  label.pixels = Bitmap(4, 2, 0);  // transparent
  label.pixels.setPixel(1, 1, clRed);
  hidden.box = {0, 0, 20, 10};
  hidden.pixels = Bitmap(20, 10, clRed);
  hidden.shown = false;
  form.addPainted(back);
  form.addPainted(label);
  form.addPainted(hidden);
  const Bitmap got = form.renderClient();
  EXPECT_EQ(got.pixel(11, 5), clWhite);
  EXPECT_EQ(got.pixel(12, 5), clBlack);
  EXPECT_EQ(got.pixel(4, 2), clWhite);
  EXPECT_EQ(got.pixel(5, 3), clRed);
}

// A move to a monitor of another dpi: the client area, every control and its face in
// proportion, and the painted pixels as whole blocks at a whole scale.
TEST_F(Win32Forms, AChangeOfDpiScalesTheWindowItsControlsAndItsFaceInProportion) {
  struct Solid : Painted {
    Box paintBox() const override { return {2, 2, 3, 2}; }
    bool paintVisible() const override { return true; }
    Bitmap paintPixels() const override {
      Bitmap b(3, 2, clRed);
      b.setPixel(1, 0, clWhite);
      return b;
    }
  } solid;
  for (int dpi : {120, 144, 192, 96}) {
    FormWindow form(BorderStyle::Single, "Kovo");
    form.setBackground(clBlack);
    form.setBounds({183, 40, 346, 333});
    NativeEdit edit(form, {8, 24, 137, 21}, kFont, "");
    NativeCombo combo(form, {8, 176, 57, 21}, kFont, 13);
    form.addPainted(solid);
    RECT suggested{100, 100, 100 + 800, 100 + 800};
    ::SendMessageW(form.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form.dpi(), dpi);
    const Box client = clientOf(form.hwnd());
    EXPECT_EQ(client.width, scaled(346, dpi));
    EXPECT_EQ(client.height, scaled(333, dpi));
    RECT r{};
    ::GetWindowRect(edit.hwnd(), &r);
    POINT at{r.left, r.top};
    ::ScreenToClient(form.hwnd(), &at);
    EXPECT_EQ(at.x, scaled(8, dpi));
    EXPECT_EQ(at.y, scaled(24, dpi));
    EXPECT_EQ(r.right - r.left, scaled(145, dpi) - scaled(8, dpi));
    ::GetWindowRect(combo.hwnd(), &r);
    EXPECT_NEAR(r.bottom - r.top, scaled(21, dpi), 1) << dpi;
    LOGFONTW lf{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(edit.hwnd(), WM_GETFONT, 0, 0)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -scaled(11, dpi));
    EXPECT_STREQ(lf.lfFaceName, L"Kovo Sans");

    if (dpi % 96 != 0) continue;
    const int k = dpi / 96;
    // The form paints every pixel of its client area: what lies under it never shows.
    const Printed shown = printClient(form.hwnd(), RGB(0, 255, 0));
    const auto at96 = [&](int x, int y) {  // the device pixels of one of ours, all alike
      const std::uint32_t first = shown.px[static_cast<std::size_t>((y * k) * shown.width + x * k)];
      for (int dy = 0; dy < k; ++dy)
        for (int dx = 0; dx < k; ++dx)
          if (shown.px[static_cast<std::size_t>((y * k + dy) * shown.width + x * k + dx)] != first) return 0x1000000u;
      return first;
    };
    EXPECT_EQ(at96(1, 1), 0x000000u);
    EXPECT_EQ(at96(2, 2), 0xFF0000u);
    EXPECT_EQ(at96(3, 2), 0xFFFFFFu);
    EXPECT_EQ(at96(4, 3), 0xFF0000u);
    EXPECT_EQ(at96(5, 3), 0x000000u);
  }
}

// On a fractional scale a caption is drawn in the controls' face at the screen's size, not as
// our pixels stretched; at a whole scale its pixels are ours, as every picture's.
TEST_F(Win32Forms, CaptionsOnAFractionalScaleAreDrawnInTheOutlineFace) {
  // Each character where the bitmap font puts it.
  static const auto advances = [] {
    std::vector<int> a;
    for (unsigned char c : std::string("Nome \xA1")) a.push_back(BitmapFont::regular().advance(c));
    return a;
  };
  struct Caption : Painted {
    Box paintBox() const override { return {10, 20, 60, 13}; }
    bool paintVisible() const override { return true; }
    Bitmap paintPixels() const override { return Bitmap(60, 13, rgb(0, 255, 0)); }
    std::optional<PaintedText> paintText() const override {
      return PaintedText{L"Nome \u00a1", advances(), kFont, clRed, clWhite, 10, 20};
    }
  } caption;
  const auto print = [](HWND w, int width, int height, const std::function<void(HDC)>& draw) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, dib);
    if (w)
      ::SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    else
      draw(dc);
    ::GdiFlush();
    std::vector<std::uint32_t> px(static_cast<const std::uint32_t*>(bits),
                                  static_cast<const std::uint32_t*>(bits) + width * height);
    for (auto& p : px) p &= 0xFFFFFFu;
    ::SelectObject(dc, old);
    ::DeleteObject(dib);
    ::DeleteDC(dc);
    return px;
  };
  for (int dpi : {120, 144, 192}) {
    FormWindow form(BorderStyle::ToolWindow, "Kovo");
    form.setBackground(clBlack);
    form.setBounds({10, 10, 100, 50});
    form.addPainted(caption);
    RECT suggested{0, 0, 400, 300};
    ::SendMessageW(form.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    const int w = scaled(100, dpi), h = scaled(50, dpi);
    const std::vector<std::uint32_t> got = print(form.hwnd(), w, h, nullptr);
    const bool green = std::find(got.begin(), got.end(), 0x00FF00u) != got.end();
    if (dpi == 192) {
      EXPECT_TRUE(green) << "a whole scale shows our own pixels";
      continue;
    }
    EXPECT_FALSE(green) << dpi;
    const std::vector<std::uint32_t> want = print(nullptr, w, h, [&](HDC dc) {
      RECT all{0, 0, w, h};
      ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      RECT box{scaled(10, dpi), scaled(20, dpi), scaled(70, dpi), scaled(33, dpi)};
      ::FillRect(dc, &box, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      ::SelectObject(dc, fontFor(kFont, dpi));
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, RGB(255, 0, 0));
      ::SetTextAlign(dc, TA_BASELINE);
      std::vector<INT> dx;
      int at = 10;
      for (int a : advances()) {
        dx.push_back(scaled(at + a, dpi) - scaled(at, dpi));
        at += a;
      }
      ::ExtTextOutW(dc, scaled(10, dpi), scaled(31, dpi), ETO_CLIPPED, &box, L"Nome \u00a1", 6, dx.data());
    });
    EXPECT_TRUE(got == want) << dpi;
    EXPECT_GT(std::count(got.begin(), got.end(), 0xFF0000u), 20) << dpi;
  }
}

TEST_F(Win32Forms, TheIconComesFromTheIcoBytes) {
  HICON icon = iconFromIco(kovo::res::mainIconIco(), 32);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(icon, &info));
  BITMAP bm{};
  ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  ::DestroyIcon(icon);
  const std::byte junk[4]{};
  EXPECT_EQ(iconFromIco(junk, 32), nullptr);
}

}  // namespace
}  // namespace kovo::forms::win32
