// platform/win32/user/dialog.h
//
// Dialogs: templates as C++ tables, the dialog font and its base units, creating modeless
// and modal dialogs, the dialog procedure's default handling, dialog items, and the
// keyboard interface of IsDialogMessage (Tab order, radio groups, mnemonics, Enter, Esc).
//
// A template here is a table, not the packed binary record: DLGTEMPLATE keeps the
// platform's field names for what both have and adds the caption, font and controls that
// the binary form stores after it. Sizes are dialog units: a quarter of the font's average
// character width across, an eighth of its height down.
#pragma once

#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/user_types.h"

#include <cstddef>

// --- Dialog styles -----------------------------------------------------------------------
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The dialog's window class, and the extra bytes a class of a dialog must give.
#define WC_DIALOG "#32770"
#define DLGWINDOWEXTRA 32
// Byte offsets into those extra bytes.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER

// --- Dialog messages and codes -----------------------------------------------------------
#define WM_NEXTDLGCTL 0x0028u
#define WM_COMPAREITEM 0x0039u
#define WM_VKEYTOITEM 0x002Eu
#define WM_CHARTOITEM 0x002Fu
#define WM_QUERYDRAGICON 0x0037u
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// --- Templates ---------------------------------------------------------------------------

// One control of a dialog: its class ("Button", "Edit", ... or any registered class), its
// text, id, styles (WS_CHILD is implied) and its rectangle in dialog units.
struct DLGITEMTEMPLATE {
    const char* windowClass;
    const char* text;
    WORD id;
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
};

// A dialog: styles, caption, font (with DS_SETFONT; otherwise the system font), position
// and size in dialog units, and its controls in Z and tab order.
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    const char* caption;
    WORD pointSize; // of typeFace, with DS_SETFONT
    const char* typeFace;
    short x;
    short y;
    short cx;
    short cy;
    const DLGITEMTEMPLATE* items;
    WORD cdit; // number of items
    const char* windowClass = nullptr; // null: the dialog class
};
using LPCDLGTEMPLATE = const DLGTEMPLATE*;
using LPCDLGTEMPLATEA = LPCDLGTEMPLATE;

namespace glimmora::user {

// One row of a module's dialog resources.
struct DialogResource {
    UINT id;
    const DLGTEMPLATE* dialog;
};

// Makes a module's dialog templates known to CreateDialog and DialogBox by id (a module's
// resources/ folder calls it with its table). A later row with the same module and id
// replaces the earlier one. FALSE for a null table.
BOOL RegisterDialogResources(HINSTANCE module, const DialogResource* rows, size_t count);
// The template with that id: the module's own first, then any module's; null when none.
const DLGTEMPLATE* FindDialogResource(HINSTANCE module, LPCSTR name);
// Puts a dialog centred over its owner (over the work area when the owner is hidden, minimised
// or missing), kept on the work area; one larger than the work area shows its top-left corner,
// where its caption is.
void CentreDialogOverOwner(HWND dialog);

} // namespace glimmora::user

// --- Creating and running dialogs --------------------------------------------------------

using DLGPROC = INT_PTR (*)(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Creates the dialog, sends WM_SETFONT to it (with a font), creates each control and sends
// it WM_SETFONT, then sends WM_INITDIALOG (wParam: the first tab stop; a TRUE answer gives
// it the focus) and shows the dialog when its style has WS_VISIBLE. Fails (null) when a
// control cannot be created (an unknown class, a control refusing WM_CREATE), unless
// DS_NOFAILCREATE, or when the template has a negative size; sizes beyond the screen are
// cut to it.
HWND CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
    DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
    DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define CreateDialogIndirectParamA CreateDialogIndirectParam
#define CreateDialogParamA CreateDialogParam
#define CreateDialogIndirect(i, t, p, f) CreateDialogIndirectParam(i, t, p, f, 0)
#define CreateDialog(i, t, p, f) CreateDialogParam(i, t, p, f, 0)

// Runs the dialog modally: the owner is disabled, the modal loop runs IsDialogMessage until
// EndDialog, the owner is enabled again and the dialog destroyed; returns EndDialog's
// result, or -1 when the dialog could not be created. Once the dialog is up, the next
// automation responder (automation.h) acts on it; with none queued it ends with IDCANCEL.
INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
    DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
    DLGPROC lpDialogFunc, LPARAM dwInitParam);
#define DialogBoxIndirectParamA DialogBoxIndirectParam
#define DialogBoxParamA DialogBoxParam
#define DialogBoxIndirect(i, t, p, f) DialogBoxIndirectParam(i, t, p, f, 0)
#define DialogBox(i, t, p, f) DialogBoxParam(i, t, p, f, 0)

// Ends a modal dialog's loop with nResult (the dialog is hidden now, destroyed when the loop
// ends). A modeless dialog is only hidden: DestroyWindow ends it.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

// The default handling of a dialog's messages, after its DLGPROC answered FALSE.
LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
#define DefDlgProcA DefDlgProc

// --- Units -------------------------------------------------------------------------------

// The system font's base units: the low word across, the high word down.
LONG GetDialogBaseUnits();
// Converts a rectangle from the dialog's units to pixels with the dialog's font.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);

// --- Items -------------------------------------------------------------------------------

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
#define SendDlgItemMessageA SendDlgItemMessage
BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
#define SetDlgItemTextA SetDlgItemText
#define GetDlgItemTextA GetDlgItemText
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// *lpTranslated (may be null) is FALSE when the text is not a number (or out of range);
// leading and trailing blanks are allowed.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Checks nIDCheckButton and unchecks the other buttons with ids in [first, last].
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// The next (or previous) control with WS_TABSTOP after hCtl, visible and enabled, in Z
// order, wrapping; and the next one in hCtl's WS_GROUP group.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

// --- Keyboard ----------------------------------------------------------------------------

// Handles a message for the dialog or its controls as the dialog keyboard interface does:
// Tab and Shift+Tab move through the tab stops, arrows within a radio group, Alt+letter
// (or the letter alone where the focus takes no characters) reaches the control named by a
// '&' mnemonic, Enter presses the focused push button or the default one, Esc sends
// IDCANCEL. Every other message of the dialog is translated and dispatched. FALSE (and
// nothing done) for a message of another window.
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg);
#define IsDialogMessageA IsDialogMessage
