#include "form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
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

// A line of the scroll bars' arrows and of the wheel, at 96 dpi: about a line of the face.
constexpr int kScrollLine = 16;
// Room kept around a control the focus scrolls into view, at 96 dpi.
constexpr int kFocusMargin = 50;
constexpr UINT_PTR kFocusWatch = 0x4B46;

// The work area of the monitor `r` lies on (the nearest).
std::optional<RECT> workAreaOf(const RECT& r) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!::GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi)) return std::nullopt;
  if (mi.rcWork.right <= mi.rcWork.left || mi.rcWork.bottom <= mi.rcWork.top) return std::nullopt;
  return mi.rcWork;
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
  // The view stays on the same part of the layout; the children are placed again below.
  origin_ = {::MulDiv(origin_.x, dpi, dpi_), ::MulDiv(origin_.y, dpi, dpi_)};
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
  const int x = suggested ? suggested->left : px(layout_.left);
  const int y = suggested ? suggested->top : px(layout_.top);
  // Frame and all inside the work area of the monitor it lands on; the place Windows suggests
  // for a new dpi is kept as it is, unless the window no longer fits there.
  layoutFrame(x, y, suggested ? *suggested : RECT{x, y, x + w, y + h}, !suggested);
}

void FormWindow::layoutFrame(int x, int y, const RECT& on, bool moveIn) {
  const int fullW = px(layout_.width), fullH = px(layout_.height);
  const RECT frame = frameFor(RECT{0, 0, fullW, fullH}, style(), exStyle(), menu_ != nullptr, dpi_);
  // The frame's edges, the menu bar among them, without the scroll bars.
  int edgeW = frame.right - frame.left - fullW, edgeH = frame.bottom - frame.top - fullH;
  const std::optional<RECT> work = workAreaOf(on);
  const int barW = metricAt(SM_CXVSCROLL, dpi_), barH = metricAt(SM_CYHSCROLL, dpi_);
  // Twice at most: the frame Windows makes tells the edges as they are (a menu bar on more than
  // one line), and the window is sized again by them.
  for (int pass = 0; pass < 2; ++pass) {
    bool horizontal = false, vertical = false;
    int shownW = fullW, shownH = fullH;
    if (work) {
      const int roomW = static_cast<int>(work->right - work->left) - edgeW;
      const int roomH = static_cast<int>(work->bottom - work->top) - edgeH;
      horizontal = fullW > roomW;
      vertical = fullH > roomH;
      // A scroll bar takes room from the other direction.
      if (vertical) horizontal = horizontal || fullW + barW > roomW;
      if (horizontal && !vertical) {
        vertical = fullH + barH > roomH;
        if (vertical) horizontal = horizontal || fullW + barW > roomW;
      }
      shownW = std::max(1, std::min(fullW, roomW - (vertical ? barW : 0)));
      shownH = std::max(1, std::min(fullH, roomH - (horizontal ? barH : 0)));
    }
    const int w = shownW + edgeW + (vertical ? barW : 0), h = shownH + edgeH + (horizontal ? barH : 0);
    int left = x, top = y;
    if (work && (moveIn || horizontal || vertical)) {
      // Where it cannot fit, the frame's top-left stays in the work area.
      left = std::max(std::min(left, static_cast<int>(work->right) - w), static_cast<int>(work->left));
      top = std::max(std::min(top, static_cast<int>(work->bottom) - h), static_cast<int>(work->top));
    }
    setScrollBars(horizontal, vertical);
    ::SetWindowPos(hwnd_, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT got{};
    ::GetClientRect(hwnd_, &got);
    const int lackW = shownW - got.right, lackH = shownH - got.bottom;
    if (lackW == 0 && lackH == 0) break;
    edgeW += lackW;
    edgeH += lackH;
    x = left;
    y = top;
  }
  updateScrollInfo();
}

void FormWindow::fitClient() {
  // A menu bar that wraps takes more than one line: the frame grows by what the client lacks.
  RECT got{};
  ::GetClientRect(hwnd_, &got);
  if (!hbar_ && !vbar_ && got.right == px(layout_.width) && got.bottom == px(layout_.height)) return;
  RECT r{};
  ::GetWindowRect(hwnd_, &r);
  layoutFrame(r.left, r.top, r, true);
}

void FormWindow::setScrollBars(bool horizontal, bool vertical) {
  if (horizontal != hbar_) ::ShowScrollBar(hwnd_, SB_HORZ, horizontal);
  if (vertical != vbar_) ::ShowScrollBar(hwnd_, SB_VERT, vertical);
  hbar_ = horizontal;
  vbar_ = vertical;
  if (!hbar_ && !vbar_) {
    wheelRest_[0] = wheelRest_[1] = 0;
  } else {
    watchFocus();
  }
}

void FormWindow::updateScrollInfo() {
  if (!hbar_ && !vbar_ && origin_.x == 0 && origin_.y == 0) return;  // a window that fits
  RECT view{};
  ::GetClientRect(hwnd_, &view);
  const SIZE all = contentSize();
  const auto set = [&](int bar, int full, int page, int pos) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(full - 1, 0);
    si.nPage = static_cast<UINT>(std::max(page, 0));
    si.nPos = pos;
    ::SetScrollInfo(hwnd_, bar, &si, TRUE);
  };
  const int maxX = std::max(0, static_cast<int>(all.cx - view.right));
  const int maxY = std::max(0, static_cast<int>(all.cy - view.bottom));
  if (hbar_) set(SB_HORZ, all.cx, view.right, std::clamp(static_cast<int>(origin_.x), 0, maxX));
  if (vbar_) set(SB_VERT, all.cy, view.bottom, std::clamp(static_cast<int>(origin_.y), 0, maxY));
  scrollTo(origin_.x, origin_.y);
}

