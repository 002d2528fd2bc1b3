/*
 * Picks an installed font family for a metafile's face name and turns the metafile's character
 * codes into Unicode text. The two halves are joined by FontEncoding: chooseFace returns it beside
 * the family, and decodeText and decodeWideText take it to select the code table. The tables map
 * to Unicode characters, since the substitute families are not laid out in the original symbol
 * faces' code order. Family lookups go through one mutex-guarded cache in front of Qt's font
 * database, which needs a QGuiApplication, so textSupported() has to hold before a face is chosen.
 */
#include "fonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringDecoder>
#include <array>
#include <map>
#include <mutex>

#include "graphics/cp1252.h"
#include "metafile/gdi_constants.h"

namespace kovo::metafile {

// The cast yields null both for a missing application object and for a plain QCoreApplication, so
// both give false; a QApplication passes because it derives from QGuiApplication.
bool textSupported() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

namespace {

// Answers, including negative ones, are kept for the life of the process, so a font installed
// after its name was first asked about stays unseen. The key is the name as spelled, so two
// spellings differing in case are looked up separately.
bool installed(const QString& family) {
  static std::map<QString, bool> cache;
  static std::mutex m;
  // Held across the database query as well as the map access, so concurrent callers cannot change
  // the map under each other's iterator.
  std::lock_guard lock(m);
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  const bool have = QFontDatabase::hasFamily(family);
  cache[family] = have;
  return have;
}

// The names go from most to least wanted, and the list must not be empty because its first element
// is dereferenced below.
QString firstInstalled(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (installed(QString::fromLatin1(n))) return QString::fromLatin1(n);
  // With none installed the favourite is returned anyway, which leaves the substitution to Qt's
  // font matching; a returned name is therefore no proof that the family exists.
  return QString::fromLatin1(*names.begin());
}

QString sans() { return firstInstalled({"Liberation Sans", "DejaVu Sans", "Nimbus Sans"}); }
// Nimbus Roman is a Times design with Times New Roman's advances; Liberation Serif shares the
// advances too but not the design, most visibly in the italic that equations are set in.
QString serif() { return firstInstalled({"Nimbus Roman", "Liberation Serif", "DejaVu Serif"}); }
QString mono() { return firstInstalled({"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"}); }

}  // namespace

// The tests are substring matches and the first hit wins, so the special cases must stay above the
// general ones. "Arial Narrow" has to meet the narrow test before the arial one, and "DejaVu Sans
// Mono" the mono test before the sans one.
FaceChoice chooseFace(const QString& face, std::uint8_t pitchAndFamily) {
  // Patterns below must be written in lower case, as they are compared with this lowered copy.
  const QString f = face.trimmed().toLower();
  auto has = [&](const char* s) { return f.contains(QLatin1String(s)); };
  // A bare "symbol" must match the whole name. "Segoe UI Symbol" thus falls through to the segoe
  // test and keeps its Unicode encoding instead of being read through the Symbol table.
  if (f == QLatin1String("symbol") || has("mt symbol") || has("euclid symbol"))
    // Symbol is drawn as Times' companion: Nimbus Roman has Symbol's Greek and all but 25 of its
    // characters, mostly bracket pieces (Liberation Serif lacks 63), and what it lacks comes from
    // Qt's fallback, DejaVu. URW's Standard Symbols keeps its glyphs under the symbol encoding, not
    // Unicode, so is no use.
    return {firstInstalled({"Nimbus Roman", "Liberation Serif", "DejaVu Serif", "DejaVu Sans"}), FontEncoding::Symbol};
  if (has("wingding") || has("webding") || has("marlett") || has("zapf dingbats"))
    return {firstInstalled({"DejaVu Sans"}), FontEncoding::Wingdings};
  if (has("mt extra")) return {firstInstalled({"DejaVu Serif", "DejaVu Sans"}), FontEncoding::MtExtra};
  if (has("narrow")) return {firstInstalled({"Liberation Sans Narrow", "Nimbus Sans Narrow"}), FontEncoding::Unicode};
  // Carlito and Caladea share Calibri's and Cambria's advances, so text keeps its width.
  if (has("calibri") || f == QLatin1String("carlito"))
    return {firstInstalled({"Carlito", "Liberation Sans", "DejaVu Sans"}), FontEncoding::Unicode};
  // "Cambria Math" is kept out here and reaches the serif list through the broader cambria test
  // further down.
  if ((has("cambria") && !has("math")) || f == QLatin1String("caladea"))
    return {firstInstalled({"Caladea", "Liberation Serif", "DejaVu Serif"}), FontEncoding::Unicode};
  if (has("courier") || has("mono") || has("consol") || has("lucida console") || has("fixedsys") ||
      has("terminal"))
    return {mono(), FontEncoding::Unicode};
  // "serif" also occurs in sans names: "MS Sans Serif" lands here, and the inner check for "sans"
  // sends it to the sans list.
  if (has("times") || has("roman") || has("serif") || has("georgia") || has("cambria") || has("garamond") ||
      has("book antiqua") || has("palatino") || has("century") || has("bookman") || has("euclid") ||
      has("math"))
    return {f.contains(QLatin1String("sans")) ? sans() : serif(), FontEncoding::Unicode};
  if (has("comic")) return {firstInstalled({"Comic Neue", "Liberation Sans"}), FontEncoding::Unicode};
  // An empty name stops here, so its pitch and family bits are not consulted.
  if (has("arial") || has("helvetica") || has("sans") || has("tahoma") || has("verdana") || has("segoe") ||
      has("calibri") || has("trebuchet") || has("geneva") || has("system") || has("gothic") || f.isEmpty())
    return {sans(), FontEncoding::Unicode};
  // Only names that matched no pattern get this far, so an installed family such as Arial is still
  // replaced by the lists above. The name is passed with its original capitals.
  if (!f.isEmpty() && installed(face.trimmed())) return {face.trimmed(), FontEncoding::Unicode};
  // Unknown faces: the LOGFONT family bits or fixed pitch.
  const int family = pitchAndFamily & gdi::FfMask;
  if (family == gdi::FfRoman) return {serif(), FontEncoding::Unicode};
  // Roman was tested first, so a fixed-pitch face of the roman family gets the serif list, not the
  // monospaced one.
  if (family == gdi::FfModern || (pitchAndFamily & gdi::PitchMask) == gdi::FixedPitch) return {mono(), FontEncoding::Unicode};
  return {sans(), FontEncoding::Unicode};
}

// The 26 letter weights add up to 834 and the space has 166, 1000 together, so the division gives
// a true mean: a font whose advances are all 10 yields 10. Changing one weight means rebalancing
// the others.
double weightedAverageCharWidth(const QFontMetricsF& fm) {
  // Occurrences per thousand letters, a..z, then the space.
  static constexpr std::array<int, 26> kLetters = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6,  35, 20,
                                                   56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
  constexpr int kSpace = 166;
  double sum = kSpace * fm.horizontalAdvance(QLatin1Char(' '));
  for (std::size_t i = 0; i < kLetters.size(); ++i)
    sum += kLetters[i] * fm.horizontalAdvance(QLatin1Char(static_cast<char>('a' + i)));
  return sum / 1000.0;
}

namespace {

// The Symbol face's code page, 0x20..0xFF, as Unicode.
constexpr std::array<char16_t, 224> kSymbol = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0020,
    // 0x80..0x9F are unused
    0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
    0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
    0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0020, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0020,
};

char16_t symbolChar(unsigned code) {
  // The table starts at 0x20, so this check also keeps the index in range. Code 0x61 reads entry
  // 65, U+03B1 (alpha).
  if (code < 0x20 || code > 0xFF) return u' ';
  return kSymbol[code - 0x20];
}

// The few Wingdings shapes that turn up as bullets and check marks; others show as a bullet.
char16_t wingdingChar(unsigned code) {
  switch (code) {
    // Needs its own case, or the default would turn the spaces between words into bullets.
    case 0x20: return u' ';
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x6F: return 0x25A1;
    case 0x71: return 0x2751;
    case 0x75: return 0x25C6;
    case 0x76: return 0x2756;
    case 0x77: return 0x25C6;
    case 0x9F: return 0x2022;
    case 0xA7: return 0x25AA;
    case 0xA8: return 0x25FB;
    case 0xD8: return 0x27A2;
    case 0xE0: return 0x2192;
    case 0xE8: return 0x2794;
    case 0xF0: return 0x21E8;
    case 0xFB: return 0x2717;
    case 0xFC: return 0x2713;
    case 0xFE: return 0x2612;
    default: return 0x2022;
  }
}

// MathType's MT Extra: the whole characters it holds. Its bracket and brace pieces have no Unicode
// character of their own and show as nothing, as do codes it does not fill; the accents are the
// spacing forms, since there is no base character to combine with.
char16_t mtExtraChar(unsigned code) {
  switch (code) {
    case 0x23: return 0x0060;
    case 0x24: return 0x02C6;
    case 0x25: return 0x02DC;
    case 0x26: return 0x02D9;
    case 0x43: return 0x2210;
    case 0x44: return 0x019B;
    case 0x49: return 0x2229;
    case 0x4B: return 0x2026;
    case 0x4C: return 0x22EF;
    case 0x4D: return 0x22EE;
    case 0x4E: return 0x22F0;
    case 0x4F: return 0x22F1;
    case 0x51: return 0x2235;
    case 0x55: return 0x222A;
    case 0x60: return 0x2035;
    case 0x61: return 0x21A6;
    case 0x62: return 0x2195;
    case 0x63: return 0x21D5;
    case 0x6C: return 0x2113;
    // A space, not nothing, so the decoded string keeps one character for each code.
    default: return u' ';
  }
}

// The default branch serves Unicode as well as Symbol: decodeText comes here with Unicode when the
// character set is Symbol but the face name was not recognised as a symbol face.
char16_t encodedChar(FontEncoding enc, unsigned code) {
  switch (enc) {
    case FontEncoding::Wingdings: return wingdingChar(code);
    case FontEncoding::MtExtra: return mtExtraChar(code);
    default: return symbolChar(code);
  }
}

// Maps a LOGFONT character set to a codec name for QStringDecoder. Null means no special codec,
// which sends decodeText to its cp1252 fallback.
const char* codecFor(std::uint8_t charset) {
  switch (charset) {
    case 238: return "windows-1250";
    case 204: return "windows-1251";
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 163: return "windows-1258";
    case 222: return "windows-874";
    case 128: return "Shift_JIS";
    case 134: return "GBK";
    case 136: return "Big5";
    case 129: return "EUC-KR";
    case 255: return "IBM437";
    default: return nullptr;
  }
}

}  // namespace

