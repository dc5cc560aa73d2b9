// platform/win32/comctl/tree_view.h
//
// The tree view ("SysTreeView32"): items under items, each expanded or collapsed, one of
// them selected (the caret). Items are named by HTREEITEM handles, checked against the
// tree's live items before use, so a stale handle fails instead of being followed.
//
// The parent hears of everything as WM_NOTIFY: selection (TVN_SELCHANGING, refusable,
// then TVN_SELCHANGED), expansion (TVN_ITEMEXPANDING, refusable, where a folder tree
// fills in children, then TVN_ITEMEXPANDED), deletions (TVN_DELETEITEM for every item,
// so the parent frees its item data, also when the tree is destroyed), label editing
// (TVN_BEGINLABELEDIT, TVN_ENDLABELEDIT), keys (TVN_KEYDOWN), clicks (NM_CLICK,
// NM_DBLCLK, NM_RCLICK) and text asked for (TVN_GETDISPINFO).
#pragma once

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/image_list.h"

namespace glimmora::comctl {
struct TreeNode;
}
using HTREEITEM = glimmora::comctl::TreeNode*;

#define WC_TREEVIEW "SysTreeView32"
#define WC_TREEVIEWA WC_TREEVIEW

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_EDITLABELS 0x0008u
#define TVS_DISABLEDRAGDROP 0x0010u
#define TVS_SHOWSELALWAYS 0x0020u
#define TVS_RTLREADING 0x0040u
#define TVS_NOTOOLTIPS 0x0080u
#define TVS_CHECKBOXES 0x0100u
#define TVS_TRACKSELECT 0x0200u
#define TVS_SINGLEEXPAND 0x0400u
#define TVS_INFOTIP 0x0800u
#define TVS_FULLROWSELECT 0x1000u
#define TVS_NOSCROLL 0x2000u
#define TVS_NONEVENHEIGHT 0x4000u
#define TVS_NOHSCROLL 0x8000u

#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

#define TV_FIRST 0x1100u
#define TVM_INSERTITEM (TV_FIRST + 0) // lParam TVINSERTSTRUCT*; the new item, null on failure
#define TVM_DELETEITEM (TV_FIRST + 1) // lParam the item (TVI_ROOT: all)
#define TVM_EXPAND (TV_FIRST + 2) // wParam TVE_*, lParam the item
#define TVM_GETITEMRECT (TV_FIRST + 4) // wParam TRUE: the label only; lParam RECT* holding the item
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9) // wParam TVSIL_*, lParam the list; the previous one
#define TVM_GETNEXTITEM (TV_FIRST + 10) // wParam TVGN_*, lParam the item
#define TVM_SELECTITEM (TV_FIRST + 11) // wParam TVGN_CARET / DROPHILITE / FIRSTVISIBLE
#define TVM_GETITEM (TV_FIRST + 12) // lParam TVITEM* (hItem names the item)
#define TVM_SETITEM (TV_FIRST + 13)
#define TVM_EDITLABEL (TV_FIRST + 14) // lParam the item; the edit control, null when refused
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17) // lParam TVHITTESTINFO*; the item, null when none
#define TVM_SORTCHILDREN (TV_FIRST + 19) // wParam recurse, lParam the parent
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21) // lParam TVSORTCB*
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22) // wParam TRUE: cancel
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_GETITEMSTATE (TV_FIRST + 39) // wParam the item, lParam the mask
#define TVM_INSERTITEMA TVM_INSERTITEM
#define TVM_GETITEMA TVM_GETITEM
#define TVM_SETITEMA TVM_SETITEM
#define TVM_EDITLABELA TVM_EDITLABEL

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_DROPHILITE 0x0008u
#define TVGN_CARET 0x0009u
#define TVGN_LASTVISIBLE 0x000Au

#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
#define TVE_TOGGLE 0x0003u
#define TVE_EXPANDPARTIAL 0x4000u
#define TVE_COLLAPSERESET 0x8000u

#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u
#define TVIF_INTEGRAL 0x0080u
#define TVIF_DI_SETITEM 0x1000u

