// platform/win32/kernel/file.h
//
// Files and folders the Windows way over POSIX: CreateFile and the handle calls (read,
// write, seek, size, truncate, flush, times), the path calls (delete, move, copy, folders,
// attributes), temp names and full paths. Every OS call goes through os_calls.h so tests can
// fail it. Mapping rules: read-only is the absence of every write bit; hidden means the
// name starts with '.'; setting hidden, system or archive does nothing; share modes are
// accepted and not enforced (POSIX has no mandatory sharing). A read-only file cannot be
// deleted, replaced or opened for writing, as on Windows.
#pragma once

#include "platform/win32/kernel/file_time.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/win_base.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
// A pipe, socket or device node: opening one may block, and it holds no file's bytes.
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

// Only Offset/OffsetHigh are used: a read or write given an OVERLAPPED happens at that
// offset, synchronously, and leaves the file pointer alone.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

// --- Handles -------------------------------------------------------------------------------
// Last error after a successful CreateFile: ERROR_ALREADY_EXISTS when CREATE_ALWAYS or
// OPEN_ALWAYS found the file, else 0. Failures: ERROR_FILE_EXISTS (CREATE_NEW),
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (a folder on the way is missing),
// ERROR_ACCESS_DENIED (read-only file opened for writing, a folder without
// FILE_FLAG_BACKUP_SEMANTICS). FILE_ATTRIBUTE_READONLY makes a new file read-only.
HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
    DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
    LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
// A failed write reports in *lpNumberOfBytesWritten what reached the file before it
// (ERROR_DISK_FULL for a full disk).
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
    LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
DWORD SetFilePointer(
    HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
    DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);
// Creation time is the birth time where the file system keeps one, else the change time;
// SetFileTime cannot set it and ignores it. Null pointers leave a time as it is.
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
    LPFILETIME lpLastWriteTime);
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
    const FILETIME* lpLastWriteTime);

// What an open file (or a folder opened with FILE_FLAG_BACKUP_SEMANTICS) is. The volume serial
// and file index together name the file: two handles with equal ones reach the same file,
// whatever paths or links they were opened by. The serial is the device number here, not the
// serial GetVolumeInformation folds from the volume's UUID.
struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);

// --- Paths ---------------------------------------------------------------------------------
BOOL DeleteFile(LPCSTR lpFileName);
// MoveFile fails with ERROR_ALREADY_EXISTS when the target exists; both move a file to
// another file system by copying it (MoveFileEx only with MOVEFILE_COPY_ALLOWED).
BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// Puts the replacement file in the place of the replaced one in one atomic rename; the result
// keeps the replaced file's permission bits where the file system keeps them. Both files must
// exist on the same file system. There are no backups: lpBackupFileName, lpExclude and
// lpReserved must be null (else ERROR_INVALID_PARAMETER); dwReplaceFlags is ignored.
BOOL ReplaceFile(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
    DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved);
// Copies into a temporary file beside the target and renames it over, so the target is
// either the old file or the whole copy. Keeps the source's write time and read-only state.
// With bFailIfExists an existing target gives ERROR_FILE_EXISTS.
BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectory(LPCSTR lpPathName);
DWORD GetFileAttributes(LPCSTR lpFileName);
BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes);
BOOL GetFileAttributesEx(
    LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);

// $TMPDIR (or /tmp) with a trailing '/'. Returns the length without the terminator, or the
// size needed with it when the buffer is too small.
DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer);
// "<path>/<first 3 chars of prefix><hex>.tmp". With uUnique 0 a free number is found and
// the file is created (empty); otherwise the name is only built. lpTempFileName holds at
// least MAX_PATH characters.
UINT GetTempFileName(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
// The absolute form of a path, worked out from the current folder without touching the
// file system ("." and ".." folded, repeated '/' joined). Returns the length without the
// terminator, or the size needed with it when the buffer is too small.
DWORD GetFullPathName(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
// The long form of an existing path: its canonical absolute path, every link followed ("." and
// ".." folded). Returns the length without the terminator, the size needed with it when the
// buffer is too small, or 0 with the error of the missing part.
DWORD GetLongPathName(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);

#define CreateFileA CreateFile
#define DeleteFileA DeleteFile
#define MoveFileA MoveFile
#define ReplaceFileA ReplaceFile
#define MoveFileExA MoveFileEx
#define CopyFileA CopyFile
#define CreateDirectoryA CreateDirectory
#define RemoveDirectoryA RemoveDirectory
#define GetFileAttributesA GetFileAttributes
#define SetFileAttributesA SetFileAttributes
#define GetFileAttributesExA GetFileAttributesEx
#define GetTempPathA GetTempPath
#define GetTempFileNameA GetTempFileName
#define GetFullPathNameA GetFullPathName
#define GetLongPathNameA GetLongPathName

namespace glimmora {

// The POSIX descriptor behind a file handle (the mapping calls use it), or -1 with
// ERROR_INVALID_HANDLE. The handle keeps ownership.
int FileDescriptorOf(HANDLE hFile);

// --- Shared with find_file.cpp ---
struct FileFacts {
    DWORD attributes;
    FILETIME creation;
    FILETIME access;
    FILETIME write;
    ULONGLONG size;
};
// Facts of a path (links followed); name is the entry's own name for the hidden test.
// False with errno set when the path cannot be read.
bool ReadFileFacts(const char* path, const char* name, FileFacts& out);
// ENOENT means ERROR_PATH_NOT_FOUND when the folder part of path is missing.
DWORD Win32ErrorForPath(int error, const char* path);

} // namespace glimmora
