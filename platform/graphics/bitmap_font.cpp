#include "bitmap_font.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>

#include "cp1252.h"

namespace kovo::res {
std::span<const std::byte> fontRegularBdf();
std::span<const std::byte> fontBoldBdf();
}  // namespace kovo::res

namespace kovo {
namespace {

// The first few words of a line; no line the parser reads needs more than five.
struct Words {
  std::array<std::string_view, 5> word;
  std::size_t count = 0;
};

// Per byte: 1 for the blanks that separate words, 2 + the value for a hex digit, 0 otherwise.
// One lookup a character, since every start of the program reads both fonts.
constexpr std::array<std::uint8_t, 256> kCharClass = [] {
  std::array<std::uint8_t, 256> t{};
  t[' '] = t['\t'] = t['\r'] = 1;
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<std::uint8_t>(2 + c);
  for (int c = 0; c < 6; ++c) t['A' + c] = t['a' + c] = static_cast<std::uint8_t>(12 + c);
  return t;
}();

bool isBlank(char c) { return kCharClass[static_cast<unsigned char>(c)] == 1; }

// The first word of `line`; `rest` is what follows it.
std::string_view firstWord(std::string_view line, std::string_view& rest) {
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  std::size_t j = i;
  while (j < line.size() && !isBlank(line[j])) ++j;
  rest = line.substr(j);
  return line.substr(i, j - i);
}

// The key and up to four words after it; only the few keys with fields need them.
void splitWords(std::string_view key, std::string_view rest, Words& out) {
  out.count = 0;
  out.word[out.count++] = key;
  while (out.count < out.word.size()) {
    const std::string_view w = firstWord(rest, rest);
    if (w.empty()) break;
    out.word[out.count++] = w;
  }
}

long toNumber(std::string_view s, int base = 10) {
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size()) throw std::runtime_error("BDF: bad number " + std::string(s));
  return v;
}

// The keys the parser acts on.
enum class Key { Other, DefaultChar, StartChar, Encoding, DWidth, Bbx, Bitmap, EndChar };

Key classify(std::string_view key) {
  switch (key.size()) {
    case 3: return key == "BBX" ? Key::Bbx : Key::Other;
    case 6: return key == "DWIDTH" ? Key::DWidth : key == "BITMAP" ? Key::Bitmap : Key::Other;
    case 7: return key == "ENDCHAR" ? Key::EndChar : Key::Other;
    case 8: return key == "ENCODING" ? Key::Encoding : Key::Other;
    case 9: return key == "STARTCHAR" ? Key::StartChar : Key::Other;
    case 12: return key == "DEFAULT_CHAR" ? Key::DefaultChar : Key::Other;
    default: return Key::Other;
  }
}

// How many numbers after the key the parser reads.
std::size_t fieldsOf(Key k) {
  if (k == Key::Bbx) return 4;
  return k == Key::DefaultChar || k == Key::Encoding || k == Key::DWidth ? 1 : 0;
}

// Reads `n` plain decimal fields (blanks, an optional minus, one to nine digits) after the key,
// as the fonts write them; false for anything else, which the general reader then takes.
bool plainFields(std::string_view rest, std::size_t n, std::array<long, 5>& out) {
  std::size_t i = 0;
  for (std::size_t f = 1; f <= n; ++f) {
    const std::size_t start = i;
    while (i < rest.size() && isBlank(rest[i])) ++i;
    if (i == start) return false;
    const bool negative = i < rest.size() && rest[i] == '-';
    if (negative) ++i;
    long v = 0;
    std::size_t digits = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i, ++digits) {
      if (digits == 9) return false;  // longer ones go the general way, which checks their range
      v = v * 10 + (rest[i] - '0');
    }
    if (digits == 0 || (i < rest.size() && !isBlank(rest[i]))) return false;
    out[f] = negative ? -v : v;
  }
  return true;
}

