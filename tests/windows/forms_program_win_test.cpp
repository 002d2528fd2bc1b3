// The program's three windows on the Win32 backend under Wine, driven through Windows' own
// messages as a user's typing, picking and clicking arrive: the card saved through them is the
// card library's, byte for byte, for the same entries and photo.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "card/card_composer.h"
#include "card/entries.h"
#include "forms/application.h"
#include "forms/backend.h"
#include "forms/win32/app.h"
#include "forms/win32/dpi.h"
#include "forms/win32/win32_backend.h"
#include "graphics/bmp_writer.h"
#include "graphics/utf16.h"
#include "metafile/player_setup.h"

namespace kovo::forms::win32 {
namespace {

void pump(int rounds = 5) {
  MSG msg;
  for (int round = 0; round < rounds; ++round) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) dispatch(msg);
    ::Sleep(5);
  }
}

HWND windowOf(Control* c) {
  const std::vector<HWND> ws = controlWindows(*c);
  return ws.empty() ? nullptr : ws.front();
}

// Typed into a field, one UTF-16 unit after the other, as the keyboard's characters arrive.
void type(HWND field, const std::string& utf8) {
  ::SetFocus(field);
  ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  for (wchar_t unit : kovo::win::utf16FromUtf8Lossy(utf8)) ::SendMessageW(field, WM_CHAR, unit, 1);
}

// Item `index` picked in a closed drop-down list with the down arrow, from no selection.
void pick(HWND combo, int index) {
  ::SetFocus(combo);
  for (int i = 0; i <= index; ++i) ::SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 1);
}

std::filesystem::path pathOf(const std::string& utf8) { return std::filesystem::path(kovo::win::utf16FromUtf8Lossy(utf8)); }

std::vector<char> bytesOf(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Any box that comes up: its text noted, answered with OK.
class BoxWatch {
 public:
  BoxWatch()
      : thread_([this] {
          while (!stop_) {
            ::Sleep(20);
            HWND box = ::FindWindowW(L"#32770", nullptr);
            DWORD pid = 0;
            if (!box || (::GetWindowThreadProcessId(box, &pid), pid != ::GetCurrentProcessId())) continue;
            wchar_t text[1024] = {};
            for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
              wchar_t cls[32] = {};
              ::GetClassNameW(c, cls, 32);
              if (lstrcmpiW(cls, L"Static") == 0 && (::GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) != SS_ICON &&
                  ::GetWindowTextLengthW(c) > 0)
                ::GetWindowTextW(c, text, 1024);
            }
            if (!text[0]) continue;  // not filled in yet
            seen_ += kovo::win::utf8FromUtf16(text) + "\n";
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            ::Sleep(200);
          }
        }) {}
  ~BoxWatch() {
    stop_ = true;
    thread_.join();
  }
  std::string seen() const { return seen_; }

 private:
  std::atomic<bool> stop_{false};
  std::string seen_;
  std::thread thread_;
};

class ProgramWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    int argc = 1;
    char name[] = "forms_program_tests";
    char* argv[] = {name, nullptr};
    run_ = startBackend(argc, argv);
    kovo::metafile::setUpMetafilePlayer();
    app_ = std::make_unique<Application>();
    app_->setTitle("Kovo Card Generator v2.0");
    app_->createForm(Form1);
    app_->createForm(Form2);
    app_->createForm(Form3);
    dir_ = kovo::win::utf8FromUtf16((std::filesystem::temp_directory_path() / L"kovo forms \u00ec ").wstring()) +
           std::to_string(::GetCurrentProcessId());
    std::filesystem::create_directories(pathOf(dir_));
  }
  void TearDown() override {
    setFileDialogRunner(nullptr);
    app_.reset();
    run_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(pathOf(dir_), ignored);
  }
  std::string inDir(const std::string& utf8Name) const { return dir_ + "\\" + utf8Name; }

  std::unique_ptr<BackendRun> run_;
  std::unique_ptr<Application> app_;
  std::string dir_;
};

