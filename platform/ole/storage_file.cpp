// platform/ole/storage_file.cpp
//
// The open file under every storage object: names and modes, the share locks between opens,
// and the writing of a new version, in place or beside the file.
#include "platform/ole/internal/storage_objects.h"

#include "platform/ole/internal/compound_file.h"
#include "platform/ole/ref_counted.h"
#include "platform/ole/task_memory.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora::stg {

// --- Text --------------------------------------------------------------------------------------

std::string Utf8FromUtf16(const std::u16string& s)
{
    return os::Utf8FromWide(s);
}

std::u16string Utf16FromUtf8(const std::string& s)
{
    return os::WideFromUtf8(s);
}

// A name argument: null gives STG_E_INVALIDPOINTER, a name the format cannot hold
// STG_E_INVALIDNAME.
HRESULT TakeName(const OLECHAR* p, std::u16string& out)
{
    if (!p)
        return STG_E_INVALIDPOINTER;
    out.clear();
    for (std::size_t i = 0; p[i]; ++i) {
        if (i >= cfb::kMaxNameChars)
            return STG_E_INVALIDNAME;
        out.push_back(p[i]);
    }
    return cfb::IsValidName(out) ? S_OK : STG_E_INVALIDNAME;
}

LPOLESTR TaskString(const std::u16string& s)
{
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
    if (p) {
        std::memcpy(p, s.data(), s.size() * sizeof(OLECHAR));
        p[s.size()] = 0;
    }
    return p;
}

FILETIME Now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return ft;
}

bool CanWrite(DWORD mode)
{
    return (mode & kAccessMask) != STGM_READ;
}

HRESULT CheckMode(DWORD mode)
{
    if ((mode & kAccessMask) == kAccessMask)
        return STG_E_INVALIDFLAG;
    const DWORD share = mode & kShareMask;
    if (share != 0 && share != STGM_SHARE_DENY_NONE && share != STGM_SHARE_DENY_READ
        && share != STGM_SHARE_DENY_WRITE && share != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

HRESULT FromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return STG_E_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case EEXIST:
        return STG_E_FILEALREADYEXISTS;
    default:
        return STG_E_UNKNOWN;
    }
}

// --- Share locks ---------------------------------------------------------------------------------

constexpr off_t kLockBase = 0x7FFFFF00;
enum LockByte { kReading = 0, kWriting = 1, kDenyingRead = 2, kDenyingWrite = 3 };

