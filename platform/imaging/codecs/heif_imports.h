// platform/imaging/codecs/heif_imports.h
//
// libheif, loaded when the kit first reads or writes a HEIF or AVIF file.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::kit {

// Available() is false on a system without libheif: HEIF and AVIF files are then recognised
// by their signature but neither read nor written.
const DelayLoad& HeifLibrary();

} // namespace glimmora::kit
