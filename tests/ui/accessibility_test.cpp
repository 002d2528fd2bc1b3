// What assistive technology reads of the windows, through Qt's accessibility interfaces (what
// its AT-SPI bridge passes on to a screen reader): each control named by its heading and
// labelled by it, labels as text, windows by role and caption, the preview's card as a whole.
#include <QAccessible>
#include <QAccessibleInterface>

#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

QAccessibleInterface* iface(QObject* o) {
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
  EXPECT_NE(i, nullptr) << o->objectName().toStdString();
  return i;
}

std::string name(QObject* o) {
  QAccessibleInterface* i = iface(o);
  return i ? i->text(QAccessible::Name).toStdString() : std::string();
}

// The objects `o` reports with `relation` (Label: they label it; Labelled: it labels them).
std::vector<QObject*> related(QObject* o, QAccessible::Relation relation) {
  std::vector<QObject*> out;
  if (QAccessibleInterface* i = iface(o))
    for (const auto& [other, r] : i->relations(relation))
      if (r == relation && other) out.push_back(other->object());
  return out;
}

using AccessibilityTest = UiTest;

struct Control {
  const char* field;
  std::string name;
  const char* heading;  // null: no heading label
};

TEST_F(AccessibilityTest, EveryControlIsNamedAndLabelledByItsHeading) {
  const std::vector<Control> controls = {
      {"Edit1", "Nome", "Label1"},
      {"Edit2", "Cognome", "Label2"},
      {"Edit3", "Nick Jappo", "Label3"},
      {"ComboBox1", "Data di nascita giorno", "Label4"},
      {"ComboBox2", "Data di nascita mese", "Label4"},
      {"Edit4", "Anno", "Label8"},
      {"Edit5", "Peso", "Label6"},
      {"Edit6", "Altezza", "Label7"},
      {"ComboBox3", "Gruppo sanguigno", "Label5"},
      {"Edit7", "Foto", "Label9"},
      {"Edit8", "Misure: 1", "Label10"},
      {"CheckBox1", "RH+", nullptr},
      {"Button1", "Change...", nullptr},
      {"Button2", "Genera", nullptr},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.field);
    QObject* control = Q(Form1->component(c.field));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(name(control), c.name);
    if (!c.heading) continue;
    QObject* heading = Q(Form1->component(c.heading));
    const auto labels = related(control, QAccessible::Label);
    if (qobject_cast<QComboBox*>(control)) {
      // Qt's own combo box reports no heading at all; ours is labelled by it.
      EXPECT_EQ(labels, std::vector<QObject*>{heading});
    }
    const auto heads = related(heading, QAccessible::Labelled);
    EXPECT_NE(std::find(heads.begin(), heads.end(), control), heads.end()) << c.heading << " does not say it heads it";
  }
}

TEST_F(AccessibilityTest, ComboBoxesAreComboBoxesWhoseValueIsTheirText) {
  for (QComboBox* box : {W(Form1->ComboBox1), W(Form1->ComboBox3)}) {
    QAccessibleInterface* i = iface(box);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->role(), QAccessible::ComboBox);
    EXPECT_EQ(i->text(QAccessible::Value), box->currentText());
    EXPECT_TRUE(i->state().editable);
    // The list and the edit field are its children, as a screen reader walks them.
    ASSERT_EQ(i->childCount(), 2);
    EXPECT_EQ(i->child(0)->object(), box->view());
    EXPECT_EQ(i->child(1)->object(), box->lineEdit());
    EXPECT_EQ(i->indexOfChild(i->child(1)), 1);
    EXPECT_EQ(i->child(1)->text(QAccessible::Name), i->text(QAccessible::Name));
  }
  pickFromList(Form1->ComboBox1, "14");
  EXPECT_EQ(name(W(Form1->ComboBox1)), "Data di nascita giorno");
  EXPECT_EQ(iface(W(Form1->ComboBox1))->text(QAccessible::Value).toStdString(), "14");
}

TEST_F(AccessibilityTest, WindowsHaveAWindowRoleAndTheirLabelsTheirText) {
  struct Window {
    forms::Form* form;
    QAccessible::Role role;
    std::string caption;
  };
  for (const Window& w : std::vector<Window>{{Form1, QAccessible::Window, Form1->caption()},
                                             {Form2, QAccessible::Dialog, "Yuor Card ^_^"},
                                             {Form3, QAccessible::Dialog, "About..."}}) {
    SCOPED_TRACE(w.caption);
    QAccessibleInterface* i = iface(W(w.form));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->role(), w.role);
    EXPECT_EQ(i->text(QAccessible::Name).toStdString(), w.caption);
    int labels = 0;
    for (const auto& [n, component] : w.form->components()) {
      auto* label = dynamic_cast<forms::Label*>(component);
      if (!label) continue;
      ++labels;
      QAccessibleInterface* l = iface(W(label));
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->role(), QAccessible::StaticText) << n;
      EXPECT_EQ(l->text(QAccessible::Name).toStdString(), label->caption()) << n;
    }
    EXPECT_GE(labels, 7);
  }
  // About's credit lines are read as they show.
  EXPECT_EQ(name(W(Form3->Label3)), "Distribuita dalla...");
}

TEST_F(AccessibilityTest, ThePreviewDescribesTheCard) {
  QAccessibleInterface* preview = iface(W(Form2));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->text(QAccessible::Description).toStdString(),
            "Tessera numero 0001-000-00, soprannome Nick, nome Nome-cognome, senza foto");
  retype(Form1->Edit7, writePhoto("foto.bmp"));
  retype(Form1->Edit1, "Mario");
  retype(Form1->Edit2, "Rossi");
  retype(Form1->Edit3, "Supermario");
  pickFromList(Form1->ComboBox1, "31");
  pickFromList(Form1->ComboBox2, "12");
  click(Form1->Button2);
  ASSERT_TRUE(QTest::qWaitFor([] { return W(Form2)->isActiveWindow(); }, 2000));
  EXPECT_EQ(preview->text(QAccessible::Description).toStdString(),
            "Tessera numero 0001-28-43, soprannome Supermario, nome Mario Rossi, con foto");
}

}  // namespace
}  // namespace kovo::uitest
