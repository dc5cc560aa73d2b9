// platform/imaging/codecs/magick_imports.h
//
// ImageMagick's MagickCore, loaded when the kit first reads a format only it reads.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::kit {

// Available() is false on a system without MagickCore: those formats are then not read.
const DelayLoad& MagickLibrary();

} // namespace glimmora::kit
