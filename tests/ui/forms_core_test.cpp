// The forms' neutral part on a backend of the test's own, which records what the neutral objects
// ask of their peers and plays the user's side: the program's rules hold whatever shows the
// windows. This program links the neutral part alone, without Qt.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "forms/backend.h"
#include "forms/dialogs.h"
#include "forms/layout.h"
#include "forms/program.h"
#include "graphics/bmp_writer.h"
#include "graphics/error.h"
#include "temp_dir.h"

namespace kovo::forms {
namespace {

// One call of showBox, as the backend was asked for it. The type is distinct from Box, the
// rectangle that setBounds takes.
struct Box_ {
  BoxKind kind;
  std::string title;
  std::string text;
};

// The state shared by the fake backend and the tests, running both ways. The fakes write calls,
// boxes, quit, tabChain, later and started; a test presets active, unavailable, startFails,
// loopCode, defers and duringLoop to decide what the platform answers.
struct Log {
  std::vector<std::string> calls;
  std::vector<Box_> boxes;
  bool quit = false;
  Form* active = nullptr;
  bool modal = false;
  // Tasks handed to after(), kept in order with their delay dropped. Nothing here runs them: a
  // test does so itself, and so chooses what happens before a delayed task.
  std::vector<std::function<void()>> later;
  std::vector<std::string> tabChain;
  // The platform's side of the start.
  std::string unavailable;
  // A text here makes startBackend throw it; empty lets the start succeed.
  std::string startFails;
  int loopCode = 0;
  bool started = false;
  // The backend asks for the windows after the main one to wait for its first paint.
  bool defers = false;
  // What happens while the loop runs.
  std::function<void()> duringLoop;
};
// Global because backend() and startBackend are free functions with no test object to reach. SetUp
// replaces it before each test, and the tests that call runProgram in a loop replace it again for
// each case.
Log g;

// A base outside the template, so that setTabChain can go from a ControlPeer pointer to the name
// with one dynamic_cast, whatever P the fake was made for.
struct Named {
  virtual ~Named() = default;
  std::string name_;
};

// A control's peer of kind P: records what the neutral control asks.
template <class P>
struct Fake : P, Named {
  explicit Fake(std::string name) { name_ = std::move(name); }
  void setBounds(const Box& b) override {
    box = b;
    g.calls.push_back(name_ + " bounds");
  }
  // The recorded text is the control's name and the request, such as "Edit1 show", so tests can
  // compare g.calls as plain strings.
  void setVisible(bool v) override { g.calls.push_back(name_ + (v ? " show" : " hide")); }
  void setEnabled(bool e) override { g.calls.push_back(name_ + (e ? " enable" : " disable")); }
  void setFocus() override { focused = true; }
  bool hasFocus() const override { return focused; }
  void setAccessibleName(const std::string& n) override { accessibleName = n; }
  void setHeading(ControlPeer&) override { headed = true; }
  void layoutRowDone(const Settings&) override {}
  Box box{};
  bool focused = false;
  bool headed = false;
  std::string accessibleName;
};

// Like Windows' edit control, it keeps whatever text it is given: its limit holds for typing only.
struct FakeEdit : Fake<EditPeer> {
  using Fake::Fake;
  std::string text() const override { return text_; }
  void setText(const std::string& t) override { text_ = t; }
  void setMaxLength(int n) override { limit = n; }
  std::string text_;
  // Stays 0 unless a positive limit is asked for. setText ignores it, so a text that comes back
  // shortened was cut by the neutral Edit and not by its peer.
  int limit = 0;
};

struct FakeCombo : Fake<ComboPeer> {
  using Fake::Fake;
  std::string text() const override { return text_; }
  void setText(const std::string& t) override { text_ = t; }
  // Reports no items at all, yet the combo box test expects index 2 to be accepted: the valid
  // range has to come from the control's own items, not from the peer.
  int count() const override { return 0; }
  std::string text_;
};

struct FakeRadio : Fake<RadioPeer> {
  using Fake::Fake;
  void setChecked(int i) override { checked = i; }
  // Starts at -2 because -1 already means that no item is selected; a peer that was never told
  // anything can thus be told apart from one that was cleared.
  int checked = -2;
};

struct FakeCheck : Fake<CheckPeer> {
  using Fake::Fake;
  bool checked() const override { return on; }
  void setChecked(bool c) override { on = c; }
  bool on = false;
};

struct FakeButton : Fake<ButtonPeer> {
  using Fake::Fake;
  void setText(const std::string&) override {}
};

struct FakePainted : Fake<PaintedPeer> {
  using Fake::Fake;
  void invalidate() override { ++invalidated; }
  int invalidated = 0;
};

struct FakeMenuBar : Fake<MenuBarPeer> {
  using Fake::Fake;
};

struct FakeTimer : TimerPeer {
  void start(int ms) override { interval = ms; }
  void stop() override { interval = -1; }
  bool running() const override { return interval >= 0; }
  // Negative means stopped, so a timer started with 0 ms still counts as running.
  int interval = -1;
};

struct FakeForm : FormPeer {
  void setName(const std::string&) override {}
  void setCaption(const std::string& c) override { caption = c; }
  void setBorderStyle(BorderStyle) override {}
  void setBounds(const Box&) override {}
  void setColor(Color) override {}
  void setFont(const FontDef&) override {}
  void setIcon(const Bitmap&, std::span<const std::byte>) override {}
  void show() override { shown = true; }
  void close() override;
  bool visible() const override { return shown; }
  void activate() override { g.calls.push_back("activate"); }
  // Replaces the recorded chain as a whole, so g.tabChain holds the latest order only. Each peer
  // in it must derive from Named, as those made from Fake do, since the cast's result is used at
  // once.
  void setTabChain(const std::vector<ControlPeer*>& chain) override {
    g.tabChain.clear();
    for (ControlPeer* p : chain) g.tabChain.push_back(dynamic_cast<Named*>(p)->name_);
  }
  void descriptionChanged() override {}
  // Not owned. makeForm sets it right after construction, and close() needs it.
  Form* owner = nullptr;
  std::string caption;
  bool shown = false;
};

// Plays the whole closing in one call. The owner hears peerClosing while the window still counts
// as visible, and peerHidden only once visible() answers false; a handler that asks for visibility
// depends on this order.
void FakeForm::close() {
  owner->peerClosing();
  shown = false;
  owner->peerHidden();
}

class FakeBackend : public Backend {
 public:
  std::unique_ptr<FormPeer> makeForm(Form& owner) override {
    auto p = std::make_unique<FakeForm>();
    p->owner = &owner;
    return p;
  }
  std::unique_ptr<EditPeer> makeEdit(Edit& o, const Settings&) override { return std::make_unique<FakeEdit>(o.name()); }
  std::unique_ptr<ComboPeer> makeComboBox(ComboBox& o, const Settings&) override {
    return std::make_unique<FakeCombo>(o.name());
  }
  std::unique_ptr<RadioPeer> makeRadioGroup(RadioGroup& o, const Settings&) override {
    return std::make_unique<FakeRadio>(o.name());
  }
  std::unique_ptr<CheckPeer> makeCheckBox(CheckBox& o, const Settings&) override {
    return std::make_unique<FakeCheck>(o.name());
  }
  std::unique_ptr<ButtonPeer> makeButton(Button& o, const Settings&) override {
    return std::make_unique<FakeButton>(o.name());
  }
  std::unique_ptr<PaintedPeer> makeLabel(Label& o) override { return std::make_unique<FakePainted>(o.name()); }
  std::unique_ptr<PaintedPeer> makeImage(Image& o) override { return std::make_unique<FakePainted>(o.name()); }
  std::unique_ptr<MenuBarPeer> makeMainMenu(MainMenu& o) override { return std::make_unique<FakeMenuBar>(o.name()); }
  std::unique_ptr<MenuItemPeer> makeMenuItem(MenuItem&) override { return std::make_unique<MenuItemPeer>(); }
  std::unique_ptr<TimerPeer> makeTimer(Timer&) override { return std::make_unique<FakeTimer>(); }
  void aboutToRun(Form&) override {}
  bool defersLaterForms() const override { return g.defers; }
  // There is no event processing: the hook stands for everything that happens in the loop and runs
  // once. The result is g.loopCode even after quitLoop, so any other exit code seen by a test was
  // chosen by runProgram.
  int runLoop() override {
    if (g.duringLoop) g.duringLoop();
    return g.loopCode;
  }
  // Only leaves a mark. runLoop returns by itself when the hook is done, so a test checks the mark
  // to learn that the end was asked for.
  void quitLoop() override { g.quit = true; }
  void after(int, std::function<void()> task) override { g.later.push_back(std::move(task)); }
  void watchUserActions() override {}
  Form* activeForm() const override { return g.active; }
  bool modalUp() const override { return g.modal; }
  void showBox(BoxKind kind, const std::string& title, const std::string& text) override {
    g.boxes.push_back({kind, title, text});
  }
  // Answers as a dialog that was left without choosing a file.
  std::optional<std::string> runFileDialog(const FileDialogRequest&) override { return std::nullopt; }
};

}  // namespace

// Defined outside the unnamed namespace, with external linkage, so that the neutral part finds
// this backend when the program is linked. The one instance lives as long as the process but has
// no fields of its own; what changes is in g, so nothing carries over between tests.
Backend& backend() {
  static FakeBackend fake;
  return fake;
}
// An empty result means windows can be shown. Otherwise it is a finished line: with program "prog"
// and g.unavailable "no display" it gives "prog: no display" and a newline.
std::string windowsUnavailable(const std::string& program) {
  return g.unavailable.empty() ? std::string() : program + ": " + g.unavailable + "\n";
}
// The failure is thrown before g.started is set, so that flag is true only for a start that
// succeeded.
std::unique_ptr<BackendRun> startBackend(int&, char**) {
  if (!g.startFails.empty()) throw std::runtime_error(g.startFails);
  g.started = true;
  return std::make_unique<BackendRun>();
}

namespace {

class TWindow : public Form {
 public:
  // Builds the window from the rows a test passes. The pointers below get their null initialisers
  // before this body runs, so what loadLayout stores in them stays; a control without a row
  // remains null and must not be used by the test.
  explicit TWindow(std::vector<ControlDef<TWindow>> rows = {}) {
    const FormDef<TWindow> def{.name = "TWindow", .box = {0, 0, 200, 100}, .caption = "Finestra",
                               .onActivate = &TWindow::FormActivate, .controls = std::move(rows)};
    loadLayout(*this, def);
  }
  Edit* Edit1 = nullptr;
  Edit* Edit2 = nullptr;
  ComboBox* ComboBox1 = nullptr;
  RadioGroup* RadioGroup1 = nullptr;
  Label* Label1 = nullptr;
  Button* Button1 = nullptr;
  int activations = 0;
  int radioClicks = 0;
  // Lets each test decide what a click does, throwing included. Left empty, the click does
  // nothing.
  std::function<void()> onClick;
  void FormActivate(Object*) { ++activations; }
  void RadioGroup1Click(Object*) { ++radioClicks; }
  void Button1Click(Object*) {
    if (onClick) onClick();
  }
};

class FormsCore : public ::testing::Test {
 protected:
  void SetUp() override { g = Log{}; }
  // Gives the fake behind a control, for reading what it recorded. The cast is to a reference, so
  // a peer of another kind throws std::bad_cast instead of yielding a null pointer.
  template <class P, class T>
  static P& peerOf(const T* c) {
    return dynamic_cast<P&>(c->peer());
  }
};

using T = TWindow;

TEST_F(FormsCore, AComboBoxSelectsFromTheListNeverByTyping) {
  TWindow w({{control<&T::ComboBox1>, {.text = "Giorno", .items = {"1", "2", "3"}}}});
  EXPECT_EQ(w.ComboBox1->itemIndex(), -1);
  EXPECT_EQ(w.ComboBox1->prompt(), "Giorno");
  const struct {
    const char* what;
    std::function<void()> act;
    int index;
  } steps[] = {
      {"picked from the list", [&] { w.ComboBox1->peerPicked(2); }, 2},
      {"typed over", [&] { w.ComboBox1->peerTyped(); }, -1},
      {"picked again", [&] { w.ComboBox1->peerPicked(0); }, 0},
      {"the list emptied its choice", [&] { w.ComboBox1->peerPicked(-1); }, -1},
      {"an index past the items", [&] { w.ComboBox1->peerPicked(3); }, -1},
  };
  // The steps act on one combo box in turn, and the order matters: typing starts from index 2 and
  // the emptied choice from index 0, so the -1 after each shows that a selection was really
  // cleared.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(w.ComboBox1->itemIndex(), s.index);
  }
  // Two items allow the indexes 0 and 1, so 5 is out of range when the layout is loaded, before
  // any user action.
  TWindow past({{control<&T::ComboBox1>, {.items = {"1", "2"}, .itemIndex = 5}}});
  EXPECT_EQ(past.ComboBox1->itemIndex(), -1) << "a layout's index past the items selects none";
}

TEST_F(FormsCore, ARadioGroupRunsItsHandlerOnlyWhenTheUserChangesTheItem) {
  TWindow w({{control<&T::RadioGroup1>, {.text = "Sex", .items = {"Maschio", "Femmina"}, .itemIndex = 0},
              &T::RadioGroup1Click}});
  EXPECT_EQ(peerOf<FakeRadio>(w.RadioGroup1).checked, 0);
  // Item 0 is already selected by the layout, so this choice changes nothing and the count must
  // stay 0; the choice of item 1 below is the first real change.
  w.RadioGroup1->peerChose(0);
  EXPECT_EQ(w.radioClicks, 0) << "the selected item chosen again";
  w.RadioGroup1->peerChose(1);
  EXPECT_EQ(w.radioClicks, 1);
  EXPECT_EQ(w.RadioGroup1->itemIndex(), 1);
  w.RadioGroup1->setItemIndex(0);
  EXPECT_EQ(w.radioClicks, 1) << "the program's choice runs no handler";
  EXPECT_EQ(peerOf<FakeRadio>(w.RadioGroup1).checked, 0);
  // With two items 7 is out of range. The control falls back to -1 and passes that on, so the peer
  // shows no item checked instead of keeping the old one.
  w.RadioGroup1->setItemIndex(7);
  EXPECT_EQ(w.RadioGroup1->itemIndex(), -1);
  EXPECT_EQ(peerOf<FakeRadio>(w.RadioGroup1).checked, -1);
  EXPECT_EQ(w.RadioGroup1->itemAccessibleName(1), "Sex: Femmina");
}

TEST_F(FormsCore, AnEditHasALimitOnlyWhereTheLayoutSetsOneBeforeItsText) {
  TWindow w({{control<&T::Edit1>, {.text = "Kg:"}}, {control<&T::Edit2>, {.text = "abcdef", .maxLength = 3}}});
  EXPECT_EQ(w.Edit1->maxLength(), 0);
  EXPECT_EQ(peerOf<FakeEdit>(w.Edit1).limit, 0) << "no limit asked of the peer";
  EXPECT_EQ(w.Edit1->text(), "Kg:");
  EXPECT_EQ(w.Edit2->text(), "abc") << "the limit holds for the layout's text";
  // The program's text is cut too, in UTF-16 units (the unit the native fields count), never
  // inside a character.
  const struct {
    const char* text;
    const char* kept;
  } cases[] = {{"xyzw", "xyz"}, {"\u00ecab\u00a1", "\u00ecab"}, {"a\U0001F600b", "a\U0001F600"},
               {"ab\U0001F600", "ab"}, {"", ""}};
  // Edit2 holds three units. "xyzw" loses its fourth. In "a", U+1F600, "b" the character takes two
  // units, so the first two characters fill the limit exactly. In "ab" and U+1F600 the cut would
  // fall between the character's two units, so it is dropped whole and only two units remain.
  // Edit1 gets the same texts and keeps them all.
  for (const auto& c : cases) {
    w.Edit2->setText(c.text);
    EXPECT_EQ(w.Edit2->text(), c.kept) << c.text;
    w.Edit1->setText(c.text);
    EXPECT_EQ(w.Edit1->text(), c.text) << "no limit, nothing cut";
  }
}

TEST_F(FormsCore, TheTabChainFollowsTheLayoutsOrderAndControlsGetTheirNames) {
  TWindow w({{control<&T::Label1>, {.box = {8, 0, 40, 13}, .text = "Nome"}},
             {control<&T::Edit2>, {.tab = 2, .accessibleName = "secondo"}},
             {control<&T::Edit1>, {.tab = 0, .headedBy = "Label1"}},
             {control<&T::Button1>, {.text = "Ok", .tab = 1}}});
  // The rows come as Edit2, Edit1, Button1 with tab values 2, 0, 1: the chain is sorted by those
  // values, not by row. The label has no tab value and stays out.
  EXPECT_EQ(g.tabChain, (std::vector<std::string>{"Edit1", "Button1", "Edit2"}));
  // The names have different sources: Edit1 takes the caption of the label that heads it, Edit2
  // the name written in its row, and the button its own text.
  EXPECT_EQ(peerOf<FakeEdit>(w.Edit1).accessibleName, "Nome");
  EXPECT_TRUE(peerOf<FakeEdit>(w.Edit1).headed);
  EXPECT_EQ(peerOf<FakeEdit>(w.Edit2).accessibleName, "secondo");
  EXPECT_EQ(peerOf<FakeButton>(w.Button1).accessibleName, "Ok");
  EXPECT_EQ(peerOf<FakePainted>(w.Label1).accessibleName, "Nome") << "a label is named by its caption";
}

TEST_F(FormsCore, AHandlersFailureBecomesTheErrorBoxWithTheApplicationsTitle) {
  Application app;
  app.setTitle("Programma");
  TWindow* w = nullptr;
  app.createForm(w);
  w->Show();
  // createForm makes a window without rows, so the one with the button is built by hand and owned
  // here. Being declared after app, its owner is destroyed before the application.
  auto* button = new TWindow({{control<&T::Button1>, {.text = "Ok"}, &T::Button1Click}});
  std::unique_ptr<TWindow> own(button);
  // An ordinary exception shows its own message, while std::bad_alloc is shown as kOutOfMemory.
  // Neither may leave peerClicked, which the platform's event code would call.
  for (const auto& [fault, shown] : std::vector<std::pair<std::function<void()>, std::string>>{
           {[] { throw std::runtime_error("Cannot open file x.bmp"); }, errorBoxText("Cannot open file x.bmp")},
           {[] { throw std::bad_alloc(); }, errorBoxText(kOutOfMemory)}}) {
    // Cleared for each fault, so that the size check below proves exactly one box per failure.
    g.boxes.clear();
    button->onClick = fault;
    button->Button1->peerClicked();
    ASSERT_EQ(g.boxes.size(), 1u);
    EXPECT_EQ(g.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(g.boxes[0].title, "Programma");
    EXPECT_EQ(g.boxes[0].text, shown);
  }
  ShowMessage("Ciao");
  EXPECT_EQ(g.boxes.back().kind, BoxKind::Notice);
  EXPECT_EQ(g.boxes.back().text, "Ciao");
}

TEST_F(FormsCore, TheActivationHandlerRunsOnlyWhenTheFocusComesFromAnotherWindowOfTheProgram) {
  Application app;
  TWindow* main = nullptr;
  TWindow* other = nullptr;
  app.createForm(main);
  app.createForm(other);
  // Plays the passing of time: runs the tasks that after() has collected. They are moved out of g
  // first, so a task that asks for a further delay does not change the vector being walked.
  const auto settle = [] {
    auto tasks = std::move(g.later);
    for (auto& t : tasks) t();
  };
  main->Show();
  main->peerActivated();  // the shown window takes the focus
  settle();
  EXPECT_EQ(main->activations, 1);
  other->Show();
  other->peerActivated();
  settle();
  EXPECT_EQ(other->activations, 1);
  // Back from another program: the same window gets the focus again.
  other->peerActivated();
  EXPECT_EQ(other->activations, 1);
  // A box over the window, closed: the focus goes back to it, and that is no move of the user's.
  g.active = other;
  // modalOpening returns the window the box covers, and that same pointer has to be given to
  // modalClosed, which then knows where the focus belongs.
  Form* covered = app.modalOpening(other);
  EXPECT_EQ(covered, other);
  app.modalClosed(covered);
  other->peerActivated();
  settle();
  EXPECT_EQ(other->activations, 1);
  // A window manager handing the focus to the main window as the box closes is set aside.
  covered = app.modalOpening(other);
  app.modalClosed(covered);
  // Emptied so that the comparison below sees nothing but the request made in answer to the wrong
  // activation.
  g.calls.clear();
  main->peerActivated();
  EXPECT_EQ(main->activations, 1);
  EXPECT_EQ(g.calls, std::vector<std::string>{"activate"}) << "the focus is given back to the covered window";
  // The covered window has the focus back and the delayed tasks have run, which ends the special
  // treatment after a box. That is why the same main->peerActivated() counts below, though it was
  // set aside just before.
  other->peerActivated();
  settle();
  // The user moves to the main window: its handler runs.
  main->peerActivated();
  EXPECT_EQ(main->activations, 2);
}

TEST_F(FormsCore, ClosingTheMainWindowEndsTheLoopAndASecondaryOneOnlyHides) {
  Application app;
  TWindow* main = nullptr;
  TWindow* other = nullptr;
  app.createForm(main);
  app.createForm(other);
  other->Show();
  other->Close();
  EXPECT_FALSE(g.quit);
  EXPECT_FALSE(other->visible());
  main->Close();
  EXPECT_TRUE(g.quit);
  EXPECT_TRUE(app.terminated());
}

TEST_F(FormsCore, ABoxShowsAtMostTwiceFourThousandUnitsAroundAnEllipsis) {
  const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string eightThousand(8000, 'a');
  EXPECT_EQ(shownInBox(eightThousand), eightThousand);
  // 7998 units in more than 8000 bytes: shown whole.
  std::string astral;
  // 3999 characters of two units and four bytes each: 7998 units in 15996 bytes. A limit counted
  // in bytes would wrongly shorten this text.
  for (int i = 0; i < 3999; ++i) astral += smile;
  EXPECT_EQ(shownInBox(astral), astral);
  // 9000 units are over the limit, so the first and last 4000 stay and the 1000 between them give
  // way to the ellipsis.
  const std::string long1(9000, 'b');
  EXPECT_EQ(shownInBox(long1), std::string(4000, 'b') + ellipsis + std::string(4000, 'b'));
  // A pair across either cut stays out whole: 3999 units kept on that side.
  const std::string straddling = std::string(3999, 'c') + smile + std::string(2000, 'd') + smile + std::string(3999, 'e');
  // On each side the character takes the units 3999 and 4000 counted from 0, so a cut after 4000
  // units would split it.
  EXPECT_EQ(shownInBox(straddling), std::string(3999, 'c') + ellipsis + std::string(3999, 'e'));
  // Pairs kept whole up to the cut.
  const std::string pairs = std::string(3998, 'f') + smile + std::string(2000, 'g') + smile + std::string(3998, 'h');
  // Here 3998 letters and the two units of the character make exactly 4000 on each side, so both
  // characters are kept.
  EXPECT_EQ(shownInBox(pairs), std::string(3998, 'f') + smile + ellipsis + smile + std::string(3998, 'h'));
}

TEST_F(FormsCore, FiltersAreTheDescriptionsWithThePatternsAfterTheirBars) {
  // The bars give five parts, read in pairs. The semicolon that ends the second pattern list adds
  // no empty pattern, and the fifth part has no patterns after it, so two filters result.
  const std::vector<FileFilter> f = filtersFrom("All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps (*.bmp)|*.bmp;|Dangling");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].description, "All (*.bmp;*.ico)");
  EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.bmp", "*.ico"}));
  EXPECT_EQ(f[1].description, "Bitmaps (*.bmp)");
  EXPECT_EQ(f[1].patterns, std::vector<std::string>{"*.bmp"});
  EXPECT_TRUE(filtersFrom("").empty());
}

