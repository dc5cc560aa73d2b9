// platform/imaging/codecs/jxl_imports.h
//
// libjxl, loaded when the kit first reads or writes a JPEG XL file.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::kit {

// Available() is false on a system without libjxl: JPEG XL files are then neither read nor
// written, and the codec says so with an error code instead of ending the program.
const DelayLoad& JxlLibrary();

} // namespace glimmora::kit
