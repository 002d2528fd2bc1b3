#include "app.h"

#include <map>
#include <stdexcept>
#include <set>

#include "graphics/error.h"
#include "graphics/utf16.h"

namespace kovo::forms::win32 {
namespace {

std::function<void(std::exception_ptr)>& failureHandler() {
  static std::function<void(std::exception_ptr)> handler;
  return handler;
}

std::string& fallbackTitle() {
  static std::string title;
  return title;
}

std::function<void(HWND)>& inputWatcher() {
  static std::function<void(HWND)> watcher;
  return watcher;
}

std::map<UINT_PTR, std::function<void()>>& laterTasks() {
  static std::map<UINT_PTR, std::function<void()>> tasks;
  return tasks;
}

void CALLBACK runTask(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  auto it = laterTasks().find(id);
  if (it == laterTasks().end()) return;
  std::function<void()> task = std::move(it->second);
  laterTasks().erase(it);
  guarded(
      [&] {
        if (task) task();
        return 0;
      },
      0);
}

bool isInput(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return true;
    default:
      return false;
  }
}

std::set<HWND>& keyboardWindows() {
  static std::set<HWND> windows;
  return windows;
}

std::map<UINT_PTR, Timer*>& timers() {
  static std::map<UINT_PTR, Timer*> running;
  return running;
}

std::string messageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown failure";
  }
}

bool isPushButton(HWND w) {
  wchar_t cls[16] = {};
  if (!w || ::GetClassNameW(w, cls, 16) == 0 || lstrcmpiW(cls, L"Button") != 0) return false;
  const LONG_PTR type = ::GetWindowLongPtrW(w, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

}  // namespace

HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

void setFallbackTitle(std::string utf8) { fallbackTitle() = std::move(utf8); }

void setFailureHandler(std::function<void(std::exception_ptr)> handler) { failureHandler() = std::move(handler); }

void reportFailure(std::exception_ptr failure) noexcept {
  try {
    if (failureHandler()) {
      failureHandler()(failure);
      return;
    }
    showBox(BoxKind::Error, fallbackTitle(), kovo::errorBoxText(messageOf(failure)));
  } catch (...) {
    // The error path itself failed (no memory for the text): nothing more can be said.
  }
}

void addKeyboardWindow(HWND window) { keyboardWindows().insert(window); }
void removeKeyboardWindow(HWND window) { keyboardWindows().erase(window); }

bool pressFocusedButton(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
  if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0 || ::GetKeyState(VK_SHIFT) < 0) return false;
  HWND focus = ::GetFocus();
  if (!isPushButton(focus) || !keyboardWindows().count(::GetAncestor(focus, GA_ROOT))) return false;
  ::SendMessageW(focus, BM_CLICK, 0, 0);
  return true;
}

void setInputWatcher(std::function<void(HWND)> watcher) { inputWatcher() = std::move(watcher); }

void runLater(unsigned ms, std::function<void()> task) {
  const UINT_PTR id = ::SetTimer(nullptr, 0, ms, &runTask);
  if (id == 0) throw std::runtime_error("Not enough timers available");
  laterTasks()[id] = std::move(task);
}

void dispatch(MSG& msg) {
  if (msg.hwnd && isInput(msg.message) && inputWatcher()) {
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    guarded(
        [&] {
          inputWatcher()(root);
          return 0;
        },
        0);
  }
  if (pressFocusedButton(msg)) return;
  if (msg.hwnd) {
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    if (root && keyboardWindows().count(root) && ::IsDialogMessageW(root, &msg)) return;
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

bool pumpOne(MSG& msg) {
  const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) return false;
  dispatch(msg);
  return true;
}

int runLoop() {
  MSG msg{};
  while (pumpOne(msg)) {
  }
  return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 1;
}

void quitLoop(int code) { ::PostQuitMessage(code); }

void showBox(BoxKind kind, const std::string& title, const std::string& text) {
  const std::wstring t = kovo::win::utf16FromUtf8Lossy(title);
  const std::wstring m = kovo::win::utf16FromUtf8Lossy(text);
  // No owner: Windows centres the box on the screen; task-modal: every window of the program
  // waits for it.
  UINT type = MB_OK | MB_TASKMODAL | MB_SETFOREGROUND;
  if (kind == BoxKind::Error) type |= MB_ICONERROR;
  ::MessageBoxW(nullptr, m.c_str(), t.c_str(), type);
}

Timer::Timer(std::function<void()> tick) : tick_(std::move(tick)) {}

Timer::~Timer() { stop(); }

void Timer::start(unsigned ms) {
  stop();
  id_ = ::SetTimer(nullptr, 0, ms, &Timer::fire);
  if (id_ == 0) throw std::runtime_error("Not enough timers available");
  timers()[id_] = this;
}

void Timer::stop() {
  if (id_ == 0) return;
  ::KillTimer(nullptr, id_);
  timers().erase(id_);
  id_ = 0;
}

void CALLBACK Timer::fire(HWND, UINT, UINT_PTR id, DWORD) {
  guarded(
      [id] {
        auto it = timers().find(id);
        if (it != timers().end() && it->second->tick_) it->second->tick_();
        return 0;
      },
      0);
}

}  // namespace kovo::forms::win32
