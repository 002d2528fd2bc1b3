#pragma once
#include "device.h"
#include "metafile/metafile_graphic.h"

namespace kovo::metafile {

// Play every indexed record into the device, in order, until the end or the drawing budget.
void playEmf(const MetafileGraphic& mf, Device& dev);
void playWmf(const MetafileGraphic& mf, Device& dev);

}  // namespace kovo::metafile
