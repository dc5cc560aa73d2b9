// core/wallpaper_functions.h
//
// Setting and removing the desktop wallpaper: the placement goes into the user's desktop
// settings (HKCU "Control Panel\Desktop"), then the system parameter call hands the picture
// to the desktop through the shell layer.
#pragma once

#include "platform/win32/kernel/kernel.h"

// Placements.
inline constexpr int kWallpaperCenter = 0;
inline constexpr int kWallpaperTile = 1;
inline constexpr int kWallpaperStretch = 2;

// path null or empty removes the wallpaper. The system call's answer: FALSE when the desktop
// could not be told (GetLastError says why); the placement is written all the same.
BOOL SetDesktopWallpaper(int style, LPCTSTR path);
