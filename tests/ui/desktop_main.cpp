#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "forms/application.h"
#include "forms/qt/qt_application.h"
#include "metafile/player_setup.h"
#include "temp_dir.h"

// The windows on an unlucky desktop: no Comic Neue among the fonts, and with `--locale=NAME` the
// user's locale set to NAME (one of those the build makes for the tests), which Qt takes from the
// environment at start as the program does. Platform, scale and the user's folders are pinned as
// for the other window tests.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string locale = "C.UTF-8";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--locale=", 9) == 0) locale = argv[i] + 9;
  if (locale == "C.UTF-8" && GTEST_FLAG_GET(filter) == "*") GTEST_FLAG_SET(filter, "-TurkishDesktop*");
  setenv("FONTCONFIG_FILE", KOVO_NO_COMIC_FONTCONFIG, 1);
  setenv("LOCPATH", KOVO_TEST_LOCALES, 1);
  setenv("LC_ALL", locale.c_str(), 1);
  setenv("LANG", locale.c_str(), 1);
  unsetenv("LANGUAGE");
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_SCALE_FACTOR", "1", 1);
  unsetenv("KOVO_EXPECT_SCALE");
  const kovo::test::TempDir folder;
  for (const char* sub : {"runtime", "config"}) {
    const auto p = folder.path() / sub;
    std::filesystem::create_directory(p);
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }
  setenv("XDG_RUNTIME_DIR", (folder.path() / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
  auto qt = kovo::forms::startQt(argc, argv);
  kovo::metafile::setUpMetafilePlayer();
  return RUN_ALL_TESTS();
}
