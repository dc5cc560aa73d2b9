// platform/win32/kernel/find_file.h
//
// Directory search: FindFirstFile / FindNextFile / FindClose over opendir. A search lists
// the folder once when it starts (names only) and reads each entry's facts as it is handed
// out, so entries removed meanwhile are skipped. Patterns are "folder/mask": the mask may
// use '*' and '?', "*.*" matches every name, and matching ignores case (so "*.jpg" finds
// "IMG_1.JPG") although the file system itself compares case-sensitively. A mask without
// wildcards names that one entry. "." and ".." are returned when the mask matches them.
#pragma once

#include "platform/win32/kernel/file.h"
#include "platform/win32/kernel/win_base.h"

// The product copies this record whole (320 bytes, as on Windows).
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0; // always 0
    DWORD dwReserved1; // always 0
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14]; // always empty: there are no short names
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;
using PWIN32_FIND_DATA = WIN32_FIND_DATA*;
static_assert(sizeof(WIN32_FIND_DATA) == 320);

// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND (no such folder), ERROR_FILE_NOT_FOUND
// (nothing matches) or ERROR_INVALID_PARAMETER.
HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES at the end.
BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

#define FindFirstFileA FindFirstFile
#define FindNextFileA FindNextFile

namespace glimmora {

// The mask test FindFirstFile uses, exposed for other listings (case-insensitive ASCII).
bool MatchesFileMask(const char* name, const char* mask);

} // namespace glimmora
