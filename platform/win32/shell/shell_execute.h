// platform/win32/shell/shell_execute.h
//
// The open verbs. "open" on a path or URL starts the desktop's default application for its
// content type (or URL scheme) through GIO; "explore" on a folder opens the file manager the
// same way. The application gets the one path or URI as one argument of an argv GIO builds
// from its desktop entry: no shell ever sees it, so no character in a name is interpreted.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/item_id_list.h"

// Results below 32 are failures.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_CLASSNAME 0x00000001u
#define SEE_MASK_IDLIST 0x00000004u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_FLAG_NO_UI 0x00000400u

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp; // out: > 32 on success, else an SE_ERR_* value
    LPVOID lpIDList;
    LPCSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess; // out: always null (the application is not our child to wait for)
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;
using SHELLEXECUTEINFOA = SHELLEXECUTEINFO;

// lpOperation null, "open" or "explore" (any case); lpFile a path (relative ones against
// lpDirectory, else the current folder) or a URL ("https:", "mailto:", "file:", ...).
// Returns a value above 32 on success; SE_ERR_FNF / SE_ERR_PNF for a missing path,
// SE_ERR_NOASSOC for an unknown verb, "explore" on a non-folder, no default application, or
// lpParameters given (a document's application takes no command line from us).
HINSTANCE ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
    LPCSTR lpDirectory, INT nShowCmd);
// The same through the record; with SEE_MASK_IDLIST lpIDList (an item ID list) names the
// place instead of lpFile (a virtual folder has no application: SE_ERR_NOASSOC). FALSE with the
// Win32 error in GetLastError on failure.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO pExecInfo);

// Shows items selected in the file manager: pidlFolder and each of apidl's cidl child items
// (cidl 0: pidlFolder is the one item). Through the desktop's file-manager service
// (org.freedesktop.FileManager1 on the session bus) where there is one; else the items'
// folder is opened as "explore" opens it, without the selection. S_OK, E_INVALIDARG for a
// list without a path, or the failure of opening the folder.
#define OFASI_EDIT 0x0001u
#define OFASI_OPENDESKTOP 0x0002u
using PCUITEMID_CHILD_ARRAY = const PCUITEMID_CHILD*;
HRESULT SHOpenFolderAndSelectItems(
    PCIDLIST_ABSOLUTE pidlFolder, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, DWORD dwFlags);

#define ShellExecuteA ShellExecute
#define ShellExecuteExA ShellExecuteEx
