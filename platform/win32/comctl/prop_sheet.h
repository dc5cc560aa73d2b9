// platform/win32/comctl/prop_sheet.h
//
// Property sheets and wizards: a dialog holding pages (child dialogs made from templates)
// behind a tab control with OK, Cancel and Apply, or one page at a time with Back, Next and
// Finish. The sheet tells its pages what happens through PSN_* notifications (WM_NOTIFY,
// answered with DWLP_MSGRESULT) and the pages steer it with PSM_* messages.
#pragma once

#include "platform/win32/comctl/common_controls.h"

namespace glimmora::comctl {
struct PropSheetPage;
}
using HPROPSHEETPAGE = glimmora::comctl::PropSheetPage*;

#define MAXPROPPAGES 100

// --- Pages -------------------------------------------------------------------------------------
#define PSP_DEFAULT 0x00000000u
#define PSP_DLGINDIRECT 0x00000001u // pResource, not pszTemplate
#define PSP_USEHICON 0x00000002u
#define PSP_USEICONID 0x00000004u
#define PSP_USETITLE 0x00000008u // pszTitle names the tab, not the template's caption
#define PSP_RTLREADING 0x00000010u
#define PSP_HASHELP 0x00000020u
#define PSP_USEREFPARENT 0x00000040u
#define PSP_USECALLBACK 0x00000080u
#define PSP_PREMATURE 0x00000400u // made with the sheet, not when first shown
#define PSP_HIDEHEADER 0x00000800u
#define PSP_USEHEADERTITLE 0x00001000u
#define PSP_USEHEADERSUBTITLE 0x00002000u

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

struct PROPSHEETPAGEA;
using LPFNPSPCALLBACKA = UINT (*)(HWND hwnd, UINT uMsg, PROPSHEETPAGEA* ppsp);

struct PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags; // PSP_*
    HINSTANCE hInstance;
    union {
        LPCSTR pszTemplate; // a dialog resource of hInstance (user/dialog.h)
        LPCDLGTEMPLATE pResource; // PSP_DLGINDIRECT
    };
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam; // for the page; WM_INITDIALOG's lParam points at the sheet's copy
    LPFNPSPCALLBACKA pfnCallback;
    UINT* pcRefParent;
    LPCSTR pszHeaderTitle;
    LPCSTR pszHeaderSubTitle;
};
using PROPSHEETPAGE = PROPSHEETPAGEA;
using LPPROPSHEETPAGEA = PROPSHEETPAGEA*;
using LPPROPSHEETPAGE = PROPSHEETPAGEA*;
using LPCPROPSHEETPAGEA = const PROPSHEETPAGEA*;
using LPCPROPSHEETPAGE = const PROPSHEETPAGEA*;
// The smallest dwSize taken: the record up to pcRefParent.
#define PROPSHEETPAGEA_V1_SIZE (offsetof(PROPSHEETPAGEA, pszHeaderTitle))
#define PROPSHEETPAGE_V1_SIZE PROPSHEETPAGEA_V1_SIZE

// --- Sheets ------------------------------------------------------------------------------------
#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u // the caption is "<pszCaption> Properties"
#define PSH_USEHICON 0x00000002u
#define PSH_USEICONID 0x00000004u
#define PSH_PROPSHEETPAGE 0x00000008u // ppsp, not phpage
#define PSH_WIZARDHASFINISH 0x00000010u
#define PSH_WIZARD 0x00000020u
#define PSH_USEPSTARTPAGE 0x00000040u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_USECALLBACK 0x00000100u
#define PSH_HASHELP 0x00000200u
#define PSH_MODELESS 0x00000400u
#define PSH_RTLREADING 0x00000800u
#define PSH_WIZARDCONTEXTHELP 0x00001000u
#define PSH_WIZARD97 0x01000000u
#define PSH_NOCONTEXTHELP 0x02000000u

#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2

using PFNPROPSHEETCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam);

struct PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags; // PSH_*
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszCaption;
    UINT nPages;
    union {
        UINT nStartPage;
        LPCSTR pStartPage; // PSH_USEPSTARTPAGE: the start page's title
    };
    union {
        LPCPROPSHEETPAGEA ppsp; // PSH_PROPSHEETPAGE: records, each dwSize long
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
};
using PROPSHEETHEADER = PROPSHEETHEADERA;
using LPPROPSHEETHEADERA = PROPSHEETHEADERA*;
using LPCPROPSHEETHEADERA = const PROPSHEETHEADERA*;
using LPCPROPSHEETHEADER = const PROPSHEETHEADERA*;
#define PROPSHEETHEADERA_V1_SIZE (sizeof(PROPSHEETHEADERA))

