// platform/win32/shell/desktop_wallpaper.h
//
// The desktop wallpaper behind SystemParametersInfo(SPI_SETDESKWALLPAPER / SPI_GETDESKWALLPAPER):
// the picture is set through the desktop session's own settings (GSettings for GNOME and its
// relatives, xfconf for XFCE), so the desktop shows it and keeps it; other X11 desktops, and a
// desktop whose settings cannot be written, get it on the root window. Which desktop runs is
// read from the session (XDG_CURRENT_DESKTOP, else the settings daemon on its bus), never
// from what happens to be installed. The backend is a small seam a test replaces with its own.
#pragma once

#include "platform/win32/user/user.h"

#include <memory>
#include <string>
#include <vector>

namespace glimmora::shell {

// What SPI_SETDESKWALLPAPER hands a backend: the picture ("" for none) and how it covers the
// desktop, as the Windows values TileWallpaper (1: tiled) and WallpaperStyle (0 centred,
// 2 stretched, 6 fitted, 10 filled, 22 spanned) in HKCU\Control Panel\Desktop give it.
struct DesktopWallpaper {
    std::string picture;
    UINT tile = 0;
    UINT style = 0;
};

class DesktopWallpaperBackend {
public:
    virtual ~DesktopWallpaperBackend() = default;
    virtual const char* Name() const = 0;
    // The picture the desktop shows now ("" for none); false when the settings can't be read.
    virtual bool Read(std::string& picture) = 0;
    // False, with the last error set, when the desktop was not told: ERROR_NOT_SUPPORTED when
    // its settings or display could not be reached, ERROR_FILE_NOT_FOUND or ERROR_INVALID_DATA
    // for a picture it cannot take.
    virtual bool Write(const DesktopWallpaper& wallpaper) = 0;
};

// GSettings' org.gnome.desktop.background (picture-uri, picture-uri-dark where the schema has
// it, picture-options); null when the schema is not installed. A write counts once the
// settings read back what was written (a dconf that cannot be reached keeps nothing).
std::unique_ptr<DesktopWallpaperBackend> MakeGSettingsWallpaperBackend();
// xfconf's xfce4-desktop channel through xfconf-query; null when the tool is missing.
std::unique_ptr<DesktopWallpaperBackend> MakeXfconfWallpaperBackend();
// Other X11 desktops through the root window: the picture (a BMP file) in a pixmap that is the
// root window's background and is named by _XROOTPMAP_ID / ESETROOT_PMAP_ID. display is the X
// display's name (null: DISPLAY); null when there is none. It reads back only the picture it
// set itself while the desktop still shows it; otherwise the picture is unknown.
std::unique_ptr<DesktopWallpaperBackend> MakeRootWindowWallpaperBackend(const char* display);
// Tries the backends in order until one writes, and reads first from the one that wrote last;
// its name joins theirs with '+'. The one backend itself when there is only one; null for none.
std::unique_ptr<DesktopWallpaperBackend> MakeFallbackWallpaperBackend(
    std::vector<std::unique_ptr<DesktopWallpaperBackend>> backends);

// The desktops whose own wallpaper settings are known here.
enum class WallpaperDesktop { Unknown, Gnome, Xfce };
// The desktop that XDG_CURRENT_DESKTOP's ':'-separated names (any case) give.
WallpaperDesktop DesktopFromNames(const char* names);
// The desktop whose settings daemon or shell runs on the session bus (DBUS_SESSION_BUS_ADDRESS,
// else $XDG_RUNTIME_DIR/bus; no bus is ever started for the question); Unknown without one.
WallpaperDesktop DesktopFromSessionBus();

// The backend of the running session: the desktop's own settings (from XDG_CURRENT_DESKTOP,
// or, when the session names no desktop, from its settings daemon: GSettings for GNOME,
// xfconf for XFCE), falling back to the root window of the X display named by DISPLAY unless
// the program runs headless (GLIMMORA_DISPLAY); null when no way is left.
std::unique_ptr<DesktopWallpaperBackend> DetectDesktopWallpaperBackend();

// The way SystemParametersInfo's wallpaper actions take: the installed backend's name, else
// the one detection finds (its name in *name, optional); false when there is none.
bool FindDesktopWallpaperWay(std::string* name);

// Makes backend the one SystemParametersInfo's wallpaper actions use (null: the detected one;
// when none is detected the actions keep failing with ERROR_NOT_SUPPORTED).
void UseDesktopWallpaperBackend(std::unique_ptr<DesktopWallpaperBackend> backend);

// Installs the detected backend unless one is installed already (a test's stays).
void EnsureDesktopWallpaperBackend();

// The GNOME picture-options value for a placement ("none" without a picture).
const char* GnomePictureOptions(const DesktopWallpaper& wallpaper);

} // namespace glimmora::shell
