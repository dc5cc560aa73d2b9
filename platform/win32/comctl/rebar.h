// platform/win32/comctl/rebar.h
//
// The rebar ("ReBarWindow32"): bands side by side in rows, each with an optional gripper,
// image (from the image list the bar is given with RB_SETBARINFO), text and child window (a
// toolbar, a slider, an edit) that the rebar places inside it. The last band of a row takes
// what is left of the row, unless RB_MAXIMIZEBAND gave that to another band of the row;
// RBBS_BREAK starts a new row. Unless
// CCS_NORESIZE or CCS_NOPARENTALIGN, the rebar spans its parent's width at the top (or the
// bottom with CCS_BOTTOM) whenever its bands change or it is sent WM_SIZE.
#pragma once

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/image_list.h"

#define REBARCLASSNAME "ReBarWindow32"
#define REBARCLASSNAMEA REBARCLASSNAME

#define RBS_TOOLTIPS 0x0100u
#define RBS_VARHEIGHT 0x0200u
#define RBS_BANDBORDERS 0x0400u // etched lines between bands and rows
#define RBS_FIXEDORDER 0x0800u
#define RBS_REGISTERDROP 0x1000u
#define RBS_AUTOSIZE 0x2000u
#define RBS_VERTICALGRIPPER 0x4000u
#define RBS_DBLCLKTOGGLE 0x8000u

#define RBBS_BREAK 0x00000001u // the band starts a new row
#define RBBS_FIXEDSIZE 0x00000002u
#define RBBS_CHILDEDGE 0x00000004u // a margin above and below the child
#define RBBS_HIDDEN 0x00000008u
#define RBBS_NOVERT 0x00000010u
#define RBBS_FIXEDBMP 0x00000020u
#define RBBS_VARIABLEHEIGHT 0x00000040u
#define RBBS_GRIPPERALWAYS 0x00000080u
#define RBBS_NOGRIPPER 0x00000100u

#define RBBIM_STYLE 0x00000001u
#define RBBIM_COLORS 0x00000002u
#define RBBIM_TEXT 0x00000004u
#define RBBIM_IMAGE 0x00000008u
#define RBBIM_CHILD 0x00000010u
#define RBBIM_CHILDSIZE 0x00000020u
#define RBBIM_SIZE 0x00000040u
#define RBBIM_BACKGROUND 0x00000080u
#define RBBIM_ID 0x00000100u
#define RBBIM_IDEALSIZE 0x00000200u
#define RBBIM_LPARAM 0x00000400u
#define RBBIM_HEADERSIZE 0x00000800u

struct REBARBANDINFO {
    UINT cbSize;
    UINT fMask; // RBBIM_* members that count
    UINT fStyle; // RBBS_*
    COLORREF clrFore;
    COLORREF clrBack;
    LPSTR lpText; // copied in; read out into a buffer of cch characters
    UINT cch;
    int iImage;
    HWND hwndChild;
    UINT cxMinChild;
    UINT cyMinChild;
    UINT cx; // the band's width
    HBITMAP hbmBack;
    UINT wID;
    UINT cyChild;
    UINT cyMaxChild;
    UINT cyIntegral;
    UINT cxIdeal;
    LPARAM lParam;
    UINT cxHeader;
};
using REBARBANDINFOA = REBARBANDINFO;

#define RBIM_IMAGELIST 0x00000001u

// The bar's own information: the image list its bands' iImage index. The rebar draws from
// the list but does not own it.
struct REBARINFO {
    UINT cbSize;
    UINT fMask; // RBIM_IMAGELIST
    HIMAGELIST himl;
};
using LPREBARINFO = REBARINFO*;
using LPREBARBANDINFO = REBARBANDINFO*;
using LPCREBARBANDINFO = const REBARBANDINFO*;

#define RB_INSERTBAND (WM_USER + 1) // wParam index (-1: at the end), lParam REBARBANDINFO*
#define RB_DELETEBAND (WM_USER + 2)
#define RB_GETBARINFO (WM_USER + 3) // lParam REBARINFO*
#define RB_SETBARINFO (WM_USER + 4) // lParam REBARINFO*; FALSE for a handle that is no list
#define RB_SETBANDINFO (WM_USER + 6)
#define RB_GETRECT (WM_USER + 9) // wParam index, lParam RECT*
#define RB_GETBANDCOUNT (WM_USER + 12)
#define RB_GETROWCOUNT (WM_USER + 13)
#define RB_GETROWHEIGHT (WM_USER + 14) // wParam index
#define RB_IDTOINDEX (WM_USER + 16)
#define RB_SETBKCOLOR (WM_USER + 19)
#define RB_GETBKCOLOR (WM_USER + 20)
#define RB_GETBARHEIGHT (WM_USER + 27)
#define RB_GETBANDINFO (WM_USER + 28)
// wParam index. The band shrinks to its smallest width; what it gives up goes to the band
// that takes the rest of its row.
#define RB_MINIMIZEBAND (WM_USER + 30)
// wParam index, lParam fIdeal. fIdeal: the band becomes as wide as its cxIdeal (plus its
// header). Else it takes the rest of its row from now on, and the other bands of the row
// shrink to their smallest widths. FALSE for a bad index.
#define RB_MAXIMIZEBAND (WM_USER + 31)
#define RB_SHOWBAND (WM_USER + 35) // wParam index, lParam show
#define RB_INSERTBANDA RB_INSERTBAND
#define RB_SETBANDINFOA RB_SETBANDINFO
#define RB_GETBANDINFOA RB_GETBANDINFO

#define RBN_FIRST (0u - 831u)
#define RBN_HEIGHTCHANGE (RBN_FIRST - 0u) // NMHDR: the rebar's height changed

namespace glimmora::comctl {
// Registers "ReBarWindow32".
bool RegisterReBarClass();
} // namespace glimmora::comctl
