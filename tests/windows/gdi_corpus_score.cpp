// The metafile corpus as Windows' GDI draws it (cardtool.exe under Wine), scored on the Linux side
// against the same two peers and with the same measure as the corpus test (tests/metafile), since
// the measure is built on QtGui, which the Windows build lacks.
//   gdi_corpus_score plan CORPUS              one line per file: folder/name, width, height
//   gdi_corpus_score score CORPUS RENDERINGS  scores RENDERINGS/folder/name.bmp, checks the floors
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/error.h"
#include "graphics/picture.h"
#include "metafile/player_setup.h"
#include "similarity.h"

namespace fs = std::filesystem;
using namespace kovo;
using namespace kovo::metafile::test;

namespace {

// The share of files that must match a peer as GDI draws them under Wine: three files below
// what was measured (WMF 104 of 122, EMF 49 of 101). Wine's GDI is not Windows': it draws the
// Symbol face as boxes where the font is missing, its text faint and ragged on these machines,
// and several EMF charts stretched from the frame that Qt's player and both peers agree on.
constexpr double kWmfFloor = 82.5;
constexpr double kEmfFloor = 45.5;

const char* const kFolders[] = {"wmf", "emf"};

std::vector<fs::path> files(const fs::path& corpus, const char* folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(corpus / folder))
    if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

QImage load(const fs::path& p) { return QImage(QString::fromStdString(p.string())); }

int plan(const fs::path& corpus) {
  metafile::setUpMetafilePlayer();  // for the pictures' sizes only
  for (const char* folder : kFolders)
    for (const fs::path& f : files(corpus, folder)) {
      const QImage ink = load(corpus / folder / "ref" / (f.stem().string() + ".png"));
      Picture pic;
      try {
        pic.LoadFromFile(f.string());
      } catch (const Exception&) {
        continue;  // does not load on either system: the loader is the same
      }
      int w = 320, h = 320;
      if (!ink.isNull()) {
        w = ink.width(), h = ink.height();
      } else if (pic.width() > 0) {
        h = std::clamp(320 * pic.height() / std::max(1, pic.width()), 1, 2000);
      }
      std::printf("%s/%s\t%dx%d\n", folder, f.filename().string().c_str(), w, h);
    }
  return 0;
}

double againstCropped(const QImage& ours, const QImage& ref) {
  const QImage crop = cropToInk(ours);
  if (crop.isNull()) return 0;
  return similarity(ref, crop.scaled(ref.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

int score(const fs::path& corpus, const fs::path& renderings) {
  bool ok = true;
  for (const char* folder : kFolders) {
    int matched = 0, total = 0;
    for (const fs::path& f : files(corpus, folder)) {
      ++total;
      const std::string stem = f.stem().string();
      const QImage ours = load(renderings / folder / (f.filename().string() + ".bmp"));
      const QImage ink = load(corpus / folder / "ref" / (stem + ".png"));
      const QImage lo = load(corpus / folder / "ref-lo" / (stem + ".png"));
      double a = -1, b = -1;
      if (!ours.isNull()) {
        const QImage rgb = ours.convertToFormat(QImage::Format_RGB32);
        if (!ink.isNull()) a = similarity(ink, rgb);
        if (!lo.isNull()) b = againstCropped(rgb, lo);
      }
      if (std::max(a, b) >= kMatch) {
        ++matched;
      } else {
        std::printf("  no match: %-40s inkscape %.3f libreoffice %.3f%s\n", f.filename().string().c_str(), a, b,
                    ours.isNull() ? " (no rendering)" : "");
      }
    }
    const double pct = total ? 100.0 * matched / total : 0;
    const double floor = std::string(folder) == "wmf" ? kWmfFloor : kEmfFloor;
    std::printf("%s drawn by GDI under Wine: %d of %d match a peer (%.1f%%); floor %.1f%%\n", folder, matched, total,
                pct, floor);
    if (pct < floor) ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "plan") return plan(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "score") return score(argv[2], argv[3]);
  std::fprintf(stderr, "usage: gdi_corpus_score plan CORPUS | score CORPUS RENDERINGS\n");
  return 2;
}
