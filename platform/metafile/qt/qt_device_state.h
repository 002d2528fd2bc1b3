#pragma once
// The Qt player's device state: the drawing objects the records make and the device context
// they change, held in Qt's types as the player draws with them.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRegion>
#include <QString>
#include <QTransform>

#include "graphics/color.h"
#include "metafile/gdi_constants.h"

namespace kovo::metafile {

// GDI's drawing objects, as the records describe them (logical units, COLORREFs turned into
// our colours).
struct LogPen {
  std::uint32_t style = gdi::PsSolid;  // style, end cap, join and type bits
  double width = 0;         // logical units; 0 is one device pixel
  Color color = clBlack;
  bool cosmetic = true;
  std::vector<double> dashes;  // PS_USERSTYLE, logical units
  bool isNull() const { return (style & gdi::PsStyleMask) == gdi::PsNull; }
};

struct LogBrush {
  std::uint32_t style = gdi::BsSolid;
  Color color = clWhite;
  std::uint32_t hatch = 0;
  QImage pattern;
  bool isNull() const {
    return style == gdi::BsNull ||
           ((style == gdi::BsPattern || style == gdi::BsDibPattern || style == gdi::BsDibPatternPt) && pattern.isNull());
  }
};

struct LogFont {
  std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  std::uint8_t charset = 0, pitchAndFamily = 0;
  QString face;
};

// A region object (WMF CreateRegion, EMF region records): rectangles in the units they came in.
struct RegionRects {
  std::vector<QRectF> rects;  // held as doubles: the files' corners may lie 2^32 apart
};

struct GdiObject {
  enum class Kind { Pen, Brush, Font, Palette, Region, Other } kind = Kind::Other;
  LogPen pen;
  LogBrush brush;
  LogFont font;
  RegionRects region;
};
using ObjectRef = std::shared_ptr<const GdiObject>;

// The device context's state, saved and restored whole by SaveDC/RestoreDC.
struct DcState {
  int mapMode = gdi::MmText;
  QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
  QTransform world;
  ObjectRef pen, brush, font;
  Color textColor = clBlack, bkColor = clWhite;
  int bkMode = gdi::Opaque;
  std::uint32_t textAlign = 0;
  int polyFillMode = gdi::Alternate;
  int rop2 = gdi::R2CopyPen;
  int arcDirection = gdi::AdCounterClockwise;
  QPointF current{0, 0};
  QPoint brushOrg{0, 0};
  int charExtra = 0;
  std::optional<QRegion> clip;  // output pixels; none: the whole target rectangle
};

}  // namespace kovo::metafile
