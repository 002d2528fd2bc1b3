#include "form_window.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "accessible.h"
#include "app.h"
#include "dpi.h"
#include "faces.h"
#include "graphics/bitmap_font.h"
#include "graphics/utf16.h"

namespace kovo::forms::win32 {
namespace {

// Marks `r` of `w` (all of it for null) for repainting. A hidden window is skipped: it is painted
// whole when it is shown, and under Wine each mark is a round trip to the server.
void repaintLater(HWND w, const RECT* r, BOOL erase) {
  if (::IsWindowVisible(w)) ::InvalidateRect(w, r, erase);
}

// A window of our colour: the colour a layout leaves to the platform (0x00FFFFFF) is white.
COLORREF colorRef(Color c) { return RGB(redOf(c), greenOf(c), blueOf(c)); }

void registerClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance();
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = FormWindow::kClassName;
    if (!::RegisterClassExW(&wc)) throw std::runtime_error("Cannot register the window class");
    return true;
  }();
  (void)registered;
}

std::uint16_t le16(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[at]) | (std::to_integer<unsigned>(b[at + 1]) << 8));
}
std::uint32_t le32(std::span<const std::byte> b, std::size_t at) { return le16(b, at) | (std::uint32_t{le16(b, at + 2)} << 16); }

// Source-over of `src` (its pixels' alpha) onto `dst` at x, y.
void composite(Bitmap& dst, const Bitmap& src, int x, int y) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(dst.width(), x + src.width()), y1 = std::min(dst.height(), y + src.height());
  for (int ty = y0; ty < y1; ++ty) {
    const std::span<const Color> from = src.row(ty - y);
    const std::span<Color> to = dst.row(ty);
    for (int tx = x0; tx < x1; ++tx) {
      const Color s = from[static_cast<std::size_t>(tx - x)];
      const unsigned a = alphaOf(s);
      if (a == 255) {
        to[static_cast<std::size_t>(tx)] = s;
      } else if (a != 0) {
        const Color d = to[static_cast<std::size_t>(tx)];
        const auto mix = [a](unsigned sc, unsigned dc) {
          return static_cast<std::uint8_t>((sc * a + dc * (255 - a) + 127) / 255);
        };
        to[static_cast<std::size_t>(tx)] = rgb(mix(redOf(s), redOf(d)), mix(greenOf(s), greenOf(d)), mix(blueOf(s), blueOf(d)));
      }
    }
  }
}

}  // namespace

HICON iconFromIco(std::span<const std::byte> ico, int size) {
  if (ico.size() < 6 || le16(ico, 0) != 0 || le16(ico, 2) != 1) return nullptr;
  const std::size_t count = le16(ico, 4);
  if (ico.size() < 6 + count * 16) return nullptr;
  std::size_t best = count;
  int bestDistance = 1 << 20;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + i * 16;
    const int w = std::to_integer<int>(ico[e]) == 0 ? 256 : std::to_integer<int>(ico[e]);
    const int distance = std::abs(w - size);
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  if (best == count) return nullptr;
  const std::size_t e = 6 + best * 16;
  const std::uint32_t bytes = le32(ico, e + 8), offset = le32(ico, e + 12);
  if (offset > ico.size() || bytes > ico.size() - offset) return nullptr;
  return ::CreateIconFromResourceEx(reinterpret_cast<PBYTE>(const_cast<std::byte*>(ico.data() + offset)), bytes, TRUE,
                                    0x00030000, size, size, LR_DEFAULTCOLOR);
}

FormWindow::FormWindow(BorderStyle border, const std::string& captionUtf8) : border_(border) {
  registerClass();
  const std::wstring caption = kovo::win::utf16FromUtf8Lossy(captionUtf8);
  hwnd_ = ::CreateWindowExW(exStyle(), kClassName, caption.c_str(), style(), CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                            nullptr, nullptr, instance(), nullptr);
  if (!hwnd_) throw std::runtime_error("Cannot create a window");
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::procedure));
  dpi_ = dpiOf(hwnd_);
  setBackground(background_);
  addKeyboardWindow(hwnd_);
}

void FormWindow::setBorder(BorderStyle border) {
  if (border == border_) return;
  border_ = border;
  ::SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style() | (visible() ? WS_VISIBLE : 0)));
  ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle()));
  ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  applyDpi(dpiOf(hwnd_), nullptr);
}

FormWindow::~FormWindow() {
  removeKeyboardWindow(hwnd_);
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  ::DestroyWindow(hwnd_);  // with it its children and its menu
  if (brush_) ::DeleteObject(brush_);
  if (bigIcon_) ::DestroyIcon(bigIcon_);
  if (smallIcon_) ::DestroyIcon(smallIcon_);
}

