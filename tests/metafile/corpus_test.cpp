// The corpus: every WMF and EMF rendered at its reference's size and scored against both peers'
// renderings (see similarity.h for the measure); every damaged file fails cleanly or plays.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "graphics/canvas.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "metafile/metafile_graphic.h"
#include "metafile/player_setup.h"
#include "similarity.h"

namespace kovo::metafile::test {

namespace fs = std::filesystem;

namespace {

fs::path corpus() { return fs::path(KOVO_CORPUS_DIR); }

QImage render(const Graphic& g, int w, int h) {
  Bitmap bmp(w, h, clWhite);
  Canvas canvas(bmp);
  g.draw(canvas, Rect{0, 0, w, h});
  QImage img(reinterpret_cast<const uchar*>(bmp.data()), w, h, static_cast<qsizetype>(bmp.bytesPerLine()),
             QImage::Format_RGB32);
  return img.copy();
}

// Our rendering against the LibreOffice one: cropped to the ink the same way, at its size.
double scoreAgainstCropped(const QImage& ours, const QImage& ref) {
  const QImage crop = cropToInk(ours);
  if (crop.isNull()) return 0;
  return similarity(ref, crop.scaled(ref.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

struct Scored {
  std::string name;
  double inkscape = -1, libreoffice = -1;
  QImage ours;          // at the Inkscape reference's size; null when the file does not load
  QImage inkscapeRef;   // null when absent
  QImage libreofficeRef;
  double best() const { return std::max(inkscape, libreoffice); }
  // The best score that another rendering of this file, at ours' size, gets against the peers
  // (against the Inkscape one only, when `withLibreOffice` is false).
  double bestFor(const QImage& img, bool withLibreOffice) const {
    double b = -1;
    if (!inkscapeRef.isNull()) b = similarity(inkscapeRef, img);
    if (withLibreOffice && !libreofficeRef.isNull()) b = std::max(b, scoreAgainstCropped(img, libreofficeRef));
    return b;
  }
};

std::vector<Scored> scoreFolder(const std::string& folder) {
  setUpMetafilePlayer();
  std::vector<Scored> out;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus() / folder))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  const fs::path outDir = fs::path(KOVO_MF_OUT_DIR) / folder;
  fs::create_directories(outDir);
  for (const fs::path& f : files) {
    Scored s;
    s.name = f.filename().string();
    const std::string stem = f.stem().string();
    const QImage ink(QString::fromStdString((corpus() / folder / "ref" / (stem + ".png")).string()));
    const QImage lo(QString::fromStdString((corpus() / folder / "ref-lo" / (stem + ".png")).string()));
    Picture pic;
    try {
      pic.LoadFromFile(f.string());
    } catch (const Exception& e) {
      std::printf("  %-40s does not load: %s\n", s.name.c_str(), e.what());
      s.inkscape = s.libreoffice = 0;
      out.push_back(s);
      continue;
    }
    int w = 320, h = 320;
    if (!ink.isNull()) {
      w = ink.width(), h = ink.height();
    } else if (pic.width() > 0) {
      h = std::clamp(320 * pic.height() / std::max(1, pic.width()), 1, 2000);
    }
    s.ours = render(*pic.graphic(), w, h);
    s.inkscapeRef = ink;
    s.libreofficeRef = lo;
    if (!ink.isNull()) s.inkscape = similarity(ink, s.ours);
    if (!lo.isNull()) s.libreoffice = scoreAgainstCropped(s.ours, lo);
    s.ours.save(QString::fromStdString((outDir / (stem + ".png")).string()));
    out.push_back(s);
  }
  std::ofstream tsv(outDir / "scores.tsv");
  tsv << "file\tinkscape\tlibreoffice\tbest\tmatch\n";
  for (const Scored& s : out)
    tsv << s.name << '\t' << s.inkscape << '\t' << s.libreoffice << '\t' << s.best() << '\t'
        << (s.best() >= kMatch ? "yes" : "no") << '\n';
  return out;
}

// The share of files that match a peer, with the scores' spread and the files that do not.
double report(const std::string& folder, const std::vector<Scored>& scores, double floor) {
  int buckets[10] = {};
  int matched = 0;
  for (const Scored& s : scores) {
    const double b = std::clamp(s.best(), 0.0, 0.9999);
    ++buckets[static_cast<int>(b * 10)];
    if (s.best() >= kMatch) ++matched;
    else std::printf("  no match: %-40s inkscape %.3f libreoffice %.3f\n", s.name.c_str(), s.inkscape, s.libreoffice);
  }
  const double pct = 100.0 * matched / double(scores.size());
  const double needed = std::ceil(floor * double(scores.size()) / 100.0);
  std::printf("%s: %d of %zu match (%.1f%%); floor %.1f%% (%.0f files, %.0f below today's); best score per file:\n",
              folder.c_str(), matched, scores.size(), pct, floor, needed, double(matched) - needed);
  for (int i = 9; i >= 0; --i) std::printf("  %.1f-%.1f  %3d\n", i / 10.0, (i + 1) / 10.0, buckets[i]);
  return pct;
}

bool haveCorpus(const std::string& folder) { return fs::is_directory(corpus() / folder); }

// The share of files that must match a peer: three files below today's figure (WMF 118 of 122,
// EMF 89 of 101, with the tests' font set), so that a change of a file's score at the match line
// is not a red suite, while a regression of the player over several files is; the aim is 90% of
// each. FloorsFailBrokenPlayers shows that a player drawing wrong stays below them.
constexpr double kWmfFloor = 94.0;
constexpr double kEmfFloor = 85.0;

// Renderings of a drawing that are wrong on purpose: the measure must score them below the match.
std::vector<std::pair<std::string, QImage>> wrongRenderings(const QImage& ok) {
  const int w = ok.width(), h = ok.height();
  std::vector<std::pair<std::string, QImage>> wrong;
  QImage blank(ok.size(), QImage::Format_RGB32);
  blank.fill(Qt::white);
  wrong.emplace_back("blank", blank);
  QImage shifted = blank.copy();
  {
    const int dx = std::max(4, w / 8);
    for (int y = 0; y < h; ++y)
      for (int x = dx; x < w; ++x) shifted.setPixel(x, y, ok.pixel(x - dx, y));
  }
  wrong.emplace_back("shifted", shifted);
  QImage scaled = blank.copy();
  {
    const QImage small = ok.scaled(w * 3 / 4, h * 3 / 4);
    for (int y = 0; y < small.height(); ++y)
      for (int x = 0; x < small.width(); ++x) scaled.setPixel(x + w / 8, y + h / 8, small.pixel(x, y));
  }
  wrong.emplace_back("scaled", scaled);
  // Recoloured: every coloured ink pixel's channels rotated (R->G->B), grey and black ink red.
  QImage recoloured = ok.copy();
  bool changed = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = ok.pixel(x, y);
      if (c == qRgb(255, 255, 255)) continue;
      QRgb n = qRgb(qBlue(c), qRed(c), qGreen(c));
      if (std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) < 60)
        n = qRgb(230, 0, 0);
      if (n != c) changed = true;
      recoloured.setPixel(x, y, n);
    }
  if (changed) wrong.emplace_back("recoloured", recoloured);
  return wrong;
}

struct CorpusFloor {
  const char* folder;
  double floor;
};
constexpr CorpusFloor kFloors[] = {{"wmf", kWmfFloor}, {"emf", kEmfFloor}};

}  // namespace

