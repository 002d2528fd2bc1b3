#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "forms/application.h"
#include "forms/qt/qt_application.h"

namespace {
QtMessageHandler g_fallback = nullptr;
// The offscreen platform complains about every raise(); that is no news for these tests.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
  if (g_fallback) g_fallback(type, context, message);
}

// A folder of this run's own, mode 0700 as mkdtemp makes it, removed at the end.
class RunFolder {
 public:
  RunFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovo-ui-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string sub(const char* name) const {
    const auto p = path_ / name;
    std::filesystem::create_directory(p);
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    return p.string();
  }

 private:
  std::filesystem::path path_;
};
}  // namespace

// Arguments of the test program beyond Google Test's: `--scale=F` runs the windows on a screen
// scaled F times (2, or a fraction such as 1.5), which the cases named Scaled* (whole factors) and
// FractionalScale* (fractions) need.
int main(int argc, char** argv) {
  g_fallback = qInstallMessageHandler(quietHandler);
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
  // What the windows depend on is pinned: the platform, the locale, and folders of this run's own
  // for Qt's runtime files and for the user's settings (which must stay empty).
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  const RunFolder folder;
  setenv("XDG_RUNTIME_DIR", folder.sub("runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.sub("config").c_str(), 1);
  auto qt = kovo::forms::startQt(argc, argv);
  return RUN_ALL_TESTS();
}
