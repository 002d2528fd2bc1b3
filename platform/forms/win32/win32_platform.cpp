// The platform set-up of the Win32 backend: the program's windows are Windows' own windows and
// controls (form_window.h, native.h), each the peer of a neutral object.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "accessible.h"
#include "app.h"
#include "faces.h"
#include "forms/application.h"
#include "forms/backend.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/menu.h"
#include "forms/timer.h"
#include "graphics/bitmap_font.h"
#include "graphics/cp1252.h"
#include "file_dialog_win32.h"
#include "form_window.h"
#include "native.h"
#include "startup_probe.h"
#include "win32_backend.h"

namespace kovo::forms {
namespace win32 {
namespace {

// Leads from a window handle back to its neutral form, for the input watcher and activeForm(). The
// form peers keep it: each enters itself when made and leaves when destroyed, so a handle found
// here belongs to a living form.
std::map<HWND, Form*>& forms() {
  static std::map<HWND, Form*> all;
  return all;
}

// The windows of a control, in the order Tab and the z-order visit them.
struct Windows {
  virtual ~Windows() = default;
  // Reached by dynamic_cast from a ControlPeer. Peers without this base, such as a painted label
  // or the menu bar, are passed over in the tab chain and give controlWindows() an empty list.
  virtual std::vector<HWND> windows() const = 0;
};

// Passes the neutral form's calls on to a FormWindow and reports activation, closing and hiding
// back to the form. The window is made with the peer, so a control's peer can take it from
// windowOf() in its own constructor.
class Win32FormPeer : public FormPeer {
 public:
  explicit Win32FormPeer(Form& owner) : owner_(owner), window_(BorderStyle::Single, "") {
    forms()[window_.hwnd()] = &owner;
    window_.onActivate = [this](HWND) { owner_.peerActivated(); };
    window_.onClose = [this] { close(); };
  }
  // The handle is still there to look up: window_ is destroyed only after this body has run.
  ~Win32FormPeer() override { forms().erase(window_.hwnd()); }
  FormWindow& window() { return window_; }