TEST(MetafileCorpus, WmfFilesMatchAPeer) {
  if (!haveCorpus("wmf")) GTEST_SKIP() << "metafile corpus not found at " << corpus() << "/wmf";
  const double pct = report("wmf", scoreFolder("wmf"), kWmfFloor);
  EXPECT_GE(pct, kWmfFloor);
}

TEST(MetafileCorpus, EmfFilesMatchAPeer) {
  if (!haveCorpus("emf")) GTEST_SKIP() << "metafile corpus not found at " << corpus() << "/emf";
  const double pct = report("emf", scoreFolder("emf"), kEmfFloor);
  EXPECT_GE(pct, kEmfFloor);
}

// The floors against players that draw wrong: one that draws every file of a folder blank,
// shifted, scaled or recoloured (made from our renderings as below) would match fewer files than
// the floor asks. The LibreOffice references are cropped to their ink, and so is ours before it
// is compared with them: that comparison sees no place or size, so a shifted or a scaled player
// is measured against the Inkscape references, blank and recoloured ones against both peers.
TEST(MetafileCorpus, FloorsFailBrokenPlayers) {
  struct Broken {
    const char* kind;
    bool withLibreOffice;
  };
  constexpr Broken kBroken[] = {{"blank", true}, {"recoloured", true}, {"shifted", false}, {"scaled", false}};
  for (const CorpusFloor& f : kFloors) {
    if (!haveCorpus(f.folder)) GTEST_SKIP() << "metafile corpus not found at " << corpus() << "/" << f.folder;
    const std::vector<Scored> scores = scoreFolder(f.folder);
    std::map<std::string, int> matched;
    for (const Scored& s : scores) {
      if (s.ours.isNull()) continue;
      for (const auto& [kind, img] : wrongRenderings(s.ours))
        for (const Broken& b : kBroken)
          if (kind == b.kind && s.bestFor(img, b.withLibreOffice) >= kMatch) ++matched[kind];
    }
    for (const Broken& b : kBroken) {
      const double pct = 100.0 * matched[b.kind] / double(scores.size());
      std::printf("  %s drawn %-10s %3d of %zu would match %s (%.1f%%), floor %.1f%%\n", f.folder, b.kind,
                  matched[b.kind], scores.size(), b.withLibreOffice ? "a peer    " : "Inkscape's", pct, f.floor);
      EXPECT_LT(pct, f.floor) << f.folder << " drawn " << b.kind;
    }
  }
}

