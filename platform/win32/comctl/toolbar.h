// platform/win32/comctl/toolbar.h
//
// The toolbar ("ToolbarWindow32"): a row of buttons showing images from image lists and
// optional text. Buttons click (WM_COMMAND to the parent), check, check in groups, or drop
// a menu down (TBN_DROPDOWN); the bar places itself along the top of its parent and names its
// buttons in tooltips it asks the parent for.
#pragma once

#include "platform/win32/comctl/image_list.h"

#define TOOLBARCLASSNAME "ToolbarWindow32"
#define TOOLBARCLASSNAMEA TOOLBARCLASSNAME

// --- Buttons -----------------------------------------------------------------------------------
#define TBSTATE_CHECKED 0x01u
#define TBSTATE_PRESSED 0x02u
#define TBSTATE_ENABLED 0x04u
#define TBSTATE_HIDDEN 0x08u
#define TBSTATE_INDETERMINATE 0x10u
#define TBSTATE_WRAP 0x20u // the next button starts a new row
#define TBSTATE_ELLIPSES 0x40u
#define TBSTATE_MARKED 0x80u

#define BTNS_BUTTON 0x00u
#define BTNS_SEP 0x01u // a gap iBitmap pixels wide (0: the default)
#define BTNS_CHECK 0x02u // stays down until clicked again
#define BTNS_GROUP 0x04u // with BTNS_CHECK: one of the adjacent group buttons is down
#define BTNS_CHECKGROUP (BTNS_GROUP | BTNS_CHECK)
#define BTNS_DROPDOWN 0x08u // sends TBN_DROPDOWN
#define BTNS_AUTOSIZE 0x10u // as wide as its image and text
#define BTNS_NOPREFIX 0x20u
#define BTNS_SHOWTEXT 0x40u // with TBSTYLE_EX_MIXEDBUTTONS: this one shows its text
#define BTNS_WHOLEDROPDOWN 0x80u // the whole button drops down, with an arrow and no split
#define TBSTYLE_BUTTON BTNS_BUTTON
#define TBSTYLE_SEP BTNS_SEP
#define TBSTYLE_CHECK BTNS_CHECK
#define TBSTYLE_GROUP BTNS_GROUP
#define TBSTYLE_CHECKGROUP BTNS_CHECKGROUP
#define TBSTYLE_DROPDOWN BTNS_DROPDOWN
#define TBSTYLE_AUTOSIZE BTNS_AUTOSIZE
#define TBSTYLE_NOPREFIX BTNS_NOPREFIX

// --- Window styles -----------------------------------------------------------------------------
#define TBSTYLE_TOOLTIPS 0x0100u
#define TBSTYLE_WRAPABLE 0x0200u // buttons wrap onto more rows when the bar is too narrow
#define TBSTYLE_ALTDRAG 0x0400u
#define TBSTYLE_FLAT 0x0800u // buttons show edges only under the pointer or when down
#define TBSTYLE_LIST 0x1000u // text to the right of the image
#define TBSTYLE_CUSTOMERASE 0x2000u
#define TBSTYLE_REGISTERDROP 0x4000u
#define TBSTYLE_TRANSPARENT 0x8000u

#define TBSTYLE_EX_DRAWDDARROWS 0x00000001u // BTNS_DROPDOWN buttons get a split arrow part
#define TBSTYLE_EX_MIXEDBUTTONS 0x00000008u
#define TBSTYLE_EX_HIDECLIPPEDBUTTONS 0x00000010u
#define TBSTYLE_EX_DOUBLEBUFFER 0x00000080u

