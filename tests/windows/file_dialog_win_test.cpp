// The Win32 open and save picture dialogs, driven as a user would under Wine: the real system
// dialog runs on the test's thread while a second thread finds it, types a name, picks in its
// list and presses its buttons.
#include <windows.h>
// After windows.h: WIN32_LEAN_AND_MEAN leaves the common dialogs out of it.
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "forms/win32/file_dialog_win32.h"
#include "forms/win32/file_dialog_win32_testing.h"
#include "graphics/bitmap.h"
#include "graphics/bmp_writer.h"
#include "win_files.h"

namespace {

using kovo::forms::win32::PictureDialogRequest;
using kovo::forms::win32::runPictureDialog;
namespace wt = kovo::wintest;
namespace dt = kovo::forms::win32::testing;
using Outcome = dt::PreviewOutcome;
using Clock = std::chrono::steady_clock;

constexpr kovo::Color kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Polls `done` every 20 ms for up to `seconds`.
bool waitFor(const std::function<bool()>& done, double seconds = 20) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

std::wstring textOf(HWND w) {
  std::wstring s(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  s.resize(static_cast<std::size_t>(GetWindowTextW(w, s.data(), static_cast<int>(s.size()))));
  return s;
}

BOOL CALLBACK collectVisible(HWND w, LPARAM list) {
  if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}

std::vector<HWND> windowsOf(DWORD thread) {
  std::vector<HWND> out;
  EnumThreadWindows(thread, collectVisible, reinterpret_cast<LPARAM>(&out));
  return out;
}

HWND findDialog(DWORD thread, const std::wstring& title) {
  HWND found = nullptr;
  waitFor([&] {
    for (HWND w : windowsOf(thread)) {
      wchar_t cls[32] = {};
      GetClassNameW(w, cls, 32);
      if (std::wstring(cls) == L"#32770" && textOf(w) == title) found = w;
    }
    return found != nullptr;
  });
  if (!found)
    for (HWND w : windowsOf(thread)) {
      wchar_t cls[64] = {};
      GetClassNameW(w, cls, 64);
      ADD_FAILURE() << "window " << wt::narrow(cls) << " '" << wt::narrow(textOf(w)) << "'";
    }
  return found;
}

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK matchId(HWND w, LPARAM p) {
  auto* search = reinterpret_cast<Search*>(p);
  if (GetDlgCtrlID(w) == search->id) search->found = w;
  return search->found ? FALSE : TRUE;
}

HWND findDescendant(HWND root, int id) {
  Search s{id, nullptr};
  EnumChildWindows(root, matchId, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The file name field: a combo box in the Explorer dialog, an edit in older ones.
int nameFieldId(HWND dialog) { return GetDlgItem(dialog, cmb13) ? cmb13 : edt1; }

void typeName(HWND dialog, const std::wstring& name) {
  SendMessageW(dialog, CDM_SETCONTROLTEXT, nameFieldId(dialog), reinterpret_cast<LPARAM>(name.c_str()));
}

void press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Runs the dialog here while `drive` works it from another thread. Whatever stays open after the
// driver is done (a prompt the dialog should not have shown, a dialog it never found) is
// cancelled and fails the case, so no case can hang.
std::optional<std::string> runDriven(const PictureDialogRequest& request, const std::function<void(HWND)>& drive) {
  const DWORD me = GetCurrentThreadId();
  std::atomic<bool> found{false}, leftOpen{false};
  std::thread driver([&] {
    HWND dialog = findDialog(me, wt::wide(request.title));
    if (dialog) {
      found = true;
      drive(dialog);
    }
    if (!waitFor([&] { return windowsOf(me).empty(); }, dialog ? 10 : 0)) {
      leftOpen = true;
      for (int round = 0; round < 50 && !windowsOf(me).empty(); ++round) {
        for (HWND w : windowsOf(me)) PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  });
  std::optional<std::string> result;
  try {
    result = runPictureDialog(request);
  } catch (...) {
    driver.join();
    throw;
  }
  driver.join();
  EXPECT_TRUE(found) << "no dialog titled " << request.title << " showed";
  EXPECT_FALSE(leftOpen) << "a window was still open when the driver was done";
  return result;
}

const std::vector<std::pair<std::string, std::string>> kOpenFilters = {
    {"All (*.bmp;*.ico;*.emf;*.wmf)", "*.bmp;*.ico;*.emf;*.wmf"},
    {"Bitmaps (*.bmp)", "*.bmp"},
    {"Icons (*.ico)", "*.ico"},
    {"Enhanced Metafiles (*.emf)", "*.emf"},
    {"Metafiles (*.wmf)", "*.wmf"}};
const std::vector<std::pair<std::string, std::string>> kSaveFilters = {{"Bitmaps (*.bmp)", "*.bmp"}};

PictureDialogRequest request(bool save, const std::string& title, const std::string& start) {
  PictureDialogRequest r;
  r.save = save;
  r.title = title;
  r.filters = save ? kSaveFilters : kOpenFilters;
  r.initialPath = start;
  return r;
}

std::wstring currentFolder() {
  std::wstring s(GetCurrentDirectoryW(0, nullptr), L'\0');
  s.resize(GetCurrentDirectoryW(static_cast<DWORD>(s.size()), s.data()));
  return s;
}

// Left half red, right half blue.
kovo::Bitmap halves(int w, int h) {
  kovo::Bitmap b(w, h, kRed);
  b.fill(kovo::Rect{w / 2, 0, w, h}, kBlue);
  return b;
}

// Every name is taken exactly as typed, in the folder the dialog shows: in any script, without
// extension, existing or not, over an existing file without a prompt. The process' folder stays.
TEST(PictureDialog, TakesTheTypedNameAsTyped) {
  wt::ScratchDir dir;
  wt::writeText(dir.file("c'è.bmp"), "BM");
  struct Case {
    bool save;
    std::string name;
  } cases[] = {
      {false, "c'è.bmp"},                      // an existing file
      {false, "Zìo¡ Фото 写真.bmp"},           // none of that name: the load will say so
      {true, "carta senza estensione"},        // no ".bmp" added
      {true, "c'è.bmp"},                       // there already: no overwrite prompt
      {true, "Ωμέγα ¡sì!.bmp"},
  };
  const std::wstring folderBefore = currentFolder();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.save ? " (save)" : " (open)"));
    const std::string title = "Prova nome " + std::to_string(++n);
    const auto got = runDriven(request(c.save, title, dir.file("inizio.bmp")), [&](HWND dialog) {
      typeName(dialog, wt::wide(c.name));
      press(dialog, IDOK);
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, dir.file(c.name));
    EXPECT_EQ(wt::narrow(currentFolder()), wt::narrow(folderBefore));
  }
}

// A window of the dialog's thread other than the dialog: a prompt or an error box it shows.
HWND waitForPrompt(HWND dialog) {
  const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  HWND prompt = nullptr;
  waitFor([&] {
    for (HWND w : windowsOf(thread))
      if (w != dialog) prompt = w;
    return prompt != nullptr;
  }, 10);
  return prompt;
}

// The options the neutral part can ask for reach the system's dialog; the program asks for
// none of them (the cases above).
TEST(PictureDialog, HonoursTheRequestsOptions) {
  wt::ScratchDir dir;
  wt::writeText(dir.file("c'è.bmp"), "BM");
  struct Case {
    const char* what;
    bool save;
    std::function<void(PictureDialogRequest&)> ask;
    std::string typed;
    int promptAnswer;  // 0: no prompt expected
    std::optional<std::string> result;
    bool readOnlyBox, preview;
  } cases[] = {
      {"default extension", true, [](auto& r) { r.defaultExtension = "bmp"; }, "carta", 0, dir.file("carta.bmp"), false, true},
      {"overwrite prompt", true, [](auto& r) { r.confirmOverwrite = true; }, "c'è.bmp", IDYES, dir.file("c'è.bmp"), false, true},
      {"existing names only", false, [](auto& r) { r.anyName = false; }, "manca.bmp", IDOK, std::nullopt, false, true},
      {"read-only box", false, [](auto& r) { r.readOnlyBox = true; }, "c'è.bmp", 0, dir.file("c'è.bmp"), true, true},
      {"no preview", false, [](auto& r) { r.preview = false; }, "c'è.bmp", 0, dir.file("c'è.bmp"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDialogRequest r = request(c.save, std::string("Prova opzioni ") + c.what, dir.file("x.bmp"));
    c.ask(r);
    bool prompted = false, readOnlyBox = false, preview = false;
    const auto got = runDriven(r, [&](HWND dialog) {
      HWND readOnly = GetDlgItem(dialog, chx1);
      readOnlyBox = readOnly && IsWindowVisible(readOnly);
      preview = findDescendant(dialog, dt::kPreviewControlId) != nullptr;
      typeName(dialog, wt::wide(c.typed));
      press(dialog, IDOK);
      if (!c.promptAnswer) return;
      HWND prompt = waitForPrompt(dialog);
      prompted = prompt != nullptr;
      if (!prompt) return;
      PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(c.promptAnswer, BN_CLICKED), 0);
      if (!c.result) {  // refused: the dialog stays, and is cancelled
        waitFor([&] { return !IsWindow(prompt); });
        press(dialog, IDCANCEL);
      }
    });
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(prompted, c.promptAnswer != 0);
    EXPECT_EQ(readOnlyBox, c.readOnlyBox);
    EXPECT_EQ(preview, c.preview);
  }
}

// A typed folder's name is never the answer: OK moves the dialog into that folder, where the
// next name typed is taken.
TEST(PictureDialog, ATypedFolderOpensIt) {
  wt::ScratchDir dir;
  wt::makeDir(dir.file("cartella ì"));
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    std::wstring nameAfterMove = L"?";
    const auto got = runDriven(request(save, "Prova cartella", dir.file("x.bmp")), [&](HWND dialog) {
      typeName(dialog, L"cartella ì");
      press(dialog, IDOK);
      // Moving there empties the name field.
      HWND field = GetDlgItem(dialog, nameFieldId(dialog));
      waitFor([&] { return !IsWindow(dialog) || textOf(field).empty(); });
      if (!IsWindow(dialog)) return;
      nameAfterMove = textOf(field);
      typeName(dialog, L"foto.bmp");
      press(dialog, IDOK);
    });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, dir.file("cartella ì\\foto.bmp"));
    EXPECT_EQ(wt::narrow(nameAfterMove), "");
  }
}

// Cancel gives nothing, in both dialogs; the dialog starts at the name it was given, with the
// layout's filters worded as given, the first selected, the request's title and no read-only box.
TEST(PictureDialog, StartsAsAskedAndCancelGivesNothing) {
  wt::ScratchDir dir;
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    const std::string title = save ? "Salva ¡la carta!" : "Scegli la foto ì";
    std::wstring shownName, shownTitle;
    std::vector<std::wstring> types;
    LRESULT selected = -2;
    bool readOnlyBox = true;
    const auto got = runDriven(request(save, title, dir.file("prima.bmp")), [&](HWND dialog) {
      shownTitle = textOf(dialog);
      shownName = textOf(GetDlgItem(dialog, nameFieldId(dialog)));
      HWND combo = GetDlgItem(dialog, cmb1);
      const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        std::wstring t(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        t.resize(static_cast<std::size_t>(SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t.data()))));
        types.push_back(t);
      }
      selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
      HWND readOnly = GetDlgItem(dialog, chx1);
      readOnlyBox = readOnly && IsWindowVisible(readOnly);
      press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(got.has_value());
    EXPECT_EQ(wt::narrow(shownTitle), title);
    EXPECT_EQ(wt::narrow(shownName), "prima.bmp");
    const auto& filters = save ? kSaveFilters : kOpenFilters;
    ASSERT_EQ(types.size(), filters.size());
    for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(wt::narrow(types[i]), filters[i].first);
    EXPECT_EQ(selected, 0);
    EXPECT_FALSE(readOnlyBox) << "the read-only box shows";
  }
}

// A path longer than the dialog's first buffer: the dialog, which closes when its buffer is too
// short, opens again at the name the user confirmed, with a buffer long enough; confirmed again,
// the path comes back whole.
TEST(PictureDialog, PathLongerThanItsFirstBufferComesBackWhole) {
  wt::ScratchDir dir;
  dt::setFirstPathBufferLength(16);
  const std::string name = "una foto dal nome ben più lungo di sedici caratteri.bmp";
  const DWORD me = GetCurrentThreadId();
  std::wstring shownAgain;
  const auto got = runDriven(request(false, "Prova buffer", dir.file("x.bmp")), [&](HWND dialog) {
    typeName(dialog, wt::wide(name));
    press(dialog, IDOK);
    if (!waitFor([&] { return !IsWindow(dialog); })) return;
    HWND again = findDialog(me, L"Prova buffer");
    if (!again) return;
    shownAgain = textOf(GetDlgItem(again, nameFieldId(again)));
    press(again, IDOK);
  });
  dt::setFirstPathBufferLength(0);
  EXPECT_EQ(wt::narrow(shownAgain), name);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, dir.file(name));
}

// The preview's rule for a path: only a regular file with some bytes is opened; what our
// decoders take is fitted into the square, scaled down and never up beyond the whole factor.
TEST(PicturePreview, OpensOnlyRegularFilesAndFitsThePicture) {
  wt::ScratchDir dir;
  kovo::saveBmp(halves(320, 80), dir.file("largo.bmp"));
  kovo::saveBmp(halves(4, 2), dir.file("piccolo.bmp"));
  kovo::saveBmp(halves(4, 2), dir.file("Zìo¡ Фото 写真.bmp"));
  wt::makeDir(dir.file("cartella.bmp"));
  wt::writeText(dir.file("vuoto.bmp"), "");
  wt::writeText(dir.file("rotto.bmp"), "BM non è una bitmap");
  wt::writeText(dir.file("nota.txt"), "testo");
  const std::string pipe = "\\\\.\\pipe\\kovo-preview-" + std::to_string(GetCurrentProcessId()) + ".bmp";
  HANDLE server = CreateNamedPipeW(wt::wide(pipe).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0,
                                   4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);

  struct Case {
    std::string path;
    int scale;
    Outcome outcome;
    int width, height;  // of the drawn picture
  } cases[] = {
      {dir.file("largo.bmp"), 1, Outcome::Shown, 160, 40},
      {dir.file("piccolo.bmp"), 1, Outcome::Shown, 4, 2},
      {dir.file("piccolo.bmp"), 2, Outcome::Shown, 8, 4},
      {dir.file("Zìo¡ Фото 写真.bmp"), 1, Outcome::Shown, 4, 2},
      {dir.file("largo.bmp"), 2, Outcome::Shown, 320, 80},
      {dir.file("cartella.bmp"), 1, Outcome::NotRegular, 0, 0},
      {dir.file("vuoto.bmp"), 1, Outcome::NotRegular, 0, 0},
      {dir.file("mancante.bmp"), 1, Outcome::NotRegular, 0, 0},
      {"NUL", 1, Outcome::NotRegular, 0, 0},
      {dir.file("NUL.bmp"), 1, Outcome::NotRegular, 0, 0},
      {dir.file("com1.bmp"), 1, Outcome::NotRegular, 0, 0},
      {"\\\\.\\NUL", 1, Outcome::NotRegular, 0, 0},
      {pipe, 1, Outcome::NotRegular, 0, 0},
      {dir.file("rotto.bmp"), 1, Outcome::NotDecoded, 0, 0},
      {dir.file("nota.txt"), 1, Outcome::NotDecoded, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " at " + std::to_string(c.scale) + "x");
    const dt::Preview p = dt::previewOf(c.path, 160 * c.scale, c.scale);
    EXPECT_EQ(p.outcome, c.outcome);
    ASSERT_EQ(p.pixels.width(), c.width);
    ASSERT_EQ(p.pixels.height(), c.height);
    if (c.width == 0) continue;
    // Whole pixels: the colours meet at the middle, unmixed.
    EXPECT_EQ(p.pixels.pixel(c.width / 2 - 1, c.height - 1), kRed);
    EXPECT_EQ(p.pixels.pixel(c.width / 2, 0), kBlue);
  }
  // The preview never connected to the pipe: its one instance still takes a client.
  HANDLE client = CreateFileW(wt::wide(pipe).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(client, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  CloseHandle(server);
}

// The item of the dialog's file list whose name starts with `name`, once the list shows it.
std::pair<HWND, int> listItem(HWND dialog, const std::wstring& name) {
  HWND list = nullptr;
  int index = -1;
  waitFor([&] {
    HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
    list = view ? FindWindowExW(view, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
    if (!list) return false;
    LVFINDINFOW find{};
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    find.psz = name.c_str();
    index = static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    return index >= 0;
  });
  return {list, index};
}

void select(HWND list, int index) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// The preview control's pixels as it paints itself, through WM_PRINTCLIENT into a bitmap of ours.
kovo::Bitmap printed(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = r.right;
  info.bmiHeader.biHeight = -r.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, dib);
  SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  kovo::Bitmap out(r.right, r.bottom);
  const auto* px = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) out.setPixel(x, y, px[y * r.right + x] | 0xFF000000u);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  return out;
}

void pickType(HWND dialog, int index) {
  HWND combo = GetDlgItem(dialog, cmb1);
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // As a pick in the drop-down list tells the dialog: the selection changed, then was confirmed.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

bool showsHalves(const kovo::Bitmap& b) {
  if (b.empty()) return false;
  const int cx = b.width() / 2, cy = b.height() / 2;
  return b.pixel(cx - 80, cy) == kRed && b.pixel(cx - 1, cy) == kRed && b.pixel(cx, cy) == kBlue &&
         b.pixel(cx + 79, cy) == kBlue && b.pixel(cx, cy - 20) == kBlue && b.pixel(cx, cy + 19) == kBlue &&
         b.pixel(cx - 81, cy) != kRed && b.pixel(cx + 80, cy) != kBlue && b.pixel(cx, cy - 21) != kBlue &&
         b.pixel(cx, cy + 20) != kBlue;
}

// Picking a picture in the list previews it beside the list, drawn by our decoders, centred and
// whole-pixel; a filter that hides it takes the preview away, one that shows it brings it back.
TEST(PictureDialog, PreviewShowsTheSelectedPicture) {
  wt::ScratchDir dir;
  kovo::saveBmp(halves(320, 80), dir.file("rosso-blu.bmp"));
  dt::LastPreview picture;
  kovo::Bitmap shown, hidden, back;
  RECT previewBox{}, listBox{};
  int updatesBack = 0, updatesBefore = 0;
  runDriven(request(false, "Prova anteprima", dir.file("x.bmp")), [&](HWND dialog) {
    auto [list, index] = listItem(dialog, L"rosso-blu");
    HWND preview = findDescendant(dialog, dt::kPreviewControlId);
    if (index < 0 || !preview) {
      ADD_FAILURE() << "no picture in the list, or no preview";
      press(dialog, IDCANCEL);
      return;
    }
    const int before = dt::lastPreview().updates;
    select(list, index);
    waitFor([&] { return dt::lastPreview().updates > before; });
    picture = dt::lastPreview();
    shown = printed(preview);
    GetWindowRect(preview, &previewBox);
    GetWindowRect(GetParent(list), &listBox);
    updatesBefore = dt::lastPreview().updates;
    pickType(dialog, 2);  // Icons (*.ico)
    hidden = printed(preview);
    pickType(dialog, 0);
    updatesBack = dt::lastPreview().updates;
    back = printed(preview);
    press(dialog, IDCANCEL);
  });
  EXPECT_EQ(picture.path, dir.file("rosso-blu.bmp"));
  EXPECT_EQ(picture.preview.outcome, Outcome::Shown);
  EXPECT_EQ(picture.preview.pixels, dt::previewOf(dir.file("rosso-blu.bmp"), 160, 1).pixels);
  // The control: the 160 x 40 picture centred in its frame, at 96 dpi.
  EXPECT_EQ(shown.width(), 164);
  EXPECT_EQ(shown.height(), 164);
  EXPECT_TRUE(showsHalves(shown));
  // Beside the list, at its top.
  EXPECT_GE(previewBox.left, listBox.right);
  EXPECT_EQ(previewBox.top, listBox.top);
  EXPECT_FALSE(showsHalves(hidden));
  EXPECT_NE(hidden.pixel(hidden.width() / 2, hidden.height() / 2), kBlue);
  EXPECT_GT(updatesBack, updatesBefore);
  EXPECT_TRUE(showsHalves(back));
}

}  // namespace
