// platform/win32/kernel/file_mapping.cpp
//
// Mappings and their views. A mapping object owns a descriptor: shared memory (named), an
// anonymous memory file (unnamed) or a duplicate of a file's descriptor (so the file handle
// may be closed while the mapping lives on). Views are kept in a table keyed by the address
// handed out; each view holds a reference on its mapping, as the original platform keeps a
// mapping alive while views of it exist.
#include "platform/win32/kernel/file_mapping.h"

#include "platform/win32/kernel/file.h"
#include "platform/win32/kernel/named_object.h"
#include "platform/win32/kernel/os_calls.h"
#include "platform/win32/kernel/runtime_home.h"
#include "platform/win32/kernel/system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora {

namespace {

// Builds the Win32 file mapping calls on mmap. CreateFileMapping checks its arguments and gives
// CreateOrOpenNamedObject a factory that picks MapFile, MapMemory or OpenShared, while
// OpenFileMapping uses OpenShared alone. Each of these yields a MappingObject, whose size and
// write permission MapViewOfFile checks before it maps memory and records a View. UnmapViewOfFile
// needs the exact address handed out, whereas FlushViewOfFile also takes an address inside a view.
// The table of views is shared by all threads and is touched only under g_viewsMutex.
class MappingObject final : public NamedKernelObject {
public:
    MappingObject(int fd, ULONGLONG size, bool writable, bool copyOnWrite)
        : m_fd(fd)
        , m_size(size)
        , m_writable(writable)
        , m_copyOnWrite(copyOnWrite)
    {
    }
    ~MappingObject() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    const char* KindName() const override { return "file mapping"; }

    // Unlinking removes only the name: descriptors and views already open on the shared memory
    // keep working. The name is empty unless this object created the shared memory, so a mere
    // opener never removes it, and clearing it makes a second call do nothing.
    void OnNameReleased() override
    {
        if (!m_shmName.empty())
            shm_unlink(m_shmName.c_str());
        m_shmName.clear();
    }

    const int m_fd;
    const ULONGLONG m_size;
    const bool m_writable; // shared writable views allowed
    const bool m_copyOnWrite; // PAGE_WRITECOPY: writable views are private
    std::string m_shmName; // shared memory this process created (removed at release)
};

// The address handed out can lie some bytes past mapBase, but munmap must get the base and full
// length of the mapping, so both are kept here.
struct View {
    void* mapBase; // what mmap returned (page-aligned)
    size_t mapLength;
    std::shared_ptr<MappingObject> mapping;
};

std::mutex g_viewsMutex; // guards Views()
std::map<const void*, View>& Views()
{
    // Allocated once and never deleted, so the table still exists if a view is unmapped while
    // static objects are being destroyed.
    static auto* views = new std::map<const void*, View>;
    return *views;
}

// The shared memory name of a mapping name: the runtime home's hash keeps installations
// (and tests, each with its own home) apart.
std::string ShmName(const std::string& key)
{
    auto fnv = [](const std::string& s) {
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : s)
            hash = (hash ^ c) * 1099511628211ull;
        return hash;
    };
    char prefix[48];
    snprintf(prefix, sizeof prefix, "/glimmora-%016llx-",
        static_cast<unsigned long long>(fnv(RuntimeHome())));
    std::string safe = SafeFileName(key);
    // Keeps the whole name short enough for a file name. The prefix takes 27 characters, so the
    // result is at most 207. A 300-character name is cut to 160 plus a 17-character tail, 177 in
    // all; the tail hashes the full key, so long keys that share their first 160 characters still
    // get different names.
    if (safe.size() > 180) {
        char tail[24];
        snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(fnv(key)));
        safe = safe.substr(0, 160) + tail;
    }
    return prefix + safe;
}

bool IsMapping(const KernelObject& obj)
{
    return dynamic_cast<const MappingObject*>(&obj) != nullptr;
}

// Size of a just-opened shared memory object. Its creator sizes it right after creating it,
// so an opener that comes in between waits a moment for the size to appear.
bool SharedSize(int fd, ULONGLONG& size)
{
    // Size 0 means the creator has not reached its ftruncate yet, since CreateFileMapping refuses
    // a memory mapping of size 0. With 200 tries of 1 ms each, the wait ends after roughly 0.2
    // seconds, for example when the creator died in between.
    for (int tries = 0; tries < 200; ++tries) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            return false;
        if (st.st_size > 0) {
            size = static_cast<ULONGLONG>(st.st_size);
            return true;
        }
        usleep(1000);
    }
    errno = EINVAL;
    return false;
}