#define TVIS_SELECTED 0x0002u
#define TVIS_CUT 0x0004u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_BOLD 0x0010u
#define TVIS_EXPANDED 0x0020u
#define TVIS_EXPANDEDONCE 0x0040u
#define TVIS_EXPANDPARTIAL 0x0080u
#define TVIS_OVERLAYMASK 0x0F00u
#define TVIS_STATEIMAGEMASK 0xF000u
#define TVIS_USERMASK 0xF000u

#define I_CHILDRENCALLBACK (-1)

#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u
#define TVHT_ONITEMSTATEICON 0x0040u
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100u
#define TVHT_BELOW 0x0200u
#define TVHT_TORIGHT 0x0400u
#define TVHT_TOLEFT 0x0800u

#define TVN_FIRST (0u - 400u)
#define TVN_SELCHANGING (TVN_FIRST - 1)
#define TVN_SELCHANGED (TVN_FIRST - 2)
#define TVN_GETDISPINFO (TVN_FIRST - 3)
#define TVN_SETDISPINFO (TVN_FIRST - 4)
#define TVN_ITEMEXPANDING (TVN_FIRST - 5)
#define TVN_ITEMEXPANDED (TVN_FIRST - 6)
#define TVN_BEGINDRAG (TVN_FIRST - 7)
#define TVN_BEGINRDRAG (TVN_FIRST - 8)
#define TVN_DELETEITEM (TVN_FIRST - 9)
#define TVN_BEGINLABELEDIT (TVN_FIRST - 10)
#define TVN_ENDLABELEDIT (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGINGA TVN_SELCHANGING
#define TVN_SELCHANGEDA TVN_SELCHANGED
#define TVN_GETDISPINFOA TVN_GETDISPINFO
#define TVN_ITEMEXPANDINGA TVN_ITEMEXPANDING
#define TVN_ITEMEXPANDEDA TVN_ITEMEXPANDED
#define TVN_DELETEITEMA TVN_DELETEITEM
#define TVN_BEGINLABELEDITA TVN_BEGINLABELEDIT
#define TVN_ENDLABELEDITA TVN_ENDLABELEDIT

struct TVITEM {
    UINT mask; // TVIF_*
    HTREEITEM hItem;
    UINT state; // TVIS_*
    UINT stateMask;
    LPSTR pszText; // or LPSTR_TEXTCALLBACK
    int cchTextMax;
    int iImage; // or I_IMAGECALLBACK
    int iSelectedImage;
    int cChildren; // 0, 1, or I_CHILDRENCALLBACK
    LPARAM lParam;
};
using TVITEMA = TVITEM;
using LPTVITEM = TVITEM*;

struct TVINSERTSTRUCT {
    HTREEITEM hParent; // TVI_ROOT or null: a top-level item
    HTREEITEM hInsertAfter; // TVI_FIRST, TVI_LAST, TVI_SORT or a sibling
    TVITEM item;
};
using TVINSERTSTRUCTA = TVINSERTSTRUCT;
using LPTVINSERTSTRUCT = TVINSERTSTRUCT*;

struct TVHITTESTINFO {
    POINT pt;
    UINT flags; // out: TVHT_*
    HTREEITEM hItem; // out
};
using LPTVHITTESTINFO = TVHITTESTINFO*;

// TVN_SELCHANGING / SELCHANGED (itemOld, itemNew), TVN_ITEMEXPANDING / EXPANDED (action
// TVE_*, itemNew), TVN_DELETEITEM (itemOld), TVN_BEGINDRAG (itemNew, ptDrag).
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW*;
using NMTREEVIEWA = NMTREEVIEW;

struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};
using LPNMTVDISPINFO = NMTVDISPINFO*;
using NMTVDISPINFOA = NMTVDISPINFO;

struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
using LPNMTVKEYDOWN = NMTVKEYDOWN*;

using PFNTVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct TVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
};
using LPTVSORTCB = TVSORTCB*;

namespace glimmora::comctl {
// Registers "SysTreeView32".
bool RegisterTreeViewClass();
} // namespace glimmora::comctl
