// companions/corvascr/album_saver.h
//
// CorvaScr, the album screen saver: it plays a folder or an album as a slideshow through the
// main library's screen-saver exports, which paint into the saver's own window. Its parts:
// the binding to the main library (loaded at the first Acquire, freed at the last Release),
// the saver window's procedure that forwards to the exports, and the setup dialog (2003)
// that chooses the source, keeps it in the section "ScreenSaver" and opens the library's
// slideshow settings. The full-screen window, the command line and the preview are the
// screen-saver frame's (saver_frame.h).
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <string>

// The setup dialog and its controls.
inline constexpr int kSaverSetupDialog = 2003;
inline constexpr int IDC_SCR_FOLDER = 1004;
inline constexpr int IDC_SCR_ALBUM = 1005;
inline constexpr int IDC_SCR_BROWSE = 1006;
inline constexpr int IDC_SCR_ALBUMS = 1007;
inline constexpr int IDC_SCR_FOLDERS = 1008;
inline constexpr int IDC_SCR_OPEN_FOLDER = 1009;
inline constexpr int IDC_SCR_OPEN_ALBUM = 1010;
inline constexpr int IDC_SCR_ABOUT = 1011;
inline constexpr int IDC_SCR_SLIDESHOW = 1012;
inline constexpr UINT kSaverAboutCommand = 105;

// The full path of the main library: the folder in General\Path, else the library beside
// this program, else this program's own path (which offers none of the entry points).
std::string LocateMainLibrary();

class SaverLibraryBinding {
public:
    SaverLibraryBinding();
    ~SaverLibraryBinding(); // drops the reference left, if any
    SaverLibraryBinding(const SaverLibraryBinding&) = delete;
    SaverLibraryBinding& operator=(const SaverLibraryBinding&) = delete;

    // Loads the library at the first call (later calls add a reference); unless settingsOnly,
    // makes the window's slideshow task from the settings when none exists. Always 1.
    int Acquire(HWND window, BOOL settingsOnly);
    void Release();

    // ---- forwarding (each under the lock; 0 when the entry point is missing)
    void OnTimer(UINT timer);
    void Paint(HDC dc);
    LRESULT EraseBackground(HDC dc);
    LRESULT MciNotify(WPARAM wParam, LPARAM lParam);
    LRESULT DsSound(WPARAM wParam, LPARAM lParam);
    // The known albums (name, path); empty without the library or its two entry points.
    void ListAlbums(std::vector<std::pair<std::string, std::string>>& albums);
    // Outside the lock: the dialog runs modally and may reach back.
    BOOL SlideShowSettings(HWND parent, const std::string& source, int type);

    BOOL IsLoaded();
    BOOL HasTask();
    int References();
    DWORD LoadError() const { return m_loadError; }
    const std::string& LibraryPath() const { return m_libraryPath; }

private:
    void Resolve();
    void Unresolve();

    CRITICAL_SECTION m_lock; // guards every field and every call but SlideShowSettings
    HMODULE m_module = nullptr;
    void* m_task = nullptr;
    int m_references = 0;
    DWORD m_loadError = 0;
    std::string m_libraryPath; // as last located

    void* (*m_createTask)(HWND, int, const char*) = nullptr;
    void (*m_deleteTask)(void*) = nullptr;
    BOOL (*m_onTimer)(void*, UINT) = nullptr;
    BOOL (*m_paint)(void*, HDC) = nullptr;
    int (*m_albumsCount)() = nullptr;
    void (*m_albumsArray)(int, char**, char**) = nullptr;
    BOOL (*m_erase)(void*, HDC) = nullptr;
    LRESULT (*m_mciNotify)(void*, WPARAM, LPARAM) = nullptr;
    LRESULT (*m_mciNotifyMode)(void*, WPARAM, LPARAM) = nullptr;
    LRESULT (*m_dsSound)(void*, WPARAM, LPARAM) = nullptr;
    void (*m_settingsDialog)(HWND, const char*, int) = nullptr;
};

// The process's one binding.
SaverLibraryBinding& SaverBinding();

// The saver window's procedure (the frame calls it for every message of the window).
LRESULT CALLBACK ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScreenSaverConfigureDialog(
    HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RegisterDialogClasses(HINSTANCE instance);
// Runs the setup dialog; IDOK or IDCANCEL.
INT_PTR RunSaverSetupDialog(HWND owner);
// The About box (dialog 263) owned by owner.
void ShowAboutDialog(HWND owner);
// The same box for any of the companion programs, under its own title. With open given, it
// holds the box while it is up, and a second request brings that box forward instead.
void ShowCompanionAbout(HWND owner, LPCTSTR title, HWND* open);
