// imagefile/formats/libraw_imports.h
//
// LibRaw, loaded when the first camera raw file is read.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::imagefile {

// Available() is false on a system without LibRaw: raw files are then not read.
const DelayLoad& LibRawLibrary();

} // namespace glimmora::imagefile
