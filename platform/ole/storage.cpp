// platform/ole/storage.cpp
//
// IStorage, IStream and IEnumSTATSTG over the element trees of compound_file.h, and the
// functions that create and open compound files.
//
// Model. An open file (FileCtx) has one mutex that every object of the file takes. Each
// storage object has a base tree (what it was opened on) and a working tree: the same tree
// in direct mode; in a transacted child, a view over the base that holds only the elements
// it reached or changed (copies; contents shared, copied on write); a transacted root's
// base is the file itself. So opening, committing and reverting cost what changed, not what
// the storage holds. Commit of a transacted child puts the elements its working tree holds
// in place of the base's inside the parent's working tree; Commit of the root (or the last
// Release of a changed direct-mode root, or 32 MB of writes gathered in a direct-mode one)
// writes the working tree into the file: in place with a rollback journal when this is the
// only open of the file and most of it stays as it is (compound_file.cpp), otherwise as a
// whole new file beside the old one renamed over it; either way the file on disk is the old
// or the new version after a crash at any moment. Revert takes a fresh view of the base
// (the root reads the file again) and bumps the storage's generation: objects opened below
// it before then see that their parent moved on and answer STG_E_REVERTED.
//
// Share modes between opens are byte-range locks on the open file description (so they
// hold between two opens in one process too): four bytes far past any real data say
// "someone reads", "someone writes", "someone denies reading", "someone denies writing".
// An open checks the others' bytes and takes its own under a short flock, which keeps two
// opens from checking at the same time. A commit takes the same locks on the new file
// before renaming it into place.
#include "platform/ole/storage.h"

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

