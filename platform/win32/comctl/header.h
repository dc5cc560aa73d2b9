// platform/win32/comctl/header.h
//
// The header control ("SysHeader32"): a row of column titles above a list. Items have an
// index (the order they were inserted in, which messages name) and an order (where they
// show, left to right). The user clicks titles (HDN_ITEMCLICK), drags the dividers between
// them to resize (HDN_BEGINTRACK, HDN_TRACK..., HDN_ENDTRACK, then HDN_ITEMCHANGING /
// HDN_ITEMCHANGED) and, with HDS_DRAGDROP, drags titles to reorder them (HDN_BEGINDRAG,
// HDN_ENDDRAG with the new order in pitem->iOrder). A non-zero answer to HDN_BEGINTRACK,
// HDN_ITEMCHANGING, HDN_BEGINDRAG or HDN_ENDDRAG cancels what it announces.
#pragma once

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/image_list.h"

#define HDS_HORZ 0x0000u
#define HDS_BUTTONS 0x0002u
#define HDS_HOTTRACK 0x0004u
#define HDS_HIDDEN 0x0008u
#define HDS_DRAGDROP 0x0040u
#define HDS_FULLDRAG 0x0080u

#define HDI_WIDTH 0x0001u
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002u
#define HDI_FORMAT 0x0004u
#define HDI_LPARAM 0x0008u
#define HDI_BITMAP 0x0010u
#define HDI_IMAGE 0x0020u
#define HDI_DI_SETITEM 0x0040u
#define HDI_ORDER 0x0080u

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_SORTDOWN 0x0200
#define HDF_SORTUP 0x0400
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

#define HDM_FIRST 0x1200u
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEM (HDM_FIRST + 1) // wParam index; the new item's index, -1 on failure
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEM (HDM_FIRST + 3) // wParam index, lParam HDITEM* (mask says what)
#define HDM_SETITEM (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5) // lParam HDLAYOUT*
#define HDM_HITTEST (HDM_FIRST + 6) // lParam HDHITTESTINFO*; the item, -1 when none
#define HDM_GETITEMRECT (HDM_FIRST + 7) // wParam index, lParam RECT*
#define HDM_SETIMAGELIST (HDM_FIRST + 8)
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_ORDERTOINDEX (HDM_FIRST + 15) // wParam order; the index, -1 when out of range
#define HDM_GETORDERARRAY (HDM_FIRST + 17) // wParam room, lParam int[]
#define HDM_SETORDERARRAY (HDM_FIRST + 18) // wParam count, lParam int[] (a permutation)
#define HDM_INSERTITEMA HDM_INSERTITEM
#define HDM_GETITEMA HDM_GETITEM
#define HDM_SETITEMA HDM_SETITEM

#define HDN_ITEMCHANGING (HDN_FIRST - 0)
#define HDN_ITEMCHANGED (HDN_FIRST - 1)
#define HDN_ITEMCLICK (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICK (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICK (HDN_FIRST - 5)
#define HDN_BEGINTRACK (HDN_FIRST - 6)
#define HDN_ENDTRACK (HDN_FIRST - 7)
#define HDN_TRACK (HDN_FIRST - 8)
#define HDN_BEGINDRAG (HDN_FIRST - 10)
#define HDN_ENDDRAG (HDN_FIRST - 11)

#define HHT_NOWHERE 0x0001u
#define HHT_ONHEADER 0x0002u
#define HHT_ONDIVIDER 0x0004u
#define HHT_ONDIVOPEN 0x0008u
#define HHT_ABOVE 0x0100u
#define HHT_BELOW 0x0200u
#define HHT_TORIGHT 0x0400u
#define HHT_TOLEFT 0x0800u

struct HDITEM {
    UINT mask; // HDI_*
    int cxy; // width
    LPSTR pszText; // LPSTR_TEXTCALLBACK is not supported: headers keep their text
    HBITMAP hbm;
    int cchTextMax;
    int fmt; // HDF_*
    LPARAM lParam;
    int iImage;
    int iOrder;
    UINT type;
    void* pvFilter;
    UINT state;
};
using HDITEMA = HDITEM;
using LPHDITEM = HDITEM*;

struct HDLAYOUT {
    RECT* prc; // in: the parent's area; out: what is left below the header
    WINDOWPOS* pwpos; // out: where the header goes
};
using LPHDLAYOUT = HDLAYOUT*;

struct HDHITTESTINFO {
    POINT pt;
    UINT flags; // HHT_*
    int iItem;
};
using LPHDHITTESTINFO = HDHITTESTINFO*;

struct NMHEADER {
    NMHDR hdr;
    int iItem;
    int iButton; // 0 left, 1 right, 2 middle
    HDITEM* pitem;
};
using LPNMHEADER = NMHEADER*;
using NMHEADERA = NMHEADER;

namespace glimmora::comctl {
// Registers "SysHeader32".
bool RegisterHeaderClass();
} // namespace glimmora::comctl
