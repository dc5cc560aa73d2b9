// platform/win32/shell/file_info.h
//
// SHGetFileInfo: a file's display name, type name (the content type's description; "File
// Folder" for folders), shell attributes and icon index. Icon indexes come from the content
// type's generic icon name through one small table (folder 3, open folder 4, ...); the
// images for them are the system image list, which a SHGFI_SYSICONINDEX call returns.
// SHGFI_ICON makes an icon of the index's broad type (drawn by this layer) that the caller
// destroys.
#pragma once

#include "platform/win32/kernel/kernel.h"

#define SHGFI_LARGEICON 0x000000u
#define SHGFI_SMALLICON 0x000001u
#define SHGFI_OPENICON 0x000002u
#define SHGFI_SHELLICONSIZE 0x000004u
#define SHGFI_PIDL 0x000008u
#define SHGFI_USEFILEATTRIBUTES 0x000010u
#define SHGFI_ICON 0x000100u
#define SHGFI_DISPLAYNAME 0x000200u
#define SHGFI_TYPENAME 0x000400u
#define SHGFI_ATTRIBUTES 0x000800u
#define SHGFI_ICONLOCATION 0x001000u
#define SHGFI_EXETYPE 0x002000u
#define SHGFI_SYSICONINDEX 0x004000u
#define SHGFI_LINKOVERLAY 0x008000u
#define SHGFI_SELECTED 0x010000u
#define SHGFI_ATTR_SPECIFIED 0x020000u

#define SFGAO_CANCOPY 0x00000001u
#define SFGAO_CANMOVE 0x00000002u
#define SFGAO_CANLINK 0x00000004u
#define SFGAO_CANRENAME 0x00000010u
#define SFGAO_CANDELETE 0x00000020u
#define SFGAO_LINK 0x00010000u
#define SFGAO_READONLY 0x00040000u
#define SFGAO_HIDDEN 0x00080000u
#define SFGAO_FOLDER 0x20000000u
#define SFGAO_FILESYSTEM 0x40000000u
#define SFGAO_HASSUBFOLDER 0x80000000u

struct SHFILEINFO {
    HICON hIcon; // with SHGFI_ICON: the caller's, to DestroyIcon
    int iIcon;
    DWORD dwAttributes; // SFGAO_*
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
};
using SHFILEINFOA = SHFILEINFO;

// Fills what uFlags asks for. pszPath is a path, or with SHGFI_PIDL an item ID list cast to
// LPCSTR (My Computer and the network are folders named "Computer" and "Network" of type
// "System Folder"); with SHGFI_USEFILEATTRIBUTES the file is not touched and
// dwFileAttributes (FILE_ATTRIBUTE_DIRECTORY or not) says what it is. Returns nonzero on
// success (0 when the path does not exist or psfi is too small); with SHGFI_SYSICONINDEX
// the return value is the system image list of the small (SHGFI_SMALLICON) or large icons,
// whose image iIcon is the item's; the list is the process's, never to be destroyed.
DWORD_PTR SHGetFileInfo(
    LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT cbFileInfo, UINT uFlags);

#define SHGetFileInfoA SHGetFileInfo

namespace glimmora {

// The icon index the table gives a content type's generic icon name, for tests and the
// image list that will draw them.
int ShellIconIndexForIconName(const char* iconName, bool open);

} // namespace glimmora
