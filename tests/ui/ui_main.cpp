#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/application.h"
#include "forms/qt/qt_application.h"
#include "qt_test_run.h"

// Arguments of the test program beyond Google Test's: `--scale=F` runs the windows on a screen
// scaled F times (2, or a fraction such as 1.5), which the cases named Scaled* (whole factors) and
// FractionalScale* (fractions) need.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string factor = "1";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--scale=", 8) == 0 && std::atof(argv[i] + 8) >= 1.0) factor = argv[i] + 8;
  setenv("QT_SCALE_FACTOR", factor.c_str(), 1);
  if (factor != "1") {
    setenv("KOVO_EXPECT_SCALE", factor.c_str(), 1);
  } else {
    unsetenv("KOVO_EXPECT_SCALE");
    // Unless named, the scaled cases are left out: they are listed and run with --scale.
    if (GTEST_FLAG_GET(filter) == "*") GTEST_FLAG_SET(filter, "-Scaled*:FractionalScale*");
  }
  const kovo::test::RunFolder folder("kovo-ui");
  kovo::test::pinQtRun(folder);
  auto qt = kovo::forms::startQt(argc, argv);
  return RUN_ALL_TESTS();
}
