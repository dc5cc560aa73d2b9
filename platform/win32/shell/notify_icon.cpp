// platform/win32/shell/notify_icon.cpp
//
// Shell_NotifyIcon over the window layer's notification-area icons.
#include "platform/win32/shell/notify_icon.h"

#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <string>

// Checks a notification record and passes it to the window layer. Add and modify hand over the
// icon, callback message and tip that uFlags marks as given, then show a balloon if NIF_INFO is
// set; delete needs just the window and id. A refused record or unknown message sets
// ERROR_INVALID_PARAMETER.
BOOL Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData)
{
    if (!lpData || lpData->cbSize < sizeof(NOTIFYICONDATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (dwMessage) {
    case NIM_ADD:
    case NIM_MODIFY: {
        // The tip may fill its buffer without an end.
        char tip[sizeof lpData->szTip + 1] = {};
        // 128 bytes go into a zeroed 129-byte buffer, so the last byte stays 0.
        std::memcpy(tip, lpData->szTip, sizeof lpData->szTip);
        const UINT flags = lpData->uFlags;
        if (!glimmora::user::SetNotifyIcon(lpData->hWnd, lpData->uID, dwMessage == NIM_ADD,
                lpData->hIcon, (flags & NIF_ICON) != 0, lpData->uCallbackMessage,
                (flags & NIF_MESSAGE) != 0, (flags & NIF_TIP) ? tip : nullptr))
            return FALSE;
        // The balloon comes after the icon call has succeeded; if it fails, the icon change is not
        // undone here.
        if (!(flags & NIF_INFO))
            return TRUE;
        // The texts, like the tip, may fill their buffers without an end.
        const std::string title(
            lpData->szInfoTitle, strnlen(lpData->szInfoTitle, sizeof lpData->szInfoTitle));
        const std::string text(lpData->szInfo, strnlen(lpData->szInfo, sizeof lpData->szInfo));
        return glimmora::user::ShowNotifyIconBalloon(
            lpData->hWnd, lpData->uID, title.c_str(), text.c_str(), lpData->dwInfoFlags);
    }
    case NIM_DELETE:
        return glimmora::user::RemoveNotifyIcon(lpData->hWnd, lpData->uID);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
