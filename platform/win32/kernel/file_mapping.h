// platform/win32/kernel/file_mapping.h
//
// File mappings: a block of memory (INVALID_HANDLE_VALUE) or a file (a handle from
// CreateFile), optionally named so that other processes of the user can open it, and views
// of it mapped into the address space. A named memory mapping is POSIX shared memory whose
// name also carries the runtime home, so that two installations (or two tests) never meet;
// the creating process removes the name when its last handle on the mapping closes, while
// views already mapped stay valid until unmapped.
#pragma once

#include "platform/win32/kernel/handle_table.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define SEC_COMMIT 0x08000000u
#define SEC_RESERVE 0x04000000u

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006L
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487L
#endif

// The size is the maximum size (high and low DWORDs); 0 for a file means the file's size (an
// empty file then fails with ERROR_FILE_INVALID); a larger size than the file grows a file
// opened for writing. A memory mapping needs a size. ERROR_ALREADY_EXISTS when the name
// existed; the existing mapping is returned with its own size.
HANDLE CreateFileMapping(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
    DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
HANDLE OpenFileMapping(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
#define CreateFileMappingA CreateFileMapping
#define OpenFileMappingA OpenFileMapping

// A view of dwNumberOfBytesToMap bytes (0 = to the end) from the offset; the offset need not
// be page-aligned. FILE_MAP_WRITE on a read-only mapping fails with ERROR_ACCESS_DENIED.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
    DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// lpBaseAddress must be what MapViewOfFile returned (else ERROR_INVALID_ADDRESS).
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
// Writes a file-backed view's changes to the file (0 bytes = to the end of the view).
BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);
