// Build-time helper: the program's icon for desktop environments, decoded by our own icon reader
// like the window icon, as an icon-theme folder tree:
//   OUT/NxN/apps/NAME.png       for N = 16, 32, 64, 128, 256
//   OUT/scalable/apps/NAME.svg  for every other size a launcher asks for
// The art is 32 by 32 pixels, so every picture keeps its pixels whole: 32 and up are whole
// multiples, 16 takes one pixel for every two by two, and the SVG is the pixels as squares,
// drawn with crisp edges at any size.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/qt/qt_text.h"
#include "graphics/error.h"
#include "graphics/file_access.h"
#include "graphics/ico_reader.h"

namespace {

// Every pixel N times as wide and as high.
QImage enlarged(const QImage& art, int n) {
  QImage out(art.width() * n, art.height() * n, QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, art.pixel(x / n, y / n));
  return out;
}

// How light a colour looks (ITU-R BT.601 weights), transparency lightest of all.
int lightness(QRgb c) { return qAlpha(c) == 0 ? 1000 * 256 : 299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c); }

// Half the size: each two by two block becomes the colour most of its pixels have; on a tie the
// darker one, so that the card's outline, one pixel thick on a lighter ground, stays closed.
QImage halved(const QImage& art) {
  QImage out(art.width() / 2, art.height() / 2, QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      std::map<QRgb, int> inBlock;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) ++inBlock[art.pixel(2 * x + dx, 2 * y + dy)];
      QRgb best = 0;
      int bestCount = 0;
      for (const auto& [colour, count] : inBlock)
        if (count > bestCount || (count == bestCount && lightness(colour) < lightness(best))) {
          best = colour;
          bestCount = count;
        }
      out.setPixel(x, y, best);
    }
  return out;
}

// The pixels as squares: each row's runs of one colour, and a run continued by the same run in
// the rows below it, are one rectangle. Transparent pixels are left out.
std::string svgOf(const QImage& art) {
  struct Run {
    int x, y, width, height;
    QRgb colour;
  };
  std::vector<Run> done;
  std::vector<Run> open;  // the runs of the row above, still growing downwards
  for (int y = 0; y < art.height(); ++y) {
    std::vector<Run> row;
    for (int x = 0; x < art.width();) {
      const QRgb c = art.pixel(x, y);
      int end = x + 1;
      while (end < art.width() && art.pixel(end, y) == c) ++end;
      if (qAlpha(c) != 0) row.push_back({x, y, end - x, 1, c});
      x = end;
    }
    std::vector<Run> next;
    for (Run r : row) {
      for (auto it = open.begin(); it != open.end(); ++it)
        if (it->x == r.x && it->width == r.width && it->colour == r.colour) {
          r = *it;
          ++r.height;
          open.erase(it);
          break;
        }
      next.push_back(r);
    }
    done.insert(done.end(), open.begin(), open.end());
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());

  std::string svg;
  char line[160];
  std::snprintf(line, sizeof line,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                "shape-rendering=\"crispEdges\">\n",
                art.width(), art.height(), art.width(), art.height());
  svg += line;
  for (const Run& r : done) {
    std::snprintf(line, sizeof line, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%02x%02x%02x\"", r.x,
                  r.y, r.width, r.height, qRed(r.colour), qGreen(r.colour), qBlue(r.colour));
    svg += line;
    if (qAlpha(r.colour) != 255) {
      std::snprintf(line, sizeof line, " fill-opacity=\"%.3f\"", qAlpha(r.colour) / 255.0);
      svg += line;
    }
    svg += "/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

bool makeFolder(const QString& folder) { return QDir().mkpath(folder); }

bool writePng(const QImage& image, const QString& folder, const QString& name) {
  return makeFolder(folder) && image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

bool writeSvg(const std::string& svg, const QString& folder, const QString& name) {
  if (!makeFolder(folder)) return false;
  QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".svg"));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(svg.data(), static_cast<qint64>(svg.size())) == static_cast<qint64>(svg.size()) &&
         file.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ICON.ico NAME OUT-FOLDER\n", argv[0]);
    return 1;
  }
  QImage art;
  try {
    art = kovo::forms::toQImage(kovo::decodeIco(kovo::readRegularFile(argv[1]))->image());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], kovo::errorBoxText(e.what()).c_str());
    return 1;
  }
  if (art.width() != 32 || art.height() != 32) {
    std::fprintf(stderr, "%s: %s: the icon art must be 32 by 32 pixels, not %d by %d\n", argv[0], argv[1],
                 art.width(), art.height());
    return 1;
  }
  for (int y = 0; y < art.height(); ++y)  // one transparent, whatever colour the mask hid
    for (int x = 0; x < art.width(); ++x)
      if (qAlpha(art.pixel(x, y)) == 0) art.setPixel(x, y, 0);
  const QString name = QString::fromLocal8Bit(argv[2]);
  const QString out = QString::fromLocal8Bit(argv[3]);
  auto folder = [&](const QString& size) { return out + QLatin1Char('/') + size + QStringLiteral("/apps"); };
  bool ok = writePng(halved(art), folder(QStringLiteral("16x16")), name);
  for (int n : {1, 2, 4, 8}) {
    const int size = 32 * n;
    ok = ok && writePng(enlarged(art, n), folder(QStringLiteral("%1x%1").arg(size)), name);
  }
  ok = ok && writeSvg(svgOf(art), folder(QStringLiteral("scalable")), name);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot write the icons into %s\n", argv[0], argv[3]);
    return 1;
  }
  return 0;
}
