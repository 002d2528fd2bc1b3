// The windows on an unlucky desktop (see desktop_main.cpp): a Turkish locale, whose C library
// lower-cases 'I' to itself or to the dotless i, and no Comic Neue.
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QTreeView>
#include <cctype>
#include <fstream>

#include "forms/dialogs.h"
#include "forms/qt/qt_dialogs.h"
#include "ico_builder.h"
#include "metafile_builder.h"
#include "ui_fixture.h"

namespace kovo::uitest {
namespace {

// Both tests share the files written here, all named x and told apart only by the case of their
// extension, so the folder must be on a case-sensitive file system. With the C.UTF-8 locale and no
// filter given, the runner leaves this suite out.
class TurkishDesktop : public UiTest {
 protected:
  // The photos x.<ext> in every letter case of every extension, and the kind each must load as.
  struct Photo {
    std::string path;
    Graphic::Kind kind;
  };
  // Writes 4 kinds times 8 spellings, 32 files. The bitmap's bytes are read back from a photo the
  // fixture writes; the other kinds are built in memory.
  std::vector<Photo> writePhotos() {
    const std::string bmp = writePhoto("x.bmp");
    std::ifstream in(bmp, std::ios::binary);
    const std::string bmpBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto chars = [](const std::vector<std::byte>& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); };
    const struct {
      std::string ext;
      Graphic::Kind kind;
      std::string bytes;
    } kinds[] = {{"bmp", Graphic::Kind::Bitmap, bmpBytes},
                 {"ico", Graphic::Kind::Icon, chars(test::buildIco({test::IconSpec{}}))},
                 {"wmf", Graphic::Kind::Metafile, chars(test::wmf1000x800().bytes())},
                 {"emf", Graphic::Kind::Metafile, chars(test::emf1000x800().bytes())}};
    std::vector<Photo> out;
    for (const auto& k : kinds) {
      // Bit i of the mask upper-cases letter i: mask 0 leaves "bmp", mask 5 (bits 0 and 2) gives
      // "BmP", mask 7 gives "BMP".
      for (unsigned mask = 0; mask < 8; ++mask) {
        std::string ext = k.ext;
        // Plain ASCII arithmetic, not toupper, so that 'i' becomes 'I' whatever the locale says.
        for (unsigned i = 0; i < 3; ++i)
          if (mask & (1u << i)) ext[i] = static_cast<char>(ext[i] - 'a' + 'A');
        const std::string path = dir.file("x." + ext);
        std::ofstream(path, std::ios::binary) << k.bytes;
        out.push_back({path, k.kind});
      }
    }
    return out;
  }
};

TEST_F(TurkishDesktop, EveryCaseOfEveryExtensionLoadsInThePreview) {
  // The program took the locale from the environment, and its rule is not ASCII's.
  ASSERT_NE(std::tolower('I'), 'i') << "the Turkish locale is not in effect";
  for (const Photo& photo : writePhotos()) {
    SCOPED_TRACE(photo.path);
    // The preview stays open from the photo before. The main window must take the focus back
    // first, or the wait below could end at once on the old preview.
    if (W(Form2)->isVisible()) {
      ASSERT_TRUE(focus(Form1));
    }
    retype(Form1->Edit7, photo.path);
    click(Form1->Button2);
    // A message box ends the wait too, so a photo that fails to load is reported with the box's
    // text instead of a timeout.
    ASSERT_TRUE(QTest::qWaitFor([this] { return W(Form2)->isActiveWindow() || !boxes.empty(); }, 2000));
    for (const SeenBox& b : boxes) {
      ADD_FAILURE() << b.text;
    }
    boxes.clear();
    const Graphic* g = Form2->Image2->picture().graphic();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind(), photo.kind);
  }
}

TEST_F(TurkishDesktop, TheDialogPreviewsEveryCaseOfEveryExtension) {
  const std::vector<Photo> photos = writePhotos();
  // The handler is set up before the click at the end that opens the dialog. An ASSERT in it
  // leaves only the handler, not the test.
  answerCancel([&](QFileDialog& fd) {
    auto* preview = fd.findChild<QLabel*>(QString::fromLatin1(forms::kPreviewName));
    ASSERT_NE(preview, nullptr);
    fd.setViewMode(QFileDialog::Detail);
    fd.setDirectory(QString::fromStdString(dir.path().string()));
    auto* tree = fd.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    // Every photo is listed under the first filter, then previewed when it becomes current.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) == int(photos.size()); }, 5000))
        << tree->model()->rowCount(tree->rootIndex()) << " rows";
    for (const Photo& photo : photos) {
      const std::string name = std::filesystem::path(photo.path).filename().string();
      SCOPED_TRACE(name);
      QModelIndex found;
      for (int r = 0; r < tree->model()->rowCount(tree->rootIndex()); ++r) {
        const QModelIndex i = tree->model()->index(r, 0, tree->rootIndex());
        // An exact comparison, since x.bmp and x.BMP are different rows.
        if (i.data().toString().toStdString() == name) found = i;
      }
      ASSERT_TRUE(found.isValid());
      // Emptied first, so that the picture of the previous photo cannot pass for this one's.
      preview->clear();
      tree->setCurrentIndex(found);
      EXPECT_FALSE(preview->pixmap().isNull());
    }
  });
  click(Form1->Button1);
}

class WithoutComicNeue : public UiTest {};

TEST_F(WithoutComicNeue, AboutOkIsTheBoldSans) {
  ASSERT_FALSE(QFontDatabase::hasFamily(QStringLiteral("Comic Neue"))) << "the test's fonts have Comic Neue";
  QFont sans(QStringLiteral("sans-serif"));
  sans.setStyleHint(QFont::SansSerif);
  sans.setPixelSize(27);
  sans.setBold(true);
  // QFontInfo tells the font actually found, not the one asked for, so both sides are compared
  // after substitution.
  const QFontInfo expected(sans);
  const QFontInfo ok(W(Form3->Button1)->font());
  EXPECT_EQ(ok.family().toStdString(), expected.family().toStdString());
  EXPECT_EQ(ok.styleName().toStdString(), expected.styleName().toStdString());
  EXPECT_FALSE(ok.styleName().contains(QStringLiteral("Italic"))) << ok.styleName().toStdString();
  EXPECT_TRUE(ok.bold());
  EXPECT_EQ(ok.pixelSize(), 27);
}

}  // namespace
}  // namespace kovo::uitest
