// core/file_functions.cpp
//
// File and folder utilities over the kernel layer's files, directory search and file
// mappings. Folder walks remember the folders they entered (device and inode), so a link
// that points back up the tree cannot make them run forever.
#include "core/file_functions.h"

#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>

namespace {

constexpr UINT kAskCreateFolderId = 59501; // "The folder '%1' does not exist! ..."
constexpr UINT kCannotCreateFolderId = 59502;

bool PathExists(LPCTSTR path)
{
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls fn(name, isFolder) for every entry of the folder but "." and "..".
template <typename Fn> void ForEachEntry(LPCTSTR folder, Fn fn)
{
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(CombinePath(folder, "*"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!IsDotOrDotDot(data.cFileName))
            fn(data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFile(find, &data));
    FindClose(find);
}

// What names a file or folder whatever path or link reaches it: its volume and its index there.
using FileIdentity = std::tuple<DWORD, DWORD, DWORD>;

bool IdentityOf(HANDLE file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity = { info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow };
    return true;
}

bool FolderIdentityOf(LPCTSTR folder, FileIdentity& identity)
{
    HANDLE h = CreateFile(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool known = IdentityOf(h, identity);
    CloseHandle(h);
    return known;
}

void CollectBelow(const CString& folder, CStringArray& out, std::set<FileIdentity>& seen)
{
    FileIdentity identity;
    if (!FolderIdentityOf(folder, identity) || !seen.insert(identity).second)
        return;
    ForEachEntry(folder, [&](const char* name, bool isFolder) {
        CString path = CombinePath(folder, name);
        if (!isFolder)
            out.Add(path);
        else if (name[0] != '.')
            CollectBelow(path, out, seen);
    });
}

// The byte size of an open file; -1 when it cannot be measured.
LONGLONG MeasureFile(HANDLE file)
{
    DWORD high = 0;
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return -1;
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(high) << 32) | low);
}

// A read-only or writable view of a whole open file; empty when it could not be made.
class FileView {
public:
    FileView(HANDLE file, bool writable)
    {
        m_mapping = CreateFileMapping(
            file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
        if (m_mapping)
            m_view = static_cast<BYTE*>(
                MapViewOfFile(m_mapping, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0));
    }
    ~FileView()
    {
        if (m_view)
            UnmapViewOfFile(m_view);
        if (m_mapping)
            CloseHandle(m_mapping);
    }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    BYTE* Bytes() const { return m_view; }

private:
    HANDLE m_mapping = nullptr;
    BYTE* m_view = nullptr;
};

// An open file that closes itself.
class OpenFile {
public:
    explicit OpenFile(LPCTSTR path)
        : m_file(CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~OpenFile()
    {
        if (IsOpen())
            CloseHandle(m_file);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE && m_file != nullptr; }
    HANDLE Handle() const { return m_file; }

private:
    HANDLE m_file;
};

bool IsValidHandle(HANDLE h)
{
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

const BYTE* FindBytes(const BYTE* haystack, size_t length, const BYTE* needle, size_t needleLength)
{
    return static_cast<const BYTE*>(memmem(haystack, length, needle, needleLength));
}

} // namespace

BOOL FindFileData(LPCTSTR path, WIN32_FIND_DATA* data)
{
    if (!path || !*path)
        return FALSE;
    WIN32_FIND_DATA local;
    HANDLE find = FindFirstFile(path, data ? data : &local);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(find);
    return TRUE;
}

BOOL FileMatchesTimeAndSize(LPCTSTR path, DWORD size, const FILETIME& writeTime)
{
    WIN32_FIND_DATA data;
    if (!FindFileData(path, &data))
        return FALSE;
    return data.nFileSizeLow == size && CompareFileTime(&data.ftLastWriteTime, &writeTime) == 0;
}

BOOL IsExistingFile(LPCTSTR path)
{
    if (!path || !*path)
        return FALSE;
    DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL CreateFolderPath(HWND owner, LPCTSTR path, BOOL ask, BOOL report)
{
    if (!path || !*path)
        return FALSE;
    if (PathExists(path))
        return TRUE;

    // An absolute path starts at "/", a relative one at the current folder: every component
    // is then checked, the first one included.
    CString folder = path[0] == '/' ? CString("/") : CString();
    CString remaining(path);
    BOOL created = FALSE;
    bool failed = false;
    int start = 0;
    CString part;
    while (!failed && !(part = remaining.Tokenize("/", start)).IsEmpty()) {
        folder = folder.IsEmpty() ? part : CombinePath(folder, part);
        if (PathExists(folder))
            continue;
        if (ask) {
            CString question = FormatResString(kAskCreateFolderId, folder);
            if (AppMessageBox(owner, question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
                failed = true;
                break;
            }
        }
        created = CreateDirectory(folder, nullptr);
        if (!created)
            failed = true;
    }
    if (failed && report)
        AppMessageBox(owner, FormatResString(kCannotCreateFolderId, folder), MB_OK | MB_ICONERROR);
    return failed ? FALSE : created;
}

void GetSubfolders(LPCTSTR folder, CStringArray& out)
{
    if (!folder || !*folder)
        return;
    ForEachEntry(folder, [&](const char* name, bool isFolder) {
        if (isFolder)
            out.Add(CombinePath(folder, name));
    });
}

void CollectFilesBelow(LPCTSTR folder, CStringArray& out)
{
    if (!folder || !*folder)
        return;
    std::set<FileIdentity> seen;
    CollectBelow(folder, out, seen);
}

BOOL CollectFilesFromPath(LPCTSTR path, CStringArray& out)
{
    if (!path || !*path)
        return FALSE;
    DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        CollectFilesBelow(path, out);
    else
        out.Add(path);
    return TRUE;
}

BOOL CompareFiles(LPCTSTR path1, LPCTSTR path2, LONGLONG size1, LONGLONG size2, int* status)
{
    int local_status = 0;
    int& result_status = status ? *status : local_status;
    result_status = 0;
    if (!path1 || !path2) {
        result_status = -1;
        return FALSE;
    }
    if (std::strcmp(path1, path2) == 0)
        return TRUE;
    // A size handed over as a DWORD -1 means "not known" as well.
    auto known = [](LONGLONG s) { return s >= 0 && s != 0xFFFFFFFFll; };
    if (known(size1) && known(size2) && size1 != size2)
        return FALSE;

    OpenFile file1(path1), file2(path2);
    if (!file1.IsOpen() || !file2.IsOpen()) {
        result_status = -1;
        return FALSE;
    }
    FileIdentity identity1, identity2;
    if (IdentityOf(file1.Handle(), identity1) && IdentityOf(file2.Handle(), identity2)
        && identity1 == identity2)
        return TRUE;
    // The measured sizes decide: a stale size from a record must not make us read past the
    // end of a mapping.
    LONGLONG measured1 = MeasureFile(file1.Handle());
    LONGLONG measured2 = MeasureFile(file2.Handle());
    if (measured1 < 0 || measured2 < 0) {
        result_status = -1;
        return FALSE;
    }
    if (measured1 != measured2)
        return FALSE;
    if (measured1 == 0)
        return TRUE;
    FileView view1(file1.Handle(), false), view2(file2.Handle(), false);
    if (!view1.Bytes() || !view2.Bytes()) {
        result_status = -1;
        return FALSE;
    }
    return std::memcmp(view1.Bytes(), view2.Bytes(), static_cast<size_t>(measured1)) == 0;
}

HRESULT SeekToPattern(HANDLE file, const BYTE* pattern, DWORD patternLength, BYTE* buffer,
    DWORD bufferLength, DWORD* position)
{
    if (position)
        *position = 0;
    if (!IsValidHandle(file) || !pattern || !buffer || !position || patternLength == 0
        || patternLength > bufferLength)
        return E_INVALIDARG;

    LONG high = 0;
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return E_FAIL;
    ULONGLONG chunk_start = (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;

    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, bufferLength, &got, nullptr))
            return E_FAIL;
        if (got < patternLength)
            return E_FAIL;
        if (const BYTE* hit = FindBytes(buffer, got, pattern, patternLength)) {
            ULONGLONG offset = chunk_start + static_cast<ULONGLONG>(hit - buffer);
            if (offset > 0xFFFFFFFFull)
                return E_FAIL; // beyond what the position can tell
            LONG offset_high = static_cast<LONG>(offset >> 32);
            SetLastError(NO_ERROR);
            DWORD r = SetFilePointer(
                file, static_cast<LONG>(offset & 0xFFFFFFFFu), &offset_high, FILE_BEGIN);
            if (r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
                return E_FAIL;
            *position = static_cast<DWORD>(offset);
            return S_OK;
        }
        // Step back so the next chunk starts with the last patternLength - 1 bytes of this
        // one; got >= patternLength, so every round moves forward by at least one byte.
        chunk_start += got - (patternLength - 1);
        LONG next_high = static_cast<LONG>(chunk_start >> 32);
        SetLastError(NO_ERROR);
        DWORD r = SetFilePointer(
            file, static_cast<LONG>(chunk_start & 0xFFFFFFFFu), &next_high, FILE_BEGIN);
        if (r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
            return E_FAIL;
    }
}

BOOL PatchFileAfterMarker(HANDLE file, const BYTE* marker, DWORD markerLength, const BYTE* data,
    DWORD dataLength, DWORD fileSize)
{
    if (!IsValidHandle(file) || !marker || markerLength < 2 || !data || dataLength == 0)
        return FALSE;
    LONGLONG measured = MeasureFile(file);
    if (measured < 0)
        return FALSE;
    // The view covers the file as it is; a larger size from the caller would reach past it.
    ULONGLONG size = fileSize == 0
        ? static_cast<ULONGLONG>(measured)
        : std::min<ULONGLONG>(fileSize, static_cast<ULONGLONG>(measured));
    if (size < static_cast<ULONGLONG>(markerLength) + dataLength)
        return FALSE;
    FileView view(file, true);
    if (!view.Bytes())
        return FALSE;
    // Marker positions 0 .. size - marker - data, so the data always fits after it.
    size_t searched = static_cast<size_t>(size - dataLength);
    const BYTE* hit = FindBytes(view.Bytes(), searched, marker, markerLength);
    if (!hit)
        return FALSE;
    std::memcpy(view.Bytes() + (hit - view.Bytes()) + markerLength, data, dataLength);
    return TRUE;
}