FormWindow* FormWindow::of(HWND hwnd) {
  wchar_t cls[32] = {};
  if (!hwnd || ::GetClassNameW(hwnd, cls, 32) == 0 || std::wcscmp(cls, kClassName) != 0) return nullptr;
  return reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

DWORD FormWindow::style() const {
  // Neither sizeable nor maximisable: the client area is the layout's.
  DWORD s = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (border_ == BorderStyle::Single) s |= WS_MINIMIZEBOX;
  return s;
}

DWORD FormWindow::exStyle() const { return border_ == BorderStyle::ToolWindow ? WS_EX_TOOLWINDOW : 0; }

int FormWindow::px(int v) const { return scaled(v, dpi_); }

std::string FormWindow::caption() const {
  const int n = ::GetWindowTextLengthW(hwnd_);
  std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = ::GetWindowTextW(hwnd_, w.data(), n + 1);
  w.resize(static_cast<std::size_t>(std::max(got, 0)));
  return kovo::win::utf8FromUtf16(w);
}

void FormWindow::setCaption(const std::string& utf8) {
  ::SetWindowTextW(hwnd_, kovo::win::utf16FromUtf8Lossy(utf8).c_str());
}

void FormWindow::setBounds(const Box& layout) {
  layout_ = layout;
  applyDpi(dpiOf(hwnd_), nullptr);
}

void FormWindow::applyDpi(int dpi, const RECT* suggested) {
  dpi_ = dpi;
  placeFrame(suggested);
  for (auto& [child, c] : children_) {
    placeChild(child, c);
    if (c.rescale) c.rescale(dpi_);
  }
  repaintLater(hwnd_, nullptr, FALSE);
}

void FormWindow::placeFrame(const RECT* suggested) {
  const RECT client{0, 0, px(layout_.width), px(layout_.height)};
  const RECT frame = frameFor(client, style(), exStyle(), menu_ != nullptr, dpi_);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  int x = suggested ? suggested->left : px(layout_.left);
  int y = suggested ? suggested->top : px(layout_.top);
  if (!suggested) {
    // Frame and all inside the work area of the monitor it lands on; a window larger than that
    // keeps its top-left corner in it.
    const RECT want{x, y, x + w, y + h};
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (::GetMonitorInfoW(::MonitorFromRect(&want, MONITOR_DEFAULTTONEAREST), &mi)) {
      const RECT& work = mi.rcWork;
      x = std::max(std::min(x, static_cast<int>(work.right) - w), static_cast<int>(work.left));
      y = std::max(std::min(y, static_cast<int>(work.bottom) - h), static_cast<int>(work.top));
    }
  }
  ::SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  fitClient();
}

void FormWindow::fitClient() {
  // A menu bar that wraps takes more than one line: the frame grows by what the client lacks.
  RECT got{};
  ::GetClientRect(hwnd_, &got);
  const int dw = px(layout_.width) - got.right, dh = px(layout_.height) - got.bottom;
  if (dw == 0 && dh == 0) return;
  RECT r{};
  ::GetWindowRect(hwnd_, &r);
  ::SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left + dw, r.bottom - r.top + dh,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void FormWindow::setBackground(Color c) {
  background_ = c;
  if (brush_) ::DeleteObject(brush_);
  brush_ = ::CreateSolidBrush(colorRef(c));
  repaintLater(hwnd_, nullptr, TRUE);
}

void FormWindow::setIcon(std::span<const std::byte> ico) {
  HICON big = iconFromIco(ico, ::GetSystemMetrics(SM_CXICON));
  HICON small = iconFromIco(ico, ::GetSystemMetrics(SM_CXSMICON));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (bigIcon_) ::DestroyIcon(bigIcon_);
  if (smallIcon_) ::DestroyIcon(smallIcon_);
  bigIcon_ = big;
  smallIcon_ = small;
}

void FormWindow::setMenu(HMENU menu) {
  menu_ = menu;
  ::SetMenu(hwnd_, menu);
  // The frame grows by the bar; the client area and its controls stay as they are.
  placeFrame(nullptr);
}

void FormWindow::show() {
  if (menu_) {
    // The bar's items were added since: a bar that wraps takes more than one line.
    ::DrawMenuBar(hwnd_);
    fitClient();
  }
  ::ShowWindow(hwnd_, visible() ? SW_SHOW : SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd_);
  ::SetActiveWindow(hwnd_);
}

void FormWindow::hide() { ::ShowWindow(hwnd_, SW_HIDE); }

void FormWindow::addPainted(Painted& p) {
  painted_.push_back(&p);
  invalidate(p.paintBox());
}

void FormWindow::removePainted(Painted& p) {
  std::erase(painted_, &p);
  repaintLater(hwnd_, nullptr, FALSE);
}

void FormWindow::invalidate(const Box& a) {
  // One device pixel more on each side: a fractional scale rounds the edges either way.
  const RECT r{px(a.left) - 1, px(a.top) - 1, px(a.left + a.width) + 1, px(a.top + a.height) + 1};
  repaintLater(hwnd_, &r, FALSE);
}

Bitmap FormWindow::renderClient() const { return renderClient(true); }

Bitmap FormWindow::renderClient(bool withCaptions) const {
  Bitmap client(std::max(layout_.width, 1), std::max(layout_.height, 1), opaque(background_));
  for (const Painted* p : painted_) {
    if (!p->paintVisible() || (!withCaptions && p->paintText())) continue;
    const Box b = p->paintBox();
    if (b.width <= 0 || b.height <= 0) continue;
    composite(client, p->paintPixels(), b.left, b.top);
  }
  return client;
}

void FormWindow::paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd_, &ps);
  try {
    paintInto(dc);
  } catch (...) {
    ::EndPaint(hwnd_, &ps);
    throw;
  }
  ::EndPaint(hwnd_, &ps);
  if (afterFirstPaint) std::exchange(afterFirstPaint, nullptr)();
}

