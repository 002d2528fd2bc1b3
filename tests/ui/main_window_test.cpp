// The main window on Qt: the order its measurement fields change in, the open dialog's filters
// and preview.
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

// The sex choice changes the measurement fields in this order: the heading's visibility, then
// each field's visibility and enabled state (its boxes and the fields' states are tested on both
// backends in tests/forms).
TEST_F(MainWindowTest, SexChoiceChangesTheMeasurementsInOrder) {
  struct Step {
    int pick;
    std::vector<std::string> changes;
  };
  const std::vector<std::string> shown = {"Label10 show", "Edit8 show", "Edit8 enable",  "Edit9 show",
                                          "Edit9 enable", "Edit10 show", "Edit10 enable"};
  const std::vector<std::string> hidden = {"Label10 hide", "Edit8 hide",  "Edit8 disable", "Edit9 hide",
                                           "Edit9 disable", "Edit10 hide", "Edit10 disable"};
  const std::vector<Step> steps = {
      {0, {}},  // already selected: no click event
      {1, shown}, {1, {}}, {2, hidden}, {1, shown}, {0, hidden},
      {2, {}},  // hidden already: nothing changes
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    ChangeLog log{W(Form1->Label10), W(Form1->Edit8), W(Form1->Edit9), W(Form1->Edit10)};
    click(W(Form1->RadioGroup1)->button(s.pick));
    EXPECT_EQ(log.entries, s.changes);
  }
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
