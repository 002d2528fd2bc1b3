#include <gtest/gtest.h>
#include <sys/stat.h>

#include "graphics/bmp_writer.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "temp_dir.h"

namespace kovo {
namespace {

std::string loadError(Picture& p, const std::string& path) {
  try {
    p.LoadFromFile(path);
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

std::vector<std::byte> smallBmp(Color c) { return encodeBmp(Bitmap(3, 2, c)); }

}  // namespace

TEST(PictureLoad, ChoosesTheKindByTheExtensionAfterTheLastDot) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* error;  // empty: loads
  } cases[] = {
      {"photo.bmp", ""},
      {"PHOTO.BMP", ""},
      {"photo.Bmp", ""},
      {"my.photo.bmp", ""},
      {"photo.png", "Unknown picture file extension (.png)"},
      {"photo.bmp.txt", "Unknown picture file extension (.txt)"},
      {"photo.", "Unknown picture file extension (.)"},
      {"photo", "Unknown picture file extension (.)"},
      {"photo.ico", "Icon image is not valid"},      // BMP bytes are no icon
      {"photo.emf", "Metafile is not valid"},
      {"photo.WMF", "Metafile is not valid"},
      // The extension is the file's own: a dot in a folder's name starts none.
      {"photos.bmp/photo", "Unknown picture file extension (.)"},
      {"photos.bmp/photo.txt", "Unknown picture file extension (.txt)"},
      {"photos.v2/photo.bmp", ""},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(c.name)).parent_path());
    test::writeAll(dir.file(c.name), smallBmp(clRed));
    Picture p;
    EXPECT_EQ(loadError(p, dir.file(c.name)), c.error) << c.name;
    EXPECT_EQ(p.empty(), *c.error != '\0') << c.name;
  }
}

TEST(PictureLoad, EmptyPathFailsOnItsExtensionBeforeTouchingTheDisk) {
  Picture p;
  EXPECT_EQ(loadError(p, ""), "Unknown picture file extension (.)");
}

TEST(PictureLoad, MissingOrSpecialFilesCannotBeOpened) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("folder.bmp"));
  ASSERT_EQ(mkfifo(dir.file("pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.file("nowhere.bmp"), dir.file("broken.bmp"));
  const std::string cases[] = {
      "C:\\windows\\nuvole.bmp", dir.file("missing.bmp"), dir.file("folder.bmp"), dir.file("pipe.bmp"),
      dir.file("broken.bmp"),    "/dev/zero.bmp",
  };
  for (const auto& path : cases) {
    Picture p;
    EXPECT_EQ(loadError(p, path), "Cannot open file " + path);
  }
}

TEST(PictureLoad, KeepsThePreviousGraphicWhenLoadingFails) {
  test::TempDir dir;
  test::writeAll(dir.file("good.bmp"), smallBmp(clRed));
  test::writeText(dir.file("bad.bmp"), "BM not really");
  Picture p;
  p.LoadFromFile(dir.file("good.bmp"));
  const Graphic* before = p.graphic();
  for (const std::string& path : {dir.file("bad.bmp"), dir.file("gone.bmp"), std::string("x.gif")}) {
    EXPECT_NE(loadError(p, path), "");
    EXPECT_EQ(p.graphic(), before);
  }
  EXPECT_EQ(loadError(p, dir.file("bad.bmp")), "Bitmap image is not valid");
}

TEST(PictureLoad, LoadedBitmapHasTheFilesPixels) {
  test::TempDir dir;
  Bitmap b(3, 2, clWhite);
  b.setPixel(0, 0, rgb(1, 2, 3));
  b.setPixel(2, 1, rgb(200, 100, 0));
  saveBmp(b, dir.file("p.bmp"));
  Picture p;
  p.LoadFromFile(dir.file("p.bmp"));
  ASSERT_EQ(p.graphic()->kind(), Graphic::Kind::Bitmap);
  EXPECT_EQ(dynamic_cast<const BitmapGraphic&>(*p.graphic()).toBitmap(), b);
}

}  // namespace kovo
