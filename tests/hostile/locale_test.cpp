// A photo's extension is recognised in any letter case on a Turkish desktop too, whose C
// locale lower-cases 'I' to itself (UTF-8) or to the dotless i (ISO-8859-9). The locales are
// built for the tests by the build (localedef into a folder of its own, found through LOCPATH).
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "ico_builder.h"
#include "metafile/player_setup.h"
#include "metafile_builder.h"
#include "temp_dir.h"

namespace kovo::hostile {
namespace {

// Switches the C locale for one scope, as Qt does at start from the environment.
class CLocale {
 public:
  explicit CLocale(const std::string& name) {
    setenv("LOCPATH", KOVO_TEST_LOCALES, 1);
    ok_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
  }
  ~CLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Every way of writing `ext` in upper and lower case letters.
std::vector<std::string> everyCase(const std::string& ext) {
  std::vector<std::string> out;
  for (unsigned mask = 0; mask < (1u << ext.size()); ++mask) {
    std::string s = ext;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (mask & (1u << i)) s[i] = static_cast<char>(s[i] - 'a' + 'A');
    out.push_back(s);
  }
  return out;
}

struct Kind {
  std::string ext;
  Graphic::Kind kind;
  std::vector<std::byte> bytes;
};

std::vector<Kind> kinds() {
  test::BmpSpec bmp;
  bmp.width = 2;
  bmp.height = 2;
  bmp.pixels = test::rows24(2, 2, [](int, int) { return clRed; });
  return {
      {"bmp", Graphic::Kind::Bitmap, test::buildBmp(bmp)},
      {"ico", Graphic::Kind::Icon, test::buildIco({test::IconSpec{}})},
      {"wmf", Graphic::Kind::Metafile, test::wmf1000x800().bytes()},
      {"emf", Graphic::Kind::Metafile, test::emf1000x800().bytes()},
  };
}

class TurkishDesktop : public ::testing::TestWithParam<const char*> {};

TEST_P(TurkishDesktop, EveryCaseOfEveryExtensionLoads) {
  metafile::setUpMetafilePlayer();
  const test::TempDir dir;
  const CLocale locale(GetParam());
  ASSERT_TRUE(locale.ok()) << GetParam() << " was not built in " << KOVO_TEST_LOCALES;
  // The locale's own rule is not ASCII's, or this case would show nothing.
  ASSERT_NE(std::tolower('I'), 'i');
  for (const Kind& k : kinds()) {
    for (const std::string& ext : everyCase(k.ext)) {
      SCOPED_TRACE("x." + ext);
      const std::string path = dir.file("x." + ext);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(k.bytes.data()),
                                                  static_cast<std::streamsize>(k.bytes.size()));
      Picture p;
      try {
        p.LoadFromFile(path);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      ASSERT_NE(p.graphic(), nullptr);
      EXPECT_EQ(p.graphic()->kind(), k.kind);
    }
  }
  // Other names still fail with the extension as it was written.
  for (const char* ext : {"BMPI", "IcO2", "\xC4\xB0" "CO", "\xDD" "CO"}) {
    try {
      Picture().LoadFromFile(dir.file(std::string("x.") + ext));
      ADD_FAILURE() << ext << " loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), formatMessage(kUnknownExtension, ext));
    }
  }
}

std::string caseName(const ::testing::TestParamInfo<const char*>& param) {
  std::string name = param.param;
  for (char& c : name)
    if (c == '.' || c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Locales, TurkishDesktop, ::testing::Values("tr_TR.UTF-8", "tr_TR.ISO-8859-9"), caseName);

}  // namespace
}  // namespace kovo::hostile
