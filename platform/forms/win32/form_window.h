// A top-level window of the program on Win32: a fixed frame around a client area of the layout's
// size (at 96 dpi, scaled in proportion to the window's dpi), the native controls as its
// children, and what the program draws itself (labels, images) painted on the client area from
// our own bitmaps, in the order they were added, over the window's colour. A window larger than
// the work area of its monitor is made as large as that area allows and its client area scrolls
// (scroll bars, the wheel, the focus moving to a control out of view), so every control stays
// within reach.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/settings.h"
#include "graphics/bitmap.h"

namespace kovo::forms::win32 {

// A one-line caption the window draws itself on a fractional scale, in the controls' face.
struct PaintedText {
  std::wstring text;
  std::vector<int> advances;  // each character's, 96 dpi: the bitmap font's, so each lands where its pixels do
  FontDef font;
  Color color;
  std::optional<Color> back;  // nothing: transparent
  int left = 0, top = 0;      // the text cell's top-left, 96 dpi
};

// Something the window paints on its client area.
class Painted {
 public:
  virtual ~Painted() = default;
  // Where, in client coordinates at 96 dpi.
  virtual Box paintBox() const = 0;
  virtual bool paintVisible() const = 0;
  // The pixels of paintBox() at 96 dpi, alpha 0 where the window shows through.
  virtual Bitmap paintPixels() const = 0;
  // A caption: on a fractional scale drawn with the outline face at the screen's size, as the
  // controls' texts are, where our pixels scaled one by one would come out one or two device
  // pixels wide; nothing for a picture.
  virtual std::optional<PaintedText> paintText() const { return std::nullopt; }
};

class FormWindow {
 public:
  static constexpr const wchar_t* kClassName = L"KovoForm";

  FormWindow(BorderStyle border, const std::string& captionUtf8);
  void setBorder(BorderStyle border);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  int dpi() const { return dpi_; }
  // The FormWindow of `hwnd`, or nothing when it is no form of ours.
  static FormWindow* of(HWND hwnd);

  std::string caption() const;
  void setCaption(const std::string& utf8);
  // The frame's outer corner at left, top and a client area of width by height, all at 96 dpi;
  // moved in, frame and all, to the screen's work area.
  void setBounds(const Box& layout);
  const Box& bounds() const { return layout_; }
  void setBackground(Color c);
  Color background() const { return background_; }
  // The window's icons (the title bar's and Alt+Tab's) from an .ico file's bytes.
  void setIcon(std::span<const std::byte> ico);
  void setMenu(HMENU menu);
  // After the menu bar changed: the client area kept at the layout's size.
  void fitClient();

  void show();
  void hide();
  bool visible() const { return ::IsWindowVisible(hwnd_) != FALSE; }
  bool active() const { return ::GetActiveWindow() == hwnd_; }

  void addPainted(Painted& p);
  void removePainted(Painted& p);
  // Paints `area` (client coordinates at 96 dpi) again.
  void invalidate(const Box& area);
  // The client area as it is painted, at 96 dpi: the window's colour and what it paints, without
  // the native controls.
  Bitmap renderClient() const;
  // The same without the captions it draws as text (a fractional scale's).
  Bitmap renderClient(bool withCaptions) const;

  // A native control as a child: its layout box at 96 dpi, its font, the window class and styles.
  // `dropHeight` (96 dpi) is added below the box for a combo box's list.
  HWND addChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, const Box& box, const FontDef& font,
                const std::wstring& text, int dropHeight = 0);
  // The control goes, and with it what the window kept of it.
  void removeChild(HWND child);
  void setChildBox(HWND child, const Box& box);
  void setChildFont(HWND child, const FontDef& font);
  // The text colour of a control that Windows asks colours for (WM_CTLCOLOR...); with
  // `onWindowColour` its background is the window's.
  void setChildColors(HWND child, std::optional<Color> text, bool onWindowColour);
  // Notifications of a child (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE...).
  void onCommand(HWND child, std::function<void(WORD code)> handler);
  // Runs after every change of dpi, for what a child sets in pixels itself.
  void onRescale(HWND child, std::function<void(int dpi)> handler);
  void onMenuCommand(UINT id, std::function<void()> handler);
  // Puts the children with a tab position in that order in the tab chain and the z-order.
  void setTabOrder(const std::vector<HWND>& order);

  // Activation: the window that lost it (another of the program's, a box, another program's
  // or none).
  std::function<void(HWND previous)> onActivate;
  std::function<void()> onDeactivate;
  // The close box, Alt+F4, the system menu's Close. Without a handler the window hides.
  std::function<void()> onClose;
  // Runs once, after the first paint of the window (the start-up probe, the windows made later).
  std::function<void()> afterFirstPaint;

  // A pixel at 96 dpi in this window's device pixels.
  int px(int v) const;

  // Scrolling, in device pixels. The layout's client area at the window's dpi, and the point of
  // it at the view's top-left: 0, 0 for a window that fits its work area.
  SIZE contentSize() const { return {px(layout_.width), px(layout_.height)}; }
  POINT scrollOrigin() const { return origin_; }
  bool scrollsHorizontally() const { return hbar_; }
  bool scrollsVertically() const { return vbar_; }
  // The view's top-left at x, y of the layout, as near as the layout allows.
  void scrollTo(int x, int y);
  // Scrolls as little as it takes (with a margin where it scrolls at all) for `box`, layout
  // coordinates at 96 dpi, to be in view.
  void scrollIntoView(const Box& box);

 private:
  struct Child {
    Box box;
    FontDef font;
    int dropHeight = 0;
    std::optional<Color> text;
    bool onWindowColour = false;
    std::function<void(WORD)> command;
    std::function<void(int)> rescale;
    bool watched = false;  // its focus is watched (a scrolling window's)
  };

  static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
  void paint();
  void paintInto(HDC dc);
  void placeChild(HWND child, const Child& c);
  void applyDpi(int dpi, const RECT* suggested);
  void placeFrame(const RECT* suggested);
  // The frame at x, y (moved into the work area of the monitor `on` lies on where `moveIn`, or
  // where the window scrolls), as large as the client area and the work area allow.
  void layoutFrame(int x, int y, const RECT& on, bool moveIn);
  void setScrollBars(bool horizontal, bool vertical);
  void updateScrollInfo();
  void moveChildren();
  void onScroll(int bar, WORD code, WORD thumb);
  bool onWheel(bool horizontal, int delta);
  void watchFocus();
  void watchFocus(HWND child, Child& c);
  static LRESULT CALLBACK childProcedure(HWND child, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  DWORD style() const;
  DWORD exStyle() const;

  HWND hwnd_ = nullptr;
  BorderStyle border_;
  Box layout_{};
  int dpi_ = 96;
  Color background_ = 0xFFFFFFFFu;
  HBRUSH brush_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HMENU menu_ = nullptr;
  HWND lastFocus_ = nullptr;
  UINT nextId_ = 100;
  POINT origin_{0, 0};
  bool hbar_ = false, vbar_ = false;
  int wheelRest_[2] = {0, 0};  // what the wheel turned short of a pixel, horizontal and vertical
  std::vector<Painted*> painted_;
  std::map<HWND, Child> children_;
  std::map<UINT, std::function<void()>> menuCommands_;
};

// The icon in an .ico file's bytes nearest `size` pixels square, made at that size; nothing for
// bytes that hold no icon.
HICON iconFromIco(std::span<const std::byte> ico, int size);

}  // namespace kovo::forms::win32
