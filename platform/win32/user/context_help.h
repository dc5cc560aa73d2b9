// platform/win32/user/context_help.h
//
// Context help: the help id a window carries and the WM_HELP request that asks about a
// window. F1 asks about the window with the keyboard focus, with the pointer where it is, as
// the platform does. Shift+F1 asks the same with the pointer taken to rest on that window:
// it stands in for the "?" button of a dialog's caption, which no X window manager draws.
// DefWindowProc hands WM_HELP from a child to its parent and from a top-level window to its
// owner, so the dialog round a control answers for it.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user_types.h"

#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

// lParam of WM_HELP.
struct HELPINFO {
    UINT cbSize;
    int iContextType; // HELPINFO_WINDOW
    int iCtrlId; // the window's control id
    HANDLE hItemHandle; // the window asked about
    DWORD_PTR dwContextId; // its context help id (0: none)
    POINT MousePos; // screen
};
using LPHELPINFO = HELPINFO*;

BOOL SetWindowContextHelpId(HWND hwnd, DWORD dwContextHelpId);
DWORD GetWindowContextHelpId(HWND hwnd);

namespace glimmora::user {

// Sends WM_HELP about window, the way F1 (onWindow false) or Shift+F1 (true) asks; what the
// window's answer was.
LRESULT RequestHelpAbout(HWND window, bool onWindow);

} // namespace glimmora::user
