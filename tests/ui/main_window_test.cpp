// The main window's handlers: the sex choice, the entry check and the photo choice.
#include <QEvent>
#include <QLabel>
#include <QListView>

#include "forms/qt/qt_dialogs.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

// Records show, hide and enable changes of the measurement fields, in the order they happen.
class ChangeLog : public QObject {
 public:
  explicit ChangeLog(std::initializer_list<QWidget*> watched) {
    for (QWidget* w : watched) w->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    const char* what = e->type() == QEvent::Show            ? "show"
                       : e->type() == QEvent::Hide          ? "hide"
                       : e->type() == QEvent::EnabledChange ? (static_cast<QWidget*>(o)->isEnabled() ? "enable" : "disable")
                                                            : nullptr;
    if (what) entries.push_back(o->objectName().toStdString() + " " + what);
    return false;
  }
  std::vector<std::string> entries;
};

using MainWindowTest = UiTest;

TEST_F(MainWindowTest, SexChoiceAnswersFirstThenShowsOrHidesTheMeasurementsInOrder) {
  struct Step {
    int pick;
    const char* message;  // null: no box
    bool measuresAfter;
    std::vector<std::string> changes;
  };
  const std::vector<std::string> shown = {"Label10 show", "Edit8 show", "Edit8 enable",  "Edit9 show",
                                          "Edit9 enable", "Edit10 show", "Edit10 enable"};
  const std::vector<std::string> hidden = {"Label10 hide", "Edit8 hide",  "Edit8 disable", "Edit9 hide",
                                           "Edit9 disable", "Edit10 hide", "Edit10 disable"};
  const std::vector<Step> steps = {
      {0, nullptr, false, {}},  // already selected: no click event
      {1, "Wow!Una donna!!! H__H", true, shown},
      {1, nullptr, true, {}},
      {2, "Non oso pensarci....", false, hidden},
      {1, "Wow!Una donna!!! H__H", true, shown},
      {0, "Uff..Sei un banale maschio...", false, hidden},
      {2, "Non oso pensarci....", false, {}},  // hidden already: nothing changes
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    const bool before = W(Form1->Edit8)->isVisible();
    ChangeLog log{W(Form1->Label10), W(Form1->Edit8), W(Form1->Edit9), W(Form1->Edit10)};
    boxes.clear();
    click(W(Form1->RadioGroup1)->button(s.pick));
    EXPECT_EQ(Form1->RadioGroup1->itemIndex(), s.pick);
    if (s.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, s.message);
      EXPECT_EQ(boxes[0].title, kTitle);
      EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
      EXPECT_EQ(boxes[0].buttons, 1);
      EXPECT_TRUE(boxes[0].centred);
      EXPECT_EQ(boxes[0].measuresVisible, before) << "the fields changed before the box closed";
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(log.entries, s.changes);
    for (QWidget* w : std::initializer_list<QWidget*>{W(Form1->Edit8), W(Form1->Edit9), W(Form1->Edit10)}) {
      EXPECT_EQ(w->isVisible(), s.measuresAfter);
      EXPECT_EQ(w->isEnabled(), s.measuresAfter);
    }
    EXPECT_EQ(W(Form1->Label10)->isVisible(), s.measuresAfter);
    EXPECT_TRUE(W(Form1->Label10)->isEnabled()) << "the heading's enabled state is never touched";
  }
}

TEST_F(MainWindowTest, EntryCheckRefusesFemminaWithoutAllThreeMeasurements) {
  struct Case {
    const char* m1;
    const char* m2;
    const char* m3;
    bool preview;
  };
  const std::vector<Case> cases = {
      {"", "", "", false}, {"90", "", "", false}, {"90", "60", "", false},
      {"", "60", "90", false}, {"90", "", "90", false}, {"90", "60", "90", true},
  };
  Form1->Edit7->setText(writePhoto("p.bmp"));
  click(W(Form1->RadioGroup1)->button(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.m1) + "/" + c.m2 + "/" + c.m3);
    W(Form2)->hide();
    ASSERT_TRUE(focus(Form1));
    retype(Form1->Edit8, c.m1);
    retype(Form1->Edit9, c.m2);
    retype(Form1->Edit10, c.m3);
    boxes.clear();
    click(Form1->Button2);
    if (c.preview) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(W(Form2), 2000));
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "Non penserai davvero di cavartela con così poco? ^_^");
      EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
      EXPECT_FALSE(W(Form2)->isVisible());
    }
  }
}

