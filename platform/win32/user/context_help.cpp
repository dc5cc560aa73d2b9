// platform/win32/user/context_help.cpp
//
// The help id of a window (a property of it, so it goes with the window) and the WM_HELP
// request that F1 and Shift+F1 make.
#include "platform/win32/user/context_help.h"

#include "platform/win32/user/cursor.h"
#include "platform/win32/user/message_constants.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_position.h"

namespace {

// Keeps the help id as a window property whose handle value is the number itself, and fills a
// HELPINFO from it to send with WM_HELP.
constexpr const char* kContextHelpIdProp = "SysContextHelpId";

} // namespace

BOOL SetWindowContextHelpId(HWND hwnd, DWORD dwContextHelpId)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // Zero means no id, so the property is removed instead of stored; this succeeds even when
    // there was none.
    if (!dwContextHelpId) {
        RemoveProp(hwnd, kContextHelpIdProp);
        return TRUE;
    }
    return SetProp(
        hwnd, kContextHelpIdProp, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(dwContextHelpId)));
}

DWORD GetWindowContextHelpId(HWND hwnd)
{
    // A missing property comes back as null, which reads as id 0.
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(GetProp(hwnd, kContextHelpIdProp)));
}

LRESULT glimmora::user::RequestHelpAbout(HWND window, bool onWindow)
{
    if (!IsWindow(window))
        return 0;
    HELPINFO info {};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(window);
    info.hItemHandle = window;
    info.dwContextId = GetWindowContextHelpId(window);
    if (onWindow) {
        RECT r {};
        GetWindowRect(window, &r);
        // The middle of the window: from 100 to 180 across gives 140.
        info.MousePos = { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    } else {
        GetCursorPos(&info.MousePos);
    }
    // Sent and not posted, because info lives on this stack frame.
    return SendMessage(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}
