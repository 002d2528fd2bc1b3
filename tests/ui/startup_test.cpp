// Start-up: the three windows as their layouts declare them, the title animation, keyboard order
// and accessible names.
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <cstdlib>

#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

struct WindowCase {
  const char* name;
  std::function<forms::Form*()> form;
  QRect frameAndClient;  // the window's position inside its frame, client size
  const char* caption;
  bool visibleAtStart;
};

using StartupTest = UiTest;

TEST_F(StartupTest, WindowsComeInOrderWithTheirLayoutSettings) {
  const std::vector<WindowCase> cases = {
      {"Form1", [] { return Form1; }, {183, 40, 346, 333}, kCaptionA, true},
      {"Form2", [] { return Form2; }, {175, 116, 354, 246}, "Yuor Card ^_^", false},
      {"Form3", [] { return Form3; }, {194, 87, 435, 210}, "About...", false},
  };
  const auto& forms = forms::Application::instance().forms();
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms::Application::instance().mainForm(), Form1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const WindowCase& c = cases[i];
    SCOPED_TRACE(c.name);
    forms::Form* f = c.form();
    EXPECT_EQ(forms[i].get(), f);
    EXPECT_EQ(W(f)->objectName().toStdString(), c.name);
    EXPECT_EQ(W(f)->frameGeometry().topLeft(), c.frameAndClient.topLeft());
    EXPECT_EQ(W(f)->client()->size(), c.frameAndClient.size());
    EXPECT_EQ(f->caption(), c.caption);
    EXPECT_EQ(W(f)->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(W(f)->isVisible(), c.visibleAtStart);
  }
  EXPECT_TRUE(W(Form2)->windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(W(Form3)->windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(W(Form1)->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  // Not resizable: the window's size is fixed to its client area and menu.
  EXPECT_EQ(W(Form1)->minimumSize(), W(Form1)->maximumSize());
  EXPECT_EQ(W(Form1)->height(), 333 + W(Form1->MainMenu1)->height());
}

// Every window inside the screen's available area, and every control of it reachable: shown in
// the window, or brought into view by its scroll bars where the window is larger than the screen.
void expectOnScreenAndReachable(forms::Form* f) {
  const QRect area = W(f)->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(W(f)->frameGeometry())) << "window at " << W(f)->frameGeometry().x() << ","
                                                 << W(f)->frameGeometry().y() << " " << W(f)->frameGeometry().width() << "x"
                                                 << W(f)->frameGeometry().height() << " on " << area.width() << "x"
                                                 << area.height();
  for (const auto& [name, component] : f->components()) {
    auto* w = qobject_cast<QWidget*>(Q(component));
    if (!w || !w->isVisibleTo(W(f)) || w->parentWidget() != W(f)->client()) continue;
    SCOPED_TRACE(name);
    // The part of it the layout puts inside the client area (the preview's background starts
    // left of it), scrolled into view as far as it goes.
    const QRect part = w->geometry() & W(f)->client()->rect();
    if (W(f)->scrolled()) {
      W(f)->scrollArea()->ensureVisible(part.right(), part.bottom(), 1, 1);
      W(f)->scrollArea()->ensureVisible(part.left(), part.top(), 0, 0);
    }
    const QRect inWindow(W(f)->client()->mapTo(W(f), part.topLeft()), part.size());
    // What the window shows of its client: all of it, or the scroll area's view.
    const QWidget* view = W(f)->scrolled() ? W(f)->scrollArea()->viewport() : W(f)->client();
    const QRect shown = QRect(view->mapTo(W(f), QPoint(0, 0)), view->size()) & W(f)->rect();
    // A control wider than the view shows as much of itself as the view holds.
    const QRect seen = inWindow & shown;
    EXPECT_GE(seen.width(), std::min(inWindow.width(), shown.width())) << "out of reach at " << inWindow.x();
    EXPECT_GE(seen.height(), std::min(inWindow.height(), shown.height())) << "out of reach at " << inWindow.y();
  }
}

// At 96 dpi on the test's screen every window fits, at its layout position.
TEST_F(StartupTest, WindowsSitAtTheirLayoutPositionsInsideTheScreen) {
  const std::pair<forms::Form*, QPoint> cases[] = {{Form1, {183, 40}}, {Form2, {175, 116}}, {Form3, {194, 87}}};
  for (const auto& [f, at] : cases) {
    SCOPED_TRACE(W(f)->objectName().toStdString());
    f->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W(f), 2000));
    EXPECT_EQ(W(f)->frameGeometry().topLeft(), at);
    EXPECT_FALSE(W(f)->scrolled());
    expectOnScreenAndReachable(f);
  }
}

