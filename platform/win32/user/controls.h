// platform/win32/user/controls.h
//
// The standard controls: "Button", "Static", "Edit", "ListBox", "ComboBox" and
// "ScrollBar", their styles, messages and notifications, the owner-draw records, and the
// scroll bars of windows. The classes are registered in every process before its first
// window is created; they paint in the layer's plain flat style with GetSysColor colours,
// asking their parent for WM_CTLCOLOR* first.
#pragma once

#include "platform/win32/user/message_constants.h"
#include "platform/win32/user/user_types.h"

// Supplies the numbers and records through which programs, dialogs and the standard controls talk
// to each other. A style is fixed in the window's style bits at creation, messages then drive the
// control, and notifications come back to the parent in WM_COMMAND. Owner-drawn controls instead
// hand the parent a record to measure, draw or release an item. Scroll bars are set and read
// through SCROLLINFO, whether they are controls of their own or belong to a window. The values are
// the platform's binary interface, so changing one breaks callers that hold the number.
#define WC_BUTTON "Button"
#define WC_STATIC "Static"
#define WC_EDIT "Edit"
#define WC_LISTBOX "ListBox"
#define WC_COMBOBOX "ComboBox"
#define WC_SCROLLBAR "ScrollBar"

// --- Buttons -----------------------------------------------------------------------------
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_GROUPBOX 0x0007u
#define BS_USERBUTTON 0x0008u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_PUSHBOX 0x000Au
#define BS_OWNERDRAW 0x000Bu
// The button kinds are numbers within these four bits, not flags, so mask first and compare for
// equality. Testing style & BS_CHECKBOX would also accept BS_AUTOCHECKBOX, since 3 & 2 is 2.
#define BS_TYPEMASK 0x000Fu
#define BS_LEFTTEXT 0x0020u
#define BS_TEXT 0x0000u
#define BS_ICON 0x0040u
#define BS_BITMAP 0x0080u
#define BS_LEFT 0x0100u
#define BS_RIGHT 0x0200u
// Both horizontal bits together: 0x0100 | 0x0200 is 0x0300. A test for BS_LEFT alone therefore
// also matches centred text; BS_VCENTER combines BS_TOP and BS_BOTTOM the same way.
#define BS_CENTER 0x0300u
#define BS_TOP 0x0400u
#define BS_BOTTOM 0x0800u
#define BS_VCENTER 0x0C00u
#define BS_PUSHLIKE 0x1000u
#define BS_MULTILINE 0x2000u
#define BS_NOTIFY 0x4000u
#define BS_FLAT 0x8000u

#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
// Unlike the three check states before it, which exclude one another, this and BST_FOCUS are flags
// added on top: a checked button held down reads 0x0005. Mask with 0x0003 before comparing the
// check state.
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u

// wParam carries the new button style and lParam whether to redraw. The dialog manager moves the
// default look between push buttons with it as the focus changes.
#define BM_SETSTYLE 0x00F4u
#define BM_GETIMAGE 0x00F6u
#define BM_SETIMAGE 0x00F7u
#define BM_SETDONTCLICK 0x00F8u

#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
// An alias with the same value as BN_HILITE, so one switch cannot have a case for both names.
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED

// --- Statics -----------------------------------------------------------------------------
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_BLACKRECT 0x0004u
#define SS_GRAYRECT 0x0005u
#define SS_WHITERECT 0x0006u
#define SS_BLACKFRAME 0x0007u
#define SS_GRAYFRAME 0x0008u
#define SS_WHITEFRAME 0x0009u
#define SS_SIMPLE 0x000Bu
#define SS_LEFTNOWORDWRAP 0x000Cu
#define SS_OWNERDRAW 0x000Du
#define SS_BITMAP 0x000Eu
#define SS_ETCHEDHORZ 0x0010u
#define SS_ETCHEDVERT 0x0011u
#define SS_ETCHEDFRAME 0x0012u
// Five bits wide because the etched kinds start at 0x0010. With a four-bit mask SS_ETCHEDFRAME
// (0x0012) would come out as 2, which is SS_RIGHT.
#define SS_TYPEMASK 0x001Fu
#define SS_NOPREFIX 0x0080u
#define SS_NOTIFY 0x0100u
#define SS_CENTERIMAGE 0x0200u
#define SS_REALSIZEIMAGE 0x0800u
#define SS_SUNKEN 0x1000u
#define SS_ENDELLIPSIS 0x4000u
#define SS_PATHELLIPSIS 0x8000u

