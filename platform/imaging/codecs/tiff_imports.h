// platform/imaging/codecs/tiff_imports.h
//
// libtiff, loaded when the kit first reads or writes a TIFF.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::kit {

// Available() is false on a system without libtiff: TIFF files are then neither read nor
// written.
const DelayLoad& TiffLibrary();

} // namespace glimmora::kit
