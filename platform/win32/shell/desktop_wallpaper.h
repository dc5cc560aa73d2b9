// platform/win32/shell/desktop_wallpaper.h
//
// The desktop wallpaper behind SystemParametersInfo(SPI_SETDESKWALLPAPER / SPI_GETDESKWALLPAPER):
// the picture is set through the desktop session's own settings (GSettings for GNOME and its
// relatives, xfconf for XFCE), so the desktop shows it and keeps it; other X11 desktops get it
// on the root window. The backend is a small
// seam a test replaces with its own.
#pragma once

#include "platform/win32/user/user.h"

#include <memory>
#include <string>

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
    virtual bool Write(const DesktopWallpaper& wallpaper) = 0;
};

// GSettings' org.gnome.desktop.background (picture-uri, picture-uri-dark where the schema has
// it, picture-options); null when the schema is not installed.
std::unique_ptr<DesktopWallpaperBackend> MakeGSettingsWallpaperBackend();
// xfconf's xfce4-desktop channel through xfconf-query; null when the tool is missing.
std::unique_ptr<DesktopWallpaperBackend> MakeXfconfWallpaperBackend();
// Other X11 desktops through the root window: the picture (a BMP file) in a pixmap that is the
// root window's background and is named by _XROOTPMAP_ID / ESETROOT_PMAP_ID. display is the X
// display's name (null: DISPLAY); null when there is none. It reads back only the picture it
// set itself while the desktop still shows it; otherwise the picture is unknown.
std::unique_ptr<DesktopWallpaperBackend> MakeRootWindowWallpaperBackend(const char* display);
// The backend of the running desktop (XDG_CURRENT_DESKTOP): xfconf for XFCE, GSettings
// otherwise when its schema exists, else the root window when DISPLAY is set; null when none
// fits.
std::unique_ptr<DesktopWallpaperBackend> DetectDesktopWallpaperBackend();

// Makes backend the one SystemParametersInfo's wallpaper actions use (null: the detected one;
// when none is detected the actions keep failing with ERROR_NOT_SUPPORTED).
void UseDesktopWallpaperBackend(std::unique_ptr<DesktopWallpaperBackend> backend);

// Installs the detected backend unless one is installed already (a test's stays).
void EnsureDesktopWallpaperBackend();

// The GNOME picture-options value for a placement ("none" without a picture).
const char* GnomePictureOptions(const DesktopWallpaper& wallpaper);

} // namespace glimmora::shell
