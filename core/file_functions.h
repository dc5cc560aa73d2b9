// core/file_functions.h
//
// Small file and folder utilities shared by the whole library: existence tests, creating a
// folder path with the user's consent, collecting files below a folder, comparing two files
// byte for byte, finding a byte pattern in an open file, and patching bytes after a marker
// (how a copied player program receives its show). Only CreateFolderPath talks to the user.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// --- Existence -------------------------------------------------------------------------------

// TRUE when a directory search finds the path; data (optional) receives the first match.
BOOL FindFileData(LPCTSTR path, WIN32_FIND_DATA* data);
// TRUE when the file exists with that size (low 32 bits) and last-write time.
BOOL FileMatchesTimeAndSize(LPCTSTR path, DWORD size, const FILETIME& writeTime);
// TRUE for an existing file that is not a folder.
BOOL IsExistingFile(LPCTSTR path);

// --- Folders ---------------------------------------------------------------------------------

// Creates every missing folder of path, top down. With ask, each missing level is first
// offered to the user (string 59501, Yes/No); No stops. With report, a failure (or a No)
// shows string 59502 naming the folder reached. TRUE when the path existed already or the
// last creation succeeded.
BOOL CreateFolderPath(HWND owner, LPCTSTR path, BOOL ask, BOOL report);

// Appends the full path of each subfolder ("." and ".." skipped), in directory order.
void GetSubfolders(LPCTSTR folder, CStringArray& out);
// Appends every file of the folder and, recursively, of its subfolders; subfolders whose
// name begins with '.' are skipped, and a folder reached twice (through a link) is walked once.
void CollectFilesBelow(LPCTSTR folder, CStringArray& out);
// A file is appended as it is, a folder expanded with CollectFilesBelow; FALSE when the path
// does not exist.
BOOL CollectFilesFromPath(LPCTSTR path, CStringArray& out);

// --- Contents --------------------------------------------------------------------------------

// Size "not known": CompareFiles measures the file itself.
constexpr LONGLONG kUnknownFileSize = -1;

// TRUE when both paths are the same text or the same file, or when both files have the same
// size and bytes (two empty files are identical). Given sizes that differ answer FALSE at
// once; the comparison itself always uses the measured sizes. status (optional): 0 when the
// answer was reached, -1 when a file could not be opened, measured or mapped (result FALSE).
BOOL CompareFiles(LPCTSTR path1, LPCTSTR path2, LONGLONG size1 = kUnknownFileSize,
    LONGLONG size2 = kUnknownFileSize, int* status = nullptr);

// Searches an open file from its current position for a byte pattern, reading chunks of
// bufferLength bytes that overlap by patternLength - 1 so that a match across two chunks is
// found. S_OK: the file is positioned at the match and *position holds its offset.
// E_INVALIDARG: a bad handle, null pattern, buffer or position, empty pattern or one longer
// than the buffer. E_FAIL: not found, or a seek or read failed (position then undefined).
HRESULT SeekToPattern(HANDLE file, const BYTE* pattern, DWORD patternLength, BYTE* buffer,
    DWORD bufferLength, DWORD* position);

// Overwrites the bytes right after the first occurrence of marker (at least 2 bytes) with
// data, through a writable mapping of the file. fileSize 0 means measure it; a size larger
// than the file is cut to the file. FALSE for bad arguments, a file shorter than marker and
// data together, a marker not found or a mapping that fails.
BOOL PatchFileAfterMarker(HANDLE file, const BYTE* marker, DWORD markerLength, const BYTE* data,
    DWORD dataLength, DWORD fileSize);
