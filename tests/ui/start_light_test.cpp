// What the start loads for the menu bar: no image-format plugin up to the main window's paint,
// and the bar's extension button still shows the style's own icon when the menus do not fit.
// The cases run in a test program of their own, each in its own process under ctest (what a
// process has loaded cannot be unloaded), the plugin case first.
#include <gtest/gtest.h>
#include <link.h>

#include <QApplication>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "forms/application.h"
#include "forms/qt/qt_peers.h"

namespace {

std::vector<std::string> loadedImagePlugins() {
  std::vector<std::string> found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("/imageformats/") != std::string::npos) static_cast<std::vector<std::string>*>(out)->push_back(name);
        return 0;
      },
      &found);
  return found;
}

TEST(StartLight, TheWindowsShowWithoutLoadingAnyImageFormatPlugin) {
  ASSERT_EQ(loadedImagePlugins(), std::vector<std::string>{}) << "loaded before the windows: run this case first";
  {
    kovo::forms::Application app;
    app.setTitle("Kovo Card Generator v2.0");
    app.createForm(Form1);
    app.createForm(Form2);
    app.createForm(Form3);
    Form1->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(kovo::forms::qt::widgetOf(*Form1)));
    QApplication::processEvents();
    EXPECT_EQ(loadedImagePlugins(), std::vector<std::string>{});
  }
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
}

TEST(StartLight, TheExtensionButtonShowsTheStylesIconWhenTheMenusDoNotFit) {
  QWidget window;
  auto* bar = new QMenuBar(&window);
  bar->setNativeMenuBar(false);
  for (int i = 0; i < 8; ++i) bar->addMenu(QStringLiteral("Menu number %1").arg(i));
  auto* button = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isVisible());
  window.resize(120, 80);
  bar->setGeometry(0, 0, 120, bar->sizeHint().height());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 2000)) << "the menus fit: no extension button";
  const QIcon expected = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  ASSERT_FALSE(expected.isNull());
  ASSERT_FALSE(button->icon().isNull());
  for (const int size : {8, 16, 32})
    EXPECT_EQ(button->icon().pixmap(size).toImage(), expected.pixmap(size).toImage()) << size << " px";
}

}  // namespace