struct TBBUTTON {
    int iBitmap; // image index, or a separator's width
    int idCommand;
    BYTE fsState; // TBSTATE_*
    BYTE fsStyle; // BTNS_*
    BYTE bReserved[6];
    DWORD_PTR dwData;
    INT_PTR iString; // a string's index (TB_ADDSTRING) or the text itself
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;

// --- Messages ----------------------------------------------------------------------------------
#define TB_ENABLEBUTTON (WM_USER + 1) // wParam id, LOWORD(lParam) on/off; FALSE: no such id
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_MARKBUTTON (WM_USER + 6)
#define TB_ISBUTTONENABLED (WM_USER + 9) // wParam id; -1: no such id
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_ISBUTTONHIGHLIGHTED (WM_USER + 14)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONS (WM_USER + 20) // wParam count, lParam TBBUTTON*
#define TB_INSERTBUTTON (WM_USER + 21) // wParam index (past the end: appended)
#define TB_DELETEBUTTON (WM_USER + 22) // wParam index
#define TB_GETBUTTON (WM_USER + 23) // wParam index, lParam TBBUTTON*
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25) // -1: no such id
#define TB_ADDSTRING (WM_USER + 28) // lParam strings ending in an empty one; first index
#define TB_GETITEMRECT (WM_USER + 29) // wParam index, lParam RECT*
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30) // wParam sizeof(TBBUTTON)
#define TB_SETBUTTONSIZE (WM_USER + 31) // lParam MAKELONG(cx, cy)
#define TB_SETBITMAPSIZE (WM_USER + 32) // lParam MAKELONG(cx, cy)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37) // the window notifications go to; the previous one
#define TB_GETROWS (WM_USER + 40)
#define TB_SETCMDID (WM_USER + 42)
#define TB_GETBUTTONTEXT (WM_USER + 45) // wParam id, lParam buffer or null; length or -1
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETRECT (WM_USER + 51) // wParam id, lParam RECT*
#define TB_SETHOTIMAGELIST (WM_USER + 52)
#define TB_GETHOTIMAGELIST (WM_USER + 53)
#define TB_SETDISABLEDIMAGELIST (WM_USER + 54)
#define TB_GETDISABLEDIMAGELIST (WM_USER + 55)
#define TB_SETINDENT (WM_USER + 47) // wParam pixels more before the first button of a row
#define TB_SETSTYLE (WM_USER + 56)
#define TB_GETSTYLE (WM_USER + 57)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_HITTEST (WM_USER + 69) // lParam POINT*; button index, or negative off the buttons
#define TB_GETHOTITEM (WM_USER + 71)
#define TB_SETHOTITEM (WM_USER + 72)
#define TB_GETMAXSIZE (WM_USER + 83)
#define TB_SETEXTENDEDSTYLE (WM_USER + 84)
#define TB_GETEXTENDEDSTYLE (WM_USER + 85)
#define TB_GETBUTTONINFO (WM_USER + 65) // wParam id (or index with TBIF_BYINDEX); index or -1
#define TB_SETBUTTONINFO (WM_USER + 66) // wParam as TB_GETBUTTONINFO; FALSE: no such button

// What TB_GETBUTTONINFO / TB_SETBUTTONINFO read or change of one button.
#define TBIF_IMAGE 0x00000001u
#define TBIF_TEXT 0x00000002u
#define TBIF_STATE 0x00000004u
#define TBIF_STYLE 0x00000008u
#define TBIF_LPARAM 0x00000010u
#define TBIF_COMMAND 0x00000020u
#define TBIF_SIZE 0x00000040u // ignored: a button's width follows its style and text
#define TBIF_BYINDEX 0x80000000u

struct TBBUTTONINFO {
    UINT cbSize;
    DWORD dwMask; // TBIF_*
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPSTR pszText; // set: copied in; get: a buffer of cchText characters
    int cchText;
};
using TBBUTTONINFOA = TBBUTTONINFO;
using LPTBBUTTONINFO = TBBUTTONINFO*;
#define TB_GETBUTTONINFOA TB_GETBUTTONINFO
#define TB_SETBUTTONINFOA TB_SETBUTTONINFO

#define TB_ADDBUTTONSA TB_ADDBUTTONS
#define TB_INSERTBUTTONA TB_INSERTBUTTON
#define TB_ADDSTRINGA TB_ADDSTRING
#define TB_GETBUTTONTEXTA TB_GETBUTTONTEXT

// --- Notifications -----------------------------------------------------------------------------
#define TBN_FIRST (0u - 700u)
#define TBN_DROPDOWN (TBN_FIRST - 10) // NMTOOLBAR; answer TBDDRET_*
#define TBN_HOTITEMCHANGE (TBN_FIRST - 13) // NMTBHOTITEM; nonzero refuses

#define TBDDRET_DEFAULT 0
#define TBDDRET_NODEFAULT 1
#define TBDDRET_TREATPRESSED 2 // the button acts as if clicked

struct NMTOOLBARA {
    NMHDR hdr;
    int iItem; // the command id
    TBBUTTON tbButton;
    int cchText;
    LPSTR pszText;
    RECT rcButton; // the button, toolbar client coordinates
};
using NMTOOLBAR = NMTOOLBARA;
using LPNMTOOLBAR = NMTOOLBARA*;

#define HICF_MOUSE 0x00000001u
#define HICF_ENTERING 0x00000010u
#define HICF_LEAVING 0x00000020u
struct NMTBHOTITEM {
    NMHDR hdr;
    int idOld;
    int idNew;
    DWORD dwFlags; // HICF_*
};
using LPNMTBHOTITEM = NMTBHOTITEM*;

namespace glimmora::comctl {
// Registers "ToolbarWindow32".
bool RegisterToolbarClass();
} // namespace glimmora::comctl