const IID IID_IStorage
    = { 0x0000000B, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
const IID IID_IEnumSTATSTG
    = { 0x0000000D, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

namespace {

using glimmora::cfb::Content;
using glimmora::cfb::Entry;
using glimmora::cfb::FileImage;
namespace cfb = glimmora::cfb;
namespace os = glimmora::os;

constexpr ULONGLONG kMaxStreamSize = 0xFFFFFFFFull; // version 3 keeps 32 bits of size
constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kShareMask = 0x70;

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
// roll back a journal; a commit in place holds it from its journal's start to its removal,
// so whoever finds a journal while holding the guard knows its writer is gone.
bool TakeGuard(int fd)
{
    while (os::Flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

std::string JournalPathOf(const std::string& path);

// What an open does under the guard before its share check: a journal a dead commit left
// beside the file is rolled back (fd may be read-only; the rollback writes through its own
// descriptor), one beside a file made just now is stale and only removed.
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

// A commit in place keeps the old bytes of what it overwrites in ".<name>.~cfbj" beside the
// file until it is done.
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

struct FileCtx {
    std::recursive_mutex mu;
    std::string path;
    DWORD mode = 0; // the root's mode: its share locks go with every new version
    bool deleteOnRelease = false;
    bool dirty = false; // changed since the last write
    std::shared_ptr<FileImage> image; // the version on disk
    // A direct-mode root's working tree, while the root lives: every change is in it at once.
    Entry* directRoot = nullptr;
    // Stream bytes written since the file was last written.
    std::uint64_t unsaved = 0;
    // A direct-mode file is written (in place) whenever this much has been written to its
    // streams since, so that filling a large file keeps only what is not yet in the file in
    // memory. Only where this open is the file's only one: otherwise each time would rewrite
    // the whole file.
    static constexpr std::uint64_t kSpillBytes = 32u << 20;

    ~FileCtx()
    {
        if (image) {
            cfb::DropKeptJournal(*image, JournalPathOf(path));
            DropShareLocks(image->fd);
        }
        if (deleteOnRelease)
            os::Unlink(path.c_str());
    }

    // Whether the file at the path is still the version this open last read or wrote (a
    // writer that shares the file may have committed since).
    bool IsCurrent() const
    {
        struct stat mine {
        }, now {};
        return os::Fstat(image->fd, &mine) == 0 && os::Stat(path.c_str(), &now) == 0
            && mine.st_ino == now.st_ino && mine.st_dev == now.st_dev;
    }

    // Writes root as the new version of the file: in place when this open is the only one
    // and the change is small beside the file (see cfb::CommitInPlace), otherwise as a new
    // file beside it.
    HRESULT Save(Entry& root)
    {
        if (image && image->layout) {
            bool declined = true;
            HRESULT hr = S_OK;
            if (TakeGuard(image->fd)) {
                if (Alone(image->fd) && IsCurrent())
                    hr = cfb::CommitInPlace(root, image, JournalPathOf(path), declined);
                os::Flock(image->fd, LOCK_UN);
            }
            if (!declined) {
                if (SUCCEEDED(hr))
                    dirty = false;
                return hr;
            }
        }
        return WriteVersion(root);
    }

    // Writes a direct-mode root's changes when enough of them are held in memory. A failure
    // keeps them in memory, for the next commit or the release to write and report.
    void Spill()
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

    // Writes root as the new version of the file: beside it, flushed, locked, renamed over.
    HRESULT WriteVersion(Entry& root)
    {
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
};

// --- Objects -------------------------------------------------------------------------------------

class CStorage;

// What a stream and its clones share: the element, held open while any of them lives.
struct OpenElement {
    std::shared_ptr<Entry> entry;
    ~OpenElement() { entry->open = false; }
};

class CStream final : public CRefCounted<Implements<IStream, IID_IStream, IID_ISequentialStream>> {
public:
    CStream(std::shared_ptr<FileCtx> file, CStorage* parent, std::shared_ptr<OpenElement> shared,
        DWORD mode, ULONGLONG pos);
    ~CStream() override;

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    STDMETHODIMP Seek(
        LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    STDMETHODIMP SetSize(ULARGE_INTEGER libNewSize) override;
    STDMETHODIMP CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
        ULARGE_INTEGER* pcbWritten) override;
    STDMETHODIMP Commit(DWORD grfCommitFlags) override;
    STDMETHODIMP Revert() override;
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    STDMETHODIMP Clone(IStream** ppstm) override;

private:
    bool Alive() const;
    HRESULT Resize(Entry& e, ULONGLONG size);

    std::shared_ptr<FileCtx> m_file;
    ComPtr<CStorage> m_parent;
    unsigned m_parentGen;
    std::shared_ptr<OpenElement> m_shared;
    DWORD m_mode;
    ULONGLONG m_pos;
};

// Transaction states of one storage object (m_txState). The working tree is what calls see
// and change; the base is what the storage was opened on (the tree read from disk for the
// root, its element in the parent's working tree for a child).
//
//    opened direct                                     opened STGM_TRANSACTED
//         |                                                     |
//         v       Commit (root only)          Commit            v        Revert
//      DIRECT ----------------------> COMMITTING <---------- TRANSACTED ----------> REVERTING
//         ^                             |     |                ^    ^                  |
//         +------ done or failed -------+     +-- done or -----+    +-- done or failed-+
//                                                 failed
//
//   from any state: the parent reverts or commits over this storage's element, or the
//   element is destroyed -> cut off (Alive() false; every call answers STG_E_REVERTED).
//   Being cut off depends on the ancestors, so it is asked of them, not stored here.
//
// DIRECT      not transacted; working tree and base are one tree, so every change is the
//             parent's at once (the root's reaches the disk at Commit or the last Release).
// TRANSACTED  the working tree is private: a child's holds the elements it reached or
//             changed, as copies, and reads the rest from the base (cfb::MakeOverlay); no
//             element of its own is an element of the base (stream contents are shared,
//             and copied before a write).
//             A root's base is the version in the file; m_base only stands in for it.
//             A child's base stays marked open in its parent's tree while the child lives.
// COMMITTING  Commit is publishing the working tree: a transacted child puts the elements
//             it holds in place of its base's (copies of those still open; in the
//             parent's working tree; the
//             file is marked changed); the root writes its working tree into the file (in
//             place through the journal, or as a new version renamed over it; FileCtx::Save)
//             (a transacted root's new base is that version of the file). Afterwards
//             the storage is back where it was, and a root that succeeded is not dirty.
// REVERTING   Revert is replacing the working tree with a fresh view of the base (for the
//             root, the tree read again from the file), marking
//             the old one gone and counting up m_gen, so that objects opened below before
//             answer STG_E_REVERTED; a root's file is clean afterwards.
enum class TxState { Direct, Transacted, Committing, Reverting };

class CStorage final : public CRefCounted<Implements<IStorage, IID_IStorage>> {
public:
    // A root: tree is the tree read from the file. A transacted root works on it directly:
    // its base is the file itself (read again by Revert), so a commit copies nothing, and
    // m_base is an empty stand-in.
    CStorage(std::shared_ptr<FileCtx> file, std::shared_ptr<Entry> tree, DWORD mode)
        : m_file(std::move(file))
        , m_parentGen(0)
        , m_base(std::move(tree))
        , m_mode(mode)
    {
        if (Transacted()) {
            m_work = std::move(m_base);
            m_base = std::make_shared<Entry>();
            m_base->type = STGTY_STORAGE;
        } else {
            m_work = m_base;
            if (Writable())
                m_file->directRoot = m_work.get();
        }
        m_txState = Transacted() ? TxState::Transacted : TxState::Direct;
        GLIMMORA_ASSERT(AssertTxState());
    }
    // A child storage: base is its element in the parent's working tree (marked open).
    CStorage(CStorage* parent, std::shared_ptr<Entry> base, DWORD mode)
        : m_file(parent->m_file)
        , m_parent(parent)
        , m_parentGen(parent->m_gen)
        , m_base(std::move(base))
        , m_mode(mode)
        , m_depth(parent->m_depth + 1)
    {
        m_base->open = true;
        m_work = Transacted() ? cfb::MakeOverlay(m_base) : m_base;
        m_txState = Transacted() ? TxState::Transacted : TxState::Direct;
        GLIMMORA_ASSERT(AssertTxState());
    }
    ~CStorage() override;

    bool Alive() const
    {
        if (m_base->gone)
            return false;
        return !m_parent || (m_parent->Alive() && m_parent->m_gen == m_parentGen);
    }
    bool Transacted() const { return (m_mode & STGM_TRANSACTED) != 0; }
    bool Writable() const { return CanWrite(m_mode); }
    unsigned Generation() const { return m_gen; }
    const std::shared_ptr<FileCtx>& File() const { return m_file; }
    Entry& Work() { return *m_work; }

    STDMETHODIMP CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
        DWORD reserved2, IStream** ppstm) override;
    STDMETHODIMP OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode,
        DWORD reserved2, IStream** ppstm) override;
    STDMETHODIMP CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
        DWORD reserved2, IStorage** ppstg) override;
    STDMETHODIMP OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
        SNB snbExclude, DWORD reserved, IStorage** ppstg) override;
    STDMETHODIMP CopyTo(
        DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) override;
    STDMETHODIMP MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest,
        const OLECHAR* pwcsNewName, DWORD grfFlags) override;
    STDMETHODIMP Commit(DWORD grfCommitFlags) override;
    STDMETHODIMP Revert() override;
    STDMETHODIMP EnumElements(
        DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) override;
    STDMETHODIMP DestroyElement(const OLECHAR* pwcsName) override;
    STDMETHODIMP RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) override;
    STDMETHODIMP SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime,
        const FILETIME* patime, const FILETIME* pmtime) override;
    STDMETHODIMP SetClass(REFCLSID clsid) override;
    STDMETHODIMP SetStateBits(DWORD grfStateBits, DWORD grfMask) override;
    STDMETHODIMP Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

    // Marks the file changed (when this storage's working tree is part of it) and the
    // storage's modification time.
    void Touch()
    {
        // Nothing changes a storage while it publishes or replaces its working tree.
        GLIMMORA_ASSERT(m_txState == TxState::Direct || m_txState == TxState::Transacted);
        m_file->dirty = true;
        m_work->mtime = Now();
        MarkChanged();
    }
    // Marks this storage's working tree (and child, one of its elements, when given), and
    // the storages above it that see its changes at once (up to a transacted one), as
    // differing from the file, each named to the storage above: a commit looks there only.
    void MarkChanged(Entry* child = nullptr)
    {
        if (child) {
            child->dirty = true;
            m_work->dirtyKeys.insert(cfb::FoldName(child->name));
        }
        for (CStorage* s = this; s; s = s->m_parent.Get()) {
            s->m_work->dirty = true;
            if (s->Transacted() || !s->m_parent)
                break;
            s->m_parent->m_work->dirtyKeys.insert(cfb::FoldName(s->m_work->name));
        }
    }

