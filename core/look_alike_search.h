// core/look_alike_search.h
//
// "Looks Like": the user picks the folder to search in, and a search window opens over it for
// pictures that look like a given one. Also the folder question itself, for the commands that
// ask for a folder the same way.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// The shell's folder browser with title (editBox: with a line to type the folder in), showing
// start when it names a folder; the chosen folder's path, empty when none.
CString BrowseForFolderPath(
    HWND owner, LPCTSTR title, BOOL editBox = FALSE, LPCTSTR start = nullptr);

// imagePath may carry "|page" for a page of a multi-page file. Nothing happens when the user
// picks no folder or the path is empty.
void StartLookAlikeSearch(HWND owner, LPCTSTR imagePath);

// The folder chooser StartLookAlikeSearch asks (title: its prompt); empty when none was
// chosen. Tests replace it; null puts the shell's folder browser back.
using LookAlikeFolderChooser = CString (*)(HWND owner, LPCTSTR title);
void SetLookAlikeFolderChooser(LookAlikeFolderChooser chooser);
