// changer/internal/wallpaper.h
//
// Showing a picture as the desktop wallpaper, capturing the user's own wallpaper settings
// first so they can be brought back. The desktop settings are the Desktop key's entries
// (HKCU\Control Panel\Desktop) and the desktop's wallpaper as SystemParametersInfo reads it.
#pragma once

#include "changer/internal/options.h"

#include <string>

namespace corvace {

// The changer's own bitmap: "GlimmoraChanger.bmp" in the product's data folder.
inline constexpr const char* kChangerBitmapName = "GlimmoraChanger.bmp";
std::string ChangerBitmapPath();

// Captures the current desktop settings into captured's wallpaper, pattern, origin and desktop
// placement (unless the current wallpaper is empty or the changer's own bitmap), then writes
// apply's tile, style, origin and pattern and sets apply's wallpaper (none when empty). False,
// with the last error SystemParametersInfo left, when the desktop took no picture.
bool ApplyWallpaperSettings(const ChangerOptions& apply, ChangerOptions& captured);

// What the person is told when the desktop took no picture, for SystemParametersInfo's error.
std::string WallpaperProblemText(DWORD error);
// Keeps the text ChangerWallpaperProblem gives until the next picture is shown; "" forgets it.
void KeepWallpaperProblem(const std::string& text);

// Makes sure the desktop wallpaper is reachable through SystemParametersInfo: the desktop's
// own backend, unless one is installed already.
void EnsureDesktopBackend();

} // namespace corvace
