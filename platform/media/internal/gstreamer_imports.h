// platform/media/internal/gstreamer_imports.h
//
// GStreamer, loaded when the media layer first plays or records.
#pragma once

#include "platform/win32/kernel/delay_load.h"

namespace glimmora::media {

// Available() is false on a system without GStreamer: nothing then plays or records.
const DelayLoad& GStreamerLibrary();

} // namespace glimmora::media
