// platform/win32/comctl/tooltip.h
//
// The tooltip control ("tooltips_class32"): a small unframed popup that names the tool under
// the pointer after the pointer rests on it. Tools are rectangles of a window or whole
// windows; the control learns of the pointer from the mouse messages relayed to it (by the
// owner with TTM_RELAYEVENT, or by itself for tools added with TTF_SUBCLASS).
#pragma once

#include "platform/win32/comctl/common_controls.h"

#define TOOLTIPS_CLASS "tooltips_class32"
#define TOOLTIPS_CLASSA TOOLTIPS_CLASS

#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u
#define TTS_NOANIMATE 0x10u
#define TTS_NOFADE 0x20u
#define TTS_BALLOON 0x40u

#define TTF_IDISHWND 0x0001u // uId is the tool's window; the tool is all of it
#define TTF_CENTERTIP 0x0002u // the tip is centred below the tool
#define TTF_RTLREADING 0x0004u
#define TTF_SUBCLASS 0x0010u // the control watches the tool's window's mouse messages itself
#define TTF_TRACK 0x0020u
#define TTF_ABSOLUTE 0x0080u
#define TTF_TRANSPARENT 0x0100u
#define TTF_PARSELINKS 0x1000u
#define TTF_DI_SETITEM 0x8000u // TTN_GETDISPINFO: keep the text given

#define TTDT_AUTOMATIC 0 // all three from one time: initial, autopop x10, reshow /5
#define TTDT_RESHOW 1 // from one tip to the next while a tip shows
#define TTDT_AUTOPOP 2 // how long a tip stays
#define TTDT_INITIAL 3 // how long the pointer rests before a tip shows

#define TTM_ACTIVATE (WM_USER + 1) // wParam TRUE/FALSE
#define TTM_SETDELAYTIME (WM_USER + 3) // wParam TTDT_*, lParam ms (-1: the default)
#define TTM_ADDTOOL (WM_USER + 4) // lParam TTTOOLINFO*; TRUE when added
#define TTM_DELTOOL (WM_USER + 5) // lParam TTTOOLINFO* (hwnd, uId)
#define TTM_NEWTOOLRECT (WM_USER + 6) // lParam TTTOOLINFO* (hwnd, uId, rect)
#define TTM_RELAYEVENT (WM_USER + 7) // lParam MSG*
#define TTM_GETTOOLINFO (WM_USER + 8)
#define TTM_SETTOOLINFO (WM_USER + 9)
#define TTM_HITTEST (WM_USER + 10) // lParam TTHITTESTINFO*
#define TTM_GETTEXT (WM_USER + 11) // wParam chars, lParam TTTOOLINFO* (lpszText the buffer)
#define TTM_UPDATETIPTEXT (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ENUMTOOLS (WM_USER + 14) // wParam index
#define TTM_GETCURRENTTOOL (WM_USER + 15)
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24) // lParam pixels (-1: one line); previous
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_SETMARGIN (WM_USER + 26)
#define TTM_GETMARGIN (WM_USER + 27)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_POPUP (WM_USER + 34)
#define TTM_ADDTOOLA TTM_ADDTOOL
#define TTM_DELTOOLA TTM_DELTOOL
#define TTM_NEWTOOLRECTA TTM_NEWTOOLRECT
#define TTM_GETTOOLINFOA TTM_GETTOOLINFO
#define TTM_SETTOOLINFOA TTM_SETTOOLINFO
#define TTM_HITTESTA TTM_HITTEST
#define TTM_GETTEXTA TTM_GETTEXT
#define TTM_UPDATETIPTEXTA TTM_UPDATETIPTEXT
#define TTM_ENUMTOOLSA TTM_ENUMTOOLS
#define TTM_GETCURRENTTOOLA TTM_GETCURRENTTOOL

#define TTN_FIRST (0u - 520u)
#define TTN_GETDISPINFO (TTN_FIRST - 0) // the text of an LPSTR_TEXTCALLBACK tool
#define TTN_SHOW (TTN_FIRST - 1) // answer TRUE: the receiver placed the tip itself
#define TTN_POP (TTN_FIRST - 2)
#define TTN_GETDISPINFOA TTN_GETDISPINFO
#define TTN_NEEDTEXT TTN_GETDISPINFO
#define TTN_NEEDTEXTA TTN_GETDISPINFO

struct TTTOOLINFOA {
    UINT cbSize;
    UINT uFlags; // TTF_*
    HWND hwnd; // the window the tool belongs to; notifications go to it
    UINT_PTR uId; // the tool's id, or its window with TTF_IDISHWND
    RECT rect; // the tool's rectangle in hwnd's client coordinates
    HINSTANCE hinst;
    LPSTR lpszText; // the text, or LPSTR_TEXTCALLBACK
    LPARAM lParam;
    void* lpReserved;
};
using TTTOOLINFO = TTTOOLINFOA;
using TOOLINFO = TTTOOLINFOA;
using TOOLINFOA = TTTOOLINFOA;
using LPTTTOOLINFO = TTTOOLINFOA*;
using LPTOOLINFO = TTTOOLINFOA*;
// The smallest cbSize taken: the record without lParam and lpReserved.
#define TTTOOLINFOA_V1_SIZE (offsetof(TTTOOLINFOA, lParam))
#define TTTOOLINFO_V1_SIZE TTTOOLINFOA_V1_SIZE

struct TTHITTESTINFOA {
    HWND hwnd;
    POINT pt;
    TTTOOLINFOA ti;
};
using TTHITTESTINFO = TTHITTESTINFOA;
using LPTTHITTESTINFO = TTHITTESTINFOA*;

// TTN_GETDISPINFO: the receiver points lpszText at its text or fills szText.
struct NMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using NMTTDISPINFO = NMTTDISPINFOA;
using LPNMTTDISPINFO = NMTTDISPINFOA*;
using TOOLTIPTEXT = NMTTDISPINFOA;
using TOOLTIPTEXTA = NMTTDISPINFOA;
using LPTOOLTIPTEXT = NMTTDISPINFOA*;

namespace glimmora::comctl {
// Registers "tooltips_class32".
bool RegisterTooltipClass();
} // namespace glimmora::comctl
