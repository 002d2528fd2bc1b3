// Drop-down lists of the main window and the window icon, as the user gets them.
#include <QAbstractItemView>
#include <QScrollBar>
#include <cstdlib>

#include "graphics/error.h"
#include "graphics/ico_reader.h"
#include "resources.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

struct ListCase {
  forms::ComboBox* (*box)();
  int items;
  int rowsShown;  // 8, or all of them when fewer
};

const ListCase kLists[] = {
    {[] { return Form1->ComboBox1; }, 31, 8},
    {[] { return Form1->ComboBox2; }, 12, 8},
    {[] { return Form1->ComboBox3; }, 4, 4},
};

// Opens each list with a click on its arrow and measures the open list: every row 13 layout
// pixels high, 8 rows on show (fewer when there are fewer items), the rest behind the scroll bar.
// `scale` is the screen's device pixels per layout pixel.
void checkOpenLists(int scale) {
  for (const ListCase& c : kLists) {
    forms::ComboBox* box = c.box();
    SCOPED_TRACE(W(box)->objectName().toStdString());
    ASSERT_EQ(W(box)->count(), c.items);
    // The item height is the layout's, not the font's: a larger font leaves the rows as they are.
    QFont large = W(box)->font();
    large.setPixelSize(24);
    W(box)->setFont(large);
    QTest::mouseClick(W(box), Qt::LeftButton, {}, QPoint(W(box)->width() - 4, W(box)->height() / 2));
    QAbstractItemView* list = W(box)->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000)) << "the list did not open";
    for (int i = 0; i < c.items; ++i)
      ASSERT_EQ(list->visualRect(W(box)->model()->index(i, 0)).height(), 13) << "row " << i;
    // The rows on show fill the list's viewport exactly.
    EXPECT_EQ(list->viewport()->height(), 13 * c.rowsShown);
    EXPECT_EQ(list->viewport()->grab().height(), 13 * c.rowsShown * scale);
    EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, c.items > c.rowsShown);
    // Row 8 is the first one out of sight until the list scrolls.
    if (c.items > c.rowsShown) {
      const QRect ninth = list->visualRect(W(box)->model()->index(c.rowsShown, 0));
      EXPECT_GE(ninth.top(), list->viewport()->height());
    }
    QTest::keyClick(list, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 2000));
    EXPECT_EQ(box->itemIndex(), -1) << "opening and closing chooses nothing";
  }
}

using ControlsTest = UiTest;

TEST_F(ControlsTest, DropDownListsShowEightRowsThirteenPixelsHigh) { checkOpenLists(1); }

TEST_F(ControlsTest, MainWindowIconIsOurDecodingOfTheProgramIcon) {
  const auto icon = decodeIco(res::mainIconIco());
  const Bitmap& expected = icon->image();
  ASSERT_EQ(expected.width(), 32);
  const QImage shown = W(Form1)->windowIcon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), QSize(32, 32));
  int opaque = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const Color c = expected.pixel(x, y);
      ASSERT_EQ(qAlpha(shown.pixel(x, y)), alphaOf(c)) << x << "," << y;
      if (alphaOf(c) == 255) {
        ++opaque;
        ASSERT_EQ(shown.pixel(x, y), c) << x << "," << y;
      }
    }
  EXPECT_GT(opaque, 0);
  EXPECT_TRUE(W(Form2)->windowIcon().isNull() && W(Form3)->windowIcon().isNull()) << "only the main window has an icon";
}

// A window whose icon is damaged: building it stops with the window's name and the reason.
class IconForm : public forms::Form {
 public:
  explicit IconForm(forms::PictureSource icon) {
    forms::loadLayout(*this, forms::FormDef<IconForm>{.name = "BrokenIcon",
                                                      .box = {0, 0, 10, 10},
                                                      .border = forms::BorderStyle::Single,
                                                      .caption = "Broken",
                                                      .color = clBlack,
                                                      .font = {},
                                                      .icon = icon,
                                                      .onActivate = nullptr,
                                                      .controls = {}});
  }
};

TEST(WindowIcon, ADamagedIconStopsTheWindowWithTheReason) {
  struct Case {
    const char* name;
    forms::PictureSource icon;
  };
  static const std::byte kNotAnIcon[] = {std::byte{'B'}, std::byte{'M'}, std::byte{0}, std::byte{0}, std::byte{0},
                                         std::byte{0}};
  static const std::byte kNoImages[] = {std::byte{0}, std::byte{0}, std::byte{1}, std::byte{0}, std::byte{0},
                                        std::byte{0}};
  for (const Case& c : {Case{"not an icon", [] { return std::span<const std::byte>(kNotAnIcon); }},
                        Case{"empty directory", [] { return std::span<const std::byte>(kNoImages); }},
                        Case{"no bytes", [] { return std::span<const std::byte>(); }}}) {
    SCOPED_TRACE(c.name);
    try {
      IconForm form(c.icon);
      ADD_FAILURE() << "the window was built";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("BrokenIcon: the window icon cannot be read: ") + kIconInvalid);
    }
  }
}

class ScaledControlsTest : public UiTest {
 protected:
  void SetUp() override {
    if (!std::getenv("KOVO_EXPECT_SCALE")) GTEST_SKIP() << "runs under QT_SCALE_FACTOR=2 (ctest -R ui.scaled)";
    UiTest::SetUp();
  }
};

TEST_F(ScaledControlsTest, DropDownRowsScaleWithTheLayout) { checkOpenLists(std::atoi(std::getenv("KOVO_EXPECT_SCALE"))); }

}  // namespace
}  // namespace kovo::uitest