#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define STN_CLICKED 0
#define STN_DBLCLK 1

// --- Edits -------------------------------------------------------------------------------
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_OEMCONVERT 0x0400u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u

#define EM_GETSEL 0x00B0u
// wParam is the start and lParam the end of the selection; 0 and -1 select all the text. The
// dialog manager sends that pair when it gives the focus to a control that reports DLGC_HASSETSEL.
#define EM_SETSEL 0x00B1u
#define EM_LINESCROLL 0x00B6u
#define EM_SCROLLCARET 0x00B7u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u
#define EM_GETLINECOUNT 0x00BAu
#define EM_LINEINDEX 0x00BBu
#define EM_LINEFROMCHAR 0x00C9u
#define EM_LINELENGTH 0x00C1u
#define EM_REPLACESEL 0x00C2u
#define EM_GETLINE 0x00C4u
#define EM_LIMITTEXT 0x00C5u
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6u
#define EM_UNDO 0x00C7u
#define EM_SETTABSTOPS 0x00CBu // wParam count, lParam int[count] in dialog units (multi-line)
#define EM_SETPASSWORDCHAR 0x00CCu
#define EM_EMPTYUNDOBUFFER 0x00CDu
#define EM_GETFIRSTVISIBLELINE 0x00CEu
#define EM_SETREADONLY 0x00CFu
#define EM_GETPASSWORDCHAR 0x00D2u
#define EM_GETLIMITTEXT 0x00D5u

#define WM_CUT 0x0300u
#define WM_COPY 0x0301u
#define WM_PASTE 0x0302u
#define WM_CLEAR 0x0303u
#define WM_UNDO 0x0304u

// Notification codes travel in the high word of WM_COMMAND's wParam, with the control's id in the
// low word: EN_CHANGE from control 5 arrives as 0x03000005.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// --- List boxes --------------------------------------------------------------------------
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
#define LBS_HASSTRINGS 0x0040u
#define LBS_USETABSTOPS 0x0080u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LBS_MULTICOLUMN 0x0200u
#define LBS_WANTKEYBOARDINPUT 0x0400u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_DISABLENOSCROLL 0x1000u
#define LBS_NODATA 0x2000u
#define LBS_NOSEL 0x4000u
// The two literals lie in the upper half of the style, which holds general window styles, not list
// box ones. The whole value is 0x00A00003.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | 0x00200000u | 0x00800000u)

#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETSEL 0x0185u
#define LB_GETSEL 0x0187u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu
#define LB_GETTOPINDEX 0x018Eu
#define LB_FINDSTRING 0x018Fu
#define LB_GETSELCOUNT 0x0190u
#define LB_GETSELITEMS 0x0191u
#define LB_SETCOLUMNWIDTH 0x0195u
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SELITEMRANGE 0x019Bu
#define LB_SETANCHORINDEX 0x019Cu
#define LB_GETANCHORINDEX 0x019Du
#define LB_SETCARETINDEX 0x019Eu
#define LB_GETCARETINDEX 0x019Fu
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_ITEMFROMPOINT 0x01A9u
#define LB_OKAY 0
// Negative so that it cannot be mistaken for an item index. Keep the result signed: as a 32-bit
// unsigned number it reads 4294967294 and passes a "0 or more" test.
#define LB_ERRSPACE (-2)

