// platform/display/input_sink_store.h
//
// The one input sink of the process, shared by the backends: the user layer installs it
// through whichever display is current, and reports read it from any thread.
#pragma once

#include "platform/display/display.h"

#include <memory>

namespace glimmora::display {

void StoreInputSink(InputSink sink);
// The installed sink (never null; its members are empty before one is installed).
std::shared_ptr<const InputSink> InstalledInputSink();

} // namespace glimmora::display