// Run on scaled screens (ctest ui.scaled, ui.scaled@3): where a window is larger than the screen
// leaves room for, its client area scrolls.
class ScaledPlacementTest : public UiTest {
 protected:
  void SetUp() override {
    if (!std::getenv("KOVO_EXPECT_SCALE")) GTEST_SKIP() << "runs under QT_SCALE_FACTOR=2 (ctest -R ui.scaled)";
    UiTest::SetUp();
  }
};

TEST_F(ScaledPlacementTest, EveryWindowIsOnTheScreenAndEveryControlReachable) {
  for (forms::Form* f : {static_cast<forms::Form*>(Form1), static_cast<forms::Form*>(Form2),
                         static_cast<forms::Form*>(Form3)}) {
    SCOPED_TRACE(W(f)->objectName().toStdString());
    f->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W(f), 2000));
    const QSize area = W(f)->screen()->availableGeometry().size();
    const QSize whole(W(f)->client()->width(), W(f)->client()->height() + (f == Form1 ? W(Form1->MainMenu1)->height() : 0));
    EXPECT_EQ(W(f)->scrolled(), whole.width() > area.width() || whole.height() > area.height());
    expectOnScreenAndReachable(f);
  }
  // Three times as large (ctest ui.scaled@3), the 800 x 800 screen is 266 pixels across at 96 dpi.
  if (std::atof(std::getenv("KOVO_EXPECT_SCALE")) >= 3) {
    EXPECT_TRUE(W(Form1)->scrolled());
    EXPECT_TRUE(W(Form3)->scrolled());
  }
  // The generate button, brought into view, shows the preview.
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  if (W(Form1)->scrolled()) W(Form1)->scrollArea()->ensureWidgetVisible(W(Form1->Button2));
  click(Form1->Button2);
  EXPECT_TRUE(QTest::qWaitFor([] { return Form2->Image2->picture().graphic() != nullptr; }, 2000));
}

