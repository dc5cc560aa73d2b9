// platform/win32/comctl/progress.h
//
// The progress bar ("msctls_progress32"): a range, a position in it and a step, shown as a
// bar filled from the start up to the position.
#pragma once

#include "platform/win32/comctl/common_controls.h"

#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u
#define PBS_MARQUEE 0x08u // a block sweeps along the bar: busy, no known end

#define PBM_SETRANGE (WM_USER + 1) // lParam MAKELPARAM(low, high); previous range
#define PBM_SETPOS (WM_USER + 2) // wParam the position; previous position
#define PBM_DELTAPOS (WM_USER + 3) // wParam added; previous position
#define PBM_SETSTEP (WM_USER + 4) // wParam the step; previous step
#define PBM_STEPIT (WM_USER + 5) // adds the step, starting over past the high end
#define PBM_SETRANGE32 (WM_USER + 6) // wParam low, lParam high
#define PBM_GETRANGE (WM_USER + 7) // wParam TRUE: low, FALSE: high; lParam PBRANGE* or null
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9) // lParam COLORREF or CLR_DEFAULT; previous colour
#define PBM_SETMARQUEE (WM_USER + 10) // wParam on/off, lParam milliseconds a move (0: 30)
#define PBM_GETSTEP (WM_USER + 13)
#define PBM_GETBKCOLOR (WM_USER + 14)
#define PBM_GETBARCOLOR (WM_USER + 15)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

struct PBRANGE {
    int iLow;
    int iHigh;
};
using PPBRANGE = PBRANGE*;

namespace glimmora::comctl {
// Registers "msctls_progress32".
bool RegisterProgressClass();
} // namespace glimmora::comctl
