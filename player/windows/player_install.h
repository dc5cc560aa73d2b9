// player/windows/player_install.h
//
// Installing the player into the user's desktop, the Linux form of its registration: a
// desktop entry ("glimmora-player.desktop" in $XDG_DATA_HOME/applications) that runs the
// player on a show and is listed for show packages, and the MIME type of show packages
// ("application/x-glimmora-slideshow", files "*.kds", in $XDG_DATA_HOME/mime/packages).
// Uninstalling removes both. Each file is written beside its place and renamed over it, so
// a failure never leaves half a file; the desktop picks them up on its own.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

inline constexpr char kShowMimeType[] = "application/x-glimmora-slideshow";
inline constexpr char kPlayerDesktopFile[] = "glimmora-player.desktop";
inline constexpr char kShowMimePackageFile[] = "glimmora-slideshow.xml";

struct PlayerInstallPaths {
    CString desktopEntry; // full path of the desktop entry
    CString mimePackage; // full path of the MIME package
};

// Where the two files go for the current $XDG_DATA_HOME (~/.local/share when unset or not
// absolute). FALSE when no folder can be named.
BOOL GetPlayerInstallPaths(PlayerInstallPaths& paths);

// The Exec line of the desktop entry for the program: the path quoted as the desktop-entry
// format asks, then %f. FALSE for a path the format cannot carry (a line break, not
// absolute).
BOOL MakePlayerExecLine(LPCSTR program, CString& line);

// Writes both files for the program at that path. S_OK, or the error of the step that
// failed (with nothing of that step left behind).
HRESULT InstallPlayer(LPCSTR program);
// Removes both files; S_OK also when they were not there.
HRESULT UninstallPlayer();
