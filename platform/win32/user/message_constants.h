// platform/win32/user/message_constants.h
//
// Message numbers and the codes that travel in their parameters. The values are the
// platform's documented ones: programs of the product exchange some of them.
#pragma once

#include "platform/win32/user/user_types.h"

// --- Window messages -------------------------------------------------------------------------
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETREDRAW 0x000Bu
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
// No pending paint is stored in the queue: TakeLocked builds this message from the window's flags
// when nothing posted matches and no quit is waiting.
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUERYENDSESSION 0x0011u
// PostQuitMessage raises a flag instead of queuing this number, and a retrieval limited to a
// message range still returns it, so a loop that filters can end.
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SYSCOLORCHANGE 0x0015u
#define WM_ENDSESSION 0x0016u
#define WM_SHOWWINDOW 0x0018u
#define WM_CTLCOLOR 0x0019u
#define WM_SETTINGCHANGE 0x001Au
#define WM_WININICHANGE WM_SETTINGCHANGE
#define WM_ACTIVATEAPP 0x001Cu
#define WM_TIMECHANGE 0x001Eu
#define WM_CANCELMODE 0x001Fu
#define WM_SETCURSOR 0x0020u
#define WM_MOUSEACTIVATE 0x0021u
// Answers to WM_MOUSEACTIVATE: whether the top-level window is activated and whether the
// press that caused it is still delivered.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#define WM_CHILDACTIVATE 0x0022u
#define WM_GETMINMAXINFO 0x0024u
#define WM_DRAWITEM 0x002Bu
#define WM_MEASUREITEM 0x002Cu
#define WM_DELETEITEM 0x002Du
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_WINDOWPOSCHANGING 0x0046u
#define WM_WINDOWPOSCHANGED 0x0047u
// The parameters carry a pointer, so posting this number to another process's window is refused
// with ERROR_MESSAGE_SYNC_ONLY, as it is for WM_SETTEXT and WM_GETTEXT.
#define WM_COPYDATA 0x004Au
#define WM_NOTIFY 0x004Eu
#define WM_HELP 0x0053u
#define WM_CONTEXTMENU 0x007Bu
#define WM_STYLECHANGING 0x007Cu
#define WM_STYLECHANGED 0x007Du
#define WM_GETICON 0x007Fu
#define WM_SETICON 0x0080u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_NCCALCSIZE 0x0083u
#define WM_NCHITTEST 0x0084u
#define WM_NCPAINT 0x0085u
#define WM_NCACTIVATE 0x0086u
#define WM_GETDLGCODE 0x0087u
#define WM_NCMOUSEMOVE 0x00A0u
#define WM_NCLBUTTONDOWN 0x00A1u
#define WM_NCLBUTTONUP 0x00A2u
#define WM_NCLBUTTONDBLCLK 0x00A3u
#define WM_NCRBUTTONDOWN 0x00A4u
#define WM_NCRBUTTONUP 0x00A5u
#define WM_NCRBUTTONDBLCLK 0x00A6u
#define WM_NCMBUTTONDOWN 0x00A7u
#define WM_NCMBUTTONUP 0x00A8u
#define WM_NCMBUTTONDBLCLK 0x00A9u
// WM_KEYFIRST and WM_KEYLAST bound the range that the queue status reports as QS_KEY. The lower
// bound shares its number with WM_KEYDOWN, and the upper one lies past WM_SYSCHAR, so 0x0107 to
// 0x0109 count as keys too.
#define WM_KEYFIRST 0x0100u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_DEADCHAR 0x0103u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_KEYLAST 0x0109u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_TIMER 0x0113u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_INITMENU 0x0116u
#define WM_INITMENUPOPUP 0x0117u
#define WM_MENUSELECT 0x011Fu
#define WM_MENUCHAR 0x0120u
#define WM_UNINITMENUPOPUP 0x0125u
#define WM_ENTERIDLE 0x0121u
#define WM_CTLCOLORMSGBOX 0x0132u
#define WM_CTLCOLOREDIT 0x0133u
#define WM_CTLCOLORLISTBOX 0x0134u
#define WM_CTLCOLORBTN 0x0135u
#define WM_CTLCOLORDLG 0x0136u
#define WM_CTLCOLORSCROLLBAR 0x0137u
#define WM_CTLCOLORSTATIC 0x0138u
// WM_MOUSEFIRST equals WM_MOUSEMOVE, so code that tells moves from buttons has to test for the
// move before it tests the range. WM_MOUSELAST equals WM_MOUSEWHEEL, which puts the wheel among
// the buttons in the queue status.
#define WM_MOUSEFIRST 0x0200u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u
#define WM_MOUSEWHEEL 0x020Au
#define WM_MOUSELAST 0x020Au
#define WM_PARENTNOTIFY 0x0210u
#define WM_ENTERMENULOOP 0x0211u
#define WM_EXITMENULOOP 0x0212u
#define WM_CAPTURECHANGED 0x0215u
#define WM_DEVICECHANGE 0x0219u
#define WM_DROPFILES 0x0233u
#define WM_MDIACTIVATE 0x0222u
#define WM_ENTERSIZEMOVE 0x0231u
#define WM_EXITSIZEMOVE 0x0232u
#define WM_MOUSELEAVE 0x02A3u
#define WM_HOTKEY 0x0312u
#define WM_PRINT 0x0317u
#define WM_PRINTCLIENT 0x0318u
// Numbers from WM_APP up to MAXIMUM_RESERVED_MESSAGE are for an application's own messages; those
// from WM_USER to 0x7FFF belong to the window class, so the same number there can mean different
// things to two controls.
#define WM_APP 0x8000u
#define WM_USER 0x0400u

