// platform/win32/comctl/list_view.h
//
// The list view ("SysListView32"): items with sub-items shown in report mode (rows under a
// header of columns), or as icons, small icons or a list. It keeps the items itself, or with
// LVS_OWNERDATA only their count: the parent then supplies each visible item's text on
// request (LVN_GETDISPINFO) and the list keeps nothing per item but selection and focus.
//
// Everything the user does reaches the parent as WM_NOTIFY: state changes (LVN_ITEMCHANGING
// before, LVN_ITEMCHANGED after; a non-zero answer to ITEMCHANGING cancels), clicks
// (NM_CLICK, NM_DBLCLK, NM_RCLICK with an NMITEMACTIVATE), column clicks (LVN_COLUMNCLICK),
// keys (LVN_KEYDOWN before the list acts on them), deletions (LVN_DELETEITEM), custom draw
// (NM_CUSTOMDRAW), drags of items (LVN_BEGINDRAG, LVN_BEGINRDRAG) and the header's own
// HDN_* notices, passed on unchanged. Typing selects the next item whose label starts with
// what was typed.
#pragma once

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/image_list.h"

// --- Styles ----------------------------------------------------------------------------------
#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_SORTASCENDING 0x0010u
#define LVS_SORTDESCENDING 0x0020u
#define LVS_SHAREIMAGELISTS 0x0040u
#define LVS_NOLABELWRAP 0x0080u
#define LVS_AUTOARRANGE 0x0100u
#define LVS_EDITLABELS 0x0200u
#define LVS_OWNERDRAWFIXED 0x0400u
#define LVS_ALIGNLEFT 0x0800u
#define LVS_OWNERDATA 0x1000u
#define LVS_NOSCROLL 0x2000u
#define LVS_NOCOLUMNHEADER 0x4000u
#define LVS_NOSORTHEADER 0x8000u

#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_SUBITEMIMAGES 0x00000002u
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVS_EX_TRACKSELECT 0x00000008u
#define LVS_EX_HEADERDRAGDROP 0x00000010u
#define LVS_EX_FULLROWSELECT 0x00000020u
#define LVS_EX_ONECLICKACTIVATE 0x00000040u
#define LVS_EX_INFOTIP 0x00000400u // a tip with the text of a row cut short (kept, not shown)
#define LVS_EX_DOUBLEBUFFER 0x00010000u

// --- Messages --------------------------------------------------------------------------------
#define LVM_FIRST 0x1000u
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
// wParam LVSIL_*, lParam the list; the previous one. The list destroys its image lists when
// it is destroyed, unless it has LVS_SHAREIMAGELISTS.
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEM (LVM_FIRST + 5) // lParam LVITEM*; FALSE for a bad item or sub-item
#define LVM_SETITEM (LVM_FIRST + 6)
#define LVM_INSERTITEM (LVM_FIRST + 7) // the new index, -1 on failure
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11)
#define LVM_GETNEXTITEM (LVM_FIRST + 12) // wParam start (-1: from the first), lParam LVNI_*
#define LVM_FINDITEM (LVM_FIRST + 13) // wParam start (-1: from the first), lParam LVFINDINFO*
#define LVM_GETITEMRECT (LVM_FIRST + 14) // wParam item, lParam RECT* (left in: LVIR_*)
#define LVM_GETSTRINGWIDTH (LVM_FIRST + 17)
#define LVM_HITTEST (LVM_FIRST + 18) // lParam LVHITTESTINFO*; the item, -1 when none
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19) // wParam item, lParam partial-OK
#define LVM_SCROLL (LVM_FIRST + 20) // wParam dx, lParam dy in pixels
#define LVM_REDRAWITEMS (LVM_FIRST + 21) // wParam first, lParam last
#define LVM_ARRANGE (LVM_FIRST + 22)
#define LVM_EDITLABEL (LVM_FIRST + 23)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_GETCOLUMN (LVM_FIRST + 25) // wParam column, lParam LVCOLUMN*
#define LVM_SETCOLUMN (LVM_FIRST + 26)
#define LVM_INSERTCOLUMN (LVM_FIRST + 27) // the new column's index, -1 on failure
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30) // lParam width, LVSCW_AUTOSIZE(_USEHEADER)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETVIEWRECT (LVM_FIRST + 34)
#define LVM_SETICONSPACING (LVM_FIRST + 53) // lParam MAKELONG(cx, cy) of an icon cell; old back
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_GETORIGIN (LVM_FIRST + 41)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43) // wParam item (-1: all), lParam LVITEM* state/stateMask
#define LVM_GETITEMSTATE (LVM_FIRST + 44) // wParam item, lParam mask
#define LVM_GETITEMTEXT (LVM_FIRST + 45) // wParam item, lParam LVITEM*; the length copied
#define LVM_SETITEMTEXT (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47) // wParam count, lParam LVSICF_*
#define LVM_SORTITEMS (LVM_FIRST + 48) // wParam lParamSort, lParam PFNLVCOMPARE (items' lParams)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54) // wParam mask (0: all), lParam styles
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT                                                                         \
    (LVM_FIRST + 56) // wParam item, lParam RECT* (top: sub-item, left: LVIR_*)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59)
