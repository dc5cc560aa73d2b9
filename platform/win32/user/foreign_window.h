// platform/win32/user/foreign_window.h
//
// Windows of other programs on the display, as a screen saver's preview meets them: the
// desktop's settings hand the saver the id of one of its own windows (an X window's id), and
// the saver shows its window inside it.
#pragma once

#include "platform/win32/user/user_types.h"

namespace glimmora::user {

// Another program's window on the display: its inside size; false when the display has no
// such window.
bool ForeignWindowSize(unsigned long foreignId, int* width, int* height);
// The top-level window hwnd, not yet shown, is to show inside another program's window as its
// child there; false when that window is not there or the display cannot do it. When that
// window goes, hwnd gets WM_CLOSE.
bool ShowInsideForeignWindow(HWND hwnd, unsigned long foreignId);

} // namespace glimmora::user