TEST_F(FormsCore, ThePreviewFitsThePictureAndReadsRegularFilesOnly) {
  test::TempDir dir;
  saveBmp(Bitmap(400, 200, rgb(10, 20, 30)), dir.file("wide.bmp"));
  saveBmp(Bitmap(20, 30, rgb(10, 20, 30)), dir.file("small.bmp"));
  std::ofstream(dir.file("empty.bmp")).close();
  std::ofstream(dir.file("text.bmp")) << "no picture";
  // Opening a FIFO for reading normally blocks until a writer comes, and this test has none.
  ASSERT_EQ(mkfifo(dir.file("fifo.bmp").c_str(), 0600), 0);
  const auto wide = previewFor(dir.file("wide.bmp"));
  ASSERT_TRUE(wide);
  // The width is what limits this picture: 400 shrinks to 160, a factor of 0.4, and the height
  // follows from 200 to 80.
  EXPECT_EQ(wide->width(), 160);
  EXPECT_EQ(wide->height(), 80);
  EXPECT_EQ(wide->pixel(5, 5), rgb(10, 20, 30));
  const auto small = previewFor(dir.file("small.bmp"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width(), 20) << "never scaled up";
  for (const char* none : {"empty.bmp", "text.bmp", "fifo.bmp", "missing.bmp", ""})
    EXPECT_FALSE(previewFor(dir.file(none))) << none;  // the FIFO is not opened: no hang
  EXPECT_FALSE(previewFor(dir.path()));
}

TEST_F(FormsCore, ALabelSizesToItsTextKeepingItsAnchoredEdge) {
  TWindow w({{control<&T::Label1>,
              {.box = {150, 10, 40, 13}, .text = "Nome-cognome", .color = kovo::clRed, .align = Align::Right}}});
  // The layout's left 150 plus its width 40. Right alignment holds this edge, so a longer caption
  // must move the left one.
  const int right = 190;
  const Box first = w.Label1->box();
  EXPECT_EQ(first.left + first.width, right);
  EXPECT_EQ(first.height, 13);
  w.Label1->setCaption("Ada Lovelace Byron King, contessa");
  const Box second = w.Label1->box();
  EXPECT_EQ(second.left + second.width, right);
  EXPECT_GT(second.width, first.width);
  // Its pixels are the bitmap font's on the window's colour; the part past the client area's
  // left edge is left out.
  const Bitmap shown = w.Label1->render();
  // The right-hand value is smaller only when left is negative: with the edge at 190, a box 200
  // wide starts at -10 and is rendered 190 wide.
  EXPECT_EQ(shown.width(), std::min(second.width, second.left + second.width));
  EXPECT_EQ(shown.height(), 13);
  bool red = false;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) red = red || shown.pixel(x, y) == opaque(kovo::clRed);
  EXPECT_TRUE(red);
  EXPECT_GE(peerOf<FakePainted>(w.Label1).invalidated, 2);
}

