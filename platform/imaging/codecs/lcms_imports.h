// platform/imaging/codecs/lcms_imports.h
//
// lcms2, loaded when the kit first converts a picture's colours.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::kit {

// Available() is false on a system without lcms2: pictures are then shown as stored.
const DelayLoad& LcmsLibrary();

} // namespace glimmora::kit