// Sent in a 16-bit half of wParam, where -2 becomes 0xFFFE. Convert the high word to a signed
// 16-bit value before comparing, or 65534 never equals -2.
#define LBN_ERRSPACE (-2)
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// --- Combo boxes -------------------------------------------------------------------------
#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
// Equals CBS_SIMPLE | CBS_DROPDOWN, so the kind must be compared over both low bits; testing
// either bit alone also matches a drop-down list.
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_OEMCONVERT 0x0080u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CBS_NOINTEGRALHEIGHT 0x0400u
#define CBS_DISABLENOSCROLL 0x0800u
#define CBS_UPPERCASE 0x2000u
#define CBS_LOWERCASE 0x4000u

#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_SETEDITSEL 0x0142u
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_GETCOUNT 0x0146u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_GETCOMBOBOXINFO 0x0164u
#define CB_OKAY 0
#define CB_ERRSPACE (-2)

// Differs from CB_ERRSPACE and LBN_ERRSPACE, which are -2. The focus codes differ from the list
// box's too (3 here, 4 there), so read a notification only after knowing which kind of control
// sent it.
#define CBN_ERRSPACE (-1)
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

struct COMBOBOXINFO {
    // The caller sets this to sizeof(COMBOBOXINFO) before asking for the information.
    DWORD cbSize;
    RECT rcItem; // the field, client coordinates
    RECT rcButton; // the drop-down button
    DWORD stateButton;
    HWND hwndCombo;
    HWND hwndItem; // the edit, null for a drop-down list
    HWND hwndList; // the list that drops down
};
using PCOMBOBOXINFO = COMBOBOXINFO*;
BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi);

// --- Scroll bars -------------------------------------------------------------------------
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
// Names two bars at once, so it suits ShowScrollBar but not the calls that read or set the values
// of a single bar.
#define SB_BOTH 3

// The vertical and horizontal names share one set of codes; whether WM_VSCROLL or WM_HSCROLL
// arrived tells the direction.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
// The message carries the thumb position in 16 bits only: position 70000 arrives as 4464. For
// larger ranges ask GetScrollInfo with SIF_TRACKPOS.
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
// Leaves out SIF_DISABLENOSCROLL, which selects no field but asks for an unneeded bar to be
// disabled rather than hidden. The value is 0x0017.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

// fMask selects which fields a call uses, so the others may stay unset; cbSize must be filled in
// before both setting and getting.
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    // Unsigned, unlike the range: nPage - 1 with a page of 0 wraps to 4294967295, so convert to
    // signed before working out the last position. With a range of 0 to 99 and a page of 10 that
    // is 99 - 9 = 90; with a page of 0 it is 99.
    UINT nPage;
    int nPos;
    // The thumb's position during a drag, which can differ from nPos until the program sets the
    // new position. It is read, not set.
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// nBar: SB_CTL for a "ScrollBar" control, SB_HORZ or SB_VERT for a window's own bars
// (kept with the window; a top-level window with WS_VSCROLL / WS_HSCROLL shows them in its
// frame, a child once ShowScrollBar has shown them there, else it draws its own where it shows
// them). The position is kept within [nMin, nMax - max(nPage - 1, 0)]. Returns the new
// position.
int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
// Shows or hides a window's own bars in its frame (wBar SB_HORZ, SB_VERT or SB_BOTH; SB_CTL
// shows or hides a "ScrollBar" control): the style bits change and the client area gives the
// bars their room, with WM_SIZE when it changed.
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
// A result of 0 is ambiguous, being both a valid position and the failure value.
int GetScrollPos(HWND hWnd, int nBar);
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos);

// --- Owner draw --------------------------------------------------------------------------
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_COMBOBOXEDIT 0x1000u

// Reaches the parent through WM_DRAWITEM's lParam. The device context is lent for that message, so
// objects selected into it must be put back before returning.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // An index for list and combo boxes. An empty one asking for its focus mark passes -1, seen
    // here as 0xFFFFFFFF, so check it before looking up an item.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// Sent with WM_DELETEITEM as an item goes away, giving the owner its chance to free whatever
// itemData points to.
struct DELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
};

// Travels both ways: the control fills in the identity, and the parent writes the size back in
// pixels before returning from WM_MEASUREITEM.
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
