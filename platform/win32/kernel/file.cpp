// platform/win32/kernel/file.cpp
//
// The file handle kind and the path calls. Sections: file facts (stat -> attributes and
// times), the file object, handle calls, path calls, temp and full names. Errors are
// turned into Win32 codes at the end of each call with Win32ErrorFromErrno, except where
// Windows distinguishes what errno does not (a missing file against a missing folder).
#include "platform/win32/kernel/file.h"

#include "platform/win32/kernel/os_calls.h"
#include "platform/win32/kernel/system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace glimmora {

namespace {

// Implements Windows file handles and path calls on POSIX descriptors. CreateFile opens a
// descriptor and gives it to a FileObject that the handle table refers to; the handle calls turn
// the handle back into that object through FileOf, check the access it was opened with and then
// work on its descriptor. The object closes the descriptor, and deletes the file if asked to, when
// its last reference goes. Path calls need no handle, and CopyFile shares its copying code with
// moves across file systems. File facts come from one conversion of a stat result, so handle and
// path queries agree on attributes.
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Works on the text alone: "a.txt" gives ".", "/a" gives "/" and "/x/y" gives "/x".
std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The result points into path and is valid only as long as path is. A path that ends in a slash
// gives an empty name.
const char* BaseNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Birth time when the file system keeps one, else the change time.
FILETIME CreationTimeOf(int dirfd, const char* path, int flags, const struct stat& st)
{
    struct statx stx { };
    // statx can succeed without supplying a birth time, so the returned mask has to be checked as
    // well as the result.
    if (statx(dirfd, path, flags, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
        struct timespec ts {
            static_cast<time_t>(stx.stx_btime.tv_sec), static_cast<long>(stx.stx_btime.tv_nsec)
        };
        return FileTimeFromTimespec(ts);
    }
    return FileTimeFromTimespec(st.st_ctim);
}

// Fills all facts but the creation time, which a stat result does not hold and the caller must
// add. The name serves only the hidden test and may be null.
void FactsFromStat(const struct stat& st, const char* name, FileFacts& out)
{
    DWORD attrs = 0;
    if (S_ISDIR(st.st_mode))
        attrs |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!S_ISREG(st.st_mode))
        attrs |= FILE_ATTRIBUTE_DEVICE;
    // Read-only means that nobody has a write bit: 0444 is read-only, 0644 and 0464 are not.
    // Folders are never marked. IsReadOnlyFile applies the same test, so the two must change
    // together.
    if (!S_ISDIR(st.st_mode) && (st.st_mode & kAnyWrite) == 0)
        attrs |= FILE_ATTRIBUTE_READONLY;
    // A leading dot hides a file, but the folder entries "." and ".." are not names of that sort.
    if (name && name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
        attrs |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL stands only alone, so it is used just when no other bit is set.
    out.attributes = attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
    out.access = FileTimeFromTimespec(st.st_atim);
    out.write = FileTimeFromTimespec(st.st_mtim);
    out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
}

// Judges the permission bits, not what this process may do. Unlinking and renaming on Linux ask
// for rights on the folder and not on the file, so the calls that remove or replace files test
// this themselves.
bool IsReadOnlyFile(const struct stat& st)
{
    return !S_ISDIR(st.st_mode) && (st.st_mode & kAnyWrite) == 0;
}

void FailWith(DWORD error)
{
    SetLastError(error);
}

// A null or empty path names nothing: the calls fail on it with ERROR_PATH_NOT_FOUND.
bool NoPath(LPCSTR path)
{
    // True means that the last error is already set, so callers only have to return their own
    // failure value.
    if (path && *path)
        return false;
    FailWith(ERROR_PATH_NOT_FOUND);
    return true;
}

} // namespace

// On false no last error is set; callers read errno and turn it into a code with the path at hand.
bool ReadFileFacts(const char* path, const char* name, FileFacts& out)
{
    struct stat st;
    if (os::Stat(path, &st) != 0)
        return false;
    FactsFromStat(st, name, out);
    out.creation = CreationTimeOf(AT_FDCWD, path, 0, st);
    return true;
}

// Splits ENOENT by looking at the parent: for "/a/b.txt" the answer is ERROR_FILE_NOT_FOUND when
// /a is a folder and ERROR_PATH_NOT_FOUND when it is not. The error is passed by value because the
// stat call in here may overwrite errno.
DWORD Win32ErrorForPath(int error, const char* path)
{
    if (error == ENOENT && path) {
        struct stat st;
        std::string parent = ParentOf(path);
        if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    return Win32ErrorFromErrno(error);
}

// --- The file object -------------------------------------------------------------------------

// Write-behind: the cache manager this layer stands in for writes a file's changed pages to
// the disk soon after they change, a part at a time, so that a flush at the end waits for
// little. Linux keeps them until a flush or its dirty limits; a handle that has written this
// much since the last time starts the write of those pages itself. Files that are meant to
// go away soon (temporary, delete-on-close) are left in memory, as there.
constexpr off_t kWriteBehindBytes = 8 << 20;

// Owns one descriptor and is held through shared_ptr by the handle table and by calls in progress.
// Apart from the pending write range, which has its own lock, its fields are fixed at
// construction.
class FileObject final : public KernelObject {
public:
    FileObject(int fd, std::string path, DWORD access, DWORD flagsAndAttributes)
        : m_fd(fd)
        , m_path(std::move(path))
        , m_access(access)
        , m_deleteOnClose((flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0)
        , m_writeBehind(
              (flagsAndAttributes & (FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY)) == 0)
    {
    }
    // Runs when the last reference goes, which may be after the handle was closed if a call on
    // another thread still holds the object. Delete-on-close therefore takes effect here and not
    // in the closing call.
    ~FileObject() override
    {
        if (m_fd >= 0)
            os::Close(m_fd);
        if (m_deleteOnClose)
            os::Unlink(m_path.c_str());
    }
    const char* KindName() const override { return "file"; }

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // Tests the access requested at opening. A file opened with neither read nor write access has
    // a read-only descriptor, and this check is what refuses reads on it.
    bool CanRead() const { return m_access & (GENERIC_READ | GENERIC_ALL); }
    bool CanWrite() const { return m_access & (GENERIC_WRITE | GENERIC_ALL); }

    // count bytes were written at offset.
    void Written(off_t offset, off_t count)
    {
        if (!m_writeBehind || count <= 0)
            return;
        off_t from = 0, to = 0;
        {
            // Several threads may write through the same object, so the range and the count have
            // to change together.
            std::lock_guard<std::mutex> guard(m_writeBehindLock);
            // A count of 0 means that no range is pending, and the old bounds are then replaced
            // instead of widened.
            if (m_pendingBytes == 0) {
                m_pendingFrom = offset;
                m_pendingTo = offset + count;
            } else {
                // The range is the smallest span covering all pending writes, so it may include
                // bytes between them that were not written.
                m_pendingFrom = std::min(m_pendingFrom, offset);
                m_pendingTo = std::max(m_pendingTo, offset + count);
            }
            // Three writes of 3 MiB one after another bring the count to 3, 6 and 9 MiB. The third
            // passes the 8 MiB limit, so the span from 0 to 9 MiB is handed on and the count
            // starts again at 0.
            m_pendingBytes += count;
            if (m_pendingBytes < kWriteBehindBytes)
                return;
            from = m_pendingFrom;
            to = m_pendingTo;
            m_pendingBytes = 0;
        }
        // Called after the lock is released, so other writers need not wait for it. The range was
        // copied out above because new writes may already be changing the members.
        os::StartWriteBack(m_fd, from, to - from);
    }

private:
    int m_fd; // owned; closed when the last reference goes
    std::string m_path; // as given to CreateFile, for delete-on-close
    DWORD m_access; // GENERIC_* bits asked for
    bool m_deleteOnClose; // FILE_FLAG_DELETE_ON_CLOSE
    // False for temporary and delete-on-close files; Written then returns at once.
    bool m_writeBehind;
    std::mutex m_writeBehindLock; // guards the pending range
    off_t m_pendingFrom = 0; // the span written since the last write-behind
    off_t m_pendingTo = 0;
    // Bytes written, not the length of the span: writing the same block twice counts twice.
    off_t m_pendingBytes = 0;
};

namespace {

// The returned reference keeps the object and its open descriptor alive for the whole call, even
// if another thread closes the handle meanwhile.
std::shared_ptr<FileObject> FileOf(HANDLE h)
{
    auto file = LookupHandleAs<FileObject>(h);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

} // namespace

// The number is lent, not given: the FileObject still owns it, so the caller must not close it and
// may use it only while the handle stays open.
int FileDescriptorOf(HANDLE hFile)
{
    auto file = FileOf(hFile);
    return file ? file->Fd() : -1;
}

} // namespace glimmora

using namespace glimmora;

// --- Handle calls ------------------------------------------------------------------------------

HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
    DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    if (NoPath(lpFileName))
        return INVALID_HANDLE_VALUE;
    const bool wantRead = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL);
    const bool wantWrite = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL);
    // The range test relies on the dispositions being consecutive numbers. Truncating changes the
    // file, so it is refused without write access.
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING
        || (dwCreationDisposition == TRUNCATE_EXISTING && !wantWrite)) {
        FailWith(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    // Without read or write access the file is still opened read-only, which is enough for queries
    // of size, times and attributes.
    int base = wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
        base |= O_DSYNC;
    // These bits apply only to a file that is created, and the process umask reduces them. A new
    // file with mode 0444 can still be written through the descriptor that created it.
    const mode_t createMode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    // CREATE_ALWAYS and OPEN_ALWAYS must tell whether the file was there, so they try the
    // existing file first and create it exclusively only when it is missing; a file that
    // appears in between is simply opened on the next round.
    int fd = -1;
    bool existed = false;
    // Only the continue further down leads to another round; the break after the switch ends the
    // loop in the other cases. The limit of 8 stops a file that keeps appearing and vanishing from
    // holding the call forever.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        switch (dwCreationDisposition) {
        case CREATE_NEW:
            fd = os::Open(lpFileName, base | O_CREAT | O_EXCL, createMode);
            break;
        case OPEN_EXISTING:
            fd = os::Open(lpFileName, base, 0);
            existed = fd >= 0;
            break;
        case TRUNCATE_EXISTING:
            fd = os::Open(lpFileName, base | O_TRUNC, 0);
            existed = fd >= 0;
            break;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS: {
            const int truncate = dwCreationDisposition == CREATE_ALWAYS ? O_TRUNC : 0;
            fd = os::Open(lpFileName, base | truncate, 0);
            if (fd >= 0) {
                existed = true;
                break;
            }
            // Only a missing file leads on to creation. Other errors, such as a refused
            // permission, are kept in errno and reported after the loop.
            if (errno != ENOENT)
                break;
            fd = os::Open(lpFileName, base | O_CREAT | O_EXCL, createMode);
            // The file appeared between the two opens, so the next round opens it as an existing
            // one. If this happens in the last round too, EEXIST is what gets reported.
            if (fd < 0 && errno == EEXIST)
                continue;
            break;
        }
        }
        break;
    }
    if (fd < 0) {
        FailWith(Win32ErrorForPath(errno, lpFileName));
        return INVALID_HANDLE_VALUE;
    }

    struct stat st;
    // Linux lets a folder be opened for reading, so it is turned away here unless the caller
    // passed the flag by which Windows allows folder handles.
    if (os::Fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)
        && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        os::Close(fd);
        FailWith(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    HANDLE h = InsertHandle(
        std::make_shared<FileObject>(fd, lpFileName, dwDesiredAccess, dwFlagsAndAttributes));
    // There is no Close here: the descriptor already belongs to the FileObject, whose destructor
    // closes it.
    if (!h) {
        FailWith(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    const bool reportExisting = existed
        && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    // The last error is set on success too, because it is how callers learn whether CREATE_ALWAYS
    // or OPEN_ALWAYS found a file. Nothing after this may change it.
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

namespace {

// The high half is widened to 64 bits before the shift, which would otherwise lose it: OffsetHigh
// 1 with Offset 0x10 gives 0x100000010.
off_t OffsetOf(const OVERLAPPED& ov)
{
    return static_cast<off_t>((static_cast<ULONGLONG>(ov.OffsetHigh) << 32) | ov.Offset);
}

// What a read and a write check before they move a byte: the count done starts at 0, the
// handle is an open file with the access asked for, and a buffer is given when there are
// bytes to move. The file, or null with the last error set.
std::shared_ptr<FileObject> FileForTransfer(
    HANDLE hFile, bool write, const void* buffer, DWORD count, LPDWORD done)
{
    // Cleared before any check, so a caller that looks only at the count sees 0 after a failure.
    if (done)
        *done = 0;
    auto file = FileOf(hFile);
    if (!file)
        return nullptr;
    if (!(write ? file->CanWrite() : file->CanRead())) {
        FailWith(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!buffer && count > 0) {
        FailWith(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return file;
}

} // namespace

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
    LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped)
{
    auto file = FileForTransfer(hFile, false, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
    if (!file)
        return FALSE;
    // The OVERLAPPED supplies only an offset. The transfer is finished when the call returns, and
    // no other field of the structure is used.
    ssize_t n = lpOverlapped
        ? os::PReadAll(file->Fd(), lpBuffer, nNumberOfBytesToRead, OffsetOf(*lpOverlapped))
        : os::ReadAll(file->Fd(), lpBuffer, nNumberOfBytesToRead);
    if (n < 0) {
        FailWith(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    // At the end of the file this stores 0 and the call still returns TRUE, so a reading loop has
    // to stop on the count and not on the result.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
    LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped)
{
    auto file
        = FileForTransfer(hFile, true, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
    if (!file)
        return FALSE;
    const char* p = static_cast<const char*>(lpBuffer);
    // Where the bytes go: the overlapped offset, or the file pointer before the write (asked
    // of the system itself: a hint's question is no call that tests count or make fail).
    const off_t start = lpOverlapped ? OffsetOf(*lpOverlapped) : ::lseek(file->Fd(), 0, SEEK_CUR);
    DWORD done = 0;
    // One write may take fewer bytes than asked. If the first takes 4096 of 10000, the next starts
    // at p + 4096 with 5904 left, and an overlapped offset moves on by the same 4096.
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = lpOverlapped ? os::PWrite(file->Fd(), p + done, nNumberOfBytesToWrite - done,
                        OffsetOf(*lpOverlapped) + static_cast<off_t>(done))
                                 : os::Write(file->Fd(), p + done, nNumberOfBytesToWrite - done);
        // A write that moves nothing is treated as a full disk, which also keeps the loop from
        // running forever. The caller still gets the count of bytes written before the failure.
        if (n <= 0) {
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            FailWith(n == 0 ? ERROR_DISK_FULL : Win32ErrorFromErrno(errno));
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    // start is negative when the descriptor cannot seek, such as a pipe; there is then no file
    // range to write behind.
    if (start >= 0)
        file->Written(start, static_cast<off_t>(done));
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
    DWORD dwMoveMethod)
{
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    static const int kWhence[] = { SEEK_SET, SEEK_CUR, SEEK_END };
    // Checked before the value is used as an index into kWhence, whose entries follow the order of
    // the Windows move methods.
    if (dwMoveMethod > FILE_END) {
        FailWith(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t pos = os::Lseek(
        file->Fd(), static_cast<off_t>(liDistanceToMove.QuadPart), kWhence[dwMoveMethod]);
    // lseek gives EINVAL for a position before the start of the file, for example a move by -10
    // from position 4.
    if (pos < 0) {
        FailWith(errno == EINVAL ? ERROR_INVALID_PARAMETER : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = pos;
    return TRUE;
}

DWORD SetFilePointer(
    HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    LARGE_INTEGER distance;
    // The two halves form one signed 64-bit distance. High -1 with low -16 gives
    // 0xFFFFFFFFFFFFFFF0, which is -16. The casts to DWORD stop a negative low half from spreading
    // its sign over the high half.
    if (lpDistanceToMoveHigh)
        distance.QuadPart = static_cast<LONGLONG>(
            (static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32)
            | static_cast<DWORD>(lDistanceToMove));
    else
        distance.QuadPart = lDistanceToMove; // a signed 32-bit move
    LARGE_INTEGER pos;
    if (!SetFilePointerEx(hFile, distance, &pos, dwMoveMethod))
        return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(pos.QuadPart >> 32);
    // INVALID_SET_FILE_POINTER can be a real position low part; callers tell by last error.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(pos.QuadPart);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    struct stat st;
    // A null pointer skips the Fstat call, so errno says nothing in that case and the next line
    // picks the error by the pointer.
    if (!lpFileSize || os::Fstat(file->Fd(), &st) != 0) {
        FailWith(lpFileSize ? Win32ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
    // The low half of a real size can equal INVALID_FILE_SIZE, so success clears the last error
    // for callers to tell the two apart. A file of 5 GiB gives high 1 and low 0x40000000.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite()) {
        FailWith(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Seeking by 0 from the current place reads the position without moving it. The file is cut
    // there or extended: position 100 in a 40-byte file adds 60 zero bytes.
    off_t pos = os::Lseek(file->Fd(), 0, SEEK_CUR);
    if (pos < 0 || os::Ftruncate(file->Fd(), pos) != 0) {
        FailWith(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    // Waits until the file's data is on the disk. Pages whose writing Written has already started
    // leave less to wait for here.
    if (os::Fsync(file->Fd()) != 0) {
        FailWith(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
    LPFILETIME lpLastWriteTime)
{
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    struct stat st;
    if (os::Fstat(file->Fd(), &st) != 0) {
        FailWith(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so the answer is right
    // even if the file was renamed after it was opened.
    if (lpCreationTime)
        *lpCreationTime = CreationTimeOf(file->Fd(), "", AT_EMPTY_PATH, st);
    if (lpLastAccessTime)
        *lpLastAccessTime = FileTimeFromTimespec(st.st_atim);
    if (lpLastWriteTime)
        *lpLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation)
{
    if (!lpFileInformation) {
        FailWith(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    struct stat st;
    if (os::Fstat(file->Fd(), &st) != 0) {
        FailWith(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    FileFacts facts;
    // The descriptor has no name, so the hidden mark follows the path given to CreateFile.
    FactsFromStat(st, BaseNameOf(file->Path().c_str()), facts);
    BY_HANDLE_FILE_INFORMATION info {};
    info.dwFileAttributes = facts.attributes;
    // FactsFromStat leaves the creation time unset, so it is fetched separately.
    info.ftCreationTime = CreationTimeOf(file->Fd(), "", AT_EMPTY_PATH, st);
    info.ftLastAccessTime = facts.access;
    info.ftLastWriteTime = facts.write;
    // The device number in the kernel's own 32-bit form (minor bits around the major), which
    // keeps every pair of numbers distinct.
    const unsigned major_number = major(st.st_dev), minor_number = minor(st.st_dev);
    // Major 8 with minor 1 gives 0x801. Major 8 with minor 300 (0x12C) gives 0x2C, 0x800 and
    // 0x100000 together, that is 0x10082C.
    info.dwVolumeSerialNumber
        = (minor_number & 0xFFu) | (major_number << 8) | ((minor_number & ~0xFFu) << 12);
    info.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(facts.size);
    info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    // The inode number is split into the file index. Together with the volume number it tells
    // whether two handles refer to the same file.
    info.nFileIndexHigh = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_ino) >> 32);
    info.nFileIndexLow = static_cast<DWORD>(st.st_ino);
    *lpFileInformation = info;
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
    const FILETIME* lpLastWriteTime)
{
    auto file = FileOf(hFile);
    if (!file)
        return FALSE;
    struct timespec times[2];
    // futimens takes the access time first and the modification time second. UTIME_OMIT leaves a
    // time as it is, so a null pointer means unchanged. There is no slot for a creation time, so
    // lpCreationTime has no effect.
    times[0]
        = lpLastAccessTime ? TimespecFromFileTime(*lpLastAccessTime) : timespec { 0, UTIME_OMIT };
    times[1]
        = lpLastWriteTime ? TimespecFromFileTime(*lpLastWriteTime) : timespec { 0, UTIME_OMIT };
    if (futimens(file->Fd(), times) != 0) {
        FailWith(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// --- Path calls --------------------------------------------------------------------------------

BOOL DeleteFile(LPCSTR lpFileName)
{
    if (NoPath(lpFileName))
        return FALSE;
    struct stat st;
    // unlink would remove a read-only file without complaint, so the Windows refusal is made here.
    // lstat looks at a link itself, so a link to a read-only file can be deleted. If lstat fails,
    // the unlink below reports the error.
    if (lstat(lpFileName, &st) == 0 && !S_ISLNK(st.st_mode) && IsReadOnlyFile(st)) {
        FailWith(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (os::Unlink(lpFileName) != 0) {
        FailWith(Win32ErrorForPath(errno, lpFileName));
        return FALSE;
    }
    return TRUE;
}

namespace {

// Copies the bytes, permission bits and times of an open source file into dst. False with
// errno set on failure.
bool CopyContents(int src, const struct stat& srcStat, int dst)
{
    char buf[64 * 1024];
    for (;;) {
        ssize_t n = os::Read(src, buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (os::WriteAll(dst, buf, static_cast<size_t>(n)) < 0)
            return false;
    }
    // Times come after the last write, since writing would set a new modification time. The mask
    // 07777 drops the file type and keeps the permission bits, so 0100644 becomes 0644.
    struct timespec times[2] = { srcStat.st_atim, srcStat.st_mtim };
    return futimens(dst, times) == 0 && fchmod(dst, srcStat.st_mode & 07777) == 0;
}

// Copies source over target (replacing it only when replace is set). Sets the last error.
bool CopyReplacing(const char* source, const char* target, bool replace)
{
    // The source is opened before the target is looked at, so a missing source is reported first
    // and the target stays untouched.
    int src = os::Open(source, O_RDONLY, 0);
    if (src < 0) {
        FailWith(Win32ErrorForPath(errno, source));
        return false;
    }
    struct stat srcStat;
    if (os::Fstat(src, &srcStat) != 0 || S_ISDIR(srcStat.st_mode)) {
        FailWith(S_ISDIR(srcStat.st_mode) ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno));
        os::Close(src);
        return false;
    }
    struct stat dstStat;
    if (stat(target, &dstStat) == 0) {
        if (!replace) {
            os::Close(src);
            FailWith(ERROR_FILE_EXISTS);
            return false;
        }
        // Permission to replace does not extend to folders or read-only files; they are refused
        // even when replace is set.
        if (S_ISDIR(dstStat.st_mode) || IsReadOnlyFile(dstStat)) {
            os::Close(src);
            FailWith(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    // The mode 0600 is only a starting value: once the bytes are written, CopyContents gives the
    // new file the source's own bits.
    bool ok
        = os::ReplaceFile(target, 0600, [&](int dst) { return CopyContents(src, srcStat, dst); });
    // Saved before the source is closed, because closing may overwrite errno.
    int saved = errno;
    os::Close(src);
    if (!ok) {
        FailWith(Win32ErrorForPath(saved, target));
        return false;
    }
    return true;
}

} // namespace

BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    if (NoPath(lpExistingFileName) || NoPath(lpNewFileName))
        return FALSE;
    return CopyReplacing(lpExistingFileName, lpNewFileName, !bFailIfExists) ? TRUE : FALSE;
}

BOOL ReplaceFile(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
    DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved)
{
    // A backup name is refused rather than ignored, so no caller can believe that a backup was
    // made.
    if (!lpReplacedFileName || !lpReplacementFileName || !*lpReplacedFileName
        || !*lpReplacementFileName || lpBackupFileName || lpExclude || lpReserved) {
        FailWith(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat replaced, replacement;
    // The file to be replaced must already exist; its permission bits are needed for the
    // replacement below.
    if (os::Stat(lpReplacedFileName, &replaced) != 0) {
        FailWith(Win32ErrorForPath(errno, lpReplacedFileName));
        return FALSE;
    }
    if (os::Stat(lpReplacementFileName, &replacement) != 0) {
        FailWith(Win32ErrorForPath(errno, lpReplacementFileName));
        return FALSE;
    }
    if (S_ISDIR(replaced.st_mode) || S_ISDIR(replacement.st_mode)) {
        FailWith(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A file system without permission bits (vfat) refuses chmod; the rename still stands.
    (void)chmod(lpReplacementFileName, replaced.st_mode & 07777);
    // The rename puts the replacement under the old name in one step and takes it away from its
    // own. It keeps the mode set just above, so the name keeps its permissions.
    if (os::Rename(lpReplacementFileName, lpReplacedFileName) != 0) {
        FailWith(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (!lpExistingFileName || !lpNewFileName || !*lpExistingFileName || !*lpNewFileName) {
        FailWith(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat src;
    // lstat describes a link itself, so a link is moved as a link, even one whose target is
    // missing.
    if (lstat(lpExistingFileName, &src) != 0) {
        FailWith(Win32ErrorForPath(errno, lpExistingFileName));
        return FALSE;
    }
    struct stat dst;
    if (lstat(lpNewFileName, &dst) == 0) {
        // Moving a name onto itself (same file) is a no-op rename, not a clash.
        const bool same = dst.st_dev == src.st_dev && dst.st_ino == src.st_ino;
        if (!same) {
            // rename overwrites an existing target without asking, so these checks have to come
            // before it.
            if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
                FailWith(ERROR_ALREADY_EXISTS);
                return FALSE;
            }
            // MOVEFILE_REPLACE_EXISTING does not cover folders or read-only files.
            if (S_ISDIR(dst.st_mode) || IsReadOnlyFile(dst)) {
                FailWith(ERROR_ACCESS_DENIED);
                return FALSE;
            }
        }
    }
    if (os::Rename(lpExistingFileName, lpNewFileName) == 0)
        return TRUE;
    // rename cannot cross file systems. A file is then copied and removed if the caller allows it;
    // a folder is not copied and ends with the error below.
    if (errno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(src.st_mode)) {
        // Replacing is allowed here because an existing target has already passed the checks
        // above.
        if (!CopyReplacing(lpExistingFileName, lpNewFileName, true))
            return FALSE;
        // The source goes only after the copy has succeeded. If removing it fails, the call
        // returns FALSE and both files exist.
        if (os::Unlink(lpExistingFileName) != 0) {
            FailWith(Win32ErrorFromErrno(errno));
            return FALSE;
        }
        return TRUE;
    }
    // The source was found earlier, so ENOENT most likely concerns the target's folder; that is
    // why the new name is examined.
    FailWith(Win32ErrorForPath(errno, lpNewFileName));
    return FALSE;
}

BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    // Without MOVEFILE_REPLACE_EXISTING, a different file under the new name makes the move fail
    // with ERROR_ALREADY_EXISTS.
    return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
{
    if (NoPath(lpPathName))
        return FALSE;
    if (os::Mkdir(lpPathName, 0777) != 0) {
        // For mkdir, ENOENT means that a parent folder is missing, so it maps straight to
        // ERROR_PATH_NOT_FOUND without another look at the path.
        FailWith(errno == EEXIST  ? ERROR_ALREADY_EXISTS
                : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                  : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR lpPathName)
{
    if (NoPath(lpPathName))
        return FALSE;
    if (os::Rmdir(lpPathName) != 0) {
        // rmdir may report a folder with entries as EEXIST, which here means not empty, whereas in
        // CreateDirectory it means already there.
        FailWith(errno == ENOTDIR ? ERROR_DIRECTORY
                : errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                  : Win32ErrorForPath(errno, lpPathName));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR lpFileName)
{
    if (NoPath(lpFileName))
        return INVALID_FILE_ATTRIBUTES;
    FileFacts facts;
    if (!ReadFileFacts(lpFileName, BaseNameOf(lpFileName), facts)) {
        FailWith(Win32ErrorForPath(errno, lpFileName));
        return INVALID_FILE_ATTRIBUTES;
    }
    return facts.attributes;
}

BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    if (NoPath(lpFileName))
        return FALSE;
    struct stat st;
    if (os::Stat(lpFileName, &st) != 0) {
        FailWith(Win32ErrorForPath(errno, lpFileName));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode))
        return TRUE; // a folder's read-only mark means nothing on Windows either
    // Only the read-only attribute changes anything. Setting it turns 0664 into 0444; clearing it
    // turns 0444 into 0644, giving write permission back to the owner alone. A mode that already
    // has some write bit is left as it is.
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~kAnyWrite;
    else if ((mode & kAnyWrite) == 0)
        mode |= S_IWUSR;
    // chmod is skipped when the mode stays the same, so asking for the present state succeeds even
    // on a file whose mode this process may not change.
    if (mode != (st.st_mode & 07777) && chmod(lpFileName, mode) != 0) {
        FailWith(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileAttributesEx(
    LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation)
{
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
        FailWith(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (NoPath(lpFileName))
        return FALSE;
    FileFacts facts;
    if (!ReadFileFacts(lpFileName, BaseNameOf(lpFileName), facts)) {
        FailWith(Win32ErrorForPath(errno, lpFileName));
        return FALSE;
    }
    // Filled only after the facts were read, so a failed call leaves the caller's structure as it
    // was.
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    out->dwFileAttributes = facts.attributes;
    out->ftCreationTime = facts.creation;
    out->ftLastAccessTime = facts.access;
    out->ftLastWriteTime = facts.write;
    out->nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(facts.size);
    return TRUE;
}

// --- Temp and full names -----------------------------------------------------------------------

namespace {

// Windows size convention for path-returning calls.
DWORD ReturnPath(const std::string& s, DWORD size, LPSTR buffer)
{
    // "/tmp/" has 5 characters: a size of 5 or a null buffer returns 6, the space needed, and a
    // size of 6 copies it and returns 5. A result below the size passed in therefore means that
    // the path was delivered.
    if (!buffer || size < s.size() + 1)
        return static_cast<DWORD>(s.size() + 1);
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

} // namespace

DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer)
{
    const char* dir = std::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path. The chosen text is never empty, which the
    // call to back() below relies on.
    std::string path = dir && *dir == '/' ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    return ReturnPath(path, nBufferLength, lpBuffer);
}

UINT GetTempFileName(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        FailWith(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dir = lpPathName;
    // An empty folder stays empty instead of becoming "/", so the name is then relative to the
    // current folder.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    const std::string prefix = std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
    auto nameFor = [&](UINT number) {
        char hex[16];
        // The number is written without leading zeros: folder "/tmp/", prefix "abc" and number
        // 0x1A2 give "/tmp/abc1A2.tmp".
        std::snprintf(hex, sizeof hex, "%X", number & 0xFFFFu);
        return dir + prefix + hex + ".tmp";
    };
    auto deliver = [&](const std::string& name, UINT number) -> UINT {
        // The caller passes no size, so its buffer must hold MAX_PATH characters, and a name that
        // with its terminator exceeds this is refused.
        if (name.size() + 1 > MAX_PATH) {
            FailWith(ERROR_INVALID_NAME);
            return 0;
        }
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return number;
    };
    // With a number given, the name is only composed: no file is created and nothing checks
    // whether one exists.
    if (uUnique != 0)
        return deliver(nameFor(uUnique), uUnique & 0xFFFFu);

    // Start at a number that differs between processes and calls, then walk all 65535.
    static std::atomic<unsigned> salt { 0 };
    UINT start
        = (static_cast<UINT>(getpid()) * 7919u + salt.fetch_add(1) * 104729u + GetTickCount())
        & 0xFFFFu;
    for (UINT i = 0; i < 0xFFFFu; ++i) {
        // Gives numbers from 1 to 65535 and never 0, which would read as failure. From start 65534
        // the first number is 65535 and the next is 1, so the walk tries each number once.
        UINT number = (start + i) % 0xFFFFu + 1;
        std::string name = nameFor(number);
        // Tested before the file is created, so a name that cannot be delivered leaves no file
        // behind.
        if (name.size() + 1 > MAX_PATH)
            return deliver(name, number);
        // O_EXCL makes creating the file the test for a free name, so two processes cannot get the
        // same one. The empty file stays to reserve it.
        int fd = os::Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            os::Close(fd);
            return deliver(name, number);
        }
        // Only a taken name is worth another number; other errors, such as a missing folder, end
        // the search at once.
        if (errno != EEXIST) {
            FailWith(
                errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : Win32ErrorFromErrno(errno));
            return 0;
        }
    }
    FailWith(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetFullPathName(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (lpFilePart)
        *lpFilePart = nullptr;
    if (!lpFileName || !*lpFileName) {
        FailWith(ERROR_INVALID_NAME);
        return 0;
    }
    std::string input = lpFileName;
    // The path is resolved as text only: the file need not exist and links are not followed.
    if (input[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) {
            FailWith(Win32ErrorFromErrno(errno));
            return 0;
        }
        input = std::string(cwd) + "/" + input;
    }
    // Remembered because splitting at slashes drops the last one; it is put back at the end.
    const bool trailingSlash = input.back() == '/';
    std::string out;
    size_t i = 0;
    // Takes one part at a time. "/a/./b//../c" grows to "/a", then "/a/b", falls back to "/a" at
    // the "..", and ends as "/a/c"; empty parts and "." add nothing.
    while (i < input.size()) {
        size_t j = input.find('/', i);
        if (j == std::string::npos)
            j = input.size();
        std::string part = input.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            size_t slash = out.find_last_of('/');
            // out is either empty or starts with a slash, so no slash is found only at the root,
            // where ".." then has no effect.
            out.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        out += '/';
        out += part;
    }
    if (out.empty())
        out = "/";
    else if (trailingSlash)
        out += '/';
    DWORD result = ReturnPath(out, nBufferLength, lpBuffer);
    // Equal to the length only when the path was really copied, since a missing or small buffer
    // gives one more. The file part points into the caller's buffer and stays null for a path
    // ending in a slash.
    if (result == out.size() && lpFilePart && out.back() != '/')
        *lpFilePart = lpBuffer + out.find_last_of('/') + 1;
    return result;
}

DWORD GetLongPathName(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer)
{
    if (!lpszShortPath || !*lpszShortPath) {
        FailWith(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Unlike GetFullPathName, this follows links and fails when the path does not exist. With a
    // null buffer realpath allocates the result, which is freed once it has been copied.
    char* resolved = realpath(lpszShortPath, nullptr);
    if (!resolved) {
        FailWith(Win32ErrorForPath(errno, lpszShortPath));
        return 0;
    }
    const std::string out = resolved;
    std::free(resolved);
    return ReturnPath(out, cchBuffer, lpszLongPath);
}