// The one start of every backend: no windows, a backend that cannot start, windows that cannot
// be made, and a start that reaches the loop.
TEST_F(FormsCore, TheProgramStartsOnceThroughRunProgram) {
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  struct Case {
    const char* what;
    std::string unavailable, startFails, formFails;
    int code;
    std::string printed;
    std::vector<std::string> boxTitleAndText;  // empty: no box
  };
  // The cases follow the stages of the start. Failing to have windows at all gives code 2 and text
  // on stderr only. A failed backend gives a box with an empty title, a failed window one with the
  // application's title, since the callback already finds that title set.
  const Case cases[] = {
      {"no windows", "no display", "", "", 2, "prog: no display\n", {}},
      {"the backend cannot start", "", "the outline face is not a usable font", "", 1,
       "prog: " + errorBoxText("Cannot start: the outline face is not a usable font") + "\n",
       {"", errorBoxText("Cannot start: the outline face is not a usable font")}},
      {"a window cannot be made", "", "", "Form1: the window icon cannot be read: damaged", 1,
       "prog: " + errorBoxText("Cannot start: Form1: the window icon cannot be read: damaged") + "\n",
       {"Programma", errorBoxText("Cannot start: Form1: the window icon cannot be read: damaged")}},
      {"the loop runs", "", "", "", 7, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g = Log{};
    g.unavailable = c.unavailable;
    g.startFails = c.startFails;
    // A value the failure cases do not use, so a 7 from runProgram can only be the loop's own
    // result.
    g.loopCode = 7;
    bool made = false;
    TWindow* main = nullptr;
    int argc = 1;
    ::testing::internal::CaptureStderr();
    const int code = runProgram(argc, argv, "prog", "Programma", [&](Application& app) {
      // Set before the possible throw: it tells that the callback was reached, which is also true
      // when making the window fails.
      made = true;
      EXPECT_EQ(app.title(), "Programma");
      if (!c.formFails.empty()) throw std::runtime_error(c.formFails);
      app.createForm(main);
      // Creating the main window does not show it; inside the callback it must still be hidden.
      EXPECT_FALSE(main->visible());
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(made, c.unavailable.empty() && c.startFails.empty());
    if (c.boxTitleAndText.empty()) {
      EXPECT_TRUE(g.boxes.empty());
    } else {
      ASSERT_EQ(g.boxes.size(), 1u);
      EXPECT_EQ(g.boxes[0].kind, BoxKind::Error);
      EXPECT_EQ(g.boxes[0].title, c.boxTitleAndText[0]);
      EXPECT_EQ(g.boxes[0].text, c.boxTitleAndText[1]);
    }
    EXPECT_FALSE(Application::exists()) << "the application is gone when runProgram returns";
  }
}

// Fails in its constructor, so createForm can never deliver a window of this type.
class TBroken : public Form {
 public:
  TBroken() { throw std::runtime_error("the About window's picture cannot be read"); }
};

TEST_F(FormsCore, TheWindowsAfterTheMainOneWaitForItsFirstPaintWhereTheBackendAsks) {
  const struct {
    const char* what;
    bool defers;
    bool handlerFirst;  // a handler runs before the first paint's task
    bool broken;        // the second window cannot be made
    bool madeAtOnce;    // the second window exists when createForms returns
    int code;
    std::string printed;
  } cases[] = {
      {"a backend that makes every window at once", false, false, false, true, 0, ""},
      {"the first paint comes first", true, false, false, false, 0, ""},
      {"a handler comes first: it finds every window", true, true, false, false, 0, ""},
      {"a window that cannot be made later ends the program", true, false, true, false, 1,
       "prog: " + errorBoxText("Cannot start: the About window's picture cannot be read") + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g = Log{};
    g.defers = c.defers;
    TWindow* main = nullptr;
    TWindow* second = nullptr;
    TBroken* broken = nullptr;
    bool madeAtOnce = false, handlerSaw = false, handlerRan = false;
    // Set after g is replaced, which would drop it, and run by runLoop inside runProgram. It
    // refers to this case's local variables, which are still alive at that time.
    g.duringLoop = [&] {
      EXPECT_TRUE(main->visible()) << "the main window is shown before the others are made";
      if (c.handlerFirst) {
        // Runs before the queued tasks, so with a deferring backend the second window does not
        // exist yet. dispatch must have it made before the handler's body looks for it.
        Application::dispatch([&] {
          handlerRan = true;
          handlerSaw = second != nullptr && Application::instance().forms().size() == 2;
        });
      }
      // The backend's task after the first paint.
      for (auto& task : std::exchange(g.later, {})) task();
      if (!c.broken) {
        // ASSERT_NE returns from this hook only; it keeps the lines below from running on a
        // missing window, while runProgram still finishes.
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(Application::instance().forms().back().get(), second) << "made after the main window";
        EXPECT_EQ(Application::instance().mainForm(), main);
      }
    };
    int argc = 1;
    char name[] = "prog";
    char* argv[] = {name, nullptr};
    ::testing::internal::CaptureStderr();
    const int code = runProgram(argc, argv, "prog", "Programma", [&](Application& app) {
      app.createForm(main);
      if (c.broken)
        app.createForm(broken);
      else
        app.createForm(second);
      // Read while still inside the callback: a deferring backend leaves the pointer null here and
      // it is filled during the loop. The variable given to createForm therefore has to outlive
      // the callback.
      madeAtOnce = second != nullptr;
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
    // In the broken case g.loopCode is still 0, so the expected 1 shows that the late failure
    // overrides the loop's result.
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(madeAtOnce, c.madeAtOnce);
    EXPECT_EQ(handlerRan, c.handlerFirst);
    EXPECT_EQ(handlerSaw, c.handlerFirst);
    if (c.broken) {
      EXPECT_TRUE(g.quit) << "the loop ends";
      ASSERT_EQ(g.boxes.size(), 1u);
      EXPECT_EQ(g.boxes[0].text, errorBoxText("Cannot start: the About window's picture cannot be read"));
    } else {
      EXPECT_TRUE(g.boxes.empty());
    }
  }
}

}  // namespace
}  // namespace kovo::forms
