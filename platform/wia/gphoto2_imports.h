// platform/wia/gphoto2_imports.h
//
// libgphoto2 and its port library, loaded when the camera layer first looks for a camera.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::wia {

// Available() is false on a system without them: it then has no cameras.
const DelayLoad& Gphoto2Library();
const DelayLoad& Gphoto2PortLibrary();

} // namespace glimmora::wia
