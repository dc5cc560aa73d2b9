// platform/display/x11/x11_display.h
//
// The X11 backend of the display: one X window per visible top-level window, showing its
// surface, and X input turned into reports to the input sink. One thread of its own owns the
// connection; the calls of the Display interface hand their work to it and never wait.
#pragma once

#include "platform/display/display.h"

#include <memory>
#include <string>

namespace glimmora::display {

// Connects to the X display named by DISPLAY and starts the display thread. Null, with the
// reason in *why, when the display cannot be reached.
std::unique_ptr<Display> OpenX11Display(std::string* why);

} // namespace glimmora::display