struct ParsedGlyph {
  long code = -1;
  int advance = 0;
  int width = 0, height = 0, xOffset = 0, yOffset = 0;
  std::uint32_t firstRow = 0, rowCount = 0;  // in the parse's row pool
};

// A glyph row as the fonts write it: one to eight hex digits, then only blanks up to the end of
// the line. Sets `next` to the start of the following line. Anything else is left to the general
// line reader, which gives the same rows and the same errors.
bool plainHexRow(const char* p, const char* end, std::uint32_t& bits, const char*& next) {
  std::uint32_t v = 0;
  const char* q = p;
  while (q < end && q - p <= 8) {
    const std::uint32_t cls = kCharClass[static_cast<unsigned char>(*q)];
    if (cls < 2) break;
    v = v << 4 | (cls - 2);
    ++q;
  }
  const auto digits = q - p;
  if (digits < 1 || digits > 8) return false;
  while (q < end && isBlank(*q)) ++q;
  if (q < end && *q != '\n') return false;
  bits = v << (32 - 4 * digits);  // rows are padded to whole bytes; left-align in 32 bits
  next = q < end ? q + 1 : end;
  return true;
}

}  // namespace

// One pass over the text without per-line allocations: every start of the program parses both
// weights, so the glyph rows (most of the lines) and the plain numeric fields take short paths of
// their own. Every glyph is kept (a font may name its default glyph after the glyphs), and a
// later glyph with the same code replaces an earlier one.
BitmapFont BitmapFont::parseBdf(std::string_view bdf) {
  std::vector<ParsedGlyph> glyphs;
  std::vector<std::uint32_t> pool;
  std::vector<std::uint32_t> rows;  // the current glyph's rows
  glyphs.reserve(bdf.size() / 128);
  pool.reserve(bdf.size() / 8);
  long defaultChar = -1;
  ParsedGlyph cur;
  bool inBitmap = false;
  const char* const text = bdf.data();
  const char* const textEnd = text + bdf.size();
  std::size_t pos = 0;
  Words words;
  while (pos < bdf.size()) {
    if (inBitmap) {
      std::uint32_t bits = 0;
      const char* next = nullptr;
      if (plainHexRow(text + pos, textEnd, bits, next)) {
        rows.push_back(bits);
        pos = static_cast<std::size_t>(next - text);
        continue;
      }
    }
    std::size_t end = bdf.find('\n', pos);
    if (end == std::string_view::npos) end = bdf.size();
    std::string_view rest;
    const std::string_view key = firstWord(bdf.substr(pos, end - pos), rest);
    pos = end + 1;
    if (key.empty()) continue;
    const Key k = classify(key);
    std::array<long, 5> fields{};
    const bool plain = !inBitmap && plainFields(rest, fieldsOf(k), fields);
    words.count = 0;
    auto arg = [&](std::size_t i) {
      if (plain) return fields[i];
      if (words.count == 0) splitWords(key, rest, words);
      if (i >= words.count) throw std::runtime_error("BDF: missing field after " + std::string(key));
      return toNumber(words.word[i]);
    };
    if (inBitmap) {
      if (k == Key::EndChar) {
        inBitmap = false;
        if (cur.code >= 0) {
          cur.firstRow = static_cast<std::uint32_t>(pool.size());
          cur.rowCount = static_cast<std::uint32_t>(rows.size());
          pool.insert(pool.end(), rows.begin(), rows.end());
          glyphs.push_back(cur);
        }
        continue;
      }
      const auto bits = static_cast<std::uint32_t>(toNumber(key, 16));
      // Each row is padded to whole bytes; left-align it in 32 bits.
      const std::size_t nbits = key.size() * 4;
      if (nbits > 32) throw std::runtime_error("BDF: glyph too wide");
      rows.push_back(bits << (32 - nbits));
      continue;
    }
    switch (k) {
      case Key::DefaultChar: defaultChar = arg(1); break;
      case Key::StartChar:
        cur = ParsedGlyph{};
        rows.clear();
        break;
      case Key::Encoding: cur.code = arg(1); break;
      case Key::DWidth: cur.advance = static_cast<int>(arg(1)); break;
      case Key::Bbx:
        cur.width = static_cast<int>(arg(1));
        cur.height = static_cast<int>(arg(2));
        cur.xOffset = static_cast<int>(arg(3));
        cur.yOffset = static_cast<int>(arg(4));
        break;
      case Key::Bitmap: inBitmap = true; break;
      case Key::EndChar:
      case Key::Other: break;
    }
  }
  if (glyphs.empty()) throw std::runtime_error("BDF: no glyphs");

  // By code, the last glyph of each code first among its equals.
  std::vector<std::size_t> order(glyphs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return glyphs[a].code < glyphs[b].code || (glyphs[a].code == glyphs[b].code && a > b);
  });
  auto find = [&](long code) -> const ParsedGlyph* {
    auto it = std::lower_bound(order.begin(), order.end(), code,
                               [&](std::size_t i, long c) { return glyphs[i].code < c; });
    return it != order.end() && glyphs[*it].code == code ? &glyphs[*it] : nullptr;
  };

  BitmapFont font;
  auto keep = [&](const ParsedGlyph& g) {
    Glyph out;
    out.advance = g.advance;
    out.width = g.width;
    out.height = g.height;
    out.xOffset = g.xOffset;
    out.yOffset = g.yOffset;
    out.firstRow = static_cast<std::uint32_t>(font.rows_.size());
    out.rowCount = g.rowCount;
    font.rows_.insert(font.rows_.end(), pool.begin() + g.firstRow, pool.begin() + g.firstRow + g.rowCount);
    return out;
  };
  const ParsedGlyph* byDefault = find(defaultChar);
  const Glyph fallback = keep(byDefault ? *byDefault : glyphs[order.front()]);
  for (int b = 0; b < 256; ++b) {
    const char32_t u = cp1252ToUnicode(static_cast<unsigned char>(b));
    const ParsedGlyph* g = (u == 0 && b != 0) ? nullptr : find(static_cast<long>(u));
    // Control characters and holes of the code page show the font's default glyph.
    const bool printable = g && !(b < 0x20 || b == 0x7F);
    font.glyphs_[static_cast<std::size_t>(b)] = printable ? keep(*g) : fallback;
  }
  return font;
}

