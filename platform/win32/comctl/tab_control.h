// platform/win32/comctl/tab_control.h
//
// The tab control ("SysTabControl32"): a row of tabs over a display area, one of them
// selected. The user picks a tab by mouse or with the arrow keys; the parent hears
// TCN_SELCHANGING first (a non-zero answer keeps the current tab) and TCN_SELCHANGE after.
// TCM_SETCURSEL changes the selection without notices. Tabs stay on one row; those that
// do not fit are cut off at the right.
#pragma once

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/image_list.h"

#define WC_TABCONTROL "SysTabControl32"
#define WC_TABCONTROLA WC_TABCONTROL

#define TCS_BOTTOM 0x0002u
#define TCS_FLATBUTTONS 0x0008u
#define TCS_FORCEICONLEFT 0x0010u
#define TCS_FORCELABELLEFT 0x0020u
#define TCS_BUTTONS 0x0100u
#define TCS_MULTILINE 0x0200u
#define TCS_FIXEDWIDTH 0x0400u
#define TCS_FOCUSONBUTTONDOWN 0x1000u
#define TCS_OWNERDRAWFIXED 0x2000u
#define TCS_TOOLTIPS 0x4000u
#define TCS_FOCUSNEVER 0x8000u

#define TCM_FIRST 0x1300u
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEM (TCM_FIRST + 5) // wParam tab, lParam TCITEM*
#define TCM_SETITEM (TCM_FIRST + 6)
#define TCM_INSERTITEM (TCM_FIRST + 7) // the new tab's index, -1 on failure
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10) // wParam tab, lParam RECT*
#define TCM_GETCURSEL (TCM_FIRST + 11) // the selected tab, -1 when none
#define TCM_SETCURSEL (TCM_FIRST + 12) // the previous selection, -1 on failure
#define TCM_HITTEST (TCM_FIRST + 13) // lParam TCHITTESTINFO*; the tab, -1 when none
#define TCM_ADJUSTRECT (TCM_FIRST + 40) // wParam TRUE: display area to window, FALSE: back
#define TCM_SETITEMSIZE (TCM_FIRST + 41) // lParam MAKELPARAM(width, height); the previous size
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_SETMINTABWIDTH (TCM_FIRST + 49)
#define TCM_GETITEMA TCM_GETITEM
#define TCM_SETITEMA TCM_SETITEM
#define TCM_INSERTITEMA TCM_INSERTITEM

#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
#define TCIF_RTLREADING 0x0004u
#define TCIF_PARAM 0x0008u
#define TCIF_STATE 0x0010u

#define TCIS_BUTTONPRESSED 0x0001u
#define TCIS_HIGHLIGHTED 0x0002u

#define TCHT_NOWHERE 0x0001u
#define TCHT_ONITEMICON 0x0002u
#define TCHT_ONITEMLABEL 0x0004u
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

#define TCN_FIRST (0u - 550u)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

struct TCITEM {
    UINT mask; // TCIF_*
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using TCITEMA = TCITEM;
using LPTCITEM = TCITEM*;

struct TCHITTESTINFO {
    POINT pt;
    UINT flags; // out: TCHT_*
};
using LPTCHITTESTINFO = TCHITTESTINFO*;

struct NMTCKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

namespace glimmora::comctl {
// Registers "SysTabControl32".
bool RegisterTabControlClass();
} // namespace glimmora::comctl
