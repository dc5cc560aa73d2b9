// platform/win32/comctl/up_down.h
//
// The up-down control ("msctls_updown32"): two arrow buttons that step a position within a
// range, optionally shown in a buddy window's text (UDS_SETBUDDYINT). Each step asks the
// parent first with UDN_DELTAPOS (a non-zero answer cancels it), then reports the new
// position with WM_VSCROLL (WM_HSCROLL for UDS_HORZ), SB_THUMBPOSITION and the position in
// the high word, and SB_ENDSCROLL when the button goes up. A held button repeats, with
// larger steps as it is held longer (UDM_SETACCEL).
#pragma once

#include "platform/win32/comctl/common_controls.h"

#define UDS_WRAP 0x0001u
#define UDS_SETBUDDYINT 0x0002u
#define UDS_ALIGNRIGHT 0x0004u
#define UDS_ALIGNLEFT 0x0008u
#define UDS_AUTOBUDDY 0x0010u
#define UDS_ARROWKEYS 0x0020u
#define UDS_HORZ 0x0040u
#define UDS_NOTHOUSANDS 0x0080u
#define UDS_HOTTRACK 0x0100u

#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDM_SETRANGE (WM_USER + 101) // lParam MAKELONG(upper, lower)
#define UDM_GETRANGE (WM_USER + 102) // MAKELONG(upper, lower)
#define UDM_SETPOS (WM_USER + 103) // lParam the position; previous position
#define UDM_GETPOS                                                                                 \
    (WM_USER + 104) // MAKELONG(position, non-zero when the buddy's text is no number)
#define UDM_SETBUDDY (WM_USER + 105) // wParam the buddy; previous buddy
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107) // wParam count, lParam UDACCEL[]
#define UDM_GETACCEL (WM_USER + 108) // wParam room, lParam UDACCEL[]; the count
#define UDM_SETBASE (WM_USER + 109) // wParam 10 or 16; previous base, 0 for another base
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111) // wParam lower, lParam upper
#define UDM_GETRANGE32 (WM_USER + 112) // wParam int* lower, lParam int* upper
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114) // lParam BOOL* set to TRUE on error

#define UDN_DELTAPOS (UDN_FIRST - 1)

struct NMUPDOWN {
    NMHDR hdr;
    int iPos; // the position before the step
    int iDelta; // the step asked for
};
using LPNMUPDOWN = NMUPDOWN*;

struct UDACCEL {
    UINT nSec;
    UINT nInc;
};
using LPUDACCEL = UDACCEL*;

namespace glimmora::comctl {
// Registers "msctls_updown32".
bool RegisterUpDownClass();
} // namespace glimmora::comctl
