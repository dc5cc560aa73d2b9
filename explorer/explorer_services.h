// explorer/explorer_services.h
//
// Joins the explorer layer to the main library's start: the core's file functions copy, move
// and rename through the explorer's own file operation once the start has installed it.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

// The engine the core calls (FileOperationEngine): a CFileOperation without windows of its
// own, so its questions are answered as an unanswered dialog would be and its errors go to a
// message box.
int RunExplorerFileOperation(HWND owner, UINT operation, const CStringArray& sources,
    LPCTSTR destination, CMapStringToString* renames, DWORD flags);

// What the start runs with the settings (AddSettingsLoader): installs the engine and gives
// the core's explorer and search window kinds their classes.
void LoadExplorerSettings();
