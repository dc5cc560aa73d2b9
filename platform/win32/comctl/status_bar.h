// platform/win32/comctl/status_bar.h
//
// The status bar ("msctls_statusbar32"): a strip along the bottom (CCS_TOP: top) of its
// parent, cut into parts with a text each, or one text across in simple mode. It takes its
// place itself on creation and whenever it gets WM_SIZE, which the parent forwards when it
// is resized. An SBT_OWNERDRAW part is painted by the parent (WM_DRAWITEM, itemID the part,
// itemData the value given with SB_SETTEXT).
#pragma once

#include "platform/win32/comctl/common_controls.h"

#define SBARS_SIZEGRIP 0x0100u
#define SBARS_TOOLTIPS 0x0800u

#define SB_SETTEXT (WM_USER + 1) // wParam part | SBT_* flags (part 255: simple mode's text)
// MAKELONG(length, SBT_* flags); for an SBT_OWNERDRAW part its value instead
#define SB_GETTEXT (WM_USER + 2)
#define SB_GETTEXTLENGTH (WM_USER + 3) // MAKELONG(length, SBT_* flags)
#define SB_SETPARTS                                                                                \
    (WM_USER + 4) // wParam count (1..256), lParam int[] right edges (-1: to the end)
#define SB_GETPARTS (WM_USER + 6) // wParam room, lParam int[]; the number of parts
#define SB_GETBORDERS (WM_USER + 7) // lParam int[3]: horizontal, vertical, between parts
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9) // wParam TRUE: simple mode
#define SB_GETRECT (WM_USER + 10) // wParam part, lParam RECT*; FALSE for a bad part
#define SB_ISSIMPLE (WM_USER + 14)
#define SB_SETBKCOLOR CCM_SETBKCOLOR
#define SB_SETTEXTA SB_SETTEXT
#define SB_GETTEXTA SB_GETTEXT
#define SB_GETTEXTLENGTHA SB_GETTEXTLENGTH

#define SB_SIMPLEID 0x00ff

#define SBT_OWNERDRAW 0x1000u
#define SBT_NOBORDERS 0x0100u
#define SBT_POPOUT 0x0200u
#define SBT_RTLREADING 0x0400u
#define SBT_NOTABPARSING 0x0800u

#ifndef HTBOTTOMRIGHT
#define HTBOTTOMRIGHT 17
#endif

namespace glimmora::comctl {
constexpr int kStatusBarGap = 2; // between parts
constexpr int kStatusBarPadding = 4; // inside a part, on each side of its text
// Registers "msctls_statusbar32".
bool RegisterStatusBarClass();
} // namespace glimmora::comctl
