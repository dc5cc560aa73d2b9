// core/start_entry.h
//
// The main library's start entry point, its application object, and the loading and saving of
// every persistent setting around the application's lifetime.
#pragma once

#include "platform/afx/win_thread.h"

extern "C" int kdxStartCorvan(const char* commandLine);

BOOL LoadAllSettings();
void SaveAllSettings();

// Subsystems above the core (image files, slideshows ...) load their own tables with the
// settings: each adds a loader here once, when the main library is loaded, and LoadAllSettings
// calls them after the options, in the order they were added. The core cannot name them.
void AddSettingsLoader(void (*load)());
// What such a layer lets go of when the settings are saved at the end (tables it loaded, its
// caches): SaveAllSettings calls these after the core's own settings, the last added first.
void AddSettingsUnloader(void (*unload)());

// The library's one application object: the host's thread while kdxStartCorvan runs.
class CMainApp : public CWinApp {
public:
    CMainApp();
    // Pins the process to the first processor, then the framework's own start.
    BOOL InitInstance() override;
    // Drops a window-creation hook the thread may still hold, then the framework's exit.
    int ExitInstance() override;
    // The help pages in the desktop's browser (core/dialogs/help_dialog.h), owned by the
    // calling thread's active window.
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;
};

CMainApp& GetMainApp();

// Exit codes of kdxStartCorvan.
constexpr int kStartNoInstanceEvent = -2;
constexpr int kStartRequestNotDelivered = -3;
constexpr int kStartNoMasterFrame = -4;
// "--version" found a part of the installation missing (it says which).
constexpr int kStartIncomplete = 3;

// The help-file path for a library file: the file name "libCorvan.so" becomes "corva.hlp";
// a library of another name keeps its own path.
CString MakeHelpFilePath(LPCTSTR libraryPath);
