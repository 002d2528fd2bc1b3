// The Win32 side of the program as a whole: its module, the message loop, the boundary every
// window procedure and timer callback keeps (no exception crosses into Windows' code), message
// boxes and message timers.
#pragma once
#include <windows.h>

#include <exception>
#include <functional>
#include <string>

namespace kovo::forms::win32 {

HINSTANCE instance();

// The title of the error box shown before the program has its error path (setFailureHandler).
void setFallbackTitle(std::string utf8);

// Where a failure caught at a window procedure goes: the program's error path. Until one is
// set, its message is shown in an error box.
void setFailureHandler(std::function<void(std::exception_ptr)> handler);
void reportFailure(std::exception_ptr failure) noexcept;

// Runs `fn` at a boundary into Windows' code: a failure goes to the failure handler and the
// caller gets `onFailure`.
template <class Fn, class R>
R guarded(Fn&& fn, R onFailure) noexcept {
  try {
    return fn();
  } catch (...) {
    reportFailure(std::current_exception());
    return onFailure;
  }
}

// The windows whose keyboard the loop runs as a dialog's (Tab, the arrows, Enter on the focused
// button), the forms.
void addKeyboardWindow(HWND window);
void removeKeyboardWindow(HWND window);

// The one loop: until quitLoop, then its code. GetMessageW, then the keyboard of the window
// the message is for (IsDialogMessageW), then the window procedure.
int runLoop();
void quitLoop(int code = 0);
// One message from the loop's own code, for the loops of tests: false at WM_QUIT.
bool pumpOne(MSG& msg);
// What the loop does with a message it got: the keyboard's rules, then the window procedure.
void dispatch(MSG& msg);
// Whether `msg` is Enter for a focused push button, which this presses (a click, as on Linux).
bool pressFocusedButton(const MSG& msg);

// Told of every mouse press and key press the loop sees, with the top-level window it is in.
void setInputWatcher(std::function<void(HWND window)> watcher);

// Runs `task` once on the loop after `ms` milliseconds.
void runLater(unsigned ms, std::function<void()> task);

enum class BoxKind { Notice, Error };
// A modal box with `title` and `text` (UTF-8), an OK button, the error icon for an error and
// none for a notice, centred on the screen; every window of the program waits for it.
void showBox(BoxKind kind, const std::string& title, const std::string& text);

// A message timer: `tick` runs on the loop every `ms` milliseconds until stopped.
class Timer {
 public:
  explicit Timer(std::function<void()> tick);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  void start(unsigned ms);
  void stop();
  bool running() const { return id_ != 0; }

 private:
  static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD);
  std::function<void()> tick_;
  UINT_PTR id_ = 0;
};

}  // namespace kovo::forms::win32
