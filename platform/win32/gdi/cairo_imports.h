// platform/win32/gdi/cairo_imports.h
//
// cairo, loaded when a printer page or a themed picture first needs it.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora {

// Available() is false on a system without cairo: nothing can then be printed to PDF or
// PostScript, and the bars draw their own pictures.
const DelayLoad& CairoLibrary();

} // namespace glimmora