#define LVM_SORTITEMSEX (LVM_FIRST + 81) // as LVM_SORTITEMS with the items' indexes
#define LVM_SETVIEW (LVM_FIRST + 142)
#define LVM_GETVIEW (LVM_FIRST + 143)
#define LVM_FINDITEMA LVM_FINDITEM
#define LVM_GETITEMA LVM_GETITEM
#define LVM_SETITEMA LVM_SETITEM
#define LVM_INSERTITEMA LVM_INSERTITEM
#define LVM_GETCOLUMNA LVM_GETCOLUMN
#define LVM_SETCOLUMNA LVM_SETCOLUMN
#define LVM_INSERTCOLUMNA LVM_INSERTCOLUMN
#define LVM_GETITEMTEXTA LVM_GETITEMTEXT
#define LVM_SETITEMTEXTA LVM_SETITEMTEXT

#define LV_VIEW_ICON 0x0000
#define LV_VIEW_DETAILS 0x0001
#define LV_VIEW_SMALLICON 0x0002
#define LV_VIEW_LIST 0x0003

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u
#define LVIF_INDENT 0x0010u
#define LVIF_NORECOMPUTE 0x0800u
#define LVIF_DI_SETITEM 0x1000u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVIS_CUT 0x0004u
#define LVIS_DROPHILITED 0x0008u
#define LVIS_OVERLAYMASK 0x0F00u
#define LVIS_STATEIMAGEMASK 0xF000u
#define INDEXTOSTATEIMAGEMASK(i) (static_cast<UINT>(i) << 12)

#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u
#define LVNI_CUT 0x0004u
#define LVNI_DROPHILITED 0x0008u
#define LVNI_ABOVE 0x0100u
#define LVNI_BELOW 0x0200u
#define LVNI_TOLEFT 0x0400u
#define LVNI_TORIGHT 0x0800u

#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
#define LVHT_ONITEMSTATEICON 0x0008u
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
#define LVHT_ABOVE 0x0008u
#define LVHT_BELOW 0x0010u
#define LVHT_TORIGHT 0x0020u
#define LVHT_TOLEFT 0x0040u

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCF_IMAGE 0x0010u
#define LVCF_ORDER 0x0020u

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003
#define LVCFMT_IMAGE 0x0800

#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVSICF_NOINVALIDATEALL 0x00000001u
#define LVSICF_NOSCROLL 0x00000002u

// --- Notifications ---------------------------------------------------------------------------
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDIT (LVN_FIRST - 5)
#define LVN_ENDLABELEDIT (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ODCACHEHINT (LVN_FIRST - 13)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_ODSTATECHANGED (LVN_FIRST - 15)
#define LVN_GETDISPINFO (LVN_FIRST - 50)
#define LVN_SETDISPINFO (LVN_FIRST - 51)
#define LVN_ODFINDITEM (LVN_FIRST - 52)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_ODFINDITEMA LVN_ODFINDITEM
#define LVN_GETDISPINFOA LVN_GETDISPINFO
#define LVN_SETDISPINFOA LVN_SETDISPINFO

