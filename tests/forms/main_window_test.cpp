// The main window's flows as the user meets them: the entries, the nickname's limit, the sex
// choice and its measurement fields, the generate button's rule, the photo choice, the title
// animation, the tab chain and the combo boxes' prompt.
#include "forms_fixture.h"

namespace kovo::formstest {
namespace {

using MainWindowTest = FormsTest;

// Reads the native state through the driver right after SetUp, before any input. A hidden control
// may still be enabled, so the two flags are checked apart: Label10 starts hidden but enabled,
// Edit8 to Edit10 hidden and disabled.
TEST_F(MainWindowTest, EntriesStartAsTheLayoutSaysAtTheirPlaces) {
  struct Shown {
    forms::Control* control;
    const char* text;
    bool visible;
    bool enabled;
  };
  // The buttons of Form2 and Form3 are expected hidden although enabled, because SetUp creates
  // those windows without showing them.
  const Shown cases[] = {
      {Form1->Edit1, "", true, true},
      {Form1->Edit4, "2000", true, true},
      {Form1->Edit5, "Kg:", true, true},
      {Form1->Edit6, "cm:", true, true},
      {Form1->Edit7, "C:\\windows\\nuvole.bmp", true, true},
      {Form1->ComboBox1, "Giorno", true, true},
      {Form1->ComboBox2, "Mese", true, true},
      {Form1->ComboBox3, "Gruppo Sanguigno", true, true},
      {Form1->RadioGroup1, "Sex", true, true},
      {Form1->CheckBox1, "RH+", true, true},
      {Form1->Button1, "Change...", true, true},
      {Form1->Button2, "[>>>>>>>>>Genera<<<<<<<<<]", true, true},
      {Form1->Edit8, "", false, false},
      {Form1->Edit9, "", false, false},
      {Form1->Edit10, "", false, false},
      {Form1->Label10, "Misure:", false, true},
      {Form2->Button1, "Chiudi l'anteprima", false, true},
      {Form3->Button1, "Ok", false, true},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(c.control->name());
    EXPECT_EQ(d.text(*c.control), c.text);
    EXPECT_EQ(d.visible(*c.control), c.visible);
    EXPECT_EQ(d.enabled(*c.control), c.enabled);
  }
  // Item 0 is checked from the start, so a click on it is no change; the sex choice test's first
  // step builds on this.
  EXPECT_EQ(d.checkedItem(*Form1->RadioGroup1), 0);
  EXPECT_FALSE(d.checked(*Form1->CheckBox1));
  EXPECT_FALSE(d.visible(*Form1->Image1));
  EXPECT_EQ(d.caption(*Form1), kCaptionA);
  EXPECT_FALSE(d.visible(*Form2));
  EXPECT_FALSE(d.visible(*Form3));
  // Every native control of the main window sits where its layout row puts it.
  for (forms::Control* c : Form1->controls()) {
    // The menu, labels and images are left out of the comparison; what remains must match its
    // layout box exactly.
    if (dynamic_cast<forms::MainMenu*>(c) || dynamic_cast<forms::Label*>(c) || dynamic_cast<forms::Image*>(c)) continue;
    SCOPED_TRACE(c->name());
    // The driver gives the box in layout pixels at 96 dpi, so the comparison with the layout's
    // numbers needs no scaling here.
    const forms::Box b = d.box(*c);
    EXPECT_EQ(b.left, c->box().left);
    EXPECT_EQ(b.top, c->box().top);
    EXPECT_EQ(b.width, c->box().width);
    EXPECT_EQ(b.height, c->box().height);
  }
}

TEST_F(MainWindowTest, TheNicknameTakesThirteenCharactersTheOtherFieldsAny) {
  // Of 26 letters typed one by one the first 13, a to m, stay. The native field and the form's own
  // text are both read, since one could be cut and the other not.
  d.type(*Form1->Edit3, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(d.text(*Form1->Edit3), "abcdefghijklm");
  EXPECT_EQ(Form1->Edit3->text(), "abcdefghijklm");
  // Thirteen characters, not bytes.
  d.retype(*Form1->Edit3, "ììììììììììììììì");
  // "ì" takes two bytes in UTF-8, so the 13 kept are 26 bytes; a limit of 13 bytes would have cut
  // inside the seventh letter.
  EXPECT_EQ(d.text(*Form1->Edit3), "ììììììììììììì");
  // The same 26 letters stay whole here, so a limit that leaked from Edit3 to these fields would
  // show.
  for (forms::Edit* e : {Form1->Edit1, Form1->Edit2, Form1->Edit4, Form1->Edit7}) {
    SCOPED_TRACE(e->name());
    d.retype(*e, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(d.text(*e), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(e->text(), "abcdefghijklmnopqrstuvwxyz");
  }
}

// Text far past the native controls' default limits (Qt's 32767 characters, Windows' 30000
// and 32767): what a user pastes by mistake.
std::string longText() {
  // Each round adds 15 characters, so the loop stops after 2667 rounds at 40005 and the resize
  // cuts the last 5. The text is plain ASCII, so size() counts characters as well as bytes.
  std::string text;
  while (text.size() < 40'000) text += "Giovanni Rossi ";
  text.resize(40'000);
  return text;
}

// A paste stays whole in every edit field; the nickname keeps its 13.
TEST_F(MainWindowTest, EveryEditFieldTakesTheWholePaste) {
  const std::string text = longText();
  // Edit8 to Edit10 start hidden and disabled and could not take the paste without this. The pick
  // also brings up a message box, which the driver closes and this test ignores.
  d.clickItem(*Form1->RadioGroup1, 1);  // the measurements shown
  for (forms::Edit* e : {Form1->Edit1, Form1->Edit2, Form1->Edit4, Form1->Edit5, Form1->Edit6, Form1->Edit7,
                         Form1->Edit8, Form1->Edit9, Form1->Edit10}) {
    SCOPED_TRACE(e->name());
    // The paste replaces what the field held, such as "2000" or "Kg:", so the size must come out
    // at exactly 40000.
    d.pasteOver(*e, text);
    EXPECT_EQ(d.text(*e).size(), 40'000u);
    EXPECT_TRUE(e->text() == text) << e->text().size();  // compared whole, printed by its size
  }
  d.pasteOver(*Form1->Edit3, text);
  EXPECT_EQ(d.text(*Form1->Edit3), "Giovanni Ross");
  EXPECT_EQ(Form1->Edit3->text(), "Giovanni Ross");
  // Set by the program, the same.
  for (forms::Edit* e : {Form1->Edit2, Form1->Edit10}) {
    // The extra "x" makes the length 40001, so the paste still in the field from the loop above
    // cannot pass for the text set here.
    e->setText("x" + text);
    EXPECT_EQ(d.text(*e).size(), 40'001u) << e->name();
  }
}

// The combo boxes' fields take the whole paste too, and select no item.
TEST_F(MainWindowTest, EveryListTakesTheWholePaste) {
  const std::string text = longText();
  for (forms::ComboBox* c : {Form1->ComboBox1, Form1->ComboBox2, Form1->ComboBox3}) {
    SCOPED_TRACE(c->name());
    d.pasteOver(*c, text);
    EXPECT_EQ(d.text(*c).size(), 40'000u);
    EXPECT_TRUE(c->text() == text) << c->text().size();
    EXPECT_EQ(c->itemIndex(), -1);
  }
}

// The nickname's limit holds for a text the program sets as for the user's.
TEST_F(MainWindowTest, TheNicknamesLimitHoldsForTheProgramsTextToo) {
  Form1->Edit3->setText(longText());
  EXPECT_EQ(d.text(*Form1->Edit3), "Giovanni Ross");
  EXPECT_EQ(Form1->Edit3->text(), "Giovanni Ross");
}

TEST_F(MainWindowTest, SexChoiceAnswersFirstThenShowsOrHidesTheMeasurements) {
  struct Step {
    int pick;
    const char* message;  // null: no box
    bool measuresAfter;
  };
  // The steps run in order on one window, each from the state the one before left: picking item 1
  // twice gives a box the first time and none the second.
  const Step steps[] = {
      {0, nullptr, false},  // already selected: no click event
      {1, "Wow!Una donna!!! H__H", true},
      {1, nullptr, true},
      {2, "Non oso pensarci....", false},
      {1, "Wow!Una donna!!! H__H", true},
      {0, "Uff..Sei un banale maschio...", false},
      {2, "Non oso pensarci....", false},  // hidden already: nothing changes
  };
  // Written by the hook while a box is up. A step without a box leaves the value of an earlier
  // one, so it is read only where a message is expected.
  bool measuresWhileUp = false;
  d.duringBox = [&](const SeenBox&) { measuresWhileUp = d.visible(*Form1->Edit8); };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    const bool before = d.visible(*Form1->Edit8);
    // Cleared for each step, so that a count of 1 means this pick alone raised the box.
    d.boxes.clear();
    d.clickItem(*Form1->RadioGroup1, s.pick);
    EXPECT_EQ(Form1->RadioGroup1->itemIndex(), s.pick);
    EXPECT_EQ(d.checkedItem(*Form1->RadioGroup1), s.pick);
    if (s.message) {
      ASSERT_EQ(d.boxes.size(), 1u);
      EXPECT_EQ(d.boxes[0].text, s.message);
      EXPECT_EQ(d.boxes[0].title, kTitle);
      EXPECT_EQ(d.boxes[0].icon, BoxIcon::None);
      EXPECT_EQ(d.boxes[0].buttons, 1);
      // Picking item 1 from item 0, the fields are hidden before, still hidden while the box is
      // up, and shown after it closes. Leaving item 1 is the mirror: still shown during the box,
      // hidden afterwards.
      EXPECT_EQ(measuresWhileUp, before) << "the fields changed before the box closed";
    } else {
      EXPECT_TRUE(d.boxes.empty());
    }
    for (forms::Edit* e : {Form1->Edit8, Form1->Edit9, Form1->Edit10}) {
      EXPECT_EQ(d.visible(*e), s.measuresAfter) << e->name();
      EXPECT_EQ(d.enabled(*e), s.measuresAfter) << e->name();
    }
    EXPECT_EQ(d.visible(*Form1->Label10), s.measuresAfter);
    EXPECT_TRUE(d.enabled(*Form1->Label10)) << "the heading's enabled state is never touched";
  }
}

TEST_F(MainWindowTest, EntryCheckRefusesFemminaWithoutAllThreeMeasurements) {
  struct Case {
    const char* m1;
    const char* m2;
    const char* m3;
    bool preview;
  };
  // The refused rows leave out each of the three fields at least once, so a check that skipped one
  // of them would let a row through.
  const Case cases[] = {
      {"", "", "", false},     {"90", "", "", false},   {"90", "60", "", false},
      {"", "60", "90", false}, {"90", "", "90", false}, {"90", "60", "90", true},
  };
  // A photo that loads keeps the "Cannot open file" box out of the accepted row, where no box may
  // come up.
  d.retype(*Form1->Edit7, writePhoto("p.bmp"));
  d.clickItem(*Form1->RadioGroup1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.m1) + "/" + c.m2 + "/" + c.m3);
    // Puts the preview away before the row starts, so one left by an earlier row cannot count as
    // this row's result, whatever the order of the table.
    Form2->Close();
    ASSERT_TRUE(d.activate(*Form1));
    d.retype(*Form1->Edit8, c.m1);
    d.retype(*Form1->Edit9, c.m2);
    d.retype(*Form1->Edit10, c.m3);
    // On the first row this also drops the box that picking item 1 raised; the count below must
    // hold the refusal alone.
    d.boxes.clear();
    d.click(*Form1->Button2);
    if (c.preview) {
      EXPECT_TRUE(d.waitFor([this] { return d.activeForm() == Form2; }, 2000));
      EXPECT_TRUE(d.boxes.empty());
    } else {
      ASSERT_EQ(d.boxes.size(), 1u);
      EXPECT_EQ(d.boxes[0].text, "Non penserai davvero di cavartela con così poco? ^_^");
      EXPECT_EQ(d.boxes[0].icon, BoxIcon::None);
      EXPECT_FALSE(d.visible(*Form2));
    }
  }
}

TEST_F(MainWindowTest, MeasurementsKeepTheirTextWhileHiddenAndAreNotCheckedForOthers) {
  d.retype(*Form1->Edit7, writePhoto("p.bmp"));
  d.clickItem(*Form1->RadioGroup1, 1);
  d.type(*Form1->Edit8, "90");
  d.clickItem(*Form1->RadioGroup1, 0);
  EXPECT_FALSE(d.visible(*Form1->Edit8));
  EXPECT_EQ(Form1->Edit8->text(), "90");
  // The two picks above each raised a box; without this the check for no boxes would fail on them.
  d.boxes.clear();
  d.click(*Form1->Button2);  // Edit9 and Edit10 are empty, but only "Femmina" is checked
  EXPECT_TRUE(d.waitFor([this] { return d.activeForm() == Form2; }, 2000));
  EXPECT_TRUE(d.boxes.empty());
  // Shown again, the field still holds it.
  d.activate(*Form1);
  d.clickItem(*Form1->RadioGroup1, 1);
  EXPECT_EQ(d.text(*Form1->Edit8), "90");
}

TEST_F(MainWindowTest, ChangePutsTheChosenFileIntoThePhotoPathAndCancelLeavesIt) {
  // The answer has to be queued before the dialog comes up, as a file dialog without one fails the
  // test. An empty optional stands for the user's cancel.
  d.answerNextDialog(std::nullopt);
  d.pressKey(*Form1->Button1, Key::Enter);  // Enter on "Change..." asks as its click does
  EXPECT_EQ(d.dialogsSeen, 1);
  EXPECT_EQ(d.text(*Form1->Edit7), "C:\\windows\\nuvole.bmp");
  const std::string photo = writePhoto("mare.bmp");
  d.answerNextDialog(photo);
  d.click(*Form1->Button1);
  EXPECT_EQ(d.dialogsSeen, 2);
  EXPECT_EQ(d.text(*Form1->Edit7), photo);
  EXPECT_EQ(Form1->Edit7->text(), photo);
  EXPECT_TRUE(d.boxes.empty());
  // Any name typed is taken, that of no file too; the preview's load then fails.
  const std::string missing = dir.file("non-esiste.bmp");
  d.answerNextDialog(missing);
  d.click(*Form1->Button1);
  EXPECT_EQ(d.text(*Form1->Edit7), missing);
  d.click(*Form1->Button2);
  ASSERT_TRUE(d.waitFor([this] { return !d.boxes.empty(); }, 2000));
  // No box had come up before this click, so the first one recorded is the load error, with the
  // full path as typed.
  EXPECT_EQ(d.boxes[0].text, "Cannot open file " + missing + ".");
}

TEST_F(MainWindowTest, CaptionAlternatesOnTheTimer) {
  EXPECT_EQ(Form1->Timer1->interval(), 500);
  EXPECT_TRUE(Form1->Timer1->isActive());
  EXPECT_EQ(d.caption(*Form1), kCaptionA);
  // Half a second later the other text, then the first again: real ticks.
  EXPECT_TRUE(d.waitFor([this] { return d.caption(*Form1) == kCaptionB; }, 1500));
  // The limit of 1500 ms spans three timer intervals, which leaves room for a slow machine.
  EXPECT_TRUE(d.waitFor([this] { return d.caption(*Form1) == kCaptionA; }, 1500));
  // Each tick by the handler itself; any other caption is put back to the first text.
  Form1->Timer1->stop();
  // Only the exact first text leads to the second; the row that merely resembles the second text
  // and the empty caption both go back to the first.
  const struct {
    const char* before;
    const char* after;
  } ticks[] = {{kCaptionA, kCaptionB},
               {kCaptionB, kCaptionA},
               {"something else", kCaptionA},
               {"kovo !\u00a1!-card generator v2.0-!\u00a1!", kCaptionA},
               {"", kCaptionA}};
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.before);
    Form1->setCaption(t.before);
    EXPECT_EQ(d.caption(*Form1), t.before);
    Form1->Timer1Timer(Form1->Timer1);
    EXPECT_EQ(d.caption(*Form1), t.after);
  }
  // The caption changes leave the application's title alone, which the message boxes carry as
  // theirs.
  EXPECT_EQ(forms::Application::instance().title(), kTitle);
}

// The rules read the selected index only: typed text selects nothing, even an item's own text,
// however the typing ends; the list and the arrow keys select.
TEST_F(MainWindowTest, OnlyTheListSelectsAnItemNeverTypedText) {
  forms::ComboBox& day = *Form1->ComboBox1;
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* shown;
    int index;
  };
  // Steps build on one another. Indexes count from 0, so item 4 shows "5" and item 30 shows "31".
  // Picking item 4 again after typing must select it anew, and End puts the cursor last so that
  // "0" turns "6" into "60".
  const Step steps[] = {
      {"type an item's text", [&] { d.retype(day, "5"); }, "5", -1},
      {"leave with Tab", [&] { d.pressKey(*Form1, Key::Tab); }, "5", -1},
      {"press Enter", [&] { d.pressKey(day, Key::Enter); }, "5", -1},
      {"pick it from the list", [&] { d.pickItem(day, 4); }, "5", 4},
      {"type over it", [&] { d.retype(day, "31"); }, "31", -1},
      {"leave with Tab", [&] { d.pressKey(*Form1, Key::Tab); }, "31", -1},
      {"pick the same item again", [&] { d.pickItem(day, 4); }, "5", 4},
      {"arrow down", [&] { d.pressKey(day, Key::Down); }, "6", 5},
      {"add a character", [&] { d.pressKey(day, Key::End); d.type(day, "0"); }, "60", -1},
      {"pick the last item", [&] { d.pickItem(day, 30); }, "31", 30},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(d.text(day), s.shown);
    EXPECT_EQ(day.text(), s.shown);
    EXPECT_EQ(day.itemIndex(), s.index);
  }
  // Typed texts such as "60" are not added to the list.
  EXPECT_EQ(day.items().size(), 31u);
  EXPECT_EQ(d.text(*Form1->ComboBox2), "Mese") << "the other lists keep their prompt";
  EXPECT_EQ(Form1->ComboBox2->itemIndex(), -1);
}

TEST_F(MainWindowTest, TabVisitsTheControlsInTheLayoutsOrderSkippingHiddenFields) {
  auto chain = [this](forms::Control& start, int steps) {
    d.click(start);
    // Starts from the control that really has the focus after the click, not from `start`, so a
    // click that failed to move the focus shows up as step 0. The result holds steps + 1 entries.
    std::vector<forms::Control*> seen{d.focusedControl()};
    for (int i = 0; i < steps; ++i) {
      d.pressKey(*Form1, Key::Tab);
      seen.push_back(d.focusedControl());
    }
    return seen;
  };
  // Names make a mismatch readable, and a null focus becomes "none" instead of being dereferenced.
  const auto name = [](forms::Control* c) { return c ? c->name() : std::string("none"); };
  // 14 Tabs visit 14 controls and come back to Edit1, giving 15 entries. The radio group is a
  // single stop, as the driver reports the group for any of its items.
  const std::vector<forms::Control*> hidden = chain(*Form1->Edit1, 14);
  const std::vector<forms::Control*> expected = {
      Form1->Edit1,     Form1->Edit2,     Form1->Edit3,     Form1->RadioGroup1, Form1->ComboBox1,
      Form1->ComboBox2, Form1->Edit4,     Form1->Edit5,     Form1->Edit6,       Form1->ComboBox3,
      Form1->CheckBox1, Form1->Edit7,     Form1->Button1,   Form1->Button2,     Form1->Edit1};
  ASSERT_EQ(hidden.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(name(hidden[i]), name(expected[i])) << "step " << i;
  // With the measurements shown they come after "Change...", in their own order.
  d.clickItem(*Form1->RadioGroup1, 1);
  // Six Tabs from Edit7 cover the stretch that changed and the wrap to Edit1.
  const std::vector<forms::Control*> shown = chain(*Form1->Edit7, 6);
  const std::vector<forms::Control*> expectedShown = {Form1->Edit7,  Form1->Button1, Form1->Edit8, Form1->Edit9,
                                                      Form1->Edit10, Form1->Button2, Form1->Edit1};
  ASSERT_EQ(shown.size(), expectedShown.size());
  for (std::size_t i = 0; i < expectedShown.size(); ++i)
    EXPECT_EQ(name(shown[i]), name(expectedShown[i])) << "step " << i;
}

TEST_F(MainWindowTest, EnterAndSpacePressTheFocusedButtonEnterInAFieldNothing) {
  d.pressKey(*Form1->Edit1, Key::Enter);
  // That nothing happens cannot be waited for, so the events run for 50 ms to give a wrongly
  // triggered preview time to appear.
  d.settle(50);
  EXPECT_FALSE(d.visible(*Form2));
  EXPECT_TRUE(d.boxes.empty());
  for (Key key : {Key::Enter, Key::KeypadEnter, Key::Space}) {
    SCOPED_TRACE(key == Key::Enter ? "Enter" : key == Key::Space ? "Space" : "keypad Enter");
    // Hides the preview the last key brought up; otherwise it would still be visible and the next
    // key would pass without doing anything.
    Form2->Close();
    ASSERT_TRUE(d.activate(*Form1));
    d.pressKey(*Form1->Button2, key);
    // Visible, not active, is asked for, and boxes are not checked: the photo path keeps its
    // default here, which need not name a file on the machine.
    EXPECT_TRUE(d.waitFor([this] { return d.visible(*Form2); }, 2000)) << "the generate step shows the preview";
  }
}

}  // namespace
}  // namespace kovo::formstest
