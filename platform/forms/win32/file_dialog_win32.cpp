#include "file_dialog_win32.h"

#include <windows.h>
// After windows.h: WIN32_LEAN_AND_MEAN leaves the common dialogs out of it.
#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <exception>
#include <mutex>

#include "file_dialog_win32_testing.h"
#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "graphics/utf16.h"

namespace kovo::forms::win32 {
namespace {

using testing::Preview;
using testing::PreviewOutcome;

// The picture area of the preview at 96 dpi, as on Linux; its frame takes two pixels a side.
constexpr int kPreviewSide = 160;
constexpr int kFrame = 2;
constexpr WORD kPreviewId = testing::kPreviewControlId;
// Windows' longest path, in UTF-16 units, and its terminating null.
constexpr std::size_t kLongestPath = 32768;
constexpr UINT kLayoutMessage = WM_APP + 1;
constexpr UINT kDpiChangedAfterParent = 0x02E3;  // WM_DPICHANGED_AFTERPARENT, Windows 10 1703 on

#ifndef FILE_ATTRIBUTE_RECALL_ON_OPEN
#define FILE_ATTRIBUTE_RECALL_ON_OPEN 0x00040000
#endif
#ifndef FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
#define FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS 0x00400000
#endif

std::mutex lastLock;
testing::LastPreview last;
std::size_t firstBufferLength = kLongestPath;

// ---- Which paths the preview may open ----

bool startsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

// A name Windows takes for a device in any folder, with any extension: "NUL", "com1.bmp".
bool isDeviceName(std::wstring name) {
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && (name.back() == L' ' || name.back() == L':')) name.pop_back();
  for (auto& c : name) c = static_cast<wchar_t>(std::towupper(c));
  if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" || name == L"CONOUT$")
    return true;
  return name.size() == 4 && (startsWith(name, L"COM") || startsWith(name, L"LPT")) && name[3] >= L'1' && name[3] <= L'9';
}

// The \\?\ form of a full path, so that attributes are read whatever its length; nothing for a
// path into the device namespace (pipes, consoles, ports, \\?\GLOBALROOT...) or a device name.
std::optional<std::wstring> filePathOnDisk(const std::string& utf8) {
  auto w = kovo::win::utf16FromUtf8(utf8);
  if (!w || w->empty()) return std::nullopt;
  std::replace(w->begin(), w->end(), L'/', L'\\');
  if (startsWith(*w, L"\\\\.\\") || startsWith(*w, L"\\??\\")) return std::nullopt;
  if (startsWith(*w, L"\\\\?\\")) {
    const std::wstring rest = w->substr(4);
    const bool drive = rest.size() >= 2 && rest[1] == L':' && std::iswalpha(rest[0]);
    if (!drive && !startsWith(rest, L"UNC\\")) return std::nullopt;
  }
  const auto slash = w->find_last_of(L"\\:");
  if (isDeviceName(slash == std::wstring::npos ? *w : w->substr(slash + 1))) return std::nullopt;
  if (startsWith(*w, L"\\\\?\\")) return w;
  const DWORD need = ::GetFullPathNameW(w->c_str(), 0, nullptr, nullptr);
  if (need == 0) return std::nullopt;
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(w->c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return std::nullopt;
  full.resize(got);
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Only a regular file with some bytes is opened at all, from what its folder entry says: not a
// folder or a device, and not a file whose contents live elsewhere (offline, or a cloud file
// that reading would fetch), so a selection in the list never waits on a network or a device.
// A link is followed by the loader, which takes files on a disk only.
bool regularFileWithBytes(const std::string& path) {
  const auto onDisk = filePathOnDisk(path);
  if (!onDisk) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(onDisk->c_str(), GetFileExInfoStandard, &data)) return false;
  constexpr DWORD kNotHere = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_OFFLINE |
                             FILE_ATTRIBUTE_RECALL_ON_OPEN | FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS;
  if (data.dwFileAttributes & kNotHere) return false;
  const bool link = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
  return link || data.nFileSizeHigh != 0 || data.nFileSizeLow != 0;
}

// ---- Matching a name against a filter's patterns, as the dialog's list does ----

bool matchesPattern(const wchar_t* name, const wchar_t* pattern) {
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*name) {
    if (*pattern == L'*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == L'?' || (*pattern && std::towlower(*pattern) == std::towlower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == 0;
}

bool matchesAny(const std::wstring& name, const std::wstring& patterns) {
  std::size_t start = 0;
  while (start <= patterns.size()) {
    const auto end = std::min(patterns.find(L';', start), patterns.size());
    std::wstring one = patterns.substr(start, end - start);
    one.erase(0, one.find_first_not_of(L' '));
    one.erase(one.find_last_not_of(L' ') + 1);
    if (!one.empty() && matchesPattern(name.c_str(), one.c_str())) return true;
    start = end + 1;
  }
  return false;
}

// ---- The child template: the preview beside the system's controls ----

// An in-memory dialog template: stc32 marks where the system puts its own controls, and the
// preview lies to its right, so the dialog widens by the preview and keeps it there.
class TemplateWriter {
 public:
  void word(WORD w) { words_.push_back(w); }
  void dword(DWORD d) {
    word(LOWORD(d));
    word(HIWORD(d));
  }
  void text(const wchar_t* s) {
    do word(static_cast<WORD>(*s)); while (*s++);
  }
  void alignToDword() {
    if (words_.size() % 2) word(0);
  }
  void item(DWORD style, short x, short y, short cx, short cy, WORD id) {
    alignToDword();
    dword(style);
    dword(0);
    for (short v : {x, y, cx, cy}) word(static_cast<WORD>(v));
    word(id);
    word(0xFFFF);
    word(0x0082);  // the STATIC class
    word(0);       // no text
    word(0);       // no creation data
  }
  // DWORD-aligned, as the dialog manager needs: a vector's memory is.
  std::vector<WORD> take() { return std::move(words_); }

 private:
  std::vector<WORD> words_;
};

std::vector<WORD> childTemplate() {
  // Dialog units of the system's dialog face: 112 x 112 holds the 160-pixel picture and its frame.
  constexpr short kSide = 112, kGap = 4;
  TemplateWriter t;
  t.dword(WS_CHILD | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT);
  t.dword(0);
  t.word(2);  // items
  for (short v : {short(0), short(0), short(1 + kGap + kSide + kGap), kSide}) t.word(static_cast<WORD>(v));
  t.word(0);  // no menu
  t.word(0);  // the default class
  t.word(0);  // no title
  t.word(8);  // points: the dialog units of the system's own dialog face
  t.text(L"MS Shell Dlg");
  t.item(WS_CHILD | SS_LEFT, 0, 0, 1, 1, stc32);
  t.item(WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 1 + kGap, 0, kSide, kSide, kPreviewId);
  return t.take();
}

// ---- The dialog's state and its hook ----

struct DialogState {
  std::vector<std::wstring> patterns;  // of each filter, in order
  HWND preview = nullptr;
  std::wstring previewedPath;          // the selection, or empty
  Preview shown;
  std::optional<std::wstring> accepted;   // the path as the dialog reported it on OK
  std::wstring confirmed;                 // the dialog's path when OK was last pressed
};

// The dialog's path for its selection or typed name, whatever its length.
std::wstring dialogPath(HWND dialog) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const LRESULT n = ::SendMessageW(dialog, CDM_GETFILEPATH, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    if (n <= 0) return {};
    if (static_cast<std::size_t>(n) <= buffer.size()) {
      buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
      return buffer;
    }
    buffer.assign(static_cast<std::size_t>(n), L'\0');
  }
  return {};
}

// The preview's dots per inch: the window's own where the system scales per monitor, else the
// screen's.
int dpiOf(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow)
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  HDC dc = ::GetDC(window);
  const int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ::ReleaseDC(window, dc);
  return dpi > 0 ? dpi : 96;
}

// The picture's square: 160 pixels at 96 dpi, in proportion above; small pictures are enlarged by
// the whole factor the dots per inch allow (2 at 192 dpi), so they stay crisp.
int pictureSide(int dpi) { return std::max(1, ::MulDiv(kPreviewSide, dpi, 96)); }
int wholeScale(int dpi) { return std::max(1, dpi / 96); }

void record(const std::wstring& path, const Preview& preview) {
  std::lock_guard guard(lastLock);
  last.path = kovo::win::utf8FromUtf16(path);
  last.preview = preview;
  last.updates += 1;
}

void showPreview(DialogState& state, const std::wstring& path) {
  if (!state.preview) return;
  state.previewedPath = path;
  const int dpi = dpiOf(state.preview);
  state.shown = path.empty() ? Preview{}
                             : testing::previewOf(kovo::win::utf8FromUtf16(path), pictureSide(dpi), wholeScale(dpi));
  if (!path.empty()) record(path, state.shown);
  ::InvalidateRect(state.preview, nullptr, TRUE);
}

void clearPreview(DialogState& state) {
  if (!state.preview) return;
  state.shown = Preview{};
  ::InvalidateRect(state.preview, nullptr, TRUE);
}

// The preview at the top of the file list, beside it: the picture's square and its frame.
void placePreview(HWND hook, DialogState& state) {
  if (!state.preview) return;
  HWND dialog = ::GetParent(hook);
  HWND list = ::FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
  if (!list) list = ::GetDlgItem(dialog, lst1);
  RECT gap{0, 0, 4, 0};
  ::MapDialogRect(hook, &gap);
  RECT own{};
  ::GetWindowRect(state.preview, &own);
  ::MapWindowPoints(nullptr, hook, reinterpret_cast<POINT*>(&own), 2);
  const int side = pictureSide(dpiOf(state.preview)) + 2 * kFrame;
  int x = own.left, y = own.top;
  if (list) {
    RECT l{};
    ::GetWindowRect(list, &l);
    ::MapWindowPoints(nullptr, hook, reinterpret_cast<POINT*>(&l), 2);
    x = l.right + gap.right;
    y = l.top;
  }
  ::SetWindowPos(state.preview, nullptr, x, y, side, side, SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(state.preview, nullptr, TRUE);
}

void drawPreview(const DRAWITEMSTRUCT& item, const DialogState& state) {
  RECT r = item.rcItem;
  ::FillRect(item.hDC, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  ::DrawEdge(item.hDC, &r, EDGE_SUNKEN, BF_RECT);
  const Bitmap& b = state.shown.pixels;
  if (state.shown.outcome != PreviewOutcome::Shown || b.empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = b.width();
  info.bmiHeader.biHeight = -b.height();  // top-down, as the bitmap's rows are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const int x = r.left + (r.right - r.left - b.width()) / 2;
  const int y = r.top + (r.bottom - r.top - b.height()) / 2;
  // One source pixel to one screen pixel: the picture was fitted by our own stretch, so it stays
  // crisp; COLORONCOLOR keeps it so should the device scale it anyway.
  ::SetStretchBltMode(item.hDC, COLORONCOLOR);
  ::StretchDIBits(item.hDC, x, y, b.width(), b.height(), 0, 0, b.width(), b.height(), b.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

// Notes the dialog's path each time OK is pressed (Enter in the name field presses it too), so
// that a dialog that must be shown again starts at the name the user gave.
LRESULT CALLBACK watchConfirm(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    try {
      reinterpret_cast<DialogState*>(data)->confirmed = dialogPath(dialog);
    } catch (...) {
      // nothing unwinds through the system's dialog; the name is then only not kept
    }
  }
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(dialog, watchConfirm, id);
  return ::DefSubclassProc(dialog, message, wParam, lParam);
}

UINT_PTR CALLBACK hookProc(HWND hook, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
    auto* state = reinterpret_cast<DialogState*>(ofn->lCustData);
    ::SetWindowLongPtrW(hook, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    state->preview = ::GetDlgItem(hook, kPreviewId);
    return TRUE;
  }
  auto* state = reinterpret_cast<DialogState*>(::GetWindowLongPtrW(hook, GWLP_USERDATA));
  if (!state) return FALSE;
  // Nothing may unwind through the system's dialog: a failure here leaves the preview empty.
  try {
    switch (message) {
      case WM_NOTIFY: {
        const auto* note = reinterpret_cast<const OFNOTIFYW*>(lParam);
        HWND dialog = ::GetParent(hook);
        switch (note->hdr.code) {
          case CDN_INITDONE:
            placePreview(hook, *state);
            ::SetWindowSubclass(dialog, watchConfirm, 1, reinterpret_cast<DWORD_PTR>(state));
            break;
          case CDN_SELCHANGE: showPreview(*state, dialogPath(dialog)); break;
          case CDN_FOLDERCHANGE:
            state->previewedPath.clear();
            clearPreview(*state);
            break;
          case CDN_TYPECHANGE: {
            // A filter that hides the previewed file takes its preview away; one that shows it
            // again brings it back.
            const DWORD index = note->lpOFN ? note->lpOFN->nFilterIndex : 0;
            if (state->previewedPath.empty() || index == 0 || index > state->patterns.size()) break;
            const std::wstring name = state->previewedPath.substr(state->previewedPath.find_last_of(L'\\') + 1);
            if (matchesAny(name, state->patterns[index - 1]))
              showPreview(*state, state->previewedPath);
            else
              clearPreview(*state);
            break;
          }
          case CDN_FILEOK:
            state->accepted = dialogPath(dialog);
            ::SetWindowLongPtrW(hook, DWLP_MSGRESULT, 0);  // taken as given
            return TRUE;
          default: break;
        }
        return FALSE;
      }
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (wParam != kPreviewId || !item) return FALSE;
        drawPreview(*item, *state);
        return TRUE;
      }
      case WM_SIZE:
        // The dialog lays its own controls out after telling us: follow the list once it has.
        ::PostMessageW(hook, kLayoutMessage, 0, 0);
        return FALSE;
      case kLayoutMessage: placePreview(hook, *state); return TRUE;
      case kDpiChangedAfterParent:
        // Moved to a screen of another scale: the square and the picture follow it.
        placePreview(hook, *state);
        if (!state->previewedPath.empty() && state->shown.outcome == PreviewOutcome::Shown)
          showPreview(*state, state->previewedPath);
        return FALSE;
      default: return FALSE;
    }
  } catch (...) {
    clearPreview(*state);
    return FALSE;
  }
}

std::wstring filterText(const PictureDialogRequest& r) {
  std::wstring out;
  for (const auto& [description, patterns] : r.filters) {
    out += kovo::win::utf16FromUtf8Lossy(description);
    out += L'\0';
    out += kovo::win::utf16FromUtf8Lossy(patterns);
    out += L'\0';
  }
  out += L'\0';
  return out;
}

std::string failureText(DWORD code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04lX", static_cast<unsigned long>(code));
  return std::string("Cannot show the file dialog (error ") + hex + ")";
}

}  // namespace

std::optional<std::string> runPictureDialog(const PictureDialogRequest& request) {
  DialogState state;
  for (const auto& filter : request.filters) state.patterns.push_back(kovo::win::utf16FromUtf8Lossy(filter.second));
  const std::wstring filters = filterText(request);
  const std::wstring title = kovo::win::utf16FromUtf8Lossy(request.title);
  std::wstring initial = kovo::win::utf16FromUtf8Lossy(request.initialPath);
  std::replace(initial.begin(), initial.end(), L'/', L'\\');
  const std::vector<WORD> child = childTemplate();
  std::size_t length;
  {
    std::lock_guard guard(lastLock);
    length = firstBufferLength;
  }

  // The Explorer dialog with our hook (and our preview), resizable; the process' current folder
  // left alone; no trace in the user's recent documents, as the dialogs keep nothing on Linux; a
  // file another program has open is taken too, for the loader reads it as it stands. Then the
  // request's options; the program's (the platform's defaults) give no read-only box, no
  // overwrite prompt, no default extension (lpstrDefExt stays null) and any name taken as typed
  // (no check that it or its folder exists, no test file made), so that the open or the save
  // itself reports what is wrong, as on Linux.
  DWORD flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_SHAREAWARE | OFN_DONTADDTORECENT;
  if (request.preview) flags |= OFN_ENABLETEMPLATEHANDLE;
  if (!request.readOnlyBox) flags |= OFN_HIDEREADONLY;
  if (request.save && request.confirmOverwrite) flags |= OFN_OVERWRITEPROMPT;
  if (request.anyName)
    flags |= request.save ? OFN_NOTESTFILECREATE : 0;
  else
    flags |= OFN_PATHMUSTEXIST | (request.save ? 0 : OFN_FILEMUSTEXIST);
  std::wstring extension = kovo::win::utf16FromUtf8Lossy(request.defaultExtension);
  if (!extension.empty() && extension.front() == L'.') extension.erase(0, 1);

  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<wchar_t> file(std::max(length, initial.size() + 1), L'\0');
    std::copy(initial.begin(), initial.end(), file.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(request.ownerWindow);
    ofn.hInstance = request.preview ? reinterpret_cast<HINSTANCE>(const_cast<WORD*>(child.data())) : nullptr;
    ofn.lpstrFilter = request.filters.empty() ? nullptr : filters.c_str();
    ofn.nFilterIndex = request.filters.empty() ? 0 : 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(std::min<std::size_t>(file.size(), UINT32_MAX));
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = flags;
    ofn.lpfnHook = hookProc;
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.lCustData = reinterpret_cast<LPARAM>(&state);
    state.accepted.reset();
    state.preview = nullptr;
    const BOOL ok = request.save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
    if (ok) return kovo::win::utf8FromUtf16(std::wstring(file.data(), wcsnlen(file.data(), file.size())));
    const DWORD error = ::CommDlgExtendedError();
    if (error == 0) return std::nullopt;  // cancelled
    if (error == FNERR_BUFFERTOOSMALL) {
      // The path the dialog gave the hook when the user confirmed, read whole there.
      if (state.accepted && !state.accepted->empty()) return kovo::win::utf8FromUtf16(*state.accepted);
      // Else the dialog says only how long its buffer must be, and closes: it opens again with
      // one that long, at the name the user confirmed, to be confirmed once more.
      const std::size_t needed = *reinterpret_cast<const WORD*>(file.data());
      length = std::max({file.size() * 2, needed + 1, state.confirmed.size() + 1});
      if (!state.confirmed.empty()) initial = state.confirmed;
      state.confirmed.clear();
      continue;
    }
    if (error == FNERR_INVALIDFILENAME && !initial.empty()) {
      // A starting name the dialog refuses: start without it rather than not at all.
      initial.clear();
      continue;
    }
    throw kovo::Exception(failureText(error));
  }
  throw kovo::Exception(failureText(FNERR_BUFFERTOOSMALL));
}

namespace testing {

Preview previewOf(const std::string& path, int side, int wholeScale) {
  Preview out;
  out.outcome = PreviewOutcome::NotRegular;
  if (!regularFileWithBytes(path)) return out;
  out.outcome = PreviewOutcome::NotDecoded;
  try {
    // The loader reads the picture's head first and only as much of the file as the picture
    // needs, refusing a file too large before reading it.
    Picture picture;
    picture.LoadFromFile(path);
    const Graphic* g = picture.graphic();
    if (!g || g->width() <= 0 || g->height() <= 0) return out;
    const double scale = std::min({static_cast<double>(std::max(1, wholeScale)), static_cast<double>(side) / g->width(),
                                   static_cast<double>(side) / g->height()});
    const int w = std::max(1, static_cast<int>(g->width() * scale));
    const int h = std::max(1, static_cast<int>(g->height() * scale));
    Bitmap b(w, h, kovo::clWhite);
    Canvas canvas(b);
    canvas.StretchDraw(Rect{0, 0, w, h}, g);
    out.pixels = std::move(b);
    out.outcome = PreviewOutcome::Shown;
  } catch (const std::exception&) {
    out.pixels = Bitmap();
  }
  return out;
}

LastPreview lastPreview() {
  std::lock_guard guard(lastLock);
  return last;
}

void setFirstPathBufferLength(std::size_t units) {
  std::lock_guard guard(lastLock);
  firstBufferLength = units ? units : kLongestPath;
}

}  // namespace testing

}  // namespace kovo::forms::win32