TEST_F(ProgramWindows, TheCardSavedThroughTheWindowsIsTheCardLibrarysByteForByte) {
  // A photo with a name outside ASCII, in a folder outside it too.
  Bitmap photo(45, 60, clWhite);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, rgb(static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 4), 90));
  const std::string photoPath = inDir("foto \xE2\x82\xAC.bmp");
  {
    const std::vector<std::byte> bmp = encodeBmp(photo);
    std::ofstream out(pathOf(photoPath), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  card::Entries e;
  e.firstName = "Ren\xC3\xA9\xC3\xAC \xC5\x92";                // in Windows-1252 (Œ from 0x80-0x9F)
  e.surname = "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 K\xC3\xB6";  // mostly not: '?' on the card
  e.nickname = "Nick \xC2\xA1!\xC2\xA1";
  e.photoPath = photoPath;
  e.dayIndex = 20;   // "21"
  e.monthIndex = 11; // "12"

  const std::string saved = inDir("carta \xC3\xAC.bmp");
  std::vector<FileDialogRequest::Mode> asked;
  setFileDialogRunner([&](const FileDialogRequest& r) -> std::optional<std::string> {
    asked.push_back(r.mode);
    return saved;
  });
  BoxWatch boxes;
  Form1->Show();
  pump();
  type(windowOf(Form1->Edit1), e.firstName);
  type(windowOf(Form1->Edit2), e.surname);
  type(windowOf(Form1->Edit3), e.nickname);
  type(windowOf(Form1->Edit7), e.photoPath);
  pick(windowOf(Form1->ComboBox1), e.dayIndex);
  pick(windowOf(Form1->ComboBox2), e.monthIndex);
  pump();
  EXPECT_EQ(Form1->ComboBox1->itemIndex(), 20);
  EXPECT_EQ(Form1->ComboBox2->itemIndex(), 11);
  EXPECT_EQ(Form1->Edit1->text(), e.firstName);
  EXPECT_EQ(Form1->Edit2->text(), e.surname);

  ::SendMessageW(windowOf(Form1->Button2), BM_CLICK, 0, 0);  // generate: the preview, activated
  pump(20);
  EXPECT_TRUE(Form2->visible());
  EXPECT_EQ(Form2->Label3->caption(), "98");
  EXPECT_EQ(Form2->Label5->caption(), "43");

  // File, "Salva come...": the menu's command, as choosing it sends.
  HMENU file = ::GetSubMenu(::GetMenu(windowHandle(*Form1)), 0);
  ASSERT_NE(file, nullptr);
  ::PostMessageW(windowHandle(*Form1), WM_COMMAND, MAKEWPARAM(::GetMenuItemID(file, 0), 0), 0);
  pump(20);
  EXPECT_EQ(asked, std::vector<FileDialogRequest::Mode>{FileDialogRequest::Mode::Save});
  EXPECT_EQ(boxes.seen(), "");

  card::CardFace face;
  card::refreshCardFace(face, e);
  const std::string expected = inDir("library.bmp");
  card::saveCard(card::composeCard(face), expected);
  const std::vector<char> got = bytesOf(pathOf(saved));
  ASSERT_FALSE(got.empty()) << "no card saved";
  EXPECT_TRUE(got == bytesOf(pathOf(expected)));
}

// A day list through its window: the prompt with nothing selected, an item picked with the
// keys selects it, typing selects none again (even text equal to an item's).
TEST_F(ProgramWindows, AComboBoxSelectsByPickingNeverByTyping) {
  Form1->Show();
  pump();
  HWND day = windowOf(Form1->ComboBox1);
  EXPECT_EQ(Form1->ComboBox1->itemIndex(), -1);
  EXPECT_EQ(Form1->ComboBox1->text(), "Giorno");
  pick(day, 4);
  EXPECT_EQ(Form1->ComboBox1->itemIndex(), 4);
  EXPECT_EQ(Form1->ComboBox1->text(), "5");
  type(::GetWindow(day, GW_CHILD), "5");
  EXPECT_EQ(Form1->ComboBox1->itemIndex(), -1);
  EXPECT_EQ(Form1->ComboBox1->text(), "5");
}

// Tab visits the main window's fields in the layout's order; the hidden measurement fields are
// skipped, and the radio group is one stop (its checked item).
TEST_F(ProgramWindows, TabVisitsTheControlsInTheLayoutsOrder) {
  Form1->Show();
  pump();
  const HWND main = windowHandle(*Form1);
  const std::vector<HWND> want{windowOf(Form1->Edit1),     windowOf(Form1->Edit2),     windowOf(Form1->Edit3),
                               controlWindows(*Form1->RadioGroup1)[1],  // "Maschio", checked
                               windowOf(Form1->ComboBox1), windowOf(Form1->ComboBox2), windowOf(Form1->Edit4),
                               windowOf(Form1->Edit5),     windowOf(Form1->Edit6),     windowOf(Form1->ComboBox3),
                               windowOf(Form1->CheckBox1), windowOf(Form1->Edit7),     windowOf(Form1->Button1),
                               windowOf(Form1->Button2)};
  std::vector<HWND> got;
  HWND at = want.front();
  for (std::size_t i = 0; i < want.size(); ++i) {
    got.push_back(at);
    at = ::GetNextDlgTabItem(main, at, FALSE);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(at, want.front()) << "after the last, the first again";
}

// At a dpi that makes the main window taller than the work area, it fills that area and scrolls:
// Tab brings each of its controls into view as it takes the focus, down to the buttons at its
// foot.
TEST_F(ProgramWindows, AtADpiTooLargeForTheScreenTheMainWindowScrollsEachControlIntoViewByTab) {
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The smallest dpi, in steps of 24, at which the client area alone is taller than the work area.
  int dpi = 96;
  while (scaled(Form1->clientHeight(), dpi) <= work.bottom - work.top) dpi += 24;
  Form1->Show();
  pump();
  const HWND main = windowHandle(*Form1);
  RECT suggested{};
  ::GetWindowRect(main, &suggested);
  ::SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  pump();
  RECT outer{};
  ::GetWindowRect(main, &outer);
  EXPECT_GE(outer.top, work.top) << dpi;
  EXPECT_LE(outer.bottom, work.bottom) << dpi;
  EXPECT_TRUE(::GetWindowLongPtrW(main, GWL_STYLE) & WS_VSCROLL) << dpi;
  const auto inView = [main](HWND w) {
    RECT r{}, view{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    ::GetClientRect(main, &view);
    return r.left >= 0 && r.top >= 0 && r.right <= view.right && r.bottom <= view.bottom;
  };
  const HWND genera = windowOf(Form1->Button1);
  EXPECT_FALSE(inView(genera)) << "the foot of the window starts out of view";
  ::SetFocus(windowOf(Form1->Edit1));
  pump();
  std::vector<HWND> visited;
  for (int i = 0; i < 20 && (visited.empty() || visited.back() != genera); ++i) {
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001);
    ::PostMessageW(::GetFocus(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001u));
    pump();
    HWND focus = ::GetFocus();
    // A combo box's focus is in its field.
    while (focus && ::GetParent(focus) != main) focus = ::GetParent(focus);
    ASSERT_NE(focus, nullptr);
    visited.push_back(focus);
    EXPECT_TRUE(inView(focus)) << "tab stop " << i << " out of view at " << dpi << " dpi";
  }
  EXPECT_EQ(visited.back(), genera);
}

// The preview fills its card when the focus comes from the main window; the error box of a photo
// that cannot be loaded, once closed, does not run the activation again.
TEST_F(ProgramWindows, ThePreviewsActivationRunsOnceForAMoveFromTheMainWindowNotAgainAfterItsErrorBox) {
  BoxWatch boxes;
  Form1->Show();
  pump();
  type(windowOf(Form1->Edit7), inDir("missing.bmp"));
  ::SendMessageW(windowOf(Form1->Button2), BM_CLICK, 0, 0);
  const DWORD until = ::GetTickCount() + 3000;
  while (::GetTickCount() < until) pump(1);
  EXPECT_EQ(boxes.seen(), "Cannot open file " + inDir("missing.bmp") + ".\n");
  EXPECT_TRUE(Form2->visible());
  EXPECT_EQ(Form2->Label6->caption(), "Nick") << "the texts stay when the photo fails";
}

TEST_F(ProgramWindows, ClosingTheMainWindowEndsTheLoop) {
  Form1->Show();
  Form3->Show();
  pump();
  ::PostMessageW(windowHandle(*Form3), WM_CLOSE, 0, 0);
  ::PostMessageW(windowHandle(*Form1), WM_CLOSE, 0, 0);
  EXPECT_EQ(backend().runLoop(), 0);
  EXPECT_FALSE(Form3->visible());
  EXPECT_FALSE(Form1->visible());
}

}  // namespace
}  // namespace kovo::forms::win32