private:
    // The common checks of a call that changes this storage.
    HRESULT CanChange() const
    {
        if (!Alive())
            return STG_E_REVERTED;
        if (!Writable())
            return STG_E_ACCESSDENIED;
        return S_OK;
    }
    HRESULT CheckChildMode(DWORD mode) const
    {
        HRESULT hr = CheckMode(mode);
        if (FAILED(hr))
            return hr;
        if (CanWrite(mode) && !Writable())
            return STG_E_ACCESSDENIED;
        return S_OK;
    }
    // Makes room for a new element: an existing one is replaced when allowed.
    HRESULT Replace(const std::u16string& name, DWORD mode);
    // The checks of a call that opens an existing child of the given type, with the lock held.
    HRESULT FindToOpen(
        const std::u16string& name, DWORD mode, DWORD type, std::shared_ptr<Entry>& out) const;
#if GLIMMORA_ASSERTIONS
    // The conditions of m_txState (see the diagram above CStorage). Only used inside
    // GLIMMORA_ASSERT.
    bool AssertTxState() const
    {
        if (!m_work || !m_base)
            return false;
        // A child's element stays open in its parent's tree, unless it went from there.
        if (m_parent && !m_base->open && !m_base->gone)
            return false;
        switch (m_txState) {
        case TxState::Direct:
            return !Transacted() && m_work == m_base;
        case TxState::Transacted:
            if (!Transacted() || m_work == m_base)
                return false;
            for (const auto& [key, c] : m_work->children) {
                auto it = m_base->children.find(key);
                if (c && it != m_base->children.end() && it->second == c)
                    return false;
            }
            return true;
        case TxState::Committing:
            return Transacted() || !m_parent;
        case TxState::Reverting:
            return Transacted();
        }
        return false;
    }
#endif

    std::shared_ptr<FileCtx> m_file;
    ComPtr<CStorage> m_parent; // null for the root
    unsigned m_parentGen; // the parent's generation when this was opened
    std::shared_ptr<Entry> m_base;
    std::shared_ptr<Entry> m_work;
    DWORD m_mode;
    TxState m_txState = TxState::Direct; // see the diagram above CStorage
    unsigned m_gen = 0; // bumped by Revert
    unsigned m_depth = 0; // storages above this one
};

// --- Enumerator ----------------------------------------------------------------------------------

struct ElementInfo {
    std::u16string name;
    DWORD type;
    ULONGLONG size;
    CLSID clsid;
    DWORD stateBits;
    FILETIME ctime, mtime;
};

class CEnumSTATSTG final : public CRefCounted<Implements<IEnumSTATSTG, IID_IEnumSTATSTG>> {
public:
    CEnumSTATSTG(std::shared_ptr<const std::vector<ElementInfo>> items, std::size_t next)
        : m_items(std::move(items))
        , m_next(next)
    {
    }

