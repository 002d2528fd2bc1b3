// Qt's message boxes over the windows: a long error text wrapped inside the screen, the program's
// icon on every box. (What the preview does is tested once for both backends in tests/forms.)
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

class PreviewTest : public UiTest {
 protected:
  void generate() {
    click(Form1->Button2);
    // After an error box over it no window may be active, so this only waits.
    (void)QTest::qWaitFor([this] { return W(Form2)->isActiveWindow() || !boxes.empty(); }, 2000);
  }
};

// A photo path far longer than a box is wide: the error box breaks its text into lines inside
// the screen and shows every character of it.
TEST_F(PreviewTest, ALongErrorMessageIsWrappedInsideTheScreen) {
  const std::string prefix = "Cannot open file ", suffix = ".";
  std::string path = dir.file("Immagini/Vacanze 2023/");
  while (prefix.size() + path.size() + suffix.size() < 264) path += "IMG_20230812_101010_";
  path.resize(264 - prefix.size() - suffix.size() - 4);
  path += ".bmp";
  const std::string message = prefix + path + suffix;
  ASSERT_EQ(message.size(), 264u);
  retype(Form1->Edit7, path);
  generate();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, message);
  EXPECT_GT(boxes[0].lines, 1);
  EXPECT_TRUE(boxes[0].textShown) << "a line is wider than the box shows";
  EXPECT_TRUE(boxes[0].onScreen);
  // A short message keeps to one line.
  forms::ShowMessage("Uff..Sei un banale maschio...");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].lines, 1);
  EXPECT_TRUE(boxes[1].textShown);
}

// Every box shows the program's icon, over the windows that have none of their own too.
TEST_F(PreviewTest, BoxesShowTheProgramsIconOverEveryWindow) {
  for (forms::Form* covered : std::initializer_list<forms::Form*>{Form1, Form2, Form3}) {
    SCOPED_TRACE(W(covered)->objectName().toStdString());
    boxes.clear();
    covered->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W(covered), 2000));
    boxes.clear();  // the preview's activation may have shown the default photo's error
    forms::ShowMessage("Hahaha!!! Siete davvero degli illusi! ^^;");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].programIcon);
  }
}

}  // namespace
}  // namespace kovo::uitest