// Creates or opens the shared memory behind a named mapping. With create set it tries to be the
// creator first and falls back to opening; without it, a missing name fails with
// ERROR_FILE_NOT_FOUND. existed is set only on the opening path.
std::shared_ptr<NamedKernelObject> OpenShared(
    const std::string& key, bool create, ULONGLONG size, bool writable, bool& existed)
{
    std::string shm = ShmName(key);
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    int fd = -1;
    bool created = false;
    if (create) {
        // O_EXCL makes exactly one process the creator, which decides who sizes the memory and who
        // later unlinks it. It is opened O_RDWR even for a read-only mapping, because ftruncate
        // needs a writable descriptor.
        fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
        // On failure the name must go too, or later openers would find an object that stays at
        // size 0 and wait for it in vain.
        if (created && os::Ftruncate(fd, static_cast<off_t>(size)) != 0) {
            SetLastError(Win32ErrorFromErrno(errno));
            close(fd);
            shm_unlink(shm.c_str());
            return nullptr;
        }
        if (!created && errno != EEXIST) {
            SetLastError(Win32ErrorFromErrno(errno));
            return nullptr;
        }
    }
    if (!created) {
        fd = shm_open(shm.c_str(), flags, 0);
        if (fd < 0) {
            SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
            return nullptr;
        }
        // Replaces the caller's size with the real one, so the bounds checks in MapViewOfFile
        // follow the existing memory. A request for 8192 bytes on an existing 4096-byte object
        // gives a mapping of 4096.
        if (!SharedSize(fd, size)) {
            SetLastError(ERROR_FILE_INVALID);
            close(fd);
            return nullptr;
        }
        existed = true;
    }
    auto mapping = std::make_shared<MappingObject>(fd, size, writable, false);
    if (created)
        mapping->m_shmName = shm;
    return mapping;
}

