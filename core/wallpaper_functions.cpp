// core/wallpaper_functions.cpp
//
// The desktop settings keep the placement as texts with their terminating zero, as the
// desktop's own settings page writes them; a key that cannot be opened only skips them.
#include "core/wallpaper_functions.h"

#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <cstring>

namespace {

void WriteText(HKEY key, LPCSTR name, LPCSTR text)
{
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
        static_cast<DWORD>(std::strlen(text) + 1));
}

} // namespace

BOOL SetDesktopWallpaper(int style, LPCTSTR path)
{
    const BOOL remove = !path || !*path;
    // The desktop session's own settings keep the picture; found on first use.
    glimmora::shell::EnsureDesktopWallpaperBackend();
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_SET_VALUE, &key)
            != ERROR_SUCCESS
        && RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE,
               nullptr, &key, nullptr)
            != ERROR_SUCCESS)
        key = nullptr;
    if (key) {
        if (remove) {
            WriteText(key, "WallpaperStyle", "0");
            WriteText(key, "Wallpaper", "");
        } else {
            WriteText(key, "TileWallpaper", style == kWallpaperTile ? "1" : "0");
            WriteText(key, "WallpaperStyle", style == kWallpaperStretch ? "2" : "0");
        }
        RegCloseKey(key);
    }
    char empty[1] = { 0 };
    return SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, remove ? empty : const_cast<LPSTR>(path),
        SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}
