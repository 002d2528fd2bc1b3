/*
 * Builds a pen, brush or font from the fields of an EMF create record. createdObject picks a
 * reader by record type, and that reader fills one member of a new GdiObject in the order the
 * fields are stored. The readers do not report short data themselves; createdObject tests the
 * record once, at the end.
 */
#include "emf_objects.h"

#include <cmath>

#include "device.h"
#include "metafile/gdi_constants.h"
#include "metafile/record_types.h"

namespace kovo::metafile {

using namespace gdi;

namespace {

void readPen(RecordReader& r, LogPen& pen) {
  pen.style = r.u32();
  const std::int32_t w = r.i32();
  // The width is stored as a point; its y is unused but must be read to reach the colour.
  r.i32();
  pen.color = colorRef(r.u32());
  pen.width = std::fabs(double(w));  // no overflow at INT32_MIN
  pen.cosmetic = w == 0;
}

void readExtPen(RecordReader& r, LogPen& pen) {
  r.skip(16);  // the pattern's bitmap: offsets and sizes
  const std::uint32_t style = r.u32(), width = r.u32(), brushStyle = r.u32();
  pen.color = colorRef(r.u32());
  r.u32();  // hatch
  const std::uint32_t nEntries = r.u32();
  pen.style = style;
  // Width 0 makes even a geometric pen cosmetic.
  pen.cosmetic = (style & PsTypeMask) != PsGeometric || width == 0;
  pen.width = width;
  // A null brush leaves the stroke nothing to paint with, so only the line style becomes PsNull;
  // the other style bits stay.
  if (brushStyle == BsNull) pen.style = (style & ~std::uint32_t{PsStyleMask}) | PsNull;
  // A dash list that is too long or does not fit is dropped, and the pen is kept without it.
  if (nEntries <= 64 && r.fits(nEntries, 4))
    for (std::uint32_t i = 0; i < nEntries; ++i) pen.dashes.push_back(r.u32());
}

void readBrush(RecordReader& r, LogBrush& brush) {
  const std::uint32_t style = r.u32();
  brush.color = colorRef(r.u32());
  brush.hatch = r.u32();
  brush.style = style == BsHatched || style == BsNull ? style : std::uint32_t{BsSolid};
}

void readFont(RecordReader& r, LogFont& f) {
  f.height = r.i32(); f.width = r.i32(); f.escapement = r.i32(); f.orientation = r.i32(); f.weight = r.i32();
  f.italic = r.u8(); f.underline = r.u8(); f.strikeOut = r.u8(); f.charset = r.u8();
  r.u8(); r.u8(); r.u8();
  f.pitchAndFamily = r.u8();
  char16_t name[32];
  for (char16_t& c : name) c = static_cast<char16_t>(r.u16());
  // A face name may fill all 32 units with no terminator, so the count stops there too.
  int n = 0;
  while (n < 32 && name[n]) ++n;
  f.face = QString::fromUtf16(name, n);
}

}  // namespace

std::shared_ptr<GdiObject> createdObject(std::uint32_t type, RecordReader& r) {
  auto o = std::make_shared<GdiObject>();
  switch (type) {
    case emr::CreatePen: o->kind = GdiObject::Kind::Pen, readPen(r, o->pen); break;
    case emr::ExtCreatePen: o->kind = GdiObject::Kind::Pen, readExtPen(r, o->pen); break;
    case emr::CreateBrushIndirect: o->kind = GdiObject::Kind::Brush, readBrush(r, o->brush); break;
    case emr::ExtCreateFontIndirectW: o->kind = GdiObject::Kind::Font, readFont(r, o->font); break;
    default: return nullptr;
  }
  return r.ok() ? o : nullptr;
}

}  // namespace kovo::metafile