TEST_F(MainWindowTest, MeasurementsKeepTheirTextWhileHiddenAndAreNotCheckedForOthers) {
  Form1->Edit7->setText(writePhoto("p.bmp"));
  click(W(Form1->RadioGroup1)->button(1));
  type(Form1->Edit8, "90");
  click(W(Form1->RadioGroup1)->button(0));
  EXPECT_FALSE(W(Form1->Edit8)->isVisible());
  EXPECT_EQ(Form1->Edit8->text(), "90");
  boxes.clear();
  click(Form1->Button2);  // Edit9 and Edit10 are empty, but only "Femmina" is checked
  EXPECT_TRUE(QTest::qWaitForWindowActive(W(Form2), 2000));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, ChangePutsTheChosenFileIntoThePhotoPath) {
  const std::string photo = writePhoto("mare.bmp");
  answerWithFile(photo, [](QFileDialog& fd) {
    EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(fd.testOption(QFileDialog::DontUseNativeDialog));
    // Filtered by these patterns...
    EXPECT_EQ(fd.nameFilters(), (QStringList{"All (*.bmp *.ico *.emf *.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                                             "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
    // ...and listed as the layout words them, the first one chosen.
    auto* types = fd.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    EXPECT_EQ(shown, (QStringList{"All (*.bmp;*.ico;*.emf;*.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                                  "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
    EXPECT_EQ(types->currentIndex(), 0);
  });
  click(Form1->Button1);
  EXPECT_EQ(Form1->Edit7->text(), photo);
}

TEST_F(MainWindowTest, CancellingChangeLeavesThePhotoPath) {
  answerCancel();
  click(Form1->Button1);
  EXPECT_EQ(Form1->Edit7->text(), "C:\\windows\\nuvole.bmp");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, PictureDialogPreviewsTheSelectedFileWithOurDecoders) {
  const std::string photo = writePhoto("anteprima.bmp", 40, 20);
  const std::string broken = dir.file("rotto.bmp");
  test::writeAll(broken, std::vector<std::byte>(10, std::byte{'B'}));
  answerCancel([&](QFileDialog& fd) {
    auto* preview = fd.findChild<QLabel*>(QString::fromLatin1(forms::kPreviewName));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    fd.setDirectory(QString::fromStdString(dir.path().string()));
    auto* list = fd.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    // The user clicks a file in the list.
    auto clickFile = [&](const std::string& name) {
      return QTest::qWaitFor([&] {
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r) {
          const QModelIndex i = list->model()->index(r, 0, root);
          if (i.data().toString().toStdString() != name) continue;
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(i).center());
          return true;
        }
        return false;
      }, 5000);
    };
    ASSERT_TRUE(clickFile("anteprima.bmp"));
    ASSERT_FALSE(preview->pixmap().isNull()) << "no preview for a good bitmap";
    const QImage shown = preview->pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(40, 20));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 0, 200));
    EXPECT_EQ(shown.pixelColor(39, 19), QColor((39 * 12) % 256, 19 * 8, 200));
    ASSERT_TRUE(clickFile("rotto.bmp"));
    EXPECT_TRUE(preview->pixmap().isNull()) << "a damaged file must show no preview";
  });
  click(Form1->Button1);
  EXPECT_TRUE(boxes.empty()) << "a preview that cannot load says nothing";
}

}  // namespace
}  // namespace kovo::uitest
