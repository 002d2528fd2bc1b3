#pragma once
#include <cstdint>
#include <memory>

#include "metafile/record_reader.h"
#include "qt_device_state.h"

namespace kovo::metafile {

// The pen, brush or font an EMF object record (CreatePen, ExtCreatePen, CreateBrushIndirect,
// ExtCreateFontIndirectW) describes, read from just after its object-table index; nothing when
// the record is too short for what it says.
std::shared_ptr<GdiObject> createdObject(std::uint32_t type, RecordReader& r);

}  // namespace kovo::metafile
