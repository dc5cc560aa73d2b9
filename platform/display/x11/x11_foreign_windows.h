// platform/display/x11/x11_foreign_windows.h
//
// Other programs' top-level windows on an X display, as the window manager keeps them: the
// list of its clients (_NET_CLIENT_LIST_STACKING), each one's title, place, icon and state,
// and the requests that move one or bring it to the front. Every call uses a connection of its
// own, so that the answer is there now and not in the display thread's turn; a window that is
// gone meanwhile answers BadWindow, which the display's error handler passes over.
#pragma once

#include "platform/display/display.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glimmora::display {

// The clients of the window manager, the topmost first, without this product's windows
// (class "Glimmora") and without the desktop and its panels. Empty without a window manager.
std::vector<std::uint64_t> ListForeignX11Windows(const std::string& displayName);
// One client as it is now; false when it is gone.
bool ReadForeignX11Window(const std::string& displayName, std::uint64_t id, ForeignWindow* out);
// Places the client, frame included, at the rectangle (restored from maximised first).
bool MoveForeignX11Window(
    const std::string& displayName, std::uint64_t id, int x, int y, int width, int height);
// Brings the client to the front with the focus.
bool ActivateForeignX11Window(const std::string& displayName, std::uint64_t id);

// The size of a _NET_WM_ICON value (width, height, then the pixels, one a long) nearest 16
// pixels, at least 16 where there is one; empty when the value holds none whole.
IconImage PickSmallIcon(const unsigned long* values, size_t count);

} // namespace glimmora::display
