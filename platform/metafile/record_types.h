#pragma once
#include <cstddef>
#include <cstdint>

namespace kovo::metafile {

// Every record type this program reads or names, declared once: its name, its number and the
// smallest size in bytes a record of it can have (its size and type fields included), which the
// loader checks before any player sees the record. A type not listed has the bare minimum.

// EMF: name, type, minimum size.
#define KOVO_EMF_RECORDS(X) \
  X(Header, 1, 88) \
  X(PolyBezier, 2, 28) \
  X(Polygon, 3, 28) \
  X(Polyline, 4, 28) \
  X(PolyBezierTo, 5, 28) \
  X(PolylineTo, 6, 28) \
  X(PolyPolyline, 7, 32) \
  X(PolyPolygon, 8, 32) \
  X(SetWindowExtEx, 9, 16) \
  X(SetWindowOrgEx, 10, 16) \
  X(SetViewportExtEx, 11, 16) \
  X(SetViewportOrgEx, 12, 16) \
  X(SetBrushOrgEx, 13, 16) \
  X(Eof, 14, 20) \
  X(SetPixelV, 15, 20) \
  X(SetMapperFlags, 16, 12) \
  X(SetMapMode, 17, 12) \
  X(SetBkMode, 18, 12) \
  X(SetPolyFillMode, 19, 12) \
  X(SetRop2, 20, 12) \
  X(SetStretchBltMode, 21, 12) \
  X(SetTextAlign, 22, 12) \
  X(SetColorAdjustment, 23, 8) \
  X(SetTextColor, 24, 12) \
  X(SetBkColor, 25, 12) \
  X(OffsetClipRgn, 26, 16) \
  X(MoveToEx, 27, 16) \
  X(SetMetaRgn, 28, 8) \
  X(ExcludeClipRect, 29, 24) \
  X(IntersectClipRect, 30, 24) \
  X(ScaleViewportExtEx, 31, 24) \
  X(ScaleWindowExtEx, 32, 24) \
  X(SaveDC, 33, 8) \
  X(RestoreDC, 34, 12) \
  X(SetWorldTransform, 35, 32) \
  X(ModifyWorldTransform, 36, 36) \
  X(SelectObject, 37, 12) \
  X(CreatePen, 38, 28) \
  X(CreateBrushIndirect, 39, 24) \
  X(DeleteObject, 40, 12) \
  X(AngleArc, 41, 28) \
  X(Ellipse, 42, 24) \
  X(Rectangle, 43, 24) \
  X(RoundRect, 44, 32) \
  X(Arc, 45, 40) \
  X(Chord, 46, 40) \
  X(Pie, 47, 40) \
  X(SelectPalette, 48, 12) \
  X(CreatePalette, 49, 16) \
  X(SetPaletteEntries, 50, 8) \
  X(ResizePalette, 51, 8) \
  X(RealizePalette, 52, 8) \
  X(ExtFloodFill, 53, 24) \
  X(LineTo, 54, 16) \
  X(ArcTo, 55, 40) \
  X(PolyDraw, 56, 28) \
  X(SetArcDirection, 57, 12) \
  X(SetMiterLimit, 58, 12) \
  X(BeginPath, 59, 8) \
  X(EndPath, 60, 8) \
  X(CloseFigure, 61, 8) \
  X(FillPath, 62, 24) \
  X(StrokeAndFillPath, 63, 24) \
  X(StrokePath, 64, 24) \
  X(FlattenPath, 65, 8) \
  X(WidenPath, 66, 8) \
  X(SelectClipPath, 67, 12) \
  X(AbortPath, 68, 8) \
  X(GdiComment, 70, 12) \
  X(FillRgn, 71, 36) \
  X(FrameRgn, 72, 44) \
  X(InvertRgn, 73, 28) \
  X(PaintRgn, 74, 28) \
  X(ExtSelectClipRgn, 75, 16) \
  X(BitBlt, 76, 100) \
  X(StretchBlt, 77, 108) \
  X(MaskBlt, 78, 128) \
  X(PlgBlt, 79, 140) \
  X(SetDIBitsToDevice, 80, 76) \
  X(StretchDIBits, 81, 80) \
  X(ExtCreateFontIndirectW, 82, 104) \
  X(ExtTextOutA, 83, 76) \
  X(ExtTextOutW, 84, 76) \
  X(PolyBezier16, 85, 28) \
  X(Polygon16, 86, 28) \
  X(Polyline16, 87, 28) \
  X(PolyBezierTo16, 88, 28) \
  X(PolylineTo16, 89, 28) \
  X(PolyPolyline16, 90, 32) \
  X(PolyPolygon16, 91, 32) \
  X(PolyDraw16, 92, 28) \
  X(CreateMonoBrush, 93, 32) \
  X(CreateDibPatternBrushPt, 94, 32) \
  X(ExtCreatePen, 95, 52) \
  X(PolyTextOutA, 96, 40) \
  X(PolyTextOutW, 97, 40) \
  X(SetIcmMode, 98, 12) \
  X(SmallTextOut, 108, 36) \
  X(AlphaBlend, 114, 108) \
  X(SetLayout, 115, 12) \
  X(TransparentBlt, 116, 108) \
  X(GradientFill, 118, 36)

// WMF: name, function, minimum size (6 bytes of size and function, then the parameters).
#define KOVO_WMF_RECORDS(X) \
  X(Eof, 0x0000, 6) \
  X(SaveDC, 0x001E, 6) \
  X(RealizePalette, 0x0035, 6) \
  X(SetPalEntries, 0x0037, 6) \
  X(CreatePalette, 0x00F7, 6) \
  X(SetBkMode, 0x0102, 8) \
  X(SetMapMode, 0x0103, 8) \
  X(SetRop2, 0x0104, 8) \
  X(SetRelAbs, 0x0105, 8) \
  X(SetPolyFillMode, 0x0106, 8) \
  X(SetStretchBltMode, 0x0107, 8) \
  X(SetTextCharExtra, 0x0108, 8) \
  X(RestoreDC, 0x0127, 8) \
  X(InvertRegion, 0x012A, 8) \
  X(PaintRegion, 0x012B, 8) \
  X(SelectClipRegion, 0x012C, 8) \
  X(SelectObject, 0x012D, 8) \
  X(SetTextAlign, 0x012E, 8) \
  X(ResizePalette, 0x0139, 6) \
  X(DibCreatePatternBrush, 0x0142, 10) \
  X(SetLayout, 0x0149, 8) \
  X(DeleteObject, 0x01F0, 8) \
  X(CreatePatternBrush, 0x01F9, 6) \
  X(SetBkColor, 0x0201, 10) \
  X(SetTextColor, 0x0209, 10) \
  X(SetTextJustification, 0x020A, 10) \
  X(SetWindowOrg, 0x020B, 10) \
  X(SetWindowExt, 0x020C, 10) \
  X(SetViewportOrg, 0x020D, 10) \
  X(SetViewportExt, 0x020E, 10) \
  X(OffsetWindowOrg, 0x020F, 10) \
  X(OffsetViewportOrg, 0x0211, 10) \
  X(LineTo, 0x0213, 10) \
  X(MoveTo, 0x0214, 10) \
  X(OffsetClipRgn, 0x0220, 10) \
  X(FillRegion, 0x0228, 10) \
  X(SetMapperFlags, 0x0231, 10) \
  X(SelectPalette, 0x0234, 8) \
  X(CreatePenIndirect, 0x02FA, 16) \
  X(CreateFontIndirect, 0x02FB, 24) \
  X(CreateBrushIndirect, 0x02FC, 14) \
  X(Polygon, 0x0324, 8) \
  X(Polyline, 0x0325, 8) \
  X(ScaleWindowExt, 0x0410, 14) \
  X(ScaleViewportExt, 0x0412, 14) \
  X(ExcludeClipRect, 0x0415, 14) \
  X(IntersectClipRect, 0x0416, 14) \
  X(Ellipse, 0x0418, 14) \
  X(FloodFill, 0x0419, 6) \
  X(Rectangle, 0x041B, 14) \
  X(SetPixel, 0x041F, 14) \
  X(FrameRegion, 0x0429, 14) \
  X(AnimatePalette, 0x0436, 6) \
  X(TextOut, 0x0521, 8) \
  X(PolyPolygon, 0x0538, 8) \
  X(ExtFloodFill, 0x0548, 6) \
  X(RoundRect, 0x061C, 18) \
  X(PatBlt, 0x061D, 18) \
  X(Escape, 0x0626, 10) \
  X(CreateRegion, 0x06FF, 6) \
  X(Arc, 0x0817, 22) \
  X(Pie, 0x081A, 22) \
  X(Chord, 0x0830, 22) \
  X(BitBlt, 0x0922, 6) \
  X(DibBitBlt, 0x0940, 22) \
  X(ExtTextOut, 0x0A32, 14) \
  X(StretchBlt, 0x0B23, 6) \
  X(DibStretchBlt, 0x0B41, 26) \
  X(SetDibToDev, 0x0D33, 24) \
  X(StretchDib, 0x0F43, 28)

namespace emr {
#define KOVO_RECORD_NAME(name, type, minimum) name = type,
enum : std::uint32_t { KOVO_EMF_RECORDS(KOVO_RECORD_NAME) };
}  // namespace emr

namespace wmr {
enum : std::uint16_t { KOVO_WMF_RECORDS(KOVO_RECORD_NAME) };
#undef KOVO_RECORD_NAME
}  // namespace wmr

// The smallest size, in bytes, a record of this type can have (its header included).
std::size_t emfMinimumSize(std::uint32_t type);
std::size_t wmfMinimumSize(std::uint16_t function);

}  // namespace kovo::metafile