QString decodeText(std::span<const std::uint8_t> bytes, std::uint8_t charset, FontEncoding enc) {
  QString out;
  // Either sign is enough: a symbol face overrides whatever character set the font names, and the
  // Symbol character set overrides an ordinary face.
  if (enc != FontEncoding::Unicode || charset == gdi::SymbolCharset) {
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::uint8_t b : bytes) out.append(QChar(encodedChar(enc, b)));
    return out;
  }
  if (const char* name = codecFor(charset)) {
    QStringDecoder dec(name);
    // Which codecs exist beyond the Unicode ones and Latin-1 depends on how Qt was built, so an
    // unknown name is an expected case and falls through to cp1252.
    if (dec.isValid()) {
      // decode() returns a lazy object, and assigning it to a QString runs the conversion. Holding
      // the result in an auto variable would make hasError() answer before anything was decoded.
      out = dec.decode(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
      // One malformed sequence discards the whole result, and the text is decoded again as cp1252
      // rather than mixing the two.
      if (!dec.hasError()) return out;
    }
  }
  std::string s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return QString::fromStdString(kovo::cp1252ToUtf8(s));
}

QString decodeWideText(std::span<const char16_t> chars, FontEncoding enc) {
  QString out;
  out.reserve(static_cast<qsizetype>(chars.size()));
  for (char16_t c : chars) {
    // For a symbol face 0x0061 and 0xF061 mean the same code, 0x61, which the Symbol table turns
    // into U+03B1. Characters outside both ranges, such as a real U+03B1, are already Unicode and
    // pass unchanged.
    if (enc != FontEncoding::Unicode && (c < 0x100 || (c >= 0xF020 && c <= 0xF0FF))) {
      const unsigned code = c & 0xFF;
      out.append(QChar(encodedChar(enc, code)));
    } else if (c >= 0xF020 && c <= 0xF0FF) {
      // An ordinary face has no glyph table for the private-use range, so only the low byte is
      // kept: U+F0B7 becomes U+00B7.
      out.append(QChar(static_cast<char16_t>(c & 0xFF)));
    } else {
      // Surrogate pairs survive, because both halves are copied in turn into a UTF-16 string.
      out.append(QChar(c));
    }
  }
  return out;
}

}  // namespace kovo::metafile
