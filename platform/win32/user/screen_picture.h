// platform/win32/user/screen_picture.h
//
// The picture behind the screen's DC (GetDC(nullptr)): the desktop colour with this program's
// windows laid over it when a caller asks. Measuring text through the screen's DC, which many
// do many times, needs none of it, so GetDC leaves the composing to whoever reads pixels.
#pragma once

#include "platform/win32/kernel/kernel.h"

namespace glimmora::user {

// Lays this program's visible top-level windows, as they are now, over the desktop colour on
// the surface of the screen's DC, the bottom one first.
void ComposeScreen();
// Puts what the screen shows now inside area into the surface of the screen's DC (for the
// magnifier's capture): the display's own reading where it has one, other programs' windows
// and the desktop included, else ComposeScreen's picture. Outside area the surface may be
// stale.
void CaptureScreen(const RECT& area);

// The colour the screen shows at p (screen coordinates): the display's own reading where it
// has one, other programs' windows included, else this program's windows over the desktop
// colour. CLR_INVALID (0xFFFFFFFF) outside the screen.
COLORREF ScreenPixel(POINT p);

// The window (which holds the capture) takes the mouse of the whole screen while a colour is
// picked from it: a click on another program's window comes to it as its own, at a point
// outside it. FALSE where the display has no other programs' windows or one of them holds the
// mouse; the capture still brings it the clicks on this program's windows.
BOOL CaptureScreenMouse(HWND window);
// Gives the screen's mouse back.
void ReleaseScreenMouse();

} // namespace glimmora::user
