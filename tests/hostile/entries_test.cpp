// Whatever a user pastes into the entries, a preview activation and a saved card place the
// texts by the card's rules: the nickname at 130, 65, the full name at 335 - 6n (n its
// characters in the card's code page), everything clipped at the picture's edge, and what the
// code page cannot show drawn as '?'.
#include <gtest/gtest.h>

#include "card/card_composer.h"
#include "card/card_face.h"
#include "card/entries.h"
#include "card_test_util.h"
#include "graphics/bmp_reader.h"
#include "graphics/bmp_writer.h"
#include "graphics/bitmap_font.h"
#include "graphics/file_access.h"
#include "temp_dir.h"

namespace kovo::hostile {
namespace {

using card::test::showsTextAt;
using card::test::textAlone;

// The part of a text drawn at x that can reach the card's columns 0 to 360, and where it starts:
// a pasted name is far wider than any bitmap we would make of it whole. Two characters of margin
// on each side take in glyphs that reach past their advance.
struct Visible {
  long long x;
  std::string text;
};
Visible visiblePart(const std::string& cp1252, long long x) {
  const BitmapFont& f = BitmapFont::regular();
  std::size_t first = 0;
  long long at = x;
  while (first < cp1252.size() && at + f.advance(static_cast<unsigned char>(cp1252[first])) < 0) {
    at += f.advance(static_cast<unsigned char>(cp1252[first]));
    ++first;
  }
  for (int back = 0; back < 2 && first > 0; ++back) {
    --first;
    at -= f.advance(static_cast<unsigned char>(cp1252[first]));
  }
  std::size_t last = first;
  for (long long end = at; last < cp1252.size() && end < 361 + 24; ++last)
    end += f.advance(static_cast<unsigned char>(cp1252[last]));
  return {at, cp1252.substr(first, last - first)};
}

std::string times(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct EntryCase {
  const char* what;
  std::string first, surname, nickname;  // UTF-8, as typed or pasted
  std::string cardName, cardNick;        // the Windows-1252 bytes the card must show
};

std::vector<EntryCase> entryCases() {
  return {
      {"Latin-1 letters", "Zoë", "Ångström", "Ñandú", "Zo\xEB \xC5ngstr\xF6m", "\xD1" "and\xFA"},
      {"the code page's 0x80-0x9F", "€uro", "Šťastný–Œuvre", "“Ž”", "\x80uro \x8A?astn\xFD\x96\x8Cuvre",
       "\x93\x8E\x94"},
      {"Greek and Cyrillic", "Ελένη", "Жуков", "Ωμέγα", "????? ?????", "?????"},
      {"right-to-left Hebrew and Arabic", "שלום", "مرحبا", "עברית", "???? ?????", "?????"},
      {"direction marks and embeddings", "a\u200Fb", "\u202Bc\u202C", "\u200Ex", "a?b ?c?", "?x"},
      {"characters outside the BMP", "😀", "𝔘𝔫𝔦", "🂡🂢", "? ???", "??"},
      {"combining accents stay separate characters", "e\u0301", "n\u0303", "a\u0308", "e? n?", "a?"},
      {"control characters", "\t\x01\x1b", "\r\n\x7f", "\b\x0c", "\t\x01\x1b \r\n\x7f", "\b\x0c"},
      {"bytes that are not UTF-8", "\xFF", "ok", "\xFE", "? ok", "?"},
      {"empty entries", "", "", "", " ", ""},
      {"35 characters: the name box reaches the nickname", times("M", 17), times("N", 17), "Nick",
       times("M", 17) + " " + times("N", 17), "Nick"},
      {"56 characters: the name starts left of the picture", times("a", 27), times("b", 28), "x",
       times("a", 27) + " " + times("b", 28), "x"},
      {"tens of thousands of characters pasted", times("Giovanni", 5000), times("Rossi", 6000),
       times("Nick", 10000), times("Giovanni", 5000) + " " + times("Rossi", 6000), times("Nick", 10000)},
      {"a hundred thousand characters the code page cannot show", times("Ж", 100'000), times("中", 50'000),
       times("ש", 30'000), times("?", 100'000) + " " + times("?", 50'000), times("?", 30'000)},
  };
}

// A small, plain photo so that the preview loads something.
std::string writePhoto(const test::TempDir& dir) {
  Bitmap b(40, 50, rgb(10, 200, 30));
  const std::string path = dir.file("photo.bmp");
  saveBmp(b, path);
  return path;
}

// Pixels that differ from the template outside the three text boxes and the photo frame.
int changesOutsideTheTexts(const Bitmap& card, const std::vector<Rect>& boxes) {
  const Bitmap& t = card::cardTemplate();
  int n = 0;
  bool told = false;
  for (int y = 0; y < card.height(); ++y)
    for (int x = 0; x < card.width(); ++x) {
      bool inside = false;
      // Glyphs may reach a pixel or two past their advance, over the template beside the box.
      for (const Rect& r : boxes) inside |= x >= r.left - 2 && x < r.right + 2 && y >= r.top && y < r.bottom;
      if (!inside && card.pixel(x, y) != t.pixel(x, y)) {
        if (!told) std::printf("  first change outside the texts at %d,%d\n", x, y);
        told = true;
        ++n;
      }
    }
  return n;
}

}  // namespace

TEST(PastedEntries, CardIsDrawnByTheRulesAndClippedAtTheEdge) {
  test::TempDir dir;
  const std::string photo = writePhoto(dir);
  for (const auto& c : entryCases()) {
    SCOPED_TRACE(c.what);
    card::CardFace face;
    card::Entries e;
    e.firstName = c.first;
    e.surname = c.surname;
    e.nickname = c.nickname;
    e.photoPath = photo;
    e.dayIndex = 30;
    e.monthIndex = 11;
    ASSERT_NO_THROW(card::refreshCardFace(face, e));
    const Bitmap card = card::composeCard(face);
    ASSERT_EQ(card.width(), 361);
    ASSERT_EQ(card.height(), 210);

    const Bitmap number = textAlone("0001-28-43", true);
    const Visible nickPart = visiblePart(c.cardNick, 130);
    const Bitmap nick = nickPart.text.empty() ? Bitmap() : textAlone(nickPart.text, false);
    const long long nameX = 335 - 6 * static_cast<long long>(c.cardName.size());
    const Visible namePart = visiblePart(c.cardName, nameX);
    const Bitmap name = textAlone(namePart.text, false);
    EXPECT_TRUE(showsTextAt(card, number, 40, 130));
    // The full name is drawn last: its box hides whatever of the nickname lies beneath it.
    EXPECT_TRUE(showsTextAt(card, name, static_cast<int>(namePart.x), 65)) << "full name not at " << nameX;
    const long long nameRight = nameX + BitmapFont::regular().textWidth(c.cardName);
    for (int y = 0; y < nick.height(); ++y)
      for (int x = 0; x < nick.width() && 130 + x < card.width(); ++x) {
        if (130 + x >= nameX && 130 + x < nameRight) continue;
        ASSERT_EQ(card.pixel(130 + x, 65 + y), nick.pixel(x, y)) << "nickname at column " << x;
      }
    const auto clip = [&](long long l, int t, long long r, int b) {
      return Rect{static_cast<int>(std::clamp<long long>(l, 0, 361)), t, static_cast<int>(std::clamp<long long>(r, 0, 361)), b};
    };
    EXPECT_EQ(changesOutsideTheTexts(card, {card::kPhotoRect, clip(40, 130, 40 + number.width(), 143),
                                             clip(130, 65, 130 + BitmapFont::regular().textWidth(c.cardNick), 78), clip(nameX, 65, nameRight, 78)}),
              0);

    // The card saved from it reads back as the same picture.
    const std::string out = dir.file("card.bmp");
    card::saveCard(card, out);
    EXPECT_EQ(decodeBmp(readRegularFile(out))->toBitmap(), card);
  }
}

}  // namespace kovo::hostile