// --- Records ---------------------------------------------------------------------------------
struct LVITEM {
    UINT mask; // LVIF_*
    int iItem;
    int iSubItem;
    UINT state; // LVIS_*
    UINT stateMask;
    LPSTR pszText; // or LPSTR_TEXTCALLBACK
    int cchTextMax;
    int iImage; // or I_IMAGECALLBACK
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
    int* piColFmt;
    int iGroup;
};
using LVITEMA = LVITEM;
using LPLVITEM = LVITEM*;

struct LVCOLUMN {
    UINT mask; // LVCF_*
    int fmt; // LVCFMT_*
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
};
using LVCOLUMNA = LVCOLUMN;
using LPLVCOLUMN = LVCOLUMN*;

struct LVHITTESTINFO {
    POINT pt; // client coordinates
    UINT flags; // out: LVHT_*
    int iItem; // out
    int iSubItem; // out (LVM_SUBITEMHITTEST): the column
    int iGroup;
};
using LPLVHITTESTINFO = LVHITTESTINFO*;

// LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_INSERTITEM, LVN_DELETEITEM, LVN_COLUMNCLICK.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem; // -1: every item (an owner-data list deselecting all)
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged; // LVIF_* that changed
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// NM_CLICK, NM_DBLCLK, NM_RCLICK, LVN_ITEMACTIVATE.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem; // -1 off the items
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags; // LVKF_*
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;
#define LVKF_ALT 0x0001u
#define LVKF_CONTROL 0x0002u
#define LVKF_SHIFT 0x0004u

// LVN_GETDISPINFO: the parent fills item's fields named by item.mask (text into item.pszText,
// or points item.pszText at its own text).
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};
using LPNMLVDISPINFO = NMLVDISPINFO*;
using NMLVDISPINFOA = NMLVDISPINFO;

// LVN_ODCACHEHINT: the items about to be asked for.
struct NMLVCACHEHINT {
    NMHDR hdr;
    int iFrom;
    int iTo;
};
using LPNMLVCACHEHINT = NMLVCACHEHINT*;

// LVN_ODSTATECHANGED: the state of a range of owner-data items changed.
struct NMLVODSTATECHANGE {
    NMHDR hdr;
    int iFrom;
    int iTo;
    UINT uNewState;
    UINT uOldState;
};
using LPNMLVODSTATECHANGE = NMLVODSTATECHANGE*;

#define LVFI_PARAM 0x0001u
#define LVFI_STRING 0x0002u
#define LVFI_SUBSTRING 0x0004u
#define LVFI_PARTIAL 0x0008u
#define LVFI_WRAP 0x0020u
#define LVFI_NEARESTXY 0x0040u

// LVM_FINDITEM: an item whose label is psz (LVFI_STRING; LVFI_PARTIAL: starts with it) or
// whose lParam is lParam (LVFI_PARAM), searched after the start item, case ignored;
// LVFI_WRAP goes on from the first item.
struct LVFINDINFO {
    UINT flags;
    LPCSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};
using LPLVFINDINFO = LVFINDINFO*;

// LVN_ODFINDITEM: an owner-data list asks its parent to search (typing a name, LVM_FINDITEM);
// the answer is the item's index or -1.
struct NMLVFINDITEM {
    NMHDR hdr;
    int iStart;
    LVFINDINFO lvfi;
};
using LPNMLVFINDITEM = NMLVFINDITEM*;

struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
using LPNMLVKEYDOWN = NMLVKEYDOWN*;

// NM_CUSTOMDRAW of a list view: the colours the item will be drawn with can be changed.
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
    DWORD dwItemType;
    COLORREF clrFace;
    int iIconEffect;
    int iIconPhase;
    int iPartId;
    int iStateId;
    RECT rcText;
    UINT uAlign;
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW*;

using PFNLVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

namespace glimmora::comctl {
// Registers "SysListView32" (and the header it shows its columns in).
bool RegisterListViewClass();
} // namespace glimmora::comctl