const BitmapFont& BitmapFont::regular() {
  static const BitmapFont font = [] {
    auto bytes = res::fontRegularBdf();
    return parseBdf({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }();
  return font;
}

const BitmapFont& BitmapFont::bold() {
  static const BitmapFont font = [] {
    auto bytes = res::fontBoldBdf();
    return parseBdf({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }();
  return font;
}

int BitmapFont::textWidth(std::string_view text) const {
  int w = 0;
  for (unsigned char c : text) w += glyphs_[c].advance;
  return w;
}

void BitmapFont::draw(Bitmap& target, int x, int y, std::string_view text, Color color) const {
  const int tw = target.width(), th = target.height();
  long penX = x;
  for (unsigned char c : text) {
    const Glyph& g = glyphs_[c];
    if (penX >= tw) break;
    const long left = penX + g.xOffset;
    const long top = static_cast<long>(y) + kBaseline - g.yOffset - g.height;
    for (int r = 0; r < g.height && r < static_cast<int>(g.rowCount); ++r) {
      const long py = top + r;
      if (py < 0 || py >= th) continue;
      auto line = target.row(static_cast<int>(py));
      std::uint32_t bits = rows_[g.firstRow + static_cast<std::uint32_t>(r)];
      for (int col = 0; col < g.width && bits; ++col, bits <<= 1) {
        const long px = left + col;
        if ((bits & 0x80000000u) && px >= 0 && px < tw) line[static_cast<std::size_t>(px)] = color;
      }
    }
    penX += g.advance;
  }
}

}  // namespace kovo