// Scale factors below 1, which Qt's widgets draw as black or cut windows, are taken as 1 before
// Qt starts, and said; the others are left as they are.
TEST(ScaleBelowOne, IsTakenAsOneAndSaid) {
  struct Case {
    const char* scale;          // QT_SCALE_FACTOR, null for unset
    const char* screens;        // QT_SCREEN_SCALE_FACTORS, null for unset
    const char* scaleAfter;
    const char* screensAfter;
    bool said;
  };
  const Case cases[] = {
      {"0.5", nullptr, "1", nullptr, true},
      {"0.99", nullptr, "1", nullptr, true},
      {"0.75", "1.5", "1", "1.5", true},
      {"1", nullptr, "1", nullptr, false},
      {"1.5", nullptr, "1.5", nullptr, false},
      {"3", nullptr, "3", nullptr, false},
      {"abc", nullptr, "abc", nullptr, false},
      {"0", nullptr, "0", nullptr, false},
      {nullptr, "DP-1=0.6;HDMI-1=2", nullptr, "DP-1=1;HDMI-1=2", true},
      {nullptr, "0.9;1.25", nullptr, "1;1.25", true},
      {nullptr, "DP-1=1.5", nullptr, "DP-1=1.5", false},
  };
  const std::string savedScale = std::getenv("QT_SCALE_FACTOR") ? std::getenv("QT_SCALE_FACTOR") : "";
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  auto get = [](const char* name) { return std::string(std::getenv(name) ? std::getenv(name) : "(unset)"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scale ? c.scale : "-") + " / " + (c.screens ? c.screens : "-"));
    set("QT_SCALE_FACTOR", c.scale);
    set("QT_SCREEN_SCALE_FACTORS", c.screens);
    const std::string notice = forms::scaleBelowOneTakenAsOne();
    EXPECT_EQ(!notice.empty(), c.said) << notice;
    EXPECT_EQ(get("QT_SCALE_FACTOR"), c.scaleAfter ? c.scaleAfter : "(unset)");
    EXPECT_EQ(get("QT_SCREEN_SCALE_FACTORS"), c.screensAfter ? c.screensAfter : "(unset)");
    if (c.said) {
      EXPECT_NE(notice.find("at 1"), std::string::npos) << notice;
    }
  }
  setenv("QT_SCALE_FACTOR", savedScale.c_str(), 1);
  unsetenv("QT_SCREEN_SCALE_FACTORS");
}

TEST_F(StartupTest, MainWindowEntriesStartAsTheLayoutSays) {
  EXPECT_EQ(Form1->Edit4->text(), "2000");
  EXPECT_EQ(Form1->Edit5->text(), "Kg:");
  EXPECT_EQ(Form1->Edit6->text(), "cm:");
  EXPECT_EQ(Form1->Edit7->text(), "C:\\windows\\nuvole.bmp");
  EXPECT_EQ(Form1->RadioGroup1->itemIndex(), 0);
  EXPECT_EQ(W(Form1->RadioGroup1)->title().toStdString(), "Sex");
  EXPECT_FALSE(W(Form1->CheckBox1)->isChecked());
  EXPECT_EQ(W(Form1->CheckBox1)->text().toStdString(), "RH+");
  EXPECT_EQ(W(Form1->Button2)->text().toStdString(), "[>>>>>>>>>Genera<<<<<<<<<]");
  EXPECT_FALSE(W(Form1->Image1)->isVisible());
  for (auto* e : {Form1->Edit8, Form1->Edit9, Form1->Edit10}) {
    EXPECT_FALSE(W(e)->isVisible());
    EXPECT_FALSE(W(e)->isEnabled());
  }
  EXPECT_FALSE(W(Form1->Label10)->isVisible());
  EXPECT_EQ(Form1->Label10->caption(), "Misure:");
}

TEST_F(StartupTest, ComboBoxesShowAPromptThatIsNoItem) {
  struct Case {
    forms::ComboBox* box;
    const char* prompt;
    int items;
  };
  for (const Case& c : {Case{Form1->ComboBox1, "Giorno", 31}, Case{Form1->ComboBox2, "Mese", 12},
                        Case{Form1->ComboBox3, "Gruppo Sanguigno", 4}}) {
    SCOPED_TRACE(c.prompt);
    EXPECT_EQ(c.box->text(), c.prompt);
    EXPECT_EQ(c.box->itemIndex(), -1);
    EXPECT_EQ(W(c.box)->count(), c.items);
    EXPECT_EQ(W(c.box)->maxVisibleItems(), 8);
    EXPECT_TRUE(W(c.box)->isEditable());
  }
}