    STDMETHODIMP Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override
    {
        if (pceltFetched)
            *pceltFetched = 0;
        if (!rgelt)
            return STG_E_INVALIDPOINTER;
        if (!pceltFetched && celt != 1)
            return STG_E_INVALIDPARAMETER;
        ULONG n = 0;
        while (n < celt && m_next < m_items->size()) {
            const ElementInfo& e = (*m_items)[m_next];
            STATSTG& s = rgelt[n];
            std::memset(&s, 0, sizeof s);
            s.pwcsName = TaskString(e.name);
            if (!s.pwcsName) {
                for (ULONG k = 0; k < n; ++k)
                    CoTaskMemFree(rgelt[k].pwcsName);
                return STG_E_INSUFFICIENTMEMORY;
            }
            s.type = e.type;
            s.cbSize.QuadPart = e.size;
            s.clsid = e.clsid;
            s.grfStateBits = e.stateBits;
            s.ctime = e.ctime;
            s.mtime = e.mtime;
            ++n;
            ++m_next;
        }
        if (pceltFetched)
            *pceltFetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override
    {
        const std::size_t left = m_items->size() - m_next;
        m_next += std::min<std::size_t>(left, celt);
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumSTATSTG** ppenum) override
    {
        if (!ppenum)
            return STG_E_INVALIDPOINTER;
        *ppenum = new (std::nothrow) CEnumSTATSTG(m_items, m_next);
        return *ppenum ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::shared_ptr<const std::vector<ElementInfo>> m_items; // a snapshot taken at creation
    std::size_t m_next;
};

// --- CStream -------------------------------------------------------------------------------------

CStream::CStream(std::shared_ptr<FileCtx> file, CStorage* parent,
    std::shared_ptr<OpenElement> shared, DWORD mode, ULONGLONG pos)
    : m_file(std::move(file))
    , m_parent(parent)
    , m_parentGen(parent->Generation())
    , m_shared(std::move(shared))
    , m_mode(mode)
    , m_pos(pos)
{
}

CStream::~CStream()
{
    {
        std::lock_guard guard(m_file->mu);
        m_shared.reset();
    }
}

bool CStream::Alive() const
{
    return !m_shared->entry->gone && m_parent->Alive() && m_parent->Generation() == m_parentGen;
}

HRESULT CStream::Read(void* pv, ULONG cb, ULONG* pcbRead)
{
    if (pcbRead)
        *pcbRead = 0;
    if (!pv)
        return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    const Content* c = m_shared->entry->content.get();
    const ULONGLONG size = c ? c->Size() : 0;
    if (m_pos >= size || cb == 0)
        return S_OK;
    const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(cb, size - m_pos));
    const HRESULT hr = c->ReadAt(m_pos, pv, n);
    if (FAILED(hr))
        return hr;
    m_pos += n;
    if (pcbRead)
        *pcbRead = n;
    return S_OK;
}

HRESULT CStream::Resize(Entry& e, ULONGLONG size)
{
    if (size > kMaxStreamSize)
        return STG_E_MEDIUMFULL;
    HRESULT hr;
    Content* c = e.MutableContent(hr);
    if (!c)
        return hr;
    const std::uint64_t before = c->Size();
    try {
        c->Bytes().resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    c->SyncSize();
    if (size > before)
        c->NoteWritten(before, size - before);
    return S_OK;
}

HRESULT CStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    if (!pv)
        return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (!CanWrite(m_mode))
        return STG_E_ACCESSDENIED;
    if (cb == 0)
        return S_OK;
    Entry& e = *m_shared->entry;
    const ULONGLONG end = m_pos + cb;
    HRESULT hr;
    if (end > (e.content ? e.content->Size() : 0)) {
        hr = Resize(e, end);
        if (FAILED(hr))
            return hr;
    }
    Content* c = e.MutableContent(hr);
    if (!c)
        return hr;
    std::memcpy(c->Bytes().data() + m_pos, pv, cb);
    c->NoteWritten(m_pos, cb);
    m_pos = end;
    m_file->dirty = true;
    m_parent->MarkChanged(&e);
    m_file->unsaved += cb;
    m_file->Spill();
    if (pcbWritten)
        *pcbWritten = cb;
    return S_OK;
}

HRESULT CStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition)
{
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    const ULONGLONG size = m_shared->entry->content ? m_shared->entry->content->Size() : 0;
    return glimmora::ole::SeekPosition(
        dlibMove, dwOrigin, size, kMaxStreamSize, m_pos, plibNewPosition);
}

HRESULT CStream::SetSize(ULARGE_INTEGER libNewSize)
{
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (!CanWrite(m_mode))
        return STG_E_ACCESSDENIED;
    Entry& e = *m_shared->entry;
    if (e.content && e.content->Size() == libNewSize.QuadPart)
        return S_OK;
    const HRESULT hr = Resize(e, libNewSize.QuadPart);
    if (SUCCEEDED(hr)) {
        m_file->dirty = true;
        m_parent->MarkChanged(&e);
    }
    return hr;
}

HRESULT CStream::CopyTo(
    IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten)
{
    return glimmora::ole::CopyStream(this, pstm, cb, pcbRead, pcbWritten);
}

HRESULT CStream::Commit(DWORD)
{
    std::lock_guard guard(m_file->mu);
    return Alive() ? S_OK : STG_E_REVERTED;
}

HRESULT CStream::Revert()
{
    std::lock_guard guard(m_file->mu);
    return Alive() ? S_OK : STG_E_REVERTED;
}

HRESULT CStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    std::memset(pstatstg, 0, sizeof *pstatstg);
    const Entry& e = *m_shared->entry;
    if (!(grfStatFlag & STATFLAG_NONAME)) {
        pstatstg->pwcsName = TaskString(e.name);
        if (!pstatstg->pwcsName)
            return STG_E_INSUFFICIENTMEMORY;
    }
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = e.content ? e.content->Size() : 0;
    pstatstg->mtime = e.mtime;
    pstatstg->ctime = e.ctime;
    pstatstg->grfMode = m_mode;
    pstatstg->grfStateBits = e.stateBits;
    return S_OK;
}

HRESULT CStream::Clone(IStream** ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    *ppstm = new (std::nothrow) CStream(m_file, m_parent.Get(), m_shared, m_mode, m_pos);
    return *ppstm ? S_OK : E_OUTOFMEMORY;
}