bool OthersHold(int fd, LockByte b)
{
    struct flock fl { };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + b;
    fl.l_len = 1;
    if (os::LockRange(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

// False only when another open's lock is in the way; a file system without such locks
// (some network mounts) lets every open through rather than none.
bool Hold(int fd, LockByte b)
{
    struct flock fl { };
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + b;
    fl.l_len = 1;
    if (os::LockRange(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    return errno != EAGAIN && errno != EACCES;
}

struct ShareWish {
    bool read = true, write = false, denyRead = false, denyWrite = false;
};

ShareWish WishOf(DWORD mode)
{
    ShareWish w;
    w.write = CanWrite(mode);
    switch (mode & kShareMask) {
    case STGM_SHARE_EXCLUSIVE:
        w.denyRead = w.denyWrite = true;
        break;
    case STGM_SHARE_DENY_WRITE:
        w.denyWrite = true;
        break;
    case STGM_SHARE_DENY_READ:
        w.denyRead = true;
        break;
    default:
        break;
    }
    return w;
}

// Takes this open's share locks on fd; check first whether the other opens allow it.
HRESULT TakeShareLocks(int fd, DWORD mode, bool check)
{
    const ShareWish w = WishOf(mode);
    if (check) {
        if ((w.read && OthersHold(fd, kDenyingRead)) || (w.write && OthersHold(fd, kDenyingWrite))
            || (w.denyRead && OthersHold(fd, kReading))
            || (w.denyWrite && OthersHold(fd, kWriting)))
            return STG_E_SHAREVIOLATION;
    }
    if ((w.read && !Hold(fd, kReading)) || (w.write && !Hold(fd, kWriting))
        || (w.denyRead && !Hold(fd, kDenyingRead)) || (w.denyWrite && !Hold(fd, kDenyingWrite)))
        return STG_E_LOCKVIOLATION;
    return S_OK;
}

// Gives up this open's share locks on fd. The descriptor itself may live on: streams copied
// into other files still read from it, but they no longer hold the file against others.
void DropShareLocks(int fd)
{
    struct flock fl { };
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase;
    fl.l_len = 4;
    os::LockRange(fd, F_OFD_SETLK, &fl);
}

// Whether no other open holds the file (its share locks say so, and can be asked).
bool Alone(int fd)
{
    for (LockByte b : { kReading, kWriting }) {
        struct flock fl { };
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kLockBase + b;
        fl.l_len = 1;
        if (os::LockRange(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK)
            return false;
    }
    return true;
}

// The guard: an exclusive flock on the open file. Opens take it to check share locks and
// roll back a journal an earlier version left; a commit in place holds it throughout (so did
// those versions' commits, from their journal's start to its removal), so whoever finds a
// journal while holding the guard knows its writer is gone.
bool TakeGuard(int fd)
{
    while (os::Flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

std::string JournalPathOf(const std::string& path);

// What an open does under the guard before its share check: a journal a dead commit of an
// earlier version left beside the file is rolled back (fd may be read-only; the rollback writes
// through its own descriptor), one beside a file made just now is stale and only removed.
HRESULT SettleJournal(int fd, const std::string& path, bool madeHere)
{
    const std::string journal = JournalPathOf(path);
    struct stat st { };
    if (os::Stat(journal.c_str(), &st) != 0)
        return S_OK;
    if (madeHere) {
        os::Unlink(journal.c_str());
        return S_OK;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR)
        return cfb::RecoverJournal(fd, journal);
    const int rw = os::Open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (rw < 0)
        return STG_E_ACCESSDENIED;
    const HRESULT hr = cfb::RecoverJournal(rw, journal);
    os::Close(rw);
    return hr;
}

// Checks and takes the locks with the guard held, so two opens never check at once.
HRESULT AcquireShare(int fd, DWORD mode, const std::string& path, bool madeHere)
{
    const bool guarded = TakeGuard(fd); // no flock here: check without the guard
    HRESULT hr = SettleJournal(fd, path, madeHere);
    if (SUCCEEDED(hr))
        hr = TakeShareLocks(fd, mode, true);
    if (guarded)
        os::Flock(fd, LOCK_UN);
    return hr;
}

// --- The open file -------------------------------------------------------------------------------

std::string BaseOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// New versions are written to ".<name>.~cfb<pid>.<n>" beside the file.
std::string TempPrefix(const std::string& target)
{
    return "." + BaseOf(target) + ".~cfb";
}

std::string TempNameBeside(const std::string& target)
{
    static std::atomic<unsigned> counter { 0 };
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%d.%u", static_cast<int>(getpid()), counter.fetch_add(1));
    const std::string folder = os::ParentFolderOf(target);
    return (folder == "/" ? std::string() : folder) + "/" + TempPrefix(target) + suffix;
}

// Earlier versions' commits in place kept the old bytes of what they overwrote in
// ".<name>.~cfbj" beside the file until they were done.
std::string JournalPathOf(const std::string& target)
{
    const std::string folder = os::ParentFolderOf(target);
    return (folder == "/" ? std::string() : folder) + "/." + BaseOf(target) + ".~cfbj";
}

// Removes what commits of processes that died half way left beside the file: the versions
// they were writing, which never replaced anything.
void RemoveStaleVersions(const std::string& target)
{
    const std::string folder = os::ParentFolderOf(target);
    const std::string prefix = TempPrefix(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || !end || *end != '.')
            continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            os::Unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
}

void FlushFolderOf(const std::string& path)
{
    const int dir = ::open(os::ParentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// --- FileCtx ------------------------------------------------------------------------------------

FileCtx::~FileCtx()
{
    if (image)
        DropShareLocks(image->fd);
    if (deleteOnRelease)
        os::Unlink(path.c_str());
}

bool FileCtx::IsCurrent() const
{
    struct stat mine {
    }, now {};
    return os::Fstat(image->fd, &mine) == 0 && os::Stat(path.c_str(), &now) == 0
        && mine.st_ino == now.st_ino && mine.st_dev == now.st_dev;
}

HRESULT FileCtx::Save(Entry& root, bool last)
{
    // A commit in place, when this open is the only one and the planner takes it; false when
    // it declined and the file is to be written anew.
    const auto inPlace = [&](HRESULT& hr) {
        bool declined = true;
        hr = S_OK;
        if (TakeGuard(image->fd)) {
            if (Alone(image->fd) && IsCurrent())
                hr = cfb::CommitInPlace(root, image, declined, last);
            os::Flock(image->fd, LOCK_UN);
        }
        if (!declined && SUCCEEDED(hr))
            dirty = false;
        return !declined;
    };
    HRESULT hr = S_OK;
    // The last save of a tree whose changes the planner for changes can place writes them
    // without making the rest of the tree (an album of 100,000 items made 200,000 elements
    // to add a few).
    if (last && image && cfb::SettleChanged(*image)) {
        if (inPlace(hr))
            return hr;
        cfb::Unsettle(*image);
    }
    // The tree whole, and the tables of the file as read, before anything is written.
    if (image) {
        hr = cfb::Settle(root, *image);
        if (FAILED(hr))
            return hr;
    }
    if (image && image->layout && inPlace(hr))
        return hr;
    return WriteVersion(root);
}

void FileCtx::Spill()
{
    if (!directRoot || unsaved < kSpillBytes || deleteOnRelease || !image)
        return;
    unsaved = 0;
    bool alone = false;
    if (TakeGuard(image->fd)) {
        alone = Alone(image->fd) && IsCurrent();
        os::Flock(image->fd, LOCK_UN);
    }
    if (alone)
        Save(*directRoot);
}

HRESULT FileCtx::WriteVersion(Entry& root)
{
    if (image) {
        const HRESULT hr = cfb::Settle(root, *image);
        if (FAILED(hr))
            return hr;
    }
    const std::string temp = TempNameBeside(path);
    const int fd = os::Open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return FromErrno(errno) == STG_E_UNKNOWN ? STG_E_CANTSAVE : FromErrno(errno);
    auto next = std::make_shared<FileImage>();
    next->fd = fd;
    struct stat st { };
    if (image && os::Fstat(image->fd, &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    HRESULT hr = cfb::Write(fd, root, next);
    if (SUCCEEDED(hr) && os::Fsync(fd) != 0)
        hr = STG_E_WRITEFAULT;
    if (SUCCEEDED(hr))
        hr = TakeShareLocks(fd, mode, false);
    if (SUCCEEDED(hr) && os::Rename(temp.c_str(), path.c_str()) != 0)
        hr = FromErrno(errno) == STG_E_UNKNOWN ? STG_E_CANTSAVE : FromErrno(errno);
    if (FAILED(hr)) {
        // Streams moved onto the new image still read from it; it only loses its name.
        os::Unlink(temp.c_str());
        return hr;
    }
    FlushFolderOf(path);
    RemoveStaleVersions(path);
    // A journal still beside the path belonged to the version just replaced.
    os::Unlink(JournalPathOf(path).c_str());
    if (image)
        DropShareLocks(image->fd);
    image = std::move(next);
    dirty = false;
    return S_OK;
}

} // namespace glimmora::stg
