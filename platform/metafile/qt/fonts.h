#pragma once
#include <cstdint>
#include <span>
#include <string>

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace kovo::metafile {

// Text drawing in Qt needs a QGuiApplication (its font database), which the player makes
// (qtPlayer(), qt_player.h). False when text cannot be drawn (another kind of Qt application object exists).
bool textSupported();

// How a face name's characters are encoded.
enum class FontEncoding { Unicode, Symbol, Wingdings, MtExtra };

struct FaceChoice {
  QString family;        // an installed scalable family
  FontEncoding encoding = FontEncoding::Unicode;
};

// The installed family shown for a metafile's face name: metric-compatible faces for the common
// Windows ones (Nimbus Roman for Times New Roman, Liberation for Arial and Courier New), Carlito and Caladea for Calibri and Cambria, Nimbus Roman with
// a code table for Symbol, DejaVu where nothing closer is installed. `pitchAndFamily` (LOGFONT) picks the fallback for unknown faces.
FaceChoice chooseFace(const QString& face, std::uint8_t pitchAndFamily);

// The average character width a LOGFONT's width asks for, as Windows measures it: the advances of
// a..z and the space weighted by how often they occur in English text. Fonts' own averages (Qt's
// averageCharWidth, newer OS/2 tables) run over every glyph and come out wider.
double weightedAverageCharWidth(const QFontMetricsF& fm);

// 8-bit text in the LOGFONT character set (ANSI, Symbol, East-European, Cyrillic, ...).
QString decodeText(std::span<const std::uint8_t> bytes, std::uint8_t charset, FontEncoding enc);
// UTF-16 text (EMF): symbol faces' private-use codes (U+F020..U+F0FF) and plain codes are mapped.
QString decodeWideText(std::span<const char16_t> chars, FontEncoding enc);

}  // namespace kovo::metafile