// The measure itself, on real drawings: our matching renderings, made wrong on purpose, must fall
// below the match line against the same reference.
TEST(MetafileCorpus, WrongRenderingsScoreBelowTheMatchLine) {
  if (!haveCorpus("wmf") || !haveCorpus("emf")) GTEST_SKIP() << "metafile corpus not found at " << corpus();
  int tried = 0, rejected = 0;
  std::map<std::string, std::pair<int, int>> byKind;
  std::map<std::string, double> highest;
  for (const char* folder : {"wmf", "emf"}) {
    for (const Scored& s : scoreFolder(folder)) {
      if (s.inkscapeRef.isNull() || s.inkscape < kMatch) continue;
      const auto wrong = wrongRenderings(s.ours);
      for (const auto& [kind, img] : wrong) {
        const double sc = similarity(s.inkscapeRef, img);
        ++tried, ++byKind[kind].first;
        highest[kind] = std::max(highest[kind], sc);
        if (sc < kMatch) ++rejected, ++byKind[kind].second;
      }
    }
  }
  for (const auto& [kind, n] : byKind)
    std::printf("  %-10s %d of %d rejected, highest score %.3f\n", kind.c_str(), n.second, n.first, highest[kind]);
  ASSERT_GT(tried, 0);
  EXPECT_GE(rejected, tried * 95 / 100) << rejected << " of " << tried << " wrong renderings rejected";
}

// Damaged and hostile files: the metafile error, or a playback that ends.
TEST(MetafileCorpus, DamagedFilesFailCleanlyOrPlay) {
  if (!haveCorpus("wmf-bad") || !haveCorpus("emf-bad")) GTEST_SKIP() << "metafile corpus not found at " << corpus();
  setUpMetafilePlayer();
  int failed = 0, played = 0;
  for (const char* folder : {"wmf-bad", "emf-bad"})
    for (const auto& e : fs::directory_iterator(corpus() / folder)) {
      if (!e.is_regular_file()) continue;
      Picture pic;
      try {
        pic.LoadFromFile(e.path().string());
      } catch (const InvalidGraphic& err) {
        EXPECT_STREQ(err.what(), kMetafileInvalid) << e.path();
        ++failed;
        continue;
      }
      ASSERT_EQ(pic.graphic()->kind(), Graphic::Kind::Metafile);
      for (auto [w, h] : {std::pair{92, 116}, std::pair{1000, 700}}) {
        Bitmap bmp(w, h, clWhite);
        Canvas canvas(bmp);
        pic.graphic()->draw(canvas, Rect{0, 0, w, h});
      }
      ++played;
    }
  std::printf("damaged files: %d refused, %d played\n", failed, played);
  EXPECT_GT(failed + played, 0);
}

}  // namespace kovo::metafile::test