  void setName(const std::string&) override {}
  void setCaption(const std::string& utf8) override { window_.setCaption(utf8); }
  void setBorderStyle(BorderStyle style) override { window_.setBorder(style); }
  void setBounds(const Box& box) override { window_.setBounds(box); }
  void setColor(Color color) override { window_.setBackground(color); }
  void setFont(const FontDef&) override {}
  void setIcon(const Bitmap&, std::span<const std::byte> ico) override { window_.setIcon(ico); }
  void show() override {
    // Brings a minimized form back to its normal place, so that showing it never leaves it in the
    // taskbar.
    if (::IsIconic(window_.hwnd())) ::ShowWindow(window_.hwnd(), SW_RESTORE);
    window_.show();
  }
  // Runs for the window's own onClose as well as for the program's call. The owner hears
  // peerClosing() each time, but peerHidden() only if the window is still visible after that;
  // closing a hidden form reports no hiding.
  void close() override {
    owner_.peerClosing();
    if (window_.visible()) {
      window_.hide();
      owner_.peerHidden();
    }
  }
  bool visible() const override { return window_.visible(); }
  void activate() override {
    ::SetForegroundWindow(window_.hwnd());
    ::SetActiveWindow(window_.hwnd());
  }
  // Puts the windows of the chain's controls in one flat list. An edit field, a label and a group
  // of two radio buttons give the field, the frame and the two buttons; the label has no window
  // and drops out.
  void setTabChain(const std::vector<ControlPeer*>& chain) override {
    std::vector<HWND> order;
    std::vector<HWND> stops;
    for (ControlPeer* peer : chain) {
      auto* w = dynamic_cast<Windows*>(peer);
      if (!w) continue;
      const std::vector<HWND> ws = w->windows();
      order.insert(order.end(), ws.begin(), ws.end());
      for (HWND h : ws)
        if (::GetWindowLongPtrW(h, GWL_STYLE) & WS_TABSTOP) stops.push_back(h);
    }
    // Only the chain's controls are tab stops.
    for (HWND c = ::GetWindow(window_.hwnd(), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      // Walks the form's direct children only, so the edit field inside a combo box is left alone.
      // The style is taken away here and never given.
      const LONG_PTR style = ::GetWindowLongPtrW(c, GWL_STYLE);
      if ((style & WS_TABSTOP) && std::find(stops.begin(), stops.end(), c) == stops.end())
        ::SetWindowLongPtrW(c, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    }
    // Gets all the windows, not just the tab stops, since frames and other windows that Tab skips
    // need their place in the order too.
    window_.setTabOrder(order);
  }
  void descriptionChanged() override { setAccessibleDescription(window_.hwnd(), owner_.description()); }

 private:
  Form& owner_;
  FormWindow window_;
};

// The cast is unchecked: it relies on each form's peer coming from makeForm() below. The form must
// have its peer before the first of its controls is made.
FormWindow& windowOf(Form& form) { return static_cast<Win32FormPeer&>(form.peer()).window(); }

// What every control with one window of its own does.
template <class Base>
class OneWindowPeer : public Base, public Windows {
 public:
  std::vector<HWND> windows() const override { return {hwnd()}; }
  void setBounds(const Box& box) override { form_.setChildBox(hwnd(), box); }
  // SW_SHOWNA shows the control without activating it, so a control that appears does not disturb
  // what the user is doing.
  void setVisible(bool visible) override { ::ShowWindow(hwnd(), visible ? SW_SHOWNA : SW_HIDE); }
  void setEnabled(bool enabled) override { ::EnableWindow(hwnd(), enabled); }
  void setFocus() override { ::SetFocus(hwnd()); }
  // A combo box with an edit field has the focus in that inner field, a child of hwnd(), hence the
  // second test.
  bool hasFocus() const override {
    HWND focus = ::GetFocus();
    return focus && (focus == hwnd() || ::IsChild(hwnd(), focus));
  }
  void setAccessibleName(const std::string& utf8) override { win32::setAccessibleName(hwnd(), utf8); }
  void setHeading(ControlPeer&) override {}
  void layoutRowDone(const Settings&) override {}

 protected:
  // Runs before the derived peer has its native control, which is then made with form_. Until that
  // control exists hwnd() must not be called, so shown() belongs in the body of the derived
  // constructor.
  explicit OneWindowPeer(FormWindow& form) : form_(form) {}
  // Made visible and enabled: only the other states cost a call.
  void shown(const Settings& s) {
    if (!s.visible) setVisible(false);
    if (!s.enabled) setEnabled(false);
  }
  virtual HWND hwnd() const = 0;
  FormWindow& form_;
};

class Win32EditPeer : public OneWindowPeer<EditPeer> {
 public:
  Win32EditPeer(Edit& owner, const Settings& s)
      : OneWindowPeer(windowOf(owner.form())), edit_(form_, s.box, owner.font(), std::string(s.text)), made_(s.text) {
    if (s.color) form_.setChildColors(edit_.hwnd(), s.color, false);
    shown(s);
  }
  std::string text() const override { return edit_.text(); }
  // Made with "abc", the first setText("abc") changes nothing and only clears made_. A later
  // setText("abc") does reach the field, which the user may have edited meanwhile.
  void setText(const std::string& utf8) override {
    // The neutral Edit sets its text once it is made: the field was made with it already, unless
    // the limit cut it.
    if (made_ && utf8 == *made_) {
      made_.reset();
      return;
    }
    made_.reset();
    edit_.setText(utf8);
  }
  void setMaxLength(int n) override { edit_.setMaxLength(n); }

 private:
  HWND hwnd() const override { return edit_.hwnd(); }
  NativeEdit edit_;
  std::optional<std::string> made_;  // the text it was made with, until the first setText
};

class Win32ComboPeer : public OneWindowPeer<ComboPeer> {
 public:
  // The callbacks are set last, after the items and the selection, so filling the list cannot
  // reach an owner that is still being given its peer.
  Win32ComboPeer(ComboBox& owner, const Settings& s)
      : OneWindowPeer(windowOf(owner.form())), combo_(form_, s.box, owner.font(), s.itemHeight) {
    combo_.setItems(std::vector<std::string>(s.items.begin(), s.items.end()));
    combo_.setCurrent(owner.itemIndex(), std::string(s.text));
    combo_.picked = [&owner](int i) { owner.peerPicked(i); };
    combo_.typed = [&owner] { owner.peerTyped(); };
    shown(s);
  }
  std::string text() const override { return combo_.text(); }
  void setText(const std::string& utf8) override { combo_.setText(utf8); }
  int count() const override { return static_cast<int>(::SendMessageW(combo_.hwnd(), CB_GETCOUNT, 0, 0)); }
  // The native combo keeps a box of its own, so a new one goes through it and not straight to the
  // form as for the other controls.
  void setBounds(const Box& box) override { combo_.setBox(box); }

 private:
  HWND hwnd() const override { return combo_.hwnd(); }
  NativeCombo combo_;
};

// Stands apart from OneWindowPeer because a group is several windows, a frame and a button per
// item, and each call has to pick the right ones.
class Win32RadioPeer : public RadioPeer, public Windows {
 public:
  Win32RadioPeer(RadioGroup& owner, const Settings& s)
      : owner_(owner), group_(windowOf(owner.form()), s.box, owner.font(), std::string(s.text)) {
    group_.setItems(std::vector<std::string>(s.items.begin(), s.items.end()));
    group_.setTextColor(s.color);
    group_.selected = [&owner](int i) { owner.peerChose(i); };
    if (!s.visible) group_.setVisible(false);
    if (!s.enabled) group_.setEnabled(false);
    // Needs the buttons that setItems() made above. Each is named for its own item; the frame's
    // name comes through setAccessibleName().
    for (int i = 0; i < static_cast<int>(group_.buttons().size()); ++i)
      win32::setAccessibleName(group_.buttons()[static_cast<std::size_t>(i)], owner.itemAccessibleName(i));
  }
  std::vector<HWND> windows() const override {
    std::vector<HWND> all{group_.frame()};
    all.insert(all.end(), group_.buttons().begin(), group_.buttons().end());
    return all;
  }
  void setChecked(int index) override { group_.setChecked(index); }
  void setBounds(const Box& box) override { group_.setBox(box); }
  void setVisible(bool visible) override { group_.setVisible(visible); }
  void setEnabled(bool enabled) override { group_.setEnabled(enabled); }
  // The focus goes to the checked button, or to the first while none is checked: index 2 gives the
  // third button, -1 the first. A group without items takes no focus.
  void setFocus() override {
    const int i = group_.checked();
    if (!group_.buttons().empty()) ::SetFocus(group_.buttons()[static_cast<std::size_t>(i >= 0 ? i : 0)]);
  }
  // The frame does not count, only the buttons do. With no focus in this thread the handle is null
  // and matches none of them.
  bool hasFocus() const override {
    HWND focus = ::GetFocus();
    return std::find(group_.buttons().begin(), group_.buttons().end(), focus) != group_.buttons().end();
  }
  void setAccessibleName(const std::string& utf8) override { win32::setAccessibleName(group_.frame(), utf8); }
  void setHeading(ControlPeer&) override {}
  void layoutRowDone(const Settings&) override {}

 private:
  RadioGroup& owner_;
  NativeRadioGroup group_;
};

class Win32CheckPeer : public OneWindowPeer<CheckPeer> {
 public:
  Win32CheckPeer(CheckBox& owner, const Settings& s)
      : OneWindowPeer(windowOf(owner.form())), check_(form_, s.box, owner.font(), std::string(s.text)) {
    // Set even when the settings hold no colour, unlike the edit field's.
    form_.setChildColors(check_.hwnd(), s.color, true);
    check_.clicked = [&owner] { owner.peerClicked(); };
    shown(s);
  }
  bool checked() const override { return check_.checked(); }
  void setChecked(bool checked) override { check_.setChecked(checked); }

 private:
  HWND hwnd() const override { return check_.hwnd(); }
  NativeCheckBox check_;
};

class Win32ButtonPeer : public OneWindowPeer<ButtonPeer> {
 public:
  Win32ButtonPeer(Button& owner, const Settings& s)
      : OneWindowPeer(windowOf(owner.form())), button_(form_, s.box, owner.font(), std::string(s.text)) {
    button_.clicked = [&owner] { owner.peerClicked(); };
    shown(s);
  }
  void setText(const std::string& utf8) override { setWindowText(button_.hwnd(), utf8); }

 private:
  HWND hwnd() const override { return button_.hwnd(); }
  NativeButton button_;
};

// What a control without a window of its own (a painted label, the menu bar) does with the calls
// that only a window takes: nothing.
template <class Base>
class WindowlessPeer : public Base {
 public:
  void setEnabled(bool) override {}
  void setFocus() override {}
  bool hasFocus() const override { return false; }
  void setAccessibleName(const std::string&) override {}
  void setHeading(ControlPeer&) override {}
  void layoutRowDone(const Settings&) override {}
};

// A label or an image: painted by its window from the neutral part's pixels.
template <class Owner>
class Win32PaintedPeer : public WindowlessPeer<PaintedPeer>, public Painted {
 public:
  // The form's window calls the paint functions of this object, so it stays registered exactly as
  // long as it lives. The window must outlive it, since the destructor still uses form_.
  explicit Win32PaintedPeer(Owner& owner) : owner_(owner), form_(windowOf(owner.form())) { form_.addPainted(*this); }
  ~Win32PaintedPeer() override { form_.removePainted(*this); }

  // Remembers the box it asks to repaint, so that setBounds() can clear the old place after a
  // move.
  void invalidate() override { form_.invalidate(shownBox_ = paintBox()); }
  // A label moved from left 10 to left 50 has both places repainted, the old one from shownBox_.
  // The new box is read from the owner and not from the argument, so the owner must hold it before
  // this call.
  void setBounds(const Box&) override {
    form_.invalidate(shownBox_);
    invalidate();
  }
  // The state itself is read from the owner when the window paints, through paintVisible(); here
  // the area is only marked for it.
  void setVisible(bool) override { invalidate(); }

  Box paintBox() const override;
  bool paintVisible() const override { return owner_.visible(); }
  Bitmap paintPixels() const override { return owner_.render(); }
  std::optional<PaintedText> paintText() const override;

 private:
  Owner& owner_;
  FormWindow& form_;
  Box shownBox_{};
};

template <>
Box Win32PaintedPeer<Label>::paintBox() const {
  // A label's pixels are the part of it inside the client area.
  const Box part = owner_.visiblePart();
  // The visible part counts from the label's own corner: a label at left -10 whose part starts at
  // 10 is painted from 0.
  return Box{owner_.box().left + part.left, owner_.box().top + part.top, part.width, part.height};
}

template <>
Box Win32PaintedPeer<Image>::paintBox() const {
  return owner_.box();
}

template <>
std::optional<PaintedText> Win32PaintedPeer<Label>::paintText() const {
  PaintedText t;
  // The characters the bitmap font draws: the caption in Windows-1252, unmappable ones as '?'.
  const BitmapFont& bitmap = owner_.font().bold ? BitmapFont::bold() : BitmapFont::regular();
  // Adds one character and one advance per byte, so the two lists always have the same length. The
  // advance is that of the original byte, even where '?' stands in for it.
  for (unsigned char c : owner_.cp1252()) {
    const char32_t u = cp1252ToUnicode(c);
    t.text += u ? static_cast<wchar_t>(u) : L'?';
    t.advances.push_back(bitmap.advance(c));
  }
  t.font = owner_.font();
  t.color = owner_.fontColor();
  // A transparent label leaves the background unset.
  if (!owner_.transparent()) t.back = owner_.backColor();
  // The text starts at the corner of the whole label, not at that of the visible part which
  // paintBox() gives.
  t.left = owner_.box().left;
  t.top = owner_.box().top;
  return t;
}

template <>
std::optional<PaintedText> Win32PaintedPeer<Image>::paintText() const {
  return std::nullopt;
}

class Win32MenuBarPeer : public WindowlessPeer<MenuBarPeer> {
 public:
  // The bar is handed to the form here; its menus follow one by one, each from the peer of its
  // menu item, which finds the bar through bar().
  explicit Win32MenuBarPeer(MainMenu& owner) : bar_(windowOf(owner.form())) { bar_.attach(); }
  NativeMenuBar& bar() { return bar_; }
  void setBounds(const Box&) override {}
  void setVisible(bool) override {}

 private:
  NativeMenuBar bar_;
};

class Win32MenuItemPeer : public MenuItemPeer {
 public:
  // An item without a parent, say "File", becomes a menu of the bar and keeps its handle; "Open"
  // below it becomes an entry in that menu. The peers of the bar and of the parent must therefore
  // exist first.
  explicit Win32MenuItemPeer(MenuItem& owner) {
    FormWindow& form = windowOf(owner.form());
    NativeMenuBar& bar = static_cast<Win32MenuBarPeer&>(owner.bar().controlPeer()).bar();
    if (!owner.parentMenu()) {
      menu_ = bar.addMenu(owner.text());
    } else {
      HMENU parent = static_cast<Win32MenuItemPeer&>(owner.parentMenu()->peer()).menu_;
      if (owner.isSeparator())
        bar.addSeparator(parent);
      else
        bar.addItem(parent, owner.text(), [&owner] { owner.peerTriggered(); });
    }
    // The bar is drawn, and the frame fitted to it, when the window is shown.
    (void)form;
  }

 private:
  // Set for the menus of the bar only, so a parent must be one of these; an entry or a separator
  // leaves it null.
  HMENU menu_ = nullptr;
};

class Win32TimerPeer : public TimerPeer {
 public:
  explicit Win32TimerPeer(forms::Timer& owner) : timer_([&owner] { owner.peerTicked(); }) {}
  // Zero and negative intervals become 1 ms. Without the limit, -5 would turn into 4294967291 as
  // an unsigned number, a wait of some 49 days.
  void start(int intervalMs) override { timer_.start(static_cast<unsigned>(std::max(intervalMs, 1))); }
  void stop() override { timer_.stop(); }
  bool running() const override { return timer_.running(); }

 private:
  win32::Timer timer_;
};

// The program's picture dialogs: the system's own, with our preview (file_dialog_win32.h).
std::optional<std::string> runSystemDialog(const FileDialogRequest& r) {
  PictureDialogRequest d;
  d.save = r.mode == FileDialogRequest::Mode::Save;
  for (const FileFilter& f : r.filters) {
    std::string patterns;
    // Joins the patterns as Windows' dialogs want them: "*.bmp" and "*.png" become "*.bmp;*.png".
    for (const std::string& p : f.patterns) patterns += (patterns.empty() ? "" : ";") + p;
    d.filters.emplace_back(f.description, patterns);
  }
  d.initialPath = r.fileName;
  d.ownerWindow = r.owner ? windowOf(*r.owner).hwnd() : nullptr;
  d.confirmOverwrite = r.confirmOverwrite;
  d.defaultExtension = r.defaultExtension;
  d.readOnlyBox = r.readOnlyBox;
  d.anyName = r.anyName;
  d.preview = r.preview;
  return runPictureDialog(d);
}

// Holds the function that runFileDialog() calls, the system's dialogs until setFileDialogRunner()
// changes it. As a static inside a function it is ready whenever it is first asked for.
std::function<std::optional<std::string>(const FileDialogRequest&)>& dialogRunner() {
  static std::function<std::optional<std::string>(const FileDialogRequest&)> runner = runSystemDialog;
  return runner;
}

// Makes the Win32 peer for each kind of neutral object and links the application to the message
// loop. Its only state is the count of boxes and dialogs that are up.
class Win32Backend : public Backend {
 public:
  std::unique_ptr<FormPeer> makeForm(Form& owner) override { return std::make_unique<Win32FormPeer>(owner); }
  std::unique_ptr<EditPeer> makeEdit(Edit& owner, const Settings& s) override {
    return std::make_unique<Win32EditPeer>(owner, s);
  }
  std::unique_ptr<ComboPeer> makeComboBox(ComboBox& owner, const Settings& s) override {
    return std::make_unique<Win32ComboPeer>(owner, s);
  }
  std::unique_ptr<RadioPeer> makeRadioGroup(RadioGroup& owner, const Settings& s) override {
    return std::make_unique<Win32RadioPeer>(owner, s);
  }
  std::unique_ptr<CheckPeer> makeCheckBox(CheckBox& owner, const Settings& s) override {
    return std::make_unique<Win32CheckPeer>(owner, s);
  }
  std::unique_ptr<ButtonPeer> makeButton(Button& owner, const Settings& s) override {
    return std::make_unique<Win32ButtonPeer>(owner, s);
  }
  std::unique_ptr<PaintedPeer> makeLabel(Label& owner) override { return std::make_unique<Win32PaintedPeer<Label>>(owner); }
  std::unique_ptr<PaintedPeer> makeImage(Image& owner) override { return std::make_unique<Win32PaintedPeer<Image>>(owner); }
  std::unique_ptr<MenuBarPeer> makeMainMenu(MainMenu& owner) override { return std::make_unique<Win32MenuBarPeer>(owner); }
  std::unique_ptr<MenuItemPeer> makeMenuItem(MenuItem& owner) override {
    return std::make_unique<Win32MenuItemPeer>(owner);
  }
  std::unique_ptr<TimerPeer> makeTimer(forms::Timer& owner) override { return std::make_unique<Win32TimerPeer>(owner); }

  void aboutToRun(Form& main) override { armStartupProbe(windowOf(main)); }
  // Under Wine a native window costs a millisecond or more: the preview's and the About
  // window's would hold up the main window's first paint by a tenth of the program's start.
  bool defersLaterForms() const override { return true; }
  void afterFirstPaint(Form& main, std::function<void()> task) override {
    FormWindow& w = windowOf(main);
    // After what is waiting already (the start-up probe), and as a task of its own: the paint
    // reaches the screen first.
    w.afterFirstPaint = [before = std::move(w.afterFirstPaint), task = std::move(task)]() mutable {
      if (before) before();
      runLater(0, std::move(task));
    };
  }
  int runLoop() override { return win32::runLoop(); }
  void quitLoop() override { win32::quitLoop(0); }
  void after(int ms, std::function<void()> task) override { runLater(static_cast<unsigned>(std::max(ms, 0)), std::move(task)); }
  void watchUserActions() override {
    setInputWatcher([](HWND window) {
      // Input in a window that is no form of ours, such as a system dialog, is ignored.
      auto it = forms().find(window);
      if (it != forms().end() && Application::exists()) Application::instance().userActedIn(*it->second);
    });
  }
  // Null when no window of this thread is active, or when the active one is not a form, such as a
  // message box.
  Form* activeForm() const override {
    auto it = forms().find(::GetActiveWindow());
    return it == forms().end() ? nullptr : it->second;
  }
  bool modalUp() const override { return modal_ > 0; }
  void showBox(forms::BoxKind kind, const std::string& title, const std::string& text) override {
    Modal up(*this);
    win32::showBox(kind == forms::BoxKind::Error ? win32::BoxKind::Error : win32::BoxKind::Notice, title, text);
  }
  std::optional<std::string> runFileDialog(const FileDialogRequest& request) override {
    Modal up(*this);
    // The Explorer-style dialogs want the thread in an apartment: set up at the first, kept.
    static const bool com = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    (void)com;
    // Inside the Modal even for a test's runner, so the application sees the same opening and
    // closing as with the real dialogs.
    return dialogRunner()(request);
  }

 private:
  // A box or dialog up: the application knows the window it covers, and gets it back after.
  struct Modal {
    // Must run before the box appears, while the form it will cover is still the active one. The
    // count goes up first, so modalUp() is already true when the application is told.
    explicit Modal(Win32Backend& b) : backend(b) {
      ++backend.modal_;
      if (Application::exists()) covered = Application::instance().modalOpening(backend.activeForm());
    }
    // Runs also when the box or dialog throws. The count goes down first, so after the outermost
    // one modalUp() is already false in modalClosed().
    ~Modal() {
      --backend.modal_;
      if (Application::exists()) Application::instance().modalClosed(covered);
    }
    Win32Backend& backend;
    Form* covered = nullptr;
  };
  // A count and not a flag: with a box shown over a file dialog it goes from 2 to 1 when the box
  // closes, and modalUp() stays true.
  int modal_ = 0;
};

// Its lifetime is that of the run: destroying it takes away the failure handler and the input
// watcher, both of which call into the Application.
class Win32Run : public BackendRun {
 public:
  ~Win32Run() override {
    setFailureHandler(nullptr);
    setInputWatcher(nullptr);
  }
};

}  // namespace

// An empty function brings back runSystemDialog, so dialogRunner() always holds something that can
// be called.
void setFileDialogRunner(std::function<std::optional<std::string>(const FileDialogRequest&)> runner) {
  dialogRunner() = runner ? std::move(runner) : runSystemDialog;
}

HWND windowHandle(Form& form) { return windowOf(form).hwnd(); }

// A radio group of three items gives four windows, the frame first. The cast goes sideways, from
// the control's peer to its Windows base, and is null for a painted control.
std::vector<HWND> controlWindows(Control& control) {
  auto* w = dynamic_cast<Windows*>(&control.controlPeer());
  return w ? w->windows() : std::vector<HWND>{};
}

FormWindow& formWindow(Form& form) { return windowOf(form); }

}  // namespace win32

// Made at the first call and kept to the end of the program, so references to it stay valid.
Backend& backend() {
  static win32::Win32Backend win;
  return win;
}

std::string windowsUnavailable(const std::string&) { return {}; }

// The caller must keep the result for as long as the program runs, since its destructor removes
// the failure handler set here. The command line is not used.
std::unique_ptr<BackendRun> startBackend(int&, char**) {
  // Made before the steps below, so that the handlers are cleared even if one of them throws.
  auto run = std::make_unique<win32::Win32Run>();
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);
  win32::loadOutlineFaces();
  // A failure caught where Windows called us (a window procedure, a timer) takes the program's
  // error path, as a handler's does.
  win32::setFailureHandler([](std::exception_ptr failure) {
    // A C++ exception must not unwind through Windows' own frames, so it arrives as a pointer and
    // is thrown again only here, inside dispatch().
    Application::dispatch([&] { std::rethrow_exception(failure); });
  });
  return run;
}

}  // namespace kovo::forms
