// platform/imaging/codecs/webp_imports.h
//
// libwebp, libwebpdemux and libwebpmux, loaded when the kit first reads or writes a WebP file.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::kit {

// Available() is false on a system without the library: WebP files are then neither read nor
// written, and the codec says so with an error code instead of ending the program.
const DelayLoad& WebpLibrary();
const DelayLoad& WebpDemuxLibrary();
const DelayLoad& WebpMuxLibrary();

} // namespace glimmora::kit
