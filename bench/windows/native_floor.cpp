// What Windows' own controls cost at start, with nothing of the program: the minimal window
// (minimal_window.cpp) with common controls 6 (the program's manifest) and the native windows
// the program's main window is made of, of the same classes and styles, at the main window's
// places, in one font: ten edit fields (three hidden), three drop-down combo boxes with the
// main window's items, a group box with three radio buttons, a check box, two push buttons and
// the menu bar with its two menus. No face is loaded, no picture drawn, no text converted, no
// control themed otherwise or subclassed. startup_bench.sh times it beside the program and the
// minimal window: the program can start no faster than this on the same Windows.
// The start-up probe: bench_window.h.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "bench_window.h"

namespace {

struct Native {
  const wchar_t* windowClass;
  DWORD style, exStyle;
  int left, top, width, height;
  const wchar_t* text;
};

constexpr DWORD kEdit = WS_TABSTOP | WS_GROUP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kCombo = WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
constexpr DWORD kHidden = 0x80000000u;  // made without WS_VISIBLE

// The main window's native windows, in its tab order; a combo box's height takes its list's eight rows.
constexpr Native kNatives[] = {
    {L"EDIT", kEdit, WS_EX_CLIENTEDGE, 8, 24, 137, 21, L""},
    {L"EDIT", kEdit, WS_EX_CLIENTEDGE, 168, 24, 137, 21, L""},
    {L"EDIT", kEdit, WS_EX_CLIENTEDGE, 8, 80, 121, 21, L""},
    {L"BUTTON", BS_GROUPBOX | WS_GROUP, 0, 144, 48, 97, 113, L"Sex"},
    {L"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 152, 64, 81, 17, L"Maschio"},
    {L"BUTTON", BS_AUTORADIOBUTTON, 0, 152, 96, 81, 17, L"Femmina"},
    {L"BUTTON", BS_AUTORADIOBUTTON, 0, 152, 128, 81, 17, L"ehm...altro"},
    {L"COMBOBOX", kCombo, 0, 8, 176, 57, 21 + 8 * 13 + 2, L""},
    {L"COMBOBOX", kCombo, 0, 72, 176, 49, 21 + 8 * 13 + 2, L""},
    {L"EDIT", kEdit, WS_EX_CLIENTEDGE, 128, 176, 49, 21, L"2000"},
    {L"EDIT", kEdit, WS_EX_CLIENTEDGE, 8, 224, 57, 21, L"Kg:"},
    {L"EDIT", kEdit, WS_EX_CLIENTEDGE, 72, 224, 57, 21, L"cm:"},
    {L"COMBOBOX", kCombo, 0, 144, 224, 113, 21 + 8 * 13 + 2, L""},
    {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, 232, 248, 49, 17, L"RH+"},
    {L"EDIT", kEdit, WS_EX_CLIENTEDGE, 8, 288, 273, 21, L"C:\\windows\\nuvole.bmp"},
    {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 288, 288, 57, 17, L"Change..."},
    {L"EDIT", kEdit | kHidden | WS_DISABLED, WS_EX_CLIENTEDGE, 288, 176, 49, 21, L""},
    {L"EDIT", kEdit | kHidden | WS_DISABLED, WS_EX_CLIENTEDGE, 288, 200, 49, 21, L""},
    {L"EDIT", kEdit | kHidden | WS_DISABLED, WS_EX_CLIENTEDGE, 288, 224, 49, 21, L""},
    {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 8, 312, 337, 18, L"[>>>>>>>>>Genera<<<<<<<<<]"},
};

// The combo boxes' items, in their order in kNatives, and each one's prompt.
const wchar_t* const kDays[] = {L"1",  L"2",  L"3",  L"4",  L"5",  L"6",  L"7",  L"8",  L"9",  L"10", L"11",
                                L"12", L"13", L"14", L"15", L"16", L"17", L"18", L"19", L"20", L"21", L"22",
                                L"23", L"24", L"25", L"26", L"27", L"28", L"29", L"30", L"31"};
const wchar_t* const kMonths[] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11", L"12"};
const wchar_t* const kGroups[] = {L"A", L"B", L"AB", L"0"};
struct Items {
  const wchar_t* const* items;
  int count;
  const wchar_t* prompt;
};
const Items kComboItems[] = {{kDays, 31, L"Giorno"}, {kMonths, 12, L"Mese"}, {kGroups, 4, L"Gruppo Sanguigno"}};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  if (!bench_probe::registerBlackWindow(instance, L"KovoNativeFloor")) return 1;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 1, L"Salva come...");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, 2, L"Exit");
  HMENU help = CreatePopupMenu();
  AppendMenuW(help, MF_STRING, 3, L"About...");
  AppendMenuW(help, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(help, MF_STRING, 4, L"Guida in linea");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"Help");
  RECT r{0, 0, 346, 333};
  AdjustWindowRectEx(&r, style, TRUE, 0);
  const HWND w = CreateWindowExW(0, L"KovoNativeFloor", L"Native floor", style, 183, 40, r.right - r.left,
                                 r.bottom - r.top, nullptr, bar, instance, nullptr);
  if (!w) return 1;
  LOGFONTW lf{};
  lf.lfHeight = -11;
  lstrcpyW(lf.lfFaceName, L"MS Sans Serif");
  const HFONT font = CreateFontIndirectW(&lf);
  int id = 100, combo = 0;
  for (const Native& n : kNatives) {
    const DWORD visible = (n.style & kHidden) ? 0 : WS_VISIBLE;
    const HWND c = CreateWindowExW(n.exStyle, n.windowClass, n.text, (n.style & ~kHidden) | WS_CHILD | visible, n.left,
                                   n.top, n.width, n.height, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)),
                                   instance, nullptr);
    if (!c) return 1;
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (lstrcmpW(n.windowClass, L"COMBOBOX") == 0) {
      const Items& items = kComboItems[combo++];
      for (int i = 0; i < items.count; ++i) SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items.items[i]));
      SetWindowTextW(c, items.prompt);
    }
  }
  ShowWindow(w, show);
  return bench_probe::runLoop(w);
}
