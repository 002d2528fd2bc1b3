#include "qt_fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "outline_fonts.h"
#include "qt_text.h"

namespace kovo::forms {

namespace {

bool g_registered = false;

void addFace(std::span<const std::byte> ttf, const char* style) {
  // Qt copies the bytes into its own database entry.
  const QByteArray data(reinterpret_cast<const char*>(ttf.data()), static_cast<qsizetype>(ttf.size()));
  const int id = QFontDatabase::addApplicationFontFromData(data);
  if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kOutlineFamily)))
    throw std::runtime_error(std::string("the outline face ") + kOutlineFamily + " " + style + " is not a usable font");
}

QFont makeFont(const FontDef& f) {
  QFont q;
  if (f.name == "Comic Sans MS") {
    q.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"), QStringLiteral("Comic Relief")});
    // Without any of them the desktop's bold sans: fontconfig's "cursive" is a calligraphic
    // italic (URW's Z003 here), nothing like a comic hand.
    q.setStyleHint(QFont::SansSerif);
  } else if (f.name == "MS Sans Serif") {
    q.setFamily(QLatin1String(kOutlineFamily));
    q.setStyleHint(QFont::SansSerif);
    // Every glyph is whole pixels at the layout's size: antialiasing would only add grey at
    // fractional scales, and hinting would move the squares off the pixel grid.
    q.setStyleStrategy(QFont::NoAntialias);
    q.setHintingPreference(QFont::PreferNoHinting);
  } else {
    q.setFamily(toQt(f.name));
  }
  q.setPixelSize(std::abs(f.height));
  q.setBold(f.bold);
  return q;
}

}  // namespace

void registerOutlineFaces(std::span<const std::byte> regular, std::span<const std::byte> bold) {
  addFace(regular, "Regular");
  addFace(bold, "Bold");
}

void registerOutlineFaces() {
  if (g_registered) return;
  registerOutlineFaces(res::fontRegularTtf(), res::fontBoldTtf());
  g_registered = true;
}

QFont qtFont(const FontDef& f) {
  // Copies of one QFont share its resolved engine; every control of a window gets the same one.
  struct Made {
    std::string name;
    int height;
    bool bold;
    QFont font;
  };
  static std::vector<Made> made;
  for (const Made& m : made)
    if (m.name == f.name && m.height == f.height && m.bold == f.bold) return m.font;
  made.push_back({std::string(f.name), f.height, f.bold, makeFont(f)});
  return made.back().font;
}


}  // namespace kovo::forms