void FormWindow::paintInto(HDC dc) {
  const bool whole = dpi_ % 96 == 0;
  {
    const Bitmap client = renderClient(whole);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = client.width();
    bi.bmiHeader.biHeight = -client.height();  // top-down, as our bitmaps are
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    if (dpi_ == 96) {
      ::SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(client.width()), static_cast<DWORD>(client.height()), 0, 0, 0,
                          static_cast<UINT>(client.height()), client.data(), &bi, DIB_RGB_COLORS);
    } else {
      // Each of our pixels becomes a block of device pixels, never smoothed: equal squares at a
      // whole scale, one or two device pixels across at a fractional one.
      ::SetStretchBltMode(dc, COLORONCOLOR);
      ::StretchDIBits(dc, 0, 0, px(client.width()), px(client.height()), 0, 0, client.width(), client.height(),
                      client.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    }
  }
  if (whole) return;
  for (const Painted* p : painted_) {
    if (!p->paintVisible()) continue;
    const std::optional<PaintedText> t = p->paintText();
    if (!t) continue;
    const Box b = p->paintBox();
    const RECT clip{px(b.left), px(b.top), px(b.left + b.width), px(b.top + b.height)};
    if (t->back) {
      HBRUSH brush = ::CreateSolidBrush(colorRef(*t->back));
      ::FillRect(dc, &clip, brush);
      ::DeleteObject(brush);
    }
    HGDIOBJ old = ::SelectObject(dc, fontFor(t->font, dpi_));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colorRef(t->color));
    const UINT align = ::SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    std::vector<INT> dx;
    if (t->advances.size() == t->text.size()) {
      int at = t->left;
      for (int a : t->advances) {
        dx.push_back(px(at + a) - px(at));
        at += a;
      }
    }
    ::ExtTextOutW(dc, px(t->left), px(t->top + BitmapFont::kBaseline), ETO_CLIPPED, &clip, t->text.c_str(),
                  static_cast<UINT>(t->text.size()), dx.empty() ? nullptr : dx.data());
    ::SetTextAlign(dc, align);
    ::SelectObject(dc, old);
  }
}

HWND FormWindow::addChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, const Box& box, const FontDef& font,
                          const std::wstring& text, int dropHeight) {
  const UINT id = nextId_++;
  // Made in its place, visible unless the caller hides it: each later move is a round trip.
  const int x = px(box.left), y = px(box.top);
  const int w = px(box.left + box.width) - x, h = px(box.top + box.height + dropHeight) - y;
  HWND child = ::CreateWindowExW(exStyle, windowClass, text.c_str(), style | WS_CHILD | WS_VISIBLE, x, y, w, h, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance(), nullptr);
  if (!child) throw std::runtime_error("Cannot create a control");
  Child c;
  c.box = box;
  c.font = font;
  c.dropHeight = dropHeight;
  children_.emplace(child, std::move(c));
  ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(font, dpi_)), FALSE);
  return child;
}

void FormWindow::placeChild(HWND child, const Child& c) {
  const int x = px(c.box.left), y = px(c.box.top);
  const int w = px(c.box.left + c.box.width) - x;
  const int h = px(c.box.top + c.box.height + c.dropHeight) - y;
  ::SetWindowPos(child, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(c.font, dpi_)), TRUE);
}