void FormWindow::scrollTo(int x, int y) {
  RECT view{};
  ::GetClientRect(hwnd_, &view);
  const SIZE all = contentSize();
  const int nx = hbar_ ? std::clamp(x, 0, std::max(0, static_cast<int>(all.cx - view.right))) : 0;
  const int ny = vbar_ ? std::clamp(y, 0, std::max(0, static_cast<int>(all.cy - view.bottom))) : 0;
  if (nx == origin_.x && ny == origin_.y) return;
  origin_ = {nx, ny};
  if (hbar_) ::SetScrollPos(hwnd_, SB_HORZ, nx, TRUE);
  if (vbar_) ::SetScrollPos(hwnd_, SB_VERT, ny, TRUE);
  moveChildren();
  repaintLater(hwnd_, nullptr, FALSE);
}

void FormWindow::moveChildren() {
  // Each child at its layout place less the origin, all in one go.
  HDWP moves = ::BeginDeferWindowPos(static_cast<int>(children_.size()));
  for (const auto& [child, c] : children_) {
    const int x = px(c.box.left) - origin_.x, y = px(c.box.top) - origin_.y;
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (moves) moves = ::DeferWindowPos(moves, child, nullptr, x, y, 0, 0, flags);
    if (!moves) ::SetWindowPos(child, nullptr, x, y, 0, 0, flags);
  }
  if (moves) ::EndDeferWindowPos(moves);
}

void FormWindow::scrollIntoView(const Box& box) {
  if (!hbar_ && !vbar_) return;
  RECT view{};
  ::GetClientRect(hwnd_, &view);
  const int l = px(box.left), t = px(box.top), r = px(box.left + box.width), b = px(box.top + box.height);
  const int ox = origin_.x, oy = origin_.y;
  if (l >= ox && r <= ox + view.right && t >= oy && b <= oy + view.bottom) return;
  // With a margin around it; one larger than the view shows its middle.
  const int m = px(kFocusMargin);
  const auto axis = [m](int lo, int hi, int at, int size) {
    lo -= m;
    hi += m;
    if (hi - lo > size) return (lo + hi) / 2 - size / 2;
    if (hi > at + size) return hi - size;
    if (lo < at) return lo;
    return at;
  };
  scrollTo(axis(l, r, ox, view.right), axis(t, b, oy, view.bottom));
}

void FormWindow::onScroll(int bar, WORD code, WORD thumb) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  if (!::GetScrollInfo(hwnd_, bar, &si)) return;
  const int page = std::max(static_cast<int>(si.nPage), 1);
  const int line = std::min(px(kScrollLine), page);
  int pos = bar == SB_HORZ ? origin_.x : origin_.y;
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = INT_MAX / 2; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The message carries 16 bits; the bar itself knows the whole position while dragging.
      pos = si.nMax <= 0xFFFF ? thumb : si.nTrackPos;
      break;
    default:
      return;
  }
  if (bar == SB_HORZ)
    scrollTo(pos, origin_.y);
  else
    scrollTo(origin_.x, pos);
}

