// platform/imaging/internal/sane_imports.h
//
// SANE, loaded when the kit's TWAIN operations first look for a scanner.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::imaging {

// Available() is false on a system without SANE: it then has no scanners.
const DelayLoad& SaneLibrary();

} // namespace glimmora::imaging
