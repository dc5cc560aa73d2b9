// platform/win32/shell/user_folders.h
//
// Special folders by their CSIDL numbers. The user's folders are the XDG user folders
// (user-dirs.dirs, read at every call), the application-data folders the runtime home's data
// folder, "program files" the folder the running program was started from. Virtual folders
// (My Computer, the network) have no path here.
#pragma once

#include "platform/win32/kernel/kernel.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_STARTMENU 0x000B
#define CSIDL_MYMUSIC 0x000D
#define CSIDL_MYVIDEO 0x000E
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// The folder's path into lpszPath (MAX_PATH characters). TRUE when the folder exists, or
// was made because fCreate is set; FALSE with ERROR_FILE_NOT_FOUND when it does not exist,
// ERROR_INVALID_PARAMETER for a CSIDL without a path.
BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPSTR lpszPath, int csidl, BOOL fCreate);
// S_OK with the path; CSIDL_FLAG_CREATE in csidl makes a missing folder. A folder that does
// not exist gives S_FALSE with its path filled in (as the ANSI call does), a CSIDL without
// a path E_INVALIDARG. SHGFP_TYPE_DEFAULT gives the folder without the user's choices
// (~/Pictures rather than what user-dirs.dirs names).
HRESULT SHGetFolderPath(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);

#define SHGetSpecialFolderPathA SHGetSpecialFolderPath
#define SHGetFolderPathA SHGetFolderPath