// --- CStorage ------------------------------------------------------------------------------------

CStorage::~CStorage()
{
    {
        std::lock_guard guard(m_file->mu);
        if (m_parent) {
            m_base->open = false;
        } else if (!Transacted() && Writable() && m_file->dirty && !m_file->deleteOnRelease) {
            // Direct mode: what was written is kept. A failure here has no one to tell; the
            // file stays as it was at the last commit.
            GLIMMORA_ASSERT(m_txState == TxState::Direct);
            m_file->Save(*m_work);
        }
        if (m_file->directRoot == m_work.get())
            m_file->directRoot = nullptr;
    }
    // m_parent is released after the body, outside the lock its own destructor takes.
}

HRESULT CStorage::Replace(const std::u16string& name, DWORD mode)
{
    auto existing = m_work->Find(name);
    if (!existing)
        return S_OK;
    if (!(mode & STGM_CREATE))
        return STG_E_FILEALREADYEXISTS;
    if (existing->open)
        return STG_E_ACCESSDENIED;
    m_work->Remove(existing);
    return S_OK;
}

HRESULT CStorage::FindToOpen(
    const std::u16string& name, DWORD mode, DWORD type, std::shared_ptr<Entry>& out) const
{
    if (!Alive())
        return STG_E_REVERTED;
    HRESULT hr = CheckChildMode(mode);
    if (FAILED(hr))
        return hr;
    if (mode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    auto e = m_work->Find(name);
    if (!e || e->type != type)
        return STG_E_FILENOTFOUND;
    if (e->open)
        return STG_E_ACCESSDENIED;
    out = std::move(e);
    return S_OK;
}

HRESULT CStorage::CreateStream(
    const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStream** ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, name);
    if (FAILED(hr))
        return hr;
    std::lock_guard guard(m_file->mu);
    hr = CheckChildMode(grfMode);
    if (SUCCEEDED(hr))
        hr = CanChange();
    if (SUCCEEDED(hr))
        hr = Replace(name, grfMode);
    if (FAILED(hr))
        return hr;
    try {
        auto e = std::make_shared<Entry>();
        e->name = name;
        e->type = STGTY_STREAM;
        e->content = Content::InMemory();
        e->open = true;
        auto shared = std::make_shared<OpenElement>();
        shared->entry = e;
        m_work->Add(e);
        Touch();
        *ppstm = new CStream(m_file, this, std::move(shared), grfMode, 0);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT CStorage::OpenStream(const OLECHAR* pwcsName, void*, DWORD grfMode, DWORD, IStream** ppstm)
{
    if (!ppstm)
        return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, name);
    if (FAILED(hr))
        return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    std::lock_guard guard(m_file->mu);
    std::shared_ptr<Entry> e;
    hr = FindToOpen(name, grfMode, STGTY_STREAM, e);
    if (FAILED(hr))
        return hr;
    try {
        auto shared = std::make_shared<OpenElement>();
        shared->entry = e;
        e->open = true;
        *ppstm = new CStream(m_file, this, std::move(shared), grfMode, 0);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT CStorage::CreateStorage(
    const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStorage** ppstg)
{
    if (!ppstg)
        return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, name);
    if (FAILED(hr))
        return hr;
    std::lock_guard guard(m_file->mu);
    hr = CheckChildMode(grfMode);
    if (SUCCEEDED(hr))
        hr = CanChange();
    if (SUCCEEDED(hr) && m_depth >= cfb::kMaxDepth)
        hr = STG_E_ACCESSDENIED; // no reader of ours would open the file again
    if (SUCCEEDED(hr))
        hr = Replace(name, grfMode);
    if (FAILED(hr))
        return hr;
    try {
        auto e = std::make_shared<Entry>();
        e->name = name;
        e->type = STGTY_STORAGE;
        e->ctime = e->mtime = Now();
        m_work->Add(e);
        Touch();
        *ppstg = new CStorage(this, std::move(e), grfMode & ~STGM_CREATE);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT CStorage::OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
    SNB snbExclude, DWORD, IStorage** ppstg)
{
    if (!ppstg)
        return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    if (pstgPriority || snbExclude)
        return STG_E_INVALIDFUNCTION;
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, name);
    if (FAILED(hr))
        return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    std::lock_guard guard(m_file->mu);
    std::shared_ptr<Entry> e;
    hr = FindToOpen(name, grfMode, STGTY_STORAGE, e);
    if (FAILED(hr))
        return hr;
    try {
        *ppstg = new CStorage(this, std::move(e), grfMode);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

bool Excluded(SNB snb, const std::u16string& name)
{
    for (; snb && *snb; ++snb) {
        std::u16string other;
        for (const OLECHAR* p = *snb; *p; ++p)
            other.push_back(*p);
        if (cfb::CompareNames(other, name) == 0)
            return true;
    }
    return false;
}

// Copies the elements of from into to: streams replace streams of the same name, storages
// are merged into storages of the same name.
HRESULT MergeInto(const Entry& from, Entry& to, bool streams, bool storages, SNB snb)
{
    for (const auto& [key, c] : from.children) {
        if ((c->type == STGTY_STREAM && !streams) || (c->type == STGTY_STORAGE && !storages))
            continue;
        if (snb && Excluded(snb, c->name))
            continue;
        auto existing = to.Find(c->name);
        if (existing && existing->open)
            return STG_E_ACCESSDENIED;
        if (existing && existing->type == STGTY_STORAGE && c->type == STGTY_STORAGE) {
            existing->clsid = c->clsid;
            existing->stateBits = c->stateBits;
            existing->dirty = true;
            to.dirtyKeys.insert(key);
            const HRESULT hr = MergeInto(*c, *existing, true, true, nullptr);
            if (FAILED(hr))
                return hr;
            continue;
        }
        if (existing)
            to.Remove(existing);
        auto copy = cfb::DeepCopy(*c);
        cfb::ForgetPlace(*copy); // a new element where it lands
        to.Add(std::move(copy));
    }
    return S_OK;
}

HRESULT CStorage::CopyTo(
    DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest)
{
    if (!pstgDest || (ciidExclude && !rgiidExclude))
        return STG_E_INVALIDPOINTER;
    auto* dest = dynamic_cast<CStorage*>(pstgDest);
    if (!dest)
        return STG_E_INVALIDPARAMETER;
    bool streams = true, storages = true;
    for (DWORD i = 0; i < ciidExclude; ++i) {
        if (rgiidExclude[i] == IID_IStream)
            streams = false;
        else if (rgiidExclude[i] == IID_IStorage)
            storages = false;
    }
    // Both files' locks, always in the same order.
    std::recursive_mutex* a = &m_file->mu;
    std::recursive_mutex* b = &dest->File()->mu;
    if (std::less<std::recursive_mutex*>()(b, a))
        std::swap(a, b);
    std::scoped_lock guard(*a, *b);
    if (!Alive())
        return STG_E_REVERTED;
    HRESULT hr = dest->CanChange();
    if (FAILED(hr))
        return hr;
    try {
        // A snapshot first: the destination may lie inside this storage.
        const auto snapshot = cfb::DeepCopy(*m_work);
        Entry& to = dest->Work();
        if (storages || streams) {
            to.clsid = snapshot->clsid;
            to.stateBits = snapshot->stateBits;
        }
        hr = MergeInto(*snapshot, to, streams, storages, snbExclude);
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    dest->Touch();
    return hr;
}

HRESULT CStorage::MoveElementTo(
    const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName, DWORD grfFlags)
{
    if (!pstgDest)
        return STG_E_INVALIDPOINTER;
    std::u16string name, newName;
    HRESULT hr = TakeName(pwcsName, name);
    if (SUCCEEDED(hr))
        hr = TakeName(pwcsNewName, newName);
    if (FAILED(hr))
        return hr;
    if (grfFlags != STGMOVE_MOVE && grfFlags != STGMOVE_COPY)
        return STG_E_INVALIDFLAG;
    auto* dest = dynamic_cast<CStorage*>(pstgDest);
    if (!dest)
        return STG_E_INVALIDPARAMETER;
    std::recursive_mutex* a = &m_file->mu;
    std::recursive_mutex* b = &dest->File()->mu;
    if (std::less<std::recursive_mutex*>()(b, a))
        std::swap(a, b);
    std::scoped_lock guard(*a, *b);
    if (!Alive())
        return STG_E_REVERTED;
    if (grfFlags == STGMOVE_MOVE && FAILED(hr = CanChange()))
        return hr;
    if (FAILED(hr = dest->CanChange()))
        return hr;
    auto e = m_work->Find(name);
    if (!e)
        return STG_E_FILENOTFOUND;
    if (e->open)
        return STG_E_ACCESSDENIED;
    if (dest->Work().Find(newName))
        return STG_E_FILEALREADYEXISTS;
    try {
        auto copy = cfb::DeepCopy(*e);
        cfb::ForgetPlace(*copy); // a new element where it lands
        copy->name = newName;
        dest->Work().Add(std::move(copy));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    dest->Touch();
    if (grfFlags == STGMOVE_MOVE) {
        m_work->Remove(e);
        Touch();
    }
    return S_OK;
}

HRESULT CStorage::Commit(DWORD grfCommitFlags)
{
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (!Writable())
        return S_OK;
    GLIMMORA_ASSERT(AssertTxState());
    const TxState idle = m_txState;
    if (Transacted() && m_parent) {
        // The working tree takes the place of the base inside the parent's working tree.
        m_txState = TxState::Committing;
        try {
            cfb::CommitOverlay(*m_work);
            m_base->clsid = m_work->clsid;
            m_base->stateBits = m_work->stateBits;
            m_base->ctime = m_work->ctime;
            m_base->mtime = m_work->mtime;
        } catch (const std::bad_alloc&) {
            m_txState = idle;
            return STG_E_INSUFFICIENTMEMORY;
        }
        m_file->dirty = true;
        m_parent->MarkChanged(m_base.get());
        m_txState = idle;
        GLIMMORA_ASSERT(AssertTxState());
        return S_OK;
    }
    if (m_parent)
        return S_OK; // direct: the parent has the changes already
    // The root.
    if (!m_file->dirty)
        return S_OK;
    if ((grfCommitFlags & STGC_ONLYIFCURRENT) && !m_file->IsCurrent())
        return STG_E_NOTCURRENT;
    m_txState = TxState::Committing;
    // A transacted root's base is the file, which now holds the working tree.
    HRESULT hr = m_file->Save(*m_work);
    m_txState = idle;
    GLIMMORA_ASSERT(AssertTxState());
    GLIMMORA_ASSERT(FAILED(hr) || !m_file->dirty);
    return hr;
}

HRESULT CStorage::Revert()
{
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    if (!Transacted())
        return S_OK;
    GLIMMORA_ASSERT(AssertTxState() && m_txState == TxState::Transacted);
    m_txState = TxState::Reverting;
    try {
        std::shared_ptr<Entry> fresh;
        if (m_parent) {
            fresh = cfb::MakeOverlay(m_base);
        } else {
            // The root's base is the version in the file.
            const HRESULT hr = cfb::Load(m_file->image, fresh);
            if (FAILED(hr)) {
                m_txState = TxState::Transacted;
                return hr;
            }
        }
        cfb::MarkGone(*m_work);
        m_work = std::move(fresh);
    } catch (const std::bad_alloc&) {
        m_txState = TxState::Transacted;
        return STG_E_INSUFFICIENTMEMORY;
    }
    ++m_gen;
    if (!m_parent)
        m_file->dirty = false;
    m_txState = TxState::Transacted;
    GLIMMORA_ASSERT(AssertTxState());
    return S_OK;
}

HRESULT CStorage::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum)
{
    if (!ppenum)
        return STG_E_INVALIDPOINTER;
    *ppenum = nullptr;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    try {
        auto items = std::make_shared<std::vector<ElementInfo>>();
        m_work->ForEachChild([&](const std::u16string&, const std::shared_ptr<Entry>& c) {
            items->push_back(ElementInfo { c->name, c->type, c->content ? c->content->Size() : 0,
                c->clsid, c->stateBits, c->ctime, c->mtime });
        });
        *ppenum = new CEnumSTATSTG(std::move(items), 0);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT CStorage::DestroyElement(const OLECHAR* pwcsName)
{
    std::u16string name;
    HRESULT hr = TakeName(pwcsName, name);
    if (FAILED(hr))
        return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    std::lock_guard guard(m_file->mu);
    if (FAILED(hr = CanChange()))
        return hr;
    auto e = m_work->Find(name);
    if (!e)
        return STG_E_FILENOTFOUND;
    m_work->Remove(e);
    Touch();
    return S_OK;
}

HRESULT CStorage::RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName)
{
    std::u16string oldName, newName;
    HRESULT hr = TakeName(pwcsOldName, oldName);
    if (FAILED(hr))
        return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    if (FAILED(hr = TakeName(pwcsNewName, newName)))
        return hr;
    std::lock_guard guard(m_file->mu);
    if (FAILED(hr = CanChange()))
        return hr;
    auto e = m_work->Find(oldName);
    if (!e)
        return STG_E_FILENOTFOUND;
    auto other = m_work->Find(newName);
    if (other && other != e)
        return STG_E_ACCESSDENIED;
    if (e->open)
        return STG_E_ACCESSDENIED;
    m_work->Rename(e, newName);
    Touch();
    return S_OK;
}

HRESULT CStorage::SetElementTimes(
    const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime, const FILETIME* pmtime)
{
    std::u16string name;
    if (pwcsName) {
        const HRESULT hr = TakeName(pwcsName, name);
        if (FAILED(hr))
            return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    }
    std::lock_guard guard(m_file->mu);
    HRESULT hr = CanChange();
    if (FAILED(hr))
        return hr;
    std::shared_ptr<Entry> e = pwcsName ? m_work->Find(name) : m_work;
    if (!e)
        return STG_E_FILENOTFOUND;
    if (pctime)
        e->ctime = *pctime;
    if (pmtime)
        e->mtime = *pmtime;
    m_file->dirty = true;
    MarkChanged(e == m_work ? nullptr : e.get());
    return S_OK;
}

HRESULT CStorage::SetClass(REFCLSID clsid)
{
    std::lock_guard guard(m_file->mu);
    const HRESULT hr = CanChange();
    if (FAILED(hr))
        return hr;
    m_work->clsid = clsid;
    m_file->dirty = true;
    MarkChanged();
    return S_OK;
}

HRESULT CStorage::SetStateBits(DWORD grfStateBits, DWORD grfMask)
{
    std::lock_guard guard(m_file->mu);
    const HRESULT hr = CanChange();
    if (FAILED(hr))
        return hr;
    m_work->stateBits = (m_work->stateBits & ~grfMask) | (grfStateBits & grfMask);
    m_file->dirty = true;
    MarkChanged();
    return S_OK;
}

HRESULT CStorage::Stat(STATSTG* pstatstg, DWORD grfStatFlag)
{
    if (!pstatstg)
        return STG_E_INVALIDPOINTER;
    std::lock_guard guard(m_file->mu);
    if (!Alive())
        return STG_E_REVERTED;
    std::memset(pstatstg, 0, sizeof *pstatstg);
    if (!(grfStatFlag & STATFLAG_NONAME)) {
        pstatstg->pwcsName = TaskString(m_parent ? m_work->name : Utf16FromUtf8(m_file->path));
        if (!pstatstg->pwcsName)
            return STG_E_INSUFFICIENTMEMORY;
    }
    pstatstg->type = STGTY_STORAGE;
    pstatstg->mtime = m_work->mtime;
    pstatstg->ctime = m_work->ctime;
    pstatstg->grfMode = m_mode;
    pstatstg->clsid = m_work->clsid;
    pstatstg->grfStateBits = m_work->stateBits;
    return S_OK;
}

// --- Files ---------------------------------------------------------------------------------------

HRESULT CheckRootMode(DWORD mode)
{
    HRESULT hr = CheckMode(mode);
    if (FAILED(hr))
        return hr;
    if (mode & (STGM_CONVERT | STGM_PRIORITY | STGM_SIMPLE))
        return STG_E_INVALIDFLAG;
    // A direct-mode writer must be alone: nobody could make sense of its half-done changes.
    if (!(mode & STGM_TRANSACTED) && CanWrite(mode) && (mode & kShareMask) != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// Opens the file at path and takes this open's share locks on it. A commit elsewhere may
// rename a new version over the path between our open and our locks; then the locks sit on
// a version nobody will see again, so the open starts over on the new one.
HRESULT OpenShared(const std::string& path, int flags, DWORD mode, std::shared_ptr<FileImage>& out)
{
    for (int attempt = 0;; ++attempt) {
        auto image = std::make_shared<FileImage>();
        image->fd = os::Open(path.c_str(), flags);
        if (image->fd < 0)
            return FromErrno(errno);
        struct stat st {
        }, now {};
        if (os::Fstat(image->fd, &st) != 0)
            return STG_E_READFAULT;
        if (!S_ISREG(st.st_mode))
            return STG_E_ACCESSDENIED;
        const HRESULT hr = AcquireShare(image->fd, mode, path, false);
        if (FAILED(hr))
            return hr;
        if (os::Fstat(image->fd, &st) != 0) // a rollback may have changed the length
            return STG_E_READFAULT;
        const bool current = os::Stat(path.c_str(), &now) == 0 && now.st_ino == st.st_ino
            && now.st_dev == st.st_dev;
        if (current || attempt >= 10) {
            image->fileSize = static_cast<std::uint64_t>(st.st_size);
            out = std::move(image);
            return S_OK;
        }
    }
}

std::string MakeTempPath(int& fd)
{
    static std::atomic<unsigned> counter { 0 };
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(
            name, sizeof name, "/~stg%d_%u.tmp", static_cast<int>(getpid()), counter.fetch_add(1));
        std::string path = folder + name;
        fd = os::Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    fd = -1;
    return {};
}

} // namespace

HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    HRESULT hr = CheckRootMode(grfMode);
    if (FAILED(hr))
        return hr;
    auto file = std::make_shared<FileCtx>();
    file->mode = grfMode & ~(STGM_CREATE | STGM_DELETEONRELEASE);
    int fd = -1;
    bool madeHere = false;
    if (!pwcsName) {
        file->path = MakeTempPath(fd);
        if (fd < 0)
            return STG_E_TOOMANYOPENFILES;
        madeHere = true;
    } else {
        std::u16string wide;
        for (const OLECHAR* p = pwcsName; *p; ++p)
            wide.push_back(*p);
        if (wide.empty())
            return STG_E_INVALIDNAME;
        file->path = Utf8FromUtf16(wide);
        fd = os::Open(file->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            madeHere = true;
        } else if (errno == EEXIST) {
            if (!(grfMode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
        } else {
            return errno == ENOENT ? STG_E_PATHNOTFOUND : FromErrno(errno);
        }
    }
    std::shared_ptr<FileImage> image;
    if (madeHere) {
        image = std::make_shared<FileImage>();
        image->fd = fd;
        hr = AcquireShare(fd, file->mode, file->path, true);
    } else {
        hr = OpenShared(file->path, O_RDWR | O_CLOEXEC, file->mode, image);
    }
    if (FAILED(hr)) {
        if (madeHere)
            os::Unlink(file->path.c_str());
        return hr;
    }
    file->image = image;
    file->deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
    auto root = std::make_shared<Entry>();
    root->type = STGTY_STORAGE;
    root->mtime = Now();
    hr = file->WriteVersion(*root);
    if (FAILED(hr)) {
        file->deleteOnRelease = false;
        if (madeHere)
            os::Unlink(file->path.c_str());
        return hr;
    }
    try {
        *ppstgOpen = new CStorage(file, std::move(root), file->mode);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
    SNB snbExclude, DWORD, IStorage** ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    if (pstgPriority || snbExclude)
        return STG_E_INVALIDFUNCTION;
    HRESULT hr = CheckRootMode(grfMode);
    if (FAILED(hr))
        return hr;
    if (grfMode & STGM_CREATE)
        return STG_E_INVALIDFLAG;
    std::u16string wide;
    for (const OLECHAR* p = pwcsName; *p; ++p)
        wide.push_back(*p);
    auto file = std::make_shared<FileCtx>();
    file->path = Utf8FromUtf16(wide);
    file->mode = grfMode & ~STGM_DELETEONRELEASE;
    std::shared_ptr<FileImage> image;
    hr = OpenShared(
        file->path, (CanWrite(grfMode) ? O_RDWR : O_RDONLY) | O_CLOEXEC, file->mode, image);
    if (FAILED(hr))
        return hr;
    std::shared_ptr<Entry> root;
    hr = cfb::Load(image, root);
    if (FAILED(hr))
        return hr;
    file->image = std::move(image);
    file->deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
    try {
        *ppstgOpen = new CStorage(file, std::move(root), file->mode);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT StgIsStorageFile(const OLECHAR* pwcsName)
{
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    std::u16string wide;
    for (const OLECHAR* p = pwcsName; *p; ++p)
        wide.push_back(*p);
    const std::string path = Utf8FromUtf16(wide);
    const int fd = os::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FromErrno(errno);
    BYTE head[8] = {};
    const ssize_t got = os::PReadAll(fd, head, sizeof head, 0);
    os::Close(fd);
    static const BYTE kSignature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    if (got < 0)
        return STG_E_READFAULT;
    return got == 8 && std::memcmp(head, kSignature, 8) == 0 ? S_OK : S_FALSE;
}
