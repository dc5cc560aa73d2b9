// platform/win32/kernel/os_calls.h
//
// The one table of overridable OS calls. Every file call of the kernel layer (and of the
// storage engine, compound files and CFile above it) goes through glimmora::os::Open, Write,
// ... instead of calling POSIX directly, so a test can make the Nth call of one kind fail
// with a chosen errno (a full disk on the third write, a failed rename) and watch the
// recovery code run. Without an installed rule each call is the plain POSIX call.
//
// Also here: the errno -> Win32 error mapping every caller of the table needs.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

struct flock;

namespace glimmora::os {

// One row per overridable call; the order matches the OsCallTable fields below.
enum class Call {
    Open,
    Close,
    Read,
    Write,
    PRead,
    PWrite,
    Fsync,
    Ftruncate,
    Lseek,
    Fstat,
    Stat,
    Rename,
    Unlink,
    Mkdir,
    Rmdir,
    LockRange,
    Flock,
    Count
};

// The calls themselves. Tests may swap an entry for a fake (restore it afterwards); the
// failure rules below are checked before the entry is called.
struct OsCallTable {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buf, size_t count);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    ssize_t (*pread)(int fd, void* buf, size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buf, size_t count, off_t offset);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*mkdir)(const char* path, mode_t mode);
    int (*rmdir)(const char* path);
    int (*lockRange)(int fd, int cmd, struct flock* lock); // fcntl's record-lock commands
    int (*flock)(int fd, int operation);
    int (*fdatasync)(int fd); // counted as a flush: Call::Fsync rules apply to it
};
OsCallTable& Calls();

// --- The calls (same contract as POSIX: -1 and errno on failure) ----------------------------
// read/write/pread/pwrite retry EINTR but otherwise return what one system call returned;
// WriteAll/ReadAll/PWriteAll/PReadAll loop until done and report a short count only at EOF.
int Open(const char* path, int flags, mode_t mode = 0);
int Close(int fd);
ssize_t Read(int fd, void* buf, size_t count);
ssize_t Write(int fd, const void* buf, size_t count);
ssize_t PRead(int fd, void* buf, size_t count, off_t offset);
ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset);
int Fsync(int fd);
// Flushes a file's bytes and its size but not its times: what a journal rewritten in place
// needs, without the metadata commit that fsync forces for the changed mtime.
int Fdatasync(int fd);
// Starts writing the file's changed pages in the range to the disk without waiting for them
// (a hint: nothing is reported, and a later flush still waits for whatever is left).
void StartWriteBack(int fd, off_t offset, off_t count);
int Ftruncate(int fd, off_t length);
off_t Lseek(int fd, off_t offset, int whence);
int Fstat(int fd, struct stat* st);
int Stat(const char* path, struct stat* st);
int Rename(const char* from, const char* to);
int Unlink(const char* path);
int Mkdir(const char* path, mode_t mode);
int Rmdir(const char* path);
// fcntl with a record-lock command (F_OFD_SETLK, F_OFD_GETLK, F_SETLK, ...). Not retried on
// EINTR, so a blocking caller decides itself whether to wait again; nor is Flock.
int LockRange(int fd, int cmd, struct flock* lock);
int Flock(int fd, int operation);

// Whole-buffer helpers: return the bytes moved (less than count only at end of file for
// reads) or -1 with errno.
ssize_t ReadAll(int fd, void* buf, size_t count);
ssize_t WriteAll(int fd, const void* buf, size_t count);
ssize_t PReadAll(int fd, void* buf, size_t count, off_t offset);
ssize_t PWriteAll(int fd, const void* buf, size_t count, off_t offset);

// Replaces (or creates) the file at target so that a crash at any moment leaves either the
// old file or the whole new one: fill writes the new contents into a temporary file beside
// target (opened write-only, created with mode as the umask leaves it; fill may set the final
// mode and times it wants) and
// returns false with errno set on failure; the file is then flushed, closed and renamed over
// target, and the folder flushed. False with errno set, target untouched and no temporary
// file left behind on any failure.
bool ReplaceFile(const std::string& target, mode_t mode, const std::function<bool(int fd)>& fill);

// The folder that holds path: "." for a bare name, "/" for a name at the root.
std::string ParentFolderOf(const std::string& path);
// Flushes the folder that holds path, so a rename or removal in it lasts; false when the
// folder cannot be opened or flushed (through the overridable calls above).
bool FlushFolder(const std::string& path);

// --- Fault injection -------------------------------------------------------------------------

// While alive, the nth call of `call` counted from construction (1 = the next one) and the
// `times - 1` calls of that kind after it fail with `error` without reaching the OS;
// times == 0 fails every call from the nth on. Rules nest; each counts on its own.
class ScopedFailure {
public:
    ScopedFailure(Call call, unsigned nth, int error, unsigned times = 1);
    ~ScopedFailure();
    ScopedFailure(const ScopedFailure&) = delete;
    ScopedFailure& operator=(const ScopedFailure&) = delete;

    // Calls of the kind seen since the rule was installed, and how many of them failed.
    unsigned CallsSeen() const;
    unsigned Failures() const;

private:
    int m_slot;
};

} // namespace glimmora::os

namespace glimmora {

// The Win32 error code for an errno value (ENOENT -> ERROR_FILE_NOT_FOUND, ENOSPC ->
// ERROR_DISK_FULL, ...). Unknown values give ERROR_INVALID_FUNCTION, never success.
DWORD Win32ErrorFromErrno(int error);

} // namespace glimmora