// RegisterWindowMessage hands out numbers from this range, the same in every process.
#define MAXIMUM_RESERVED_MESSAGE 0xBFFFu
#define FIRST_REGISTERED_MESSAGE 0xC000u
#define LAST_REGISTERED_MESSAGE 0xFFFFu

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_NCHITTEST
#define HTERROR (-2)
// Hit codes can be negative, so compare them as signed values: HTTRANSPARENT cut to an unsigned
// word reads 0xFFFF.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTSIZE HTGROWBOX
#define HTREDUCE HTMINBUTTON
#define HTZOOM HTMAXBUTTON

// Mouse-message key states (wParam).
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u
#define WHEEL_DELTA 120

// WM_SYSCOMMAND
#define SC_SIZE 0xF000u
// The system uses the low four bits of wParam itself, so mask them off before comparing: 0xF012 &
// 0xFFF0 gives 0xF010, SC_MOVE.
#define SC_MOVE 0xF010u
#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_CLOSE 0xF060u
#define SC_RESTORE 0xF120u
#define SC_SCREENSAVE 0xF140u
#define SC_MOUSEMENU 0xF090u
#define SC_KEYMENU 0xF100u

// WM_MENUCHAR results.
#define MNC_IGNORE 0
#define MNC_CLOSE 1
// The code goes in the high word of the result and the item's index in the low one: executing item
// 2 answers 0x00020002.
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// WM_ENDSESSION / WM_QUERYENDSESSION lParam.
#define ENDSESSION_CLOSEAPP 0x00000001u
#define ENDSESSION_LOGOFF 0x80000000u

// WM_SHOWWINDOW lParam.
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3

// Notification codes carried in WM_COMMAND's high word by buttons, list and combo boxes.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
// Codes repeat between kinds of control: LBN_SELCHANGE and CBN_SELCHANGE are both 1, so the
// receiver must know which control sent the code.
#define LBN_SELCHANGE 1
#define CBN_SELCHANGE 1

// Selection messages of list and combo boxes (what automation's Select sends).
#define LB_SETCURSEL 0x0186u
#define LB_GETCURSEL 0x0188u
#define CB_GETCURSEL 0x0147u
#define CB_SETCURSEL 0x014Eu
// Index 0 is the first item, so a failure or a missing selection has to be tested as -1, not as
// zero.
#define LB_ERR (-1)
#define CB_ERR (-1)

// Button messages (what automation's Click sends to a button).
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_CLICK 0x00F5u