// The rules read the selected index only: typed text selects nothing, even an item's own text,
// however the typing ends; the list, the arrow keys and the program select.
TEST_F(StartupTest, OnlyTheListSelectsAnItemNeverTypedText) {
  auto* day = Form1->ComboBox1;
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* shown;
    int index;
  };
  const std::vector<Step> steps = {
      {"type an item's text", [day] { W(day)->clearEditText(); type(day, "5"); }, "5", -1},
      {"leave with Tab", [day] { QTest::keyClick(W(day), Qt::Key_Tab); }, "5", -1},
      {"press Enter", [day] { day->setFocus(); QTest::keyClick(W(day), Qt::Key_Return); }, "5", -1},
      {"pick it from the list", [day] { pickFromList(day, "5"); }, "5", 4},
      {"type over it", [day] { W(day)->lineEdit()->selectAll(); type(day, "31"); }, "31", -1},
      {"leave with Tab", [day] { QTest::keyClick(W(day), Qt::Key_Tab); }, "31", -1},
      {"pick the same item again", [day] { pickFromList(day, "5"); }, "5", 4},
      {"arrow down", [day] { day->setFocus(); QTest::keyClick(W(day), Qt::Key_Down); }, "6", 5},
      {"add a character", [day] { W(day)->lineEdit()->end(false); type(day, "0"); }, "60", -1},
      {"the program selects", [day] { W(day)->setCurrentIndex(29); }, "30", 29},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(day->text(), s.shown);
    EXPECT_EQ(day->itemIndex(), s.index);
  }
  EXPECT_EQ(W(day)->count(), 31) << "typed text must not become an item";
}

TEST_F(StartupTest, OnlyTheNicknameHasALengthLimit) {
  type(Form1->Edit3, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(Form1->Edit3->text(), "abcdefghijklm");
  type(Form1->Edit1, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(Form1->Edit1->text().size(), 26u);
  // Pasted text past Qt's default limit of 32767 characters stays whole in every other field.
  const std::string longText(40000, 'W');
  for (forms::Edit* e : {Form1->Edit1, Form1->Edit2, Form1->Edit4, Form1->Edit5, Form1->Edit6, Form1->Edit7,
                         Form1->Edit8, Form1->Edit9, Form1->Edit10}) {
    SCOPED_TRACE(W(e)->objectName().toStdString());
    e->setText(longText);
    EXPECT_EQ(e->text().size(), longText.size());
  }
  Form1->Edit3->setText(longText);
  EXPECT_EQ(Form1->Edit3->text().size(), 13u);
}

TEST_F(StartupTest, CaptionAlternatesOnTheTimer) {
  EXPECT_EQ(Form1->Timer1->interval(), 500);
  EXPECT_TRUE(Form1->Timer1->isActive());
  EXPECT_EQ(Form1->caption(), kCaptionA);
  // Each tick, by the handler itself; any other caption is put back to the first text.
  Form1->Timer1->stop();
  const struct {
    const char* before;
    const char* after;
  } ticks[] = {{kCaptionA, kCaptionB}, {kCaptionB, kCaptionA}, {"something else", kCaptionA},
               {"kovo !\u00a1!-card generator v2.0-!\u00a1!", kCaptionA}, {"", kCaptionA}};
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.before);
    Form1->setCaption(t.before);
    Form1->Timer1Timer(Form1->Timer1);
    EXPECT_EQ(Form1->caption(), t.after);
    EXPECT_EQ(W(Form1)->windowTitle().toStdString(), t.after) << "the title shows the caption";
  }
  EXPECT_EQ(forms::Application::instance().title(), kTitle);
  // The timer runs that handler: one real tick.
  Form1->setCaption(kCaptionA);
  Form1->Timer1->start();
  EXPECT_TRUE(QTest::qWaitFor([] { return W(Form1)->windowTitle().toStdString() == kCaptionB; }, 3000));
  EXPECT_EQ(Form1->caption(), kCaptionB);
}