void FormWindow::removeChild(HWND child) {
  auto it = children_.find(child);
  if (it == children_.end()) return;
  // Its handlers first: destroying it may still notify (a focused field's EN_KILLFOCUS).
  children_.erase(it);
  if (lastFocus_ == child) lastFocus_ = nullptr;
  ::DestroyWindow(child);
}

void FormWindow::setChildBox(HWND child, const Box& box) {
  auto it = children_.find(child);
  if (it == children_.end()) return;
  it->second.box = box;
  placeChild(child, it->second);
}

void FormWindow::setChildFont(HWND child, const FontDef& font) {
  auto it = children_.find(child);
  if (it == children_.end()) return;
  it->second.font = font;
  ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(font, dpi_)), TRUE);
  if (it->second.rescale) it->second.rescale(dpi_);
}

void FormWindow::setChildColors(HWND child, std::optional<Color> text, bool onWindowColour) {
  auto it = children_.find(child);
  if (it == children_.end()) return;
  it->second.text = text;
  it->second.onWindowColour = onWindowColour;
  repaintLater(child, nullptr, TRUE);
}

void FormWindow::onCommand(HWND child, std::function<void(WORD)> handler) {
  if (auto it = children_.find(child); it != children_.end()) it->second.command = std::move(handler);
}

void FormWindow::onRescale(HWND child, std::function<void(int)> handler) {
  if (auto it = children_.find(child); it != children_.end()) {
    it->second.rescale = std::move(handler);
    it->second.rescale(dpi_);
  }
}

void FormWindow::onMenuCommand(UINT id, std::function<void()> handler) { menuCommands_[id] = std::move(handler); }

void FormWindow::setTabOrder(const std::vector<HWND>& order) {
  // Tab visits the children in their z-order: `order` on top, in its order. Only the windows out
  // of their place move (children are made in the layout's order, mostly the tab order already):
  // each move is a round trip to Wine's server.
  std::vector<HWND> now;
  for (HWND c = ::GetWindow(hwnd_, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) now.push_back(c);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i < now.size() && now[i] == order[i]) continue;
    ::SetWindowPos(order[i], i == 0 ? HWND_TOP : order[i - 1], 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    std::erase(now, order[i]);
    now.insert(now.begin() + static_cast<std::ptrdiff_t>(std::min(i, now.size())), order[i]);
  }
}

LRESULT CALLBACK FormWindow::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  // Nothing unwinds into Windows: a failure goes to the program's error path.
  return guarded([&] { return self->handle(msg, wp, lp); }, LRESULT{0});
}

LRESULT FormWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints every pixel
    case WM_PAINT:
      paint();
      return 0;
    case WM_PRINTCLIENT:
      paintInto(reinterpret_cast<HDC>(wp));
      return 0;
    case WM_CLOSE:
      if (onClose)
        onClose();
      else
        hide();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
        if (onDeactivate) onDeactivate();
      } else {
        // The focus comes back to the control that had it, else to the first tab stop.
        HWND to = lastFocus_ && ::IsWindow(lastFocus_) && ::IsWindowVisible(lastFocus_) && ::IsWindowEnabled(lastFocus_)
                      ? lastFocus_
                      : ::GetNextDlgTabItem(hwnd_, nullptr, FALSE);
        if (!HIWORD(wp)) ::SetFocus(to ? to : hwnd_);
        if (onActivate) onActivate(reinterpret_cast<HWND>(lp));
      }
      return 0;
    case WM_COMMAND: {
      if (lp == 0) {
        if (HIWORD(wp) == 0)
          if (auto it = menuCommands_.find(LOWORD(wp)); it != menuCommands_.end() && it->second) it->second();
        return 0;
      }
      if (auto it = children_.find(reinterpret_cast<HWND>(lp)); it != children_.end() && it->second.command)
        it->second.command(HIWORD(wp));
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      auto it = children_.find(reinterpret_cast<HWND>(lp));
      if (it == children_.end() || (!it->second.text && !it->second.onWindowColour)) break;
      HDC dc = reinterpret_cast<HDC>(wp);
      LRESULT brush = ::DefWindowProcW(hwnd_, msg, wp, lp);
      if (it->second.text) ::SetTextColor(dc, colorRef(*it->second.text));
      if (it->second.onWindowColour) {
        ::SetBkColor(dc, colorRef(background_));
        brush = reinterpret_cast<LRESULT>(brush_);
      }
      return brush;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lp);
      applyDpi(HIWORD(wp), suggested);
      return 0;
    }
    case WM_GETOBJECT:
      accessibilityWanted();
      break;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace kovo::forms::win32
