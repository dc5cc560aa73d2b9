// platform/win32/kernel/os_calls.cpp
//
// The overridable OS-call table and its failure rules. The fast path (no rule installed)
// costs one relaxed atomic load per call; rules live in a small fixed array under a mutex,
// which is fine because they only exist while a test runs.
#include "platform/win32/kernel/os_calls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace glimmora::os {

namespace {

int RealOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags | O_CLOEXEC, mode);
}
int RealStat(const char* path, struct stat* st)
{
    return ::stat(path, st);
}
int RealFstat(int fd, struct stat* st)
{
    return ::fstat(fd, st);
}
int RealLockRange(int fd, int cmd, struct flock* lock)
{
    return ::fcntl(fd, cmd, lock);
}

OsCallTable g_table = {
    RealOpen,
    ::close,
    ::read,
    ::write,
    ::pread,
    ::pwrite,
    ::fsync,
    ::ftruncate,
    ::lseek,
    RealFstat,
    RealStat,
    ::rename,
    ::unlink,
    ::mkdir,
    ::rmdir,
    RealLockRange,
    ::flock,
    ::fdatasync,
};

struct Rule {
    bool used = false;
    Call call = Call::Count;
    unsigned nth = 0; // 1-based index of the first failing call
    unsigned times = 0; // failing calls in a row; 0 = all from nth on
    int error = 0;
    unsigned seen = 0; // calls of this kind since the rule was installed
    unsigned failures = 0; // of which failed
};

constexpr int kMaxRules = 16;
std::mutex g_rulesLock; // guards g_rules
Rule g_rules[kMaxRules];
std::atomic<int> g_activeRules { 0 };