// Builds a mapping over an open file. The descriptor from the handle is only borrowed; it is
// duplicated last, so the earlier failure returns have nothing to close.
std::shared_ptr<NamedKernelObject> MapFile(HANDLE hFile, ULONGLONG size, DWORD protect)
{
    int fileFd = FileDescriptorOf(hFile);
    if (fileFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool wantWrite = protect == PAGE_READWRITE;
    int mode = fcntl(fileFd, F_GETFL);
    // mmap needs a readable descriptor even for a writable view, so a write-only file is refused
    // for every protection. PAGE_WRITECOPY passes with a read-only file because private pages are
    // never written back.
    if (mode < 0 || (wantWrite && (mode & O_ACCMODE) == O_RDONLY)
        || (mode & O_ACCMODE) == O_WRONLY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    if (fstat(fileFd, &st) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return nullptr;
    }
    ULONGLONG fileSize = static_cast<ULONGLONG>(st.st_size);
    if (size == 0) {
        if (fileSize == 0) {
            SetLastError(ERROR_FILE_INVALID);
            return nullptr;
        }
        size = fileSize;
    } else if (size > fileSize) {
        // Touching pages wholly beyond the end of a file raises SIGBUS, so the file must be at
        // least as long as the mapping. Only PAGE_READWRITE may grow it: a 100-byte file mapped
        // with size 4096 becomes 4096 bytes long, the new part reading as zeros.
        if (!wantWrite) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (os::Ftruncate(fileFd, static_cast<off_t>(size)) != 0) {
            SetLastError(Win32ErrorFromErrno(errno));
            return nullptr;
        }
    }
    int fd = fcntl(fileFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return nullptr;
    }
    return std::make_shared<MappingObject>(fd, size, wantWrite, protect == PAGE_WRITECOPY);
}

std::shared_ptr<NamedKernelObject> MapMemory(ULONGLONG size, DWORD protect)
{
    int fd = memfd_create("glimmora-mapping", MFD_CLOEXEC);
    if (fd < 0 || os::Ftruncate(fd, static_cast<off_t>(size)) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        // The descriptor is closed only after errno has been turned into the last error, since
        // close may change errno. The test is needed because memfd_create itself may be what
        // failed.
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    return std::make_shared<MappingObject>(
        fd, size, protect == PAGE_READWRITE, protect == PAGE_WRITECOPY);
}

// Finds the view that holds p, or null. The caller must hold g_viewsMutex for as long as it uses
// the result, because UnmapViewOfFile erases entries.
const View* FindViewContaining(const void* p)
{
    // upper_bound gives the first view starting after p, so the one before it is the last that
    // starts at or below p. Live views do not overlap, which leaves it as the sole candidate; the
    // range check then rejects a p past its end.
    auto it = Views().upper_bound(p);
    if (it == Views().begin())
        return nullptr;
    --it;
    const View& view = it->second;
    const char* start = static_cast<const char*>(view.mapBase);
    if (p < start || p >= start + view.mapLength)
        return nullptr;
    return &view;
}

} // namespace

} // namespace glimmora

using glimmora::MappingObject;

HANDLE CreateFileMapping(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
    DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName)
{
    DWORD protect = flProtect & 0xFFu; // the SEC_* bits above change nothing here
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ULONGLONG size = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    // off_t is signed, so a larger size would turn negative in the casts passed to Ftruncate.
    if (size > static_cast<ULONGLONG>(INT64_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool memory = hFile == INVALID_HANDLE_VALUE;
    if (memory && size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return glimmora::CreateOrOpenNamedObject(lpName, false, glimmora::IsMapping,
        [&](const std::string& key, bool& existed) -> std::shared_ptr<glimmora::NamedKernelObject> {
            if (!memory)
                return glimmora::MapFile(hFile, size, protect);
            if (key.empty())
                return glimmora::MapMemory(size, protect);
            return glimmora::OpenShared(key, true, size, protect == PAGE_READWRITE, existed);
        });
}

HANDLE OpenFileMapping(DWORD dwDesiredAccess, BOOL, LPCSTR lpName)
{
    bool writable = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    return glimmora::CreateOrOpenNamedObject(lpName, true, glimmora::IsMapping,
        [&](const std::string& key, bool& existed) -> std::shared_ptr<glimmora::NamedKernelObject> {
            // The 0 is a placeholder that OpenShared overwrites with the size of the existing
            // memory.
            return glimmora::OpenShared(key, false, 0, writable, existed);
        });
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
    DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap)
{
    auto mapping = glimmora::LookupHandleAs<MappingObject>(hFileMappingObject);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // FILE_MAP_ALL_ACCESS contains the FILE_MAP_COPY bit, so it is excluded by value; otherwise a
    // full-access view would become private and its writes would never reach the mapping.
    bool copy = (dwDesiredAccess & FILE_MAP_COPY) != 0 && dwDesiredAccess != FILE_MAP_ALL_ACCESS;
    bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    bool read = (dwDesiredAccess & FILE_MAP_READ) != 0;
    if (!copy && !write && !read) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Copy views skip this check: MAP_PRIVATE allows writing to pages even when the descriptor is
    // read-only.
    if (write && !copy && !mapping->m_writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    // The offset is tested first so that the subtraction cannot wrap. An offset equal to the size
    // fails, even with a byte count of 0.
    if (offset >= mapping->m_size || dwNumberOfBytesToMap > mapping->m_size - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    size_t bytes = dwNumberOfBytesToMap ? dwNumberOfBytesToMap
                                        : static_cast<size_t>(mapping->m_size - offset);
    const ULONGLONG page = static_cast<ULONGLONG>(sysconf(_SC_PAGESIZE));
    // mmap accepts only page-aligned offsets, so the mapping starts earlier and the caller's
    // address is moved forward. With 4096-byte pages, offset 5000 and 100 bytes give aligned 4096
    // and lead 904; 1004 bytes are mapped and the view is base + 904.
    ULONGLONG aligned = offset - offset % page;
    size_t lead = static_cast<size_t>(offset - aligned);
    int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
    int flags = copy ? MAP_PRIVATE : MAP_SHARED;
    void* base
        = mmap(nullptr, bytes + lead, prot, flags, mapping->m_fd, static_cast<off_t>(aligned));
    if (base == MAP_FAILED) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    char* view = static_cast<char*>(base) + lead;
    std::lock_guard<std::mutex> lock(glimmora::g_viewsMutex);
    glimmora::Views()[view] = glimmora::View { base, bytes + lead, std::move(mapping) };
    return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress)
{
    glimmora::View view;
    {
        std::lock_guard<std::mutex> lock(glimmora::g_viewsMutex);
        auto it = glimmora::Views().find(lpBaseAddress);
        if (it == glimmora::Views().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        // The entry must leave the table before munmap. Once unmapped, the address can be given to
        // another thread's new view, and a late erase would remove that view's entry.
        glimmora::Views().erase(it);
    }
    munmap(view.mapBase, view.mapLength);
    return TRUE; // the mapping reference in view goes here, outside the lock
}

BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush)
{
    // Held through msync, so UnmapViewOfFile cannot take the view away during the flush.
    std::lock_guard<std::mutex> lock(glimmora::g_viewsMutex);
    const glimmora::View* view = glimmora::FindViewContaining(lpBaseAddress);
    if (!view) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    const char* start = static_cast<const char*>(lpBaseAddress);
    const char* end = static_cast<const char*>(view->mapBase) + view->mapLength;
    size_t bytes = dwNumberOfBytesToFlush;
    if (bytes == 0 || bytes > static_cast<size_t>(end - start))
        bytes = static_cast<size_t>(end - start);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // msync needs a page-aligned start, so it is rounded down and the length grows by the same
    // amount. With 4096-byte pages, 100 bytes at 0x2388 become 1004 bytes from 0x2000.
    uintptr_t from = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
    if (msync(reinterpret_cast<void*>(from), reinterpret_cast<uintptr_t>(start) + bytes - from,
            MS_SYNC)
        != 0) {
        SetLastError(glimmora::Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