TEST_F(StartupTest, TabOrderFollowsTheLayoutAndSkipsHiddenFields) {
  auto tabFrom = [](QWidget* start, int steps) {
    start->setFocus();
    std::vector<QWidget*> seen{QApplication::focusWidget()};
    for (int i = 0; i < steps; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen.push_back(QApplication::focusWidget());
    }
    return seen;
  };
  auto seen = tabFrom(W(Form1->Edit1), 14);
  const std::vector<QWidget*> expected = {
      W(Form1->Edit1),     W(Form1->Edit2),     W(Form1->Edit3),     W(Form1->RadioGroup1)->button(0),
      W(Form1->ComboBox1), W(Form1->ComboBox2), W(Form1->Edit4),     W(Form1->Edit5),
      W(Form1->Edit6),     W(Form1->ComboBox3), W(Form1->CheckBox1), W(Form1->Edit7),
      W(Form1->Button1),   W(Form1->Button2),   W(Form1->Edit1)};
  // A combo box's focus sits on its line edit.
  for (auto*& w : seen)
    if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget())) w = w->parentWidget();
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(seen[i], expected[i]) << "step " << i << ": " << (seen[i] ? seen[i]->objectName().toStdString() : "none");
}

TEST_F(StartupTest, EveryControlHasAnAccessibleName) {
  for (const auto& form : forms::Application::instance().forms()) {
    for (const auto& [name, object] : form->components()) {
      auto* w = qobject_cast<QWidget*>(Q(object));
      if (!w || qobject_cast<QMenuBar*>(w)) continue;
      EXPECT_FALSE(w->accessibleName().isEmpty()) << form->name() << "." << name;
    }
  }
  struct Case {
    QWidget* w;
    const char* name;
  };
  for (const Case& c : {Case{W(Form1->Edit1), "Nome"}, Case{W(Form1->Edit2), "Cognome"}, Case{W(Form1->Edit3), "Nick Jappo"},
                        Case{W(Form1->ComboBox1), "Data di nascita giorno"}, Case{W(Form1->ComboBox2), "Data di nascita mese"},
                        Case{W(Form1->Edit4), "Anno"}, Case{W(Form1->Edit7), "Foto"}, Case{W(Form1->Edit9), "Misure: 2"},
                        Case{W(Form1->ComboBox3), "Gruppo sanguigno"}, Case{W(Form1->RadioGroup1), "Sex"},
                        Case{W(Form1->RadioGroup1)->button(1), "Sex: Femmina"}, Case{W(Form3->Button1), "Ok"}}) {
    EXPECT_EQ(c.w->accessibleName().toStdString(), c.name) << c.w->objectName().toStdString();
  }
}

TEST_F(StartupTest, AboutCreditsStayClearOfTheLogo) {
  // A gap of at least a few pixels between every credit line and the picture beside them.
  constexpr int kGap = 8;
  for (forms::Label* l : {Form3->Label1, Form3->Label2, Form3->Label3, Form3->Label4, Form3->Label5, Form3->Label6,
                          Form3->Label7}) {
    SCOPED_TRACE(l->caption());
    EXPECT_FALSE(l->caption().empty());
    EXPECT_LE(W(l)->x() + W(l)->width() + kGap, W(Form3->Image1)->x());
  }
}

TEST_F(StartupTest, ExitEndsTheEventLoop) {
  QTimer::singleShot(50, [] { chooseMenu(Form1->File1, Form1->Exit1); });
  // A watchdog, so a broken Exit fails instead of hanging. It lives no longer than this test, so
  // it can never fire into a later one.
  bool watchdog = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&watchdog] {
    watchdog = true;
    QCoreApplication::exit(1);
  });
  guard.start(5000);
  const int rc = forms::Application::instance().run();
  guard.stop();
  EXPECT_FALSE(watchdog);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(forms::Application::instance().terminated());
  EXPECT_FALSE(W(Form1)->isVisible());
}

TEST_F(StartupTest, ClosingASecondaryWindowOnlyHidesIt) {
  Form3->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W(Form3)));
  Form3->Close();
  EXPECT_FALSE(W(Form3)->isVisible());
  EXPECT_FALSE(forms::Application::instance().terminated());
  Form3->Show();
  EXPECT_TRUE(W(Form3)->isVisible());
}

}  // namespace
}  // namespace kovo::uitest
