// Start-up on Qt: the three windows as their layouts declare them, their places on the screen,
// the lists' prompt and rows, accessible names.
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

// An item the program selects through the Qt list is the neutral list's selection (what typing
// and picking select is tested on both backends in tests/forms).
TEST_F(StartupTest, AnItemSelectedInTheQtListIsTheSelection) {
  auto* day = Form1->ComboBox1;
  W(day)->setCurrentIndex(29);
  EXPECT_EQ(day->text(), "30");
  EXPECT_EQ(day->itemIndex(), 29);
  EXPECT_EQ(W(day)->count(), 31);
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

}  // namespace
}  // namespace kovo::uitest
