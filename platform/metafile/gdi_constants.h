#pragma once
#include <cstdint>

// GDI's numbers as WMF and EMF records carry them, named after the format descriptions' names
// (MM_TEXT is MmText here, so that nothing clashes with the macros of Windows' own headers).
namespace kovo::metafile::gdi {

// Mapping modes (SetMapMode).
enum MapMode : int {
  MmText = 1, MmLoMetric = 2, MmHiMetric = 3, MmLoEnglish = 4, MmHiEnglish = 5, MmTwips = 6,
  MmIsotropic = 7, MmAnisotropic = 8,
};

// Pen styles (the low four bits), end caps and joins of geometric pens, and the pen type.
enum PenStyle : std::uint32_t {
  PsSolid = 0, PsDash = 1, PsDot = 2, PsDashDot = 3, PsDashDotDot = 4, PsNull = 5,
  PsInsideFrame = 6, PsUserStyle = 7, PsAlternate = 8, PsStyleMask = 0xF,
  PsEndcapRound = 0x000, PsEndcapSquare = 0x100, PsEndcapFlat = 0x200, PsEndcapMask = 0xF00,
  PsJoinRound = 0x0000, PsJoinBevel = 0x1000, PsJoinMiter = 0x2000, PsJoinMask = 0xF000,
  PsGeometric = 0x10000, PsTypeMask = 0xF0000,
};

// Brush styles and hatches.
enum BrushStyle : std::uint32_t {
  BsSolid = 0, BsNull = 1, BsHatched = 2, BsPattern = 3, BsDibPattern = 5, BsDibPatternPt = 6,
};
enum HatchStyle : std::uint32_t {
  HsHorizontal = 0, HsVertical = 1, HsFDiagonal = 2, HsBDiagonal = 3, HsCross = 4, HsDiagCross = 5,
};

// Binary raster operations (SetROP2).
enum Rop2 : int {
  R2Black = 1, R2NotMergePen = 2, R2MaskNotPen = 3, R2NotCopyPen = 4, R2MaskPenNot = 5, R2Not = 6,
  R2XorPen = 7, R2NotMaskPen = 8, R2MaskPen = 9, R2NotXorPen = 10, R2Nop = 11, R2MergeNotPen = 12,
  R2CopyPen = 13, R2MergePenNot = 14, R2MergePen = 15, R2White = 16,
};

// The ternary raster operation that copies the source.
inline constexpr std::uint32_t SrcCopy = 0x00CC0020;

// Stock objects (an EMF object index with the top bit set names one).
enum StockObject : std::uint32_t {
  WhiteBrush = 0, LtGrayBrush = 1, GrayBrush = 2, DkGrayBrush = 3, BlackBrush = 4, NullBrush = 5,
  WhitePen = 6, BlackPen = 7, NullPen = 8, OemFixedFont = 10, AnsiFixedFont = 11,
  AnsiVarFont = 12, SystemFont = 13, DeviceDefaultFont = 14, DefaultPalette = 15,
  SystemFixedFont = 16, DefaultGuiFont = 17, DcBrush = 18, DcPen = 19, StockObjectCount = 20,
};
inline constexpr std::uint32_t kStockObjectFlag = 0x80000000u;

// ExtTextOut options.
enum TextOutOptions : std::uint32_t {
  EtoOpaque = 0x2, EtoClipped = 0x4, EtoGlyphIndex = 0x10, EtoNoRect = 0x100,
  EtoSmallChars = 0x200, EtoPdy = 0x2000,
};

// Text alignment: the horizontal and vertical parts, and whether text moves the current position.
enum TextAlign : std::uint32_t {
  TaUpdateCp = 1, TaLeft = 0, TaRight = 2, TaCenter = 6, TaHorizontalMask = 6,
  TaTop = 0, TaBottom = 8, TaBaseline = 24, TaVerticalMask = 24,
};

enum BackgroundMode : int { Transparent = 1, Opaque = 2 };
enum PolyFillMode : int { Alternate = 1, Winding = 2 };
enum ArcDirection : int { AdCounterClockwise = 1, AdClockwise = 2 };

// How a region combines with the clipping region.
enum RegionMode : int { RgnAnd = 1, RgnOr = 2, RgnXor = 3, RgnDiff = 4, RgnCopy = 5 };

// ModifyWorldTransform.
enum WorldTransformMode : std::uint32_t {
  MwtIdentity = 1, MwtLeftMultiply = 2, MwtRightMultiply = 3, MwtSet = 4,
};

// A DIB's colour table: colours, or indices into the realised palette.
enum DibColors : std::uint32_t { DibRgbColors = 0, DibPalColors = 1 };

// PolyDraw point types.
enum PointType : std::uint8_t {
  PtCloseFigure = 1, PtLineTo = 2, PtBezierTo = 4, PtMoveTo = 6, PtTypeMask = 6,
};

// GradientFill modes.
enum GradientMode : std::uint32_t { GradientFillRectH = 0, GradientFillRectV = 1, GradientFillTriangle = 2 };

// LOGFONT character sets and pitch-and-family bits that choose a face or a code page.
enum Charset : std::uint8_t { SymbolCharset = 2 };
enum FontFamily : std::uint8_t { FfRoman = 0x10, FfModern = 0x30, FfMask = 0xF0, FixedPitch = 1, PitchMask = 3 };

}  // namespace kovo::metafile::gdi
