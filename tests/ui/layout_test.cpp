// Layout tables: a row names its control once, through its field, and a row that sets what its
// kind of control does not read stops the window, naming the control and the setting.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Unit1.h"
#include "forms/layout.h"
#include "forms/qt/qt_peers.h"

namespace kovo::uitest {
namespace {

namespace forms = kovo::forms;

// Builds a window from the layout rows a test passes in, so that each test can check what the
// loader makes of them. Bad rows surface as std::logic_error, either while a row is being made or
// while the form is being constructed, and the tests compare the whole message. Good rows leave
// their controls in the pointer fields, which the last test then checks against the lookup by name
// and the Qt widgets.
class ProbeForm : public forms::Form {
 public:
  explicit ProbeForm(std::vector<forms::ControlDef<ProbeForm>> rows) {
    forms::loadLayout(*this, forms::FormDef<ProbeForm>{.name = "Probe",
                                                       .box = {0, 0, 200, 100},
                                                       .caption = "Probe",
                                                       .controls = std::move(rows)});
  }
  // The fields start null, so a non-null pointer after construction shows that the row for that
  // field was loaded.
  forms::Edit* Edit1 = nullptr;
  forms::Timer* Timer1 = nullptr;
  forms::Label* Label1 = nullptr;
  forms::Image* Image1 = nullptr;
  forms::Button* Button1 = nullptr;
  forms::ComboBox* ComboBox12 = nullptr;
};

// The name comes from the member, whatever the form class is called or where it lives.
static_assert(forms::control<&ProbeForm::Edit1>.name == "Edit1");
static_assert(forms::control<&ProbeForm::ComboBox12>.name == "ComboBox12");
static_assert(forms::control<&TForm1::Guidainlinea1>.name == "Guidainlinea1");

using Row = std::function<forms::ControlDef<ProbeForm>()>;
using P = ProbeForm;

TEST(LayoutRows, ASettingTheKindDoesNotReadStopsTheWindowNamingControlAndSetting) {
  struct Case {
    const char* what;
    // Held as a function so that the row is made inside the try block below; making a row can
    // itself throw, and here that would escape while the table is being filled.
    Row row;
    const char* message;
  };
  // Zero counts as set: the label's .tab = 0 must be reported. The label and button rows also set
  // .text, which must not be the setting named.
  const Case cases[] = {
      {"an interval on an edit", [] { return forms::ControlDef<P>{forms::control<&P::Edit1>, {.interval = 500}}; },
       "Probe: Edit1 sets .interval, which its kind of control does not read"},
      {"a box on a timer", [] { return forms::ControlDef<P>{forms::control<&P::Timer1>, {.box = {1, 2, 3, 4}}}; },
       "Probe: Timer1 sets .box, which its kind of control does not read"},
      {"a tab stop on a label",
       [] { return forms::ControlDef<P>{forms::control<&P::Label1>, {.text = "Nome", .tab = 0}}; },
       "Probe: Label1 sets .tab, which its kind of control does not read"},
      {"a font on an image", [] { return forms::ControlDef<P>{forms::control<&P::Image1>, {.font = forms::FontDef{}}}; },
       "Probe: Image1 sets .font, which its kind of control does not read"},
      {"items on a button",
       [] { return forms::ControlDef<P>{forms::control<&P::Button1>, {.text = "Ok", .items = {"a"}}}; },
       "Probe: Button1 sets .items, which its kind of control does not read"},
      {"a colour on a drop-down list",
       [] { return forms::ControlDef<P>{forms::control<&P::ComboBox12>, {.color = clBlack}}; },
       "Probe: ComboBox12 sets .color, which its kind of control does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // A good row comes first, so the loader must get past it to the faulty one. In the tab stop
      // case both rows name Label1, and the message expected is still the one about .tab.
      ProbeForm form({forms::ControlDef<P>{forms::control<&P::Label1>, {.text = "Sound"}}, c.row()});
      ADD_FAILURE() << "the window was built";
    } catch (const std::logic_error& e) {
      // Converted to std::string because comparing two const char* would compare addresses.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(LayoutRows, ARowThatNamesItsControlIsRefused) {
  try {
    // No form is involved: the row's own construction throws, which is why the message lacks the
    // "Probe: " prefix.
    forms::ControlDef<P> row{forms::control<&P::Edit1>, {.name = "Edit2"}};
    ADD_FAILURE() << "the row was made as " << row.settings.name;
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "Edit1: a layout row takes its name from its field, not from .name");
  }
}

TEST(LayoutRows, RowsWithTheSettingsTheirKindsReadBuildNamedControls) {
  ProbeForm form({
      {forms::control<&P::Label1>, {.box = {0, 0, 40, 13}, .text = "Nome", .color = clBlack, .visible = false}},
      {forms::control<&P::Edit1>,
       {.box = {0, 20, 80, 21}, .text = "Kg:", .color = clBlack, .enabled = false, .tab = 0, .maxLength = 3,
        .headedBy = "Label1"}},
      {forms::control<&P::Timer1>, {.enabled = false, .interval = 250}},
  });
  // ASSERT rather than EXPECT, since the lines below dereference these pointers.
  ASSERT_NE(form.Edit1, nullptr);
  ASSERT_NE(form.Timer1, nullptr);
  ASSERT_NE(form.Label1, nullptr);
  EXPECT_EQ(form.component("Edit1"), form.Edit1);
  EXPECT_EQ(form.component("Timer1"), form.Timer1);
  EXPECT_EQ(kovo::forms::qt::widgetOf(*form.Edit1)->objectName().toStdString(), "Edit1");
  // "Kg:" is exactly the three characters .maxLength allows.
  EXPECT_EQ(form.Edit1->text(), "Kg:");
  EXPECT_EQ(form.Edit1->maxLength(), 3);
  // The name comes from Label1's text through .headedBy, even though that label is hidden.
  EXPECT_EQ(kovo::forms::qt::widgetOf(*form.Edit1)->accessibleName().toStdString(), "Nome");
  EXPECT_EQ(form.Timer1->interval(), 250);
  // A disabled timer keeps its interval of 250 but does not run.
  EXPECT_FALSE(form.Timer1->isActive());
}

}  // namespace
}  // namespace kovo::uitest