// Copies the record (and its strings); null for a null record or one shorter than V1.
HPROPSHEETPAGE CreatePropertySheetPage(LPCPROPSHEETPAGEA constPropSheetPagePointer);
#define CreatePropertySheetPageA CreatePropertySheetPage
// Frees a page no sheet took; pages given to a sheet are freed with it. FALSE for null.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage);
// Modal: runs the sheet and returns 1 when it ended with OK or Finish, 0 when cancelled.
// Modeless (PSH_MODELESS): the sheet's window. -1 (ERROR_INVALID_PARAMETER) for a null or
// short header, no pages or more than MAXPROPPAGES, a null page or one without a template.
INT_PTR PropertySheet(LPCPROPSHEETHEADERA lppsph);
#define PropertySheetA PropertySheet

// --- Notifications to pages: WM_NOTIFY with a PSHNOTIFY, answered in DWLP_MSGRESULT ----------
#define PSN_FIRST (0u - 200u)
#define PSN_SETACTIVE (PSN_FIRST - 0) // 0 accepts; -1 (wizards) skips the page; or a page id
#define PSN_KILLACTIVE (PSN_FIRST - 1) // TRUE keeps the page
#define PSN_APPLY (PSN_FIRST - 2) // lParam TRUE for OK; answer PSNRET_*
#define PSN_RESET (PSN_FIRST - 3) // cancelled
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6) // 0 goes back; -1 refuses; a page id jumps there
#define PSN_WIZNEXT (PSN_FIRST - 7) // 0 goes on; -1 refuses; a page id jumps there
#define PSN_WIZFINISH (PSN_FIRST - 8) // nonzero refuses
#define PSN_QUERYCANCEL (PSN_FIRST - 9) // TRUE refuses

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1 // the page is shown and the sheet stays
#define PSNRET_INVALID_NOCHANGEPAGE 2 // the sheet stays on its page

struct PSHNOTIFY {
    NMHDR hdr; // hwndFrom the sheet
    LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

// --- Messages to the sheet ---------------------------------------------------------------------
#define PSM_SETCURSEL (WM_USER + 101) // wParam index, lParam HPROPSHEETPAGE (wins if set)
#define PSM_REMOVEPAGE (WM_USER + 102) // wParam index, lParam HPROPSHEETPAGE
#define PSM_ADDPAGE (WM_USER + 103) // lParam HPROPSHEETPAGE
#define PSM_CHANGED (WM_USER + 104) // wParam the page: Apply enabled
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109) // wParam the page
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLE (WM_USER + 111) // wParam PSH_PROPTITLE or 0, lParam text
#define PSM_SETWIZBUTTONS (WM_USER + 112) // lParam PSWIZB_*
#define PSM_PRESSBUTTON (WM_USER + 113) // wParam PSBTN_*
#define PSM_SETCURSELID (WM_USER + 114) // lParam the page's template id
#define PSM_SETFINISHTEXT (WM_USER + 115)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117) // lParam MSG*: for a modeless sheet's loop
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118) // null once the sheet has ended
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_PAGETOINDEX (WM_USER + 131)
#define PSM_INDEXTOPAGE (WM_USER + 132)
#define PSM_IDTOINDEX (WM_USER + 133)
#define PSM_INDEXTOID (WM_USER + 134)
#define PSM_GETRESULT (WM_USER + 135)
#define PSM_SETTITLEA PSM_SETTITLE
#define PSM_SETFINISHTEXTA PSM_SETFINISHTEXT

#define PSWIZB_BACK 0x00000001u
#define PSWIZB_NEXT 0x00000002u
#define PSWIZB_FINISH 0x00000004u
#define PSWIZB_DISABLEDFINISH 0x00000008u

#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The ids of the sheet's own windows.
#define IDC_TABCONTROL 0x3020
#define ID_APPLY_NOW 0x3021
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025

#define ID_PSRESTARTWINDOWS 0x2
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)
