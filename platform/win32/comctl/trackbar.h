// platform/win32/comctl/trackbar.h
//
// The trackbar ("msctls_trackbar32"): a thumb moved along a channel between a minimum and a
// maximum, by mouse (drag, or a click beside the thumb for a page) and keyboard (arrows a
// line, Page Up/Down a page, Home/End the ends). Every move is reported to the parent with
// WM_HSCROLL (WM_VSCROLL for TBS_VERT) carrying a TB_* code, lParam the trackbar.
#pragma once

#include "platform/win32/comctl/common_controls.h"

#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u
#define TBS_ENABLESELRANGE 0x0020u
#define TBS_FIXEDLENGTH 0x0040u
#define TBS_NOTHUMB 0x0080u

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3) // wParam index among the set ticks; -1 when none
#define TBM_SETTIC (WM_USER + 4) // lParam position; FALSE outside the range
#define TBM_SETPOS (WM_USER + 5) // wParam redraw, lParam position (clamped)
#define TBM_SETRANGE (WM_USER + 6) // wParam redraw, lParam MAKELONG(min, max)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10) // wParam redraw, lParam MAKELONG(start, end)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETTICPOS (WM_USER + 15) // wParam index; the tick's pixel offset, -1 when none
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21) // previous page size
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23) // previous line size
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25) // lParam RECT*
#define TBM_GETCHANNELRECT (WM_USER + 26) // lParam RECT*
#define TBM_SETRANGE32 TBM_SETRANGE

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

namespace glimmora::comctl {
// Registers "msctls_trackbar32".
bool RegisterTrackbarClass();
} // namespace glimmora::comctl
