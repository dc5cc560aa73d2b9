// platform/win32/shell/notify_icon.h
//
// Icons in the desktop's notification area (the system tray), through the window layer.
#pragma once

#include "platform/win32/user/user.h"

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u

#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u
#define NIF_INFO 0x00000010u

// dwInfoFlags: the balloon's icon.
#define NIIF_NONE 0x00000000u
#define NIIF_INFO 0x00000001u
#define NIIF_WARNING 0x00000002u
#define NIIF_ERROR 0x00000003u

struct NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256]; // NIF_INFO: the balloon's text ("" takes a shown balloon down)
    UINT uTimeout;
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
using PNOTIFYICONDATA = NOTIFYICONDATA*;
using NOTIFYICONDATAA = NOTIFYICONDATA;

// Adds, changes or removes a window's icon (named by hWnd and uID); uFlags says which of the
// icon, callback message and tip are given. FALSE for a bad record, an icon added twice, or
// one changed or removed that is not there. The icon shows where the desktop has a tray;
// clicks come to hWnd as uCallbackMessage (wParam the id, lParam the mouse message). With
// NIF_INFO the icon shows a balloon notice: szInfoTitle over szInfo, which the desktop shows by
// the icon where its tray shows balloons.
BOOL Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData);
#define Shell_NotifyIconA Shell_NotifyIcon
