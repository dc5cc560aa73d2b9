// companions/corvachg/changer_host.h
//
// Corvachg, the wallpaper changer's host: a hidden window that runs the changer engine
// whenever the album program's changer window does not hold it, shows the engine's state as
// an icon in the notification area, and offers a menu (start or stop, next picture, restore,
// clear, the changer window, about, close). The engine's options and events are loaded and
// saved through the main library's kdxChangerStorage. The named mutex "KDX_CHANGER_SYNC_MUTEX"
// and the broadcast "KDX_CHANGER_SYNC_MESSAGE" hand the engine between this host and the
// changer window: the host holds the mutex exactly while it holds an engine.
#pragma once

#include "changer/changer.h"

// The host's window class is kChangerHostClass (changer.h): a second start finds it and ends.
inline constexpr UINT kChangerIconId = 149;

// Commands of the menu (resource 102).
enum : UINT {
    ID_CHG_CLOSE = 40000,
    ID_CHG_ABOUT = 40001,
    ID_CHG_START_STOP = 40002,
    ID_CHG_SETUP = 40003,
    ID_CHG_RESTORE = 40006,
    ID_CHG_CLEAR = 40007,
    ID_CHG_NEXT = 40008,
};

// How the engine's state is loaded (load non-zero) or saved: the main library's export by
// default; tests give their own.
using ChangerStorageEntry = HRESULT (*)(int load, IUnknown* engine);
void SetChangerStorageEntry(ChangerStorageEntry entry);

// Registers the class, makes the hidden window with its icon, takes the engine when it can;
// null when the class or window cannot be made. The window belongs to the calling thread.
HWND CreateChangerHostWindow();
// The engine the host holds (a new reference), or null.
IKdxChanger* ChangerHostEngine();
// The program: ends at once when a host runs already; else the window's message loop.
int RunChangerHost();
