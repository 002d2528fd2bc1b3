#include "application.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "backend.h"
#include "form.h"
#include "graphics/error.h"

namespace kovo::forms {
namespace {

Application* g_application = nullptr;

// How long after a box closed the window manager's own choice of a window may still arrive.
constexpr int kSettleMs = 400;

void showBox(BoxKind kind, const std::string& text) {
  backend().showBox(kind, Application::exists() ? Application::instance().title() : std::string(), shownInBox(text));
}

// The length of the UTF-8 sequence starting with `lead`, 1 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The UTF-8 text's characters with the UTF-16 units each takes: two beyond the basic plane,
// one otherwise (a byte of a broken sequence shows as one replacement character).
struct Char {
  std::size_t at, size;
  int units;
};

std::vector<Char> charsOf(const std::string& s) {
  std::vector<Char> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = sequenceLength(static_cast<unsigned char>(s[i]));
    if (i + n > s.size()) n = 1;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
    out.push_back({i, n, n == 4 ? 2 : 1});
    i += n;
  }
  return out;
}

}  // namespace

std::string shownInBox(const std::string& utf8) {
  constexpr int kKept = 4000;
  // Cheap where it is short: no text of fewer bytes can have more units.
  if (utf8.size() <= 2 * kKept) return utf8;
  const std::vector<Char> chars = charsOf(utf8);
  long long units = 0;
  for (const Char& c : chars) units += c.units;
  if (units <= 2 * kKept) return utf8;
  // Whole characters only: a pair that the cut would split stays out.
  std::size_t headEnd = 0;
  for (int kept = 0; headEnd < chars.size() && kept + chars[headEnd].units <= kKept; ++headEnd) kept += chars[headEnd].units;
  std::size_t tailStart = chars.size();
  for (int kept = 0; tailStart > 0 && kept + chars[tailStart - 1].units <= kKept; --tailStart) kept += chars[tailStart - 1].units;
  const std::size_t headBytes = headEnd < chars.size() ? chars[headEnd].at : utf8.size();
  const std::size_t tailByte = tailStart < chars.size() ? chars[tailStart].at : utf8.size();
  return utf8.substr(0, headBytes) + "\xE2\x80\xA6" + utf8.substr(tailByte);
}

Application::Application() : self_(std::make_shared<Application*>(this)) {
  if (g_application) throw std::logic_error("one application object per program");
  g_application = this;
}

Application::~Application() {
  // Later windows go first: they may refer to the earlier ones.
  while (!forms_.empty()) forms_.pop_back();
  g_application = nullptr;
}

Application& Application::instance() {
  if (!g_application) throw std::logic_error("no application object");
  return *g_application;
}

bool Application::exists() { return g_application != nullptr; }

void Application::adopt(std::unique_ptr<Form> form) { forms_.push_back(std::move(form)); }

int Application::run() {
  Form* main = mainForm();
  if (main) {
    backend().aboutToRun(*main);
    if (!waiting_.empty()) {
      std::weak_ptr<Application*> app = self_;
      backend().afterFirstPaint(*main, [app] {
        if (auto alive = app.lock()) (*alive)->makeWaitingForms();
      });
    }
    main->Show();
  }
  if (terminated_) return failed_ ? 1 : 0;
  const int code = backend().runLoop();
  return failed_ ? 1 : code;
}

void Application::makeLaterFormsAfterFirstPaint(std::function<void(const std::exception&)> failed) {
  deferLater_ = true;
  waitingFailed_ = std::move(failed);
}

void Application::makeWaitingForms() {
  deferLater_ = false;
  std::vector<std::function<void()>> waiting = std::exchange(waiting_, {});
  try {
    for (const auto& make : waiting) make();
  } catch (const std::exception& e) {
    // A window the program cannot make (only a damaged build gets here): the program cannot go on.
    failed_ = true;
    if (waitingFailed_) waitingFailed_(e);
    terminate();
  }
}

void Application::terminate() {
  terminated_ = true;
  backend().quitLoop();
}

void Application::dispatch(const std::function<void()>& handler) {
  // A handler may use any window of the program.
  if (g_application && !g_application->waiting_.empty()) {
    g_application->makeWaitingForms();
    if (g_application->failed_) return;
  }
  try {
    handler();
  } catch (const std::bad_alloc&) {
    ShowError(kOutOfMemory);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void Application::watch() {
  if (watching_) return;
  watching_ = true;
  backend().watchUserActions();
}

Form* Application::modalOpening(Form* active) {
  // The window the box covers, to give the focus back to when it closes. While it is up and as
  // it goes, the focus belongs there: a window manager may give it to another of our windows as
  // the box closes, which is no move of the user's.
  Form* covered = active ? active : lastActive_;
  returning_ = covered;
  shownOnPurpose_ = false;
  return covered;
}

void Application::modalClosed(Form* covered) { returnFocus(covered); }

void Application::returnFocus(Form* covered) {
  returning_ = nullptr;
  shownOnPurpose_ = false;
  if (!covered || !covered->visible()) return;
  returning_ = covered;
  if (backend().modalUp()) return;  // a box below this one is still up
  // While the focus goes back after a box, a click or key of the user's in another of our
  // windows is a real move there, whatever the window manager did before it.
  watch();
  ++returnRound_;
  covered->peer().activate();
  // Should the covered window never get the focus back, nothing stays waiting for it.
  settleAfter(1500);
}

void Application::settleAfter(int ms) {
  const unsigned round = returnRound_;
  backend().after(ms, [self = std::weak_ptr<Application*>(self_), round] {
    if (auto alive = self.lock())
      if (round == (*alive)->returnRound_) (*alive)->returning_ = nullptr;
  });
}

void Application::userActedIn(Form& form) {
  if (!returning_ || &form == returning_ || backend().modalUp()) return;
  returning_ = nullptr;
  ++returnRound_;
  // Its activation may have come, and been set aside, before the click that made it.
  if (backend().activeForm() == &form) windowActivated(form);
}

void Application::windowActivated(Form& form) {
  if (returning_) {
    const bool boxUp = backend().modalUp();
    if (&form != returning_) {
      if (!boxUp) returning_->peer().activate();
      return;
    }
    if (boxUp) return;
    // There: for a moment more, the window manager's late choices are set aside.
    settleAfter(kSettleMs);
    if (!shownOnPurpose_) {
      lastActive_ = &form;  // back where it was before the box
      return;
    }
    shownOnPurpose_ = false;  // a window shown: its activation follows the rule below
  }
  // A box or dialog is no window of ours, so the form it covered is still the last one active
  // when it closes; coming back from another program changes nothing either.
  if (lastActive_ == &form) return;
  lastActive_ = &form;
  form.activated();
}

void Application::windowHidden(Form& form) {
  if (lastActive_ == &form) lastActive_ = nullptr;
  if (returning_ == &form) returning_ = nullptr;
}

void Application::showing(Form& form) {
  // A window shown on purpose takes the focus, whatever a closed box covered, and keeps it
  // against a window manager's late choice (its answer to a box or dialog that closed just
  // before, say), which would leave the new window without the focus.
  watch();
  returning_ = &form;
  shownOnPurpose_ = true;
  ++returnRound_;
  settleAfter(1500);
}

void ShowMessage(const std::string& utf8) { showBox(BoxKind::Notice, utf8); }

void ShowError(const std::string& message) { showBox(BoxKind::Error, errorBoxText(message)); }

}  // namespace kovo::forms