// True (and errno set) when an installed rule says this call must fail.
bool ShouldFail(Call call)
{
    if (g_activeRules.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard lock(g_rulesLock);
    int error = 0;
    for (Rule& r : g_rules) {
        if (!r.used || r.call != call)
            continue;
        ++r.seen;
        bool inRange = r.seen >= r.nth && (r.times == 0 || r.seen < r.nth + r.times);
        if (inRange && error == 0) {
            ++r.failures;
            error = r.error;
        }
    }
    if (error == 0)
        return false;
    errno = error;
    return true;
}

template <typename F> ssize_t RetryEintr(F f)
{
    ssize_t n;
    do {
        n = f();
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

OsCallTable& Calls()
{
    return g_table;
}

int Open(const char* path, int flags, mode_t mode)
{
    if (ShouldFail(Call::Open))
        return -1;
    int fd;
    do {
        fd = g_table.open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int Close(int fd)
{
    if (ShouldFail(Call::Close)) {
        // The descriptor is gone either way on Linux; a failed close must not leak it.
        int saved = errno;
        g_table.close(fd);
        errno = saved;
        return -1;
    }
    return g_table.close(fd);
}

ssize_t Read(int fd, void* buf, size_t count)
{
    if (ShouldFail(Call::Read))
        return -1;
    return RetryEintr([&] { return g_table.read(fd, buf, count); });
}

ssize_t Write(int fd, const void* buf, size_t count)
{
    if (ShouldFail(Call::Write))
        return -1;
    return RetryEintr([&] { return g_table.write(fd, buf, count); });
}

ssize_t PRead(int fd, void* buf, size_t count, off_t offset)
{
    if (ShouldFail(Call::PRead))
        return -1;
    return RetryEintr([&] { return g_table.pread(fd, buf, count, offset); });
}

ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset)
{
    if (ShouldFail(Call::PWrite))
        return -1;
    return RetryEintr([&] { return g_table.pwrite(fd, buf, count, offset); });
}

int Fsync(int fd)
{
    return ShouldFail(Call::Fsync) ? -1 : g_table.fsync(fd);
}
int Fdatasync(int fd)
{
    return ShouldFail(Call::Fsync) ? -1 : g_table.fdatasync(fd);
}
void StartWriteBack(int fd, off_t offset, off_t count)
{
    sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}
int Ftruncate(int fd, off_t length)
{
    return ShouldFail(Call::Ftruncate) ? -1 : g_table.ftruncate(fd, length);
}
off_t Lseek(int fd, off_t offset, int whence)
{
    return ShouldFail(Call::Lseek) ? -1 : g_table.lseek(fd, offset, whence);
}
int Fstat(int fd, struct stat* st)
{
    return ShouldFail(Call::Fstat) ? -1 : g_table.fstat(fd, st);
}
int Stat(const char* path, struct stat* st)
{
    return ShouldFail(Call::Stat) ? -1 : g_table.stat(path, st);
}
int Rename(const char* from, const char* to)
{
    return ShouldFail(Call::Rename) ? -1 : g_table.rename(from, to);
}
int Unlink(const char* path)
{
    return ShouldFail(Call::Unlink) ? -1 : g_table.unlink(path);
}
int Mkdir(const char* path, mode_t mode)
{
    return ShouldFail(Call::Mkdir) ? -1 : g_table.mkdir(path, mode);
}
int Rmdir(const char* path)
{
    return ShouldFail(Call::Rmdir) ? -1 : g_table.rmdir(path);
}

int LockRange(int fd, int cmd, struct flock* lock)
{
    return ShouldFail(Call::LockRange) ? -1 : g_table.lockRange(fd, cmd, lock);
}

int Flock(int fd, int operation)
{
    return ShouldFail(Call::Flock) ? -1 : g_table.flock(fd, operation);
}

namespace {

// The loops of the *All calls: step(done) moves the bytes from done on with one call and
// returns what it moved. A read stops at the end of the file; a write that moves nothing
// finds the disk full.
template <typename Step> ssize_t ReadFully(size_t count, Step step)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = step(done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

template <typename Step> ssize_t WriteFully(size_t count, Step step)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = step(done);
        if (n < 0)
            return -1;
        if (n == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

ssize_t ReadAll(int fd, void* buf, size_t count)
{
    return ReadFully(
        count, [&](size_t done) { return Read(fd, static_cast<char*>(buf) + done, count - done); });
}

ssize_t WriteAll(int fd, const void* buf, size_t count)
{
    return WriteFully(count,
        [&](size_t done) { return Write(fd, static_cast<const char*>(buf) + done, count - done); });
}

std::string ParentFolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool FlushFolder(const std::string& path)
{
    const int dir = Open(ParentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = Fsync(dir) == 0;
    Close(dir);
    return ok;
}

namespace {

// A hidden name beside target that no other writer (thread or process) picks at once.
std::string TempNameBeside(const std::string& target)
{
    static std::atomic<unsigned> counter { 0 };
    size_t slash = target.find_last_of('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    char suffix[64];
    std::snprintf(
        suffix, sizeof suffix, ".~new%d.%u", static_cast<int>(getpid()), counter.fetch_add(1));
    return ParentFolderOf(target) + "/." + base + suffix;
}

} // namespace

bool ReplaceFile(const std::string& target, mode_t mode, const std::function<bool(int fd)>& fill)
{
    const std::string temp = TempNameBeside(target);
    int fd = Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = fill(fd) && Fsync(fd) == 0;
    int saved = errno;
    if (Close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && Rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        Unlink(temp.c_str());
        errno = saved;
        return false;
    }
    // The rename itself lasts only once the folder is flushed; a failure here loses nothing
    // that a crash before the rename would not have lost, so it is not reported.
    int dir = ::open(ParentFolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

ssize_t PReadAll(int fd, void* buf, size_t count, off_t offset)
{
    return ReadFully(count, [&](size_t done) {
        return PRead(
            fd, static_cast<char*>(buf) + done, count - done, offset + static_cast<off_t>(done));
    });
}

ssize_t PWriteAll(int fd, const void* buf, size_t count, off_t offset)
{
    return WriteFully(count, [&](size_t done) {
        return PWrite(fd, static_cast<const char*>(buf) + done, count - done,
            offset + static_cast<off_t>(done));
    });
}

ScopedFailure::ScopedFailure(Call call, unsigned nth, int error, unsigned times)
    : m_slot(-1)
{
    std::lock_guard lock(g_rulesLock);
    for (int i = 0; i < kMaxRules; ++i) {
        if (g_rules[i].used)
            continue;
        g_rules[i] = Rule { true, call, nth == 0 ? 1 : nth, times, error, 0, 0 };
        m_slot = i;
        g_activeRules.fetch_add(1);
        return;
    }
    // More than kMaxRules nested rules is a test bug; the rule is simply not installed and
    // Failures() stays 0, which the test will notice.
}

ScopedFailure::~ScopedFailure()
{
    if (m_slot < 0)
        return;
    std::lock_guard lock(g_rulesLock);
    g_rules[m_slot] = Rule {};
    g_activeRules.fetch_sub(1);
}

unsigned ScopedFailure::CallsSeen() const
{
    if (m_slot < 0)
        return 0;
    std::lock_guard lock(g_rulesLock);
    return g_rules[m_slot].seen;
}

unsigned ScopedFailure::Failures() const
{
    if (m_slot < 0)
        return 0;
    std::lock_guard lock(g_rulesLock);
    return g_rules[m_slot].failures;
}

} // namespace glimmora::os

namespace glimmora {

DWORD Win32ErrorFromErrno(int error)
{
    // errno            Win32 error
    static const struct {
        int error;
        DWORD win32;
    } kMap[] = {
        { 0, ERROR_SUCCESS },
        { ENOENT, ERROR_FILE_NOT_FOUND },
        { ENOTDIR, ERROR_PATH_NOT_FOUND },
        { ELOOP, ERROR_PATH_NOT_FOUND },
        { EACCES, ERROR_ACCESS_DENIED },
        { EPERM, ERROR_ACCESS_DENIED },
        { EROFS, ERROR_ACCESS_DENIED },
        { EISDIR, ERROR_ACCESS_DENIED },
        { EEXIST, ERROR_FILE_EXISTS },
        { ENOTEMPTY, ERROR_DIR_NOT_EMPTY },
        { ENOSPC, ERROR_DISK_FULL },
        { EDQUOT, ERROR_DISK_FULL },
        { EFBIG, ERROR_DISK_FULL },
        { EMFILE, ERROR_TOO_MANY_OPEN_FILES },
        { ENFILE, ERROR_TOO_MANY_OPEN_FILES },
        { ENOMEM, ERROR_NOT_ENOUGH_MEMORY },
        { EBADF, ERROR_INVALID_HANDLE },
        { EINVAL, ERROR_INVALID_PARAMETER },
        { ENAMETOOLONG, ERROR_INVALID_NAME },
        { EBUSY, ERROR_SHARING_VIOLATION },
        { ETXTBSY, ERROR_SHARING_VIOLATION },
        { EWOULDBLOCK, ERROR_LOCK_VIOLATION },
        { ENOTSUP, ERROR_NOT_SUPPORTED },
        { ENOSYS, ERROR_CALL_NOT_IMPLEMENTED },
        { EPIPE, ERROR_BROKEN_PIPE },
        { EIO, ERROR_CANTWRITE },
    };
    for (const auto& row : kMap) {
        if (row.error == error)
            return row.win32;
    }
    return ERROR_INVALID_FUNCTION;
}

} // namespace glimmora
