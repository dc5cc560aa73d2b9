// platform/win32/shell/folder_browser.h
//
// The folder browser: SHBrowseForFolder shows a modal dialog with the folders below the one
// shown, an Up button, and (BIF_EDITBOX) a box to type a folder into, and returns the chosen
// folder as an item ID list. It lives here rather than among the common dialogs because its
// answer is a shell list. The dialog is built from a template of the window layer, so tests
// answer it through the automation responders.
#pragma once

#include "platform/win32/shell/item_id_list.h"
#include "platform/win32/user/user.h"

#define BIF_RETURNONLYFSDIRS 0x00000001u
#define BIF_DONTGOBELOWDOMAIN 0x00000002u
#define BIF_STATUSTEXT 0x00000004u
#define BIF_RETURNFSANCESTORS 0x00000008u
#define BIF_EDITBOX 0x00000010u
#define BIF_VALIDATE 0x00000020u
#define BIF_NEWDIALOGSTYLE 0x00000040u
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200u
#define BIF_BROWSEFORCOMPUTER 0x00001000u
#define BIF_BROWSEFORPRINTER 0x00002000u
#define BIF_BROWSEINCLUDEFILES 0x00004000u

// Notices to the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2 // lParam: the selected folder's list (the browser's own)
#define BFFM_VALIDATEFAILED 3 // lParam: the typed text; non-zero keeps the browser open
// Messages the callback sends to the browser.
#define BFFM_SETSTATUSTEXT (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTION (WM_USER + 103) // wParam TRUE: lParam is a path, else a list

using BFFCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFO {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot; // null: the whole file system
    LPSTR pszDisplayName; // out, MAX_PATH characters: the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
using BROWSEINFOA = BROWSEINFO;
using LPBROWSEINFO = BROWSEINFO*;

// Ids of the browser's controls.
#define IDC_BROWSE_TITLE 0x3742
#define IDC_BROWSE_STATUS 0x3743
#define IDC_BROWSE_FOLDER 0x3744 // the folder shown
#define IDC_BROWSE_LIST 0x3741 // its sub-folders
#define IDC_BROWSE_UP 0x3745
#define IDC_BROWSE_EDIT 0x3746

// The chosen folder's list (free it with ILFree or CoTaskMemFree), or null when cancelled, on
// bad input (a null BROWSEINFO, a root that is no folder: ERROR_INVALID_PARAMETER), or when
// BFFM_VALIDATEFAILED let the browser close. Browsing for computers or printers finds none
// here: the browser then shows an empty list.
PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFO lpbi);
#define SHBrowseForFolderA SHBrowseForFolder