bool FormWindow::onWheel(bool horizontal, int delta) {
  // The wheel scrolls down the layout, a tilt to the right across it; a window that scrolls only
  // across takes the wheel across too.
  if (!horizontal && !vbar_ && hbar_) {
    horizontal = true;
    delta = -delta;
  }
  if (horizontal ? !hbar_ : !vbar_) return false;
  UINT lines = 3;
  ::SystemParametersInfoW(horizontal ? SPI_GETWHEELSCROLLCHARS : SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  RECT view{};
  ::GetClientRect(hwnd_, &view);
  const int page = std::max(1, static_cast<int>(horizontal ? view.right : view.bottom));
  const int step = lines == WHEEL_PAGESCROLL ? page : std::min(page, static_cast<int>(lines) * px(kScrollLine));
  int& rest = wheelRest_[horizontal ? 0 : 1];
  rest += (horizontal ? delta : -delta) * step;
  const int by = rest / WHEEL_DELTA;
  rest -= by * WHEEL_DELTA;
  if (horizontal)
    scrollTo(origin_.x + by, origin_.y);
  else
    scrollTo(origin_.x, origin_.y + by);
  return true;
}

void FormWindow::watchFocus() {
  for (auto& [child, c] : children_) watchFocus(child, c);
}

void FormWindow::watchFocus(HWND child, Child& c) {
  // Only a window that scrolls watches (each watch is a round trip to Wine's server): one that
  // never scrolls pays nothing.
  if (c.watched) return;
  c.watched =
      ::SetWindowSubclass(child, &FormWindow::childProcedure, kFocusWatch, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

LRESULT CALLBACK FormWindow::childProcedure(HWND child, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
  const LRESULT result = ::DefSubclassProc(child, msg, wp, lp);
  // The keyboard's focus moving to a control out of view (Tab, the arrows, the program) brings
  // it into view; a click is on what is in view already.
  if (msg == WM_SETFOCUS && ::GetKeyState(VK_LBUTTON) >= 0 && ::GetKeyState(VK_RBUTTON) >= 0) {
    auto* form = reinterpret_cast<FormWindow*>(self);
    if (auto it = form->children_.find(child); it != form->children_.end()) form->scrollIntoView(it->second.box);
  }
  return result;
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
  const RECT r{px(a.left) - 1 - origin_.x, px(a.top) - 1 - origin_.y, px(a.left + a.width) + 1 - origin_.x,
               px(a.top + a.height) + 1 - origin_.y};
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
      ::SetDIBitsToDevice(dc, -origin_.x, -origin_.y, static_cast<DWORD>(client.width()), static_cast<DWORD>(client.height()), 0, 0, 0,
                          static_cast<UINT>(client.height()), client.data(), &bi, DIB_RGB_COLORS);
    } else {
      // Each of our pixels becomes a block of device pixels, never smoothed: equal squares at a
      // whole scale, one or two device pixels across at a fractional one.
      ::SetStretchBltMode(dc, COLORONCOLOR);
      ::StretchDIBits(dc, -origin_.x, -origin_.y, px(client.width()), px(client.height()), 0, 0, client.width(), client.height(),
                      client.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    }
  }
  if (whole) return;
  for (const Painted* p : painted_) {
    if (!p->paintVisible()) continue;
    const std::optional<PaintedText> t = p->paintText();
    if (!t) continue;
    const Box b = p->paintBox();
    const int ox = origin_.x, oy = origin_.y;
    const RECT clip{px(b.left) - ox, px(b.top) - oy, px(b.left + b.width) - ox, px(b.top + b.height) - oy};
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
    ::ExtTextOutW(dc, px(t->left) - ox, px(t->top + BitmapFont::kBaseline) - oy, ETO_CLIPPED, &clip, t->text.c_str(),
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
  HWND child = ::CreateWindowExW(exStyle, windowClass, text.c_str(), style | WS_CHILD | WS_VISIBLE, x - origin_.x,
                                 y - origin_.y, w, h, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance(), nullptr);
  if (!child) throw std::runtime_error("Cannot create a control");
  Child c;
  c.box = box;
  c.font = font;
  c.dropHeight = dropHeight;
  Child& kept = children_.emplace(child, std::move(c)).first->second;
  if (hbar_ || vbar_) watchFocus(child, kept);
  ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(font, dpi_)), FALSE);
  return child;
}

void FormWindow::placeChild(HWND child, const Child& c) {
  const int x = px(c.box.left), y = px(c.box.top);
  const int w = px(c.box.left + c.box.width) - x;
  const int h = px(c.box.top + c.box.height + c.dropHeight) - y;
  ::SetWindowPos(child, nullptr, x - origin_.x, y - origin_.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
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
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (lp != 0) break;  // a scroll bar control's
      onScroll(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (onWheel(msg == WM_MOUSEHWHEEL, GET_WHEEL_DELTA_WPARAM(wp))) return 0;
      break;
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
