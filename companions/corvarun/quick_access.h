// companions/corvarun/quick_access.h
//
// Corvarun, quick access from the notification area: a hidden window owns an icon whose menu
// starts the album program `corva` in one of its modes or on a recent album, picture or
// folder, without the album program running. The recent lists are the album program's
// ("Album LRU", "Image LRU", "Folder LRU"); the known albums come from the main library's
// kdxGetAlbumsCount and kdxGetAlbumsArray, loaded only while the album submenu is built.
// "Run at startup" keeps the value "CorvaRun" of the Run key and the desktop's autostart
// entry for this program in step. Every start of the album program is an argument vector,
// never a command line a shell reads.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <functional>
#include <string>
#include <vector>

// The window other programs find (a second start, the uninstaller) and its title.
inline constexpr const char* kQuickAccessClass = "CorvaRunMainWnd";
inline constexpr const char* kQuickAccessTitle = "Glimmora Quick Access";
inline constexpr UINT kQuickAccessIconId = 148;
// "WM_CORVARUN_NOTIFY" with this wParam ends the program (the uninstaller sends it).
inline constexpr WPARAM kEndQuickAccess = 12345;
// The desktop's autostart entry kept while "Run at startup" is on, in $XDG_CONFIG_HOME/autostart.
inline constexpr const char* kQuickAccessAutostartEntry = "glimmora-quickaccess.desktop";

// Commands of the menu; an album, picture or folder is its table's base plus its slot (0-9).
enum : UINT {
    ID_QA_ALBUM_MANAGER = 102,
    ID_QA_EXPLORER = 103,
    ID_QA_SEARCH = 104,
    ID_QA_ZOOM = 105,
    ID_QA_RUN_AT_STARTUP = 106,
    ID_QA_CLOSE = 200,
    ID_QA_ABOUT = 201,
    ID_QA_WALLPAPER = 202,
    ID_QA_ALBUMS = 10000,
    ID_QA_IMAGES = 11000,
    ID_QA_FOLDERS = 12000,
};
inline constexpr int kRecentSlots = 10;

// One album of the user's album list.
struct KnownAlbum {
    std::string name;
    std::string path;
};
// Fills the list of known albums; false when it cannot be read. The default reads it through
// the main library; tests give their own.
using AlbumListSource = std::function<bool(std::vector<KnownAlbum>& albums)>;
void SetAlbumListSource(AlbumListSource source);
// The known albums through the main library (LocateMainLibrary), which is loaded for the call
// and freed again; false when it or either entry point is missing.
bool ReadAlbumsFromMainLibrary(std::vector<KnownAlbum>& albums);

// The album program started, by name ("corva": found beside this program, then on PATH) or
// by path; tests name a program of their own.
void SetHostProgram(const std::string& program);
// The arguments after the program for a command of the menu (the recent path of that slot
// for the three tables, read when the submenu was built); false for a command that starts
// nothing or an empty slot.
bool HostArgumentsFor(UINT command, std::vector<std::string>& arguments);
// Starts the album program with the arguments. On failure the reason is shown in a message
// box owned by owner (none when owner is null) and on stderr, and false is returned.
bool StartHostProgram(HWND owner, const std::vector<std::string>& arguments);

// Whether "Run at startup" is on (the Run key's value exists), and switching it.
BOOL IsRunAtStartup();
void ToggleRunAtStartup();
// Where the autostart entry is kept for the current environment ("" without a home).
std::string QuickAccessAutostartPath();

// Registers the class, makes the hidden window with its icon; null when the class or window
// cannot be made. The window belongs to the calling thread.
HWND CreateQuickAccessWindow();
// Empties the submenu of a table (ID_QA_ALBUMS, ID_QA_IMAGES or ID_QA_FOLDERS) and fills it
// from the settings as the menu does when it opens: a string item per usable slot, or a
// disabled "[Empty]". Values that are not usable paths are left out and said on stderr.
void FillRecentSubmenu(HMENU submenu, UINT base);
// The program: ends at once when quick access runs already; else the window's message loop.
int RunQuickAccess();
