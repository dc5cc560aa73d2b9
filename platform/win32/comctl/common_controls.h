// platform/win32/comctl/common_controls.h
//
// What every common control shares: registering the classes (InitCommonControls), the
// notification record every WM_NOTIFY carries (NMHDR) and the generic NM_* codes, custom
// draw, and the styles and messages common to the bar controls (CCS_*, CCM_*).
//
// Controls are ordinary window classes of this process built on the user and GDI layers;
// they paint themselves in one flat style with the system colours.
#pragma once

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

// --- Registration ----------------------------------------------------------------------------
#define ICC_LISTVIEW_CLASSES 0x00000001u // list view, header
#define ICC_TREEVIEW_CLASSES 0x00000002u
#define ICC_BAR_CLASSES 0x00000004u // status bar, trackbar, (tool bar, tooltips)
#define ICC_TAB_CLASSES 0x00000008u // tab control
#define ICC_UPDOWN_CLASS 0x00000010u
#define ICC_PROGRESS_CLASS 0x00000020u
#define ICC_HOTKEY_CLASS 0x00000040u
#define ICC_ANIMATE_CLASS 0x00000080u
#define ICC_WIN95_CLASSES 0x000000FFu
#define ICC_DATE_CLASSES 0x00000100u
#define ICC_USEREX_CLASSES 0x00000200u
#define ICC_COOL_CLASSES 0x00000400u
#define ICC_INTERNET_CLASSES 0x00000800u
#define ICC_PAGESCROLLER_CLASS 0x00001000u
#define ICC_NATIVEFNTCTL_CLASS 0x00002000u
#define ICC_STANDARD_CLASSES 0x00004000u
#define ICC_LINK_CLASS 0x00008000u

struct INITCOMMONCONTROLSEX {
    DWORD dwSize; // sizeof(INITCOMMONCONTROLSEX)
    DWORD dwICC; // ICC_* classes to register
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;

// Registers every class this layer has. Registering twice is harmless.
void InitCommonControls();
// Registers the classes named by dwICC (bits of classes this layer does not have yet are
// ignored); FALSE (ERROR_INVALID_PARAMETER) for a null record or a wrong dwSize.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

#define WC_LISTVIEW "SysListView32"
#define WC_HEADER "SysHeader32"
#define PROGRESS_CLASS "msctls_progress32"
#define TRACKBAR_CLASS "msctls_trackbar32"
#define UPDOWN_CLASS "msctls_updown32"
#define STATUSCLASSNAME "msctls_statusbar32"
#define WC_LISTVIEWA WC_LISTVIEW
#define WC_HEADERA WC_HEADER
#define PROGRESS_CLASSA PROGRESS_CLASS
#define TRACKBAR_CLASSA TRACKBAR_CLASS
#define UPDOWN_CLASSA UPDOWN_CLASS
#define STATUSCLASSNAMEA STATUSCLASSNAME

// --- Notifications ---------------------------------------------------------------------------
// Every WM_NOTIFY's lParam points at a record that starts with this; wParam is idFrom.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom; // the control id of hwndFrom
    UINT code; // NM_*, LVN_*, HDN_*, UDN_* ...
};
using LPNMHDR = NMHDR*;

// Each control family owns a range of notification codes counting down from its first.
#define NM_FIRST (0u - 0u)
#define LVN_FIRST (0u - 100u)
#define HDN_FIRST (0u - 300u)
#define UDN_FIRST (0u - 721u)
#define SBN_FIRST (0u - 880u)
#define TRBN_FIRST (0u - 1501u)

#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)

// The record of NM_CLICK / NM_DBLCLK / NM_RCLICK from controls that report only a point.
struct NMMOUSE {
    NMHDR hdr;
    DWORD_PTR dwItemSpec;
    DWORD_PTR dwItemData;
    POINT pt;
    LPARAM dwHitInfo;
};
using LPNMMOUSE = NMMOUSE*;

// --- Custom draw -----------------------------------------------------------------------------
// The control asks its parent with NM_CUSTOMDRAW before painting (CDDS_PREPAINT); the answer
// says which further stages the parent wants to hear of (CDRF_NOTIFY*) or that it painted
// the thing itself (CDRF_SKIPDEFAULT).
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_PREERASE 0x00000003u
#define CDDS_POSTERASE 0x00000004u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000u

#define CDRF_DODEFAULT 0x00000000u
#define CDRF_NEWFONT 0x00000002u
#define CDRF_SKIPDEFAULT 0x00000004u
#define CDRF_DOERASE 0x00000008u
#define CDRF_NOTIFYPOSTPAINT 0x00000010u
#define CDRF_NOTIFYITEMDRAW 0x00000020u
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020u
#define CDRF_NOTIFYPOSTERASE 0x00000040u
#define CDRF_SKIPPOSTPAINT 0x00000100u

#define CDIS_SELECTED 0x0001u
#define CDIS_GRAYED 0x0002u
#define CDIS_DISABLED 0x0004u
#define CDIS_CHECKED 0x0008u
#define CDIS_FOCUS 0x0010u
#define CDIS_DEFAULT 0x0020u
#define CDIS_HOT 0x0040u

struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage; // CDDS_*
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec; // the item's index
    UINT uItemState; // CDIS_*
    LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;

// --- Shared styles and messages --------------------------------------------------------------
// Bars that place themselves along an edge of their parent (status bar).
#define CCS_TOP 0x00000001u
#define CCS_NOMOVEY 0x00000002u
#define CCS_BOTTOM 0x00000003u
#define CCS_NORESIZE 0x00000004u
#define CCS_NOPARENTALIGN 0x00000008u
#define CCS_ADJUSTABLE 0x00000020u
#define CCS_NODIVIDER 0x00000040u
#define CCS_VERT 0x00000080u

#define CCM_FIRST 0x2000u
#define CCM_SETBKCOLOR (CCM_FIRST + 1)
#define CCM_SETUNICODEFORMAT (CCM_FIRST + 5)
#define CCM_GETUNICODEFORMAT (CCM_FIRST + 6)

// Text and images a list or tree asks its parent for each time they are shown.
#define LPSTR_TEXTCALLBACK (reinterpret_cast<LPSTR>(static_cast<INT_PTR>(-1)))
#define LPSTR_TEXTCALLBACKA LPSTR_TEXTCALLBACK
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)

#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

// The scroll codes (SB_*) and dialog codes (DLGC_*) controls use are the user layer's.
