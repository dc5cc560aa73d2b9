// platform/win32/kernel/change_notification.cpp
//
// One inotify descriptor and one reader thread per handle. The thread sleeps in poll() on
// the inotify descriptor and a stop eventfd; each batch of events that passes the filter
// marks the object signalled (under the kernel state lock) and wakes the waiters. With a
// subtree, every folder gets its own watch, and a folder created (or moved in) later is
// watched as soon as its creation is read; anything created inside it before the watch was
// added is found by walking it then, and counts as a change.
#include "platform/win32/kernel/change_notification.h"

#include "platform/win32/kernel/file.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/os_calls.h"
#include "platform/win32/kernel/system.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace glimmora {

namespace {

constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME
    | FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// filter bit                      inotify events it needs
uint32_t InotifyMaskFor(DWORD filter, bool subtree)
{
    uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
        mask |= kNameEvents;
    if (filter & (FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE))
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    if (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES)
        mask |= IN_ATTRIB;
    if (subtree)
        mask |= IN_CREATE | IN_MOVED_TO; // to watch new folders, whatever the filter
    return mask;
}

bool EventPassesFilter(uint32_t ev, DWORD filter)
{
    const bool isDir = ev & IN_ISDIR;
    if (ev & (IN_DELETE_SELF | IN_MOVE_SELF))
        return true;
    if (ev & kNameEvents)
        return filter & (isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME);
    if (ev & (IN_MODIFY | IN_CLOSE_WRITE))
        return filter & (FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
    if (ev & IN_ATTRIB)
        return filter & FILE_NOTIFY_CHANGE_ATTRIBUTES;
    return false;
}

class ChangeObject final : public KernelObject {
public:
    ChangeObject(int inotifyFd, int stopFd, DWORD filter, bool subtree)
        : m_inotify(inotifyFd)
        , m_stop(stopFd)
        , m_filter(filter)
        , m_subtree(subtree)
    {
    }
    ~ChangeObject() override
    {
        Stop();
        close(m_inotify);
        close(m_stop);
    }
    const char* KindName() const override { return "change notification"; }
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) override { return m_signalled; }
    void OnLastHandleClosed() override { Stop(); }

    // Adds a watch on folder (and, with a subtree, on every folder below). Returns false
    // with errno only when folder itself cannot be watched.
    bool Watch(const std::string& folder)
    {
        int wd = inotify_add_watch(m_inotify, folder.c_str(), InotifyMaskFor(m_filter, m_subtree));
        if (wd < 0)
            return false;
        m_folders[wd] = folder;
        if (!m_subtree)
            return true;
        if (DIR* dir = opendir(folder.c_str())) {
            while (struct dirent* e = readdir(dir)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                    continue;
                std::string child = folder + "/" + e->d_name;
                struct stat st;
                if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    Watch(child);
            }
            closedir(dir);
        }
        return true;
    }

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }

    void Rearm()
    {
        auto lock = KernelStateLock();
        m_signalled = false;
    }

private:
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        uint64_t one = 1;
        (void)!write(m_stop, &one, sizeof one);
        m_thread.join();
    }

    void Signal()
    {
        {
            auto lock = KernelStateLock();
            m_signalled = true;
        }
        KernelStateChanged();
    }

    void Run()
    {
        alignas(struct inotify_event) char buf[16 * 1024];
        for (;;) {
            struct pollfd fds[2] = { { m_inotify, POLLIN, 0 }, { m_stop, POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            ssize_t n = read(m_inotify, buf, sizeof buf);
            if (n <= 0)
                continue;
            bool changed = false;
            for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                if (ev->mask & IN_Q_OVERFLOW) {
                    changed = true; // events were lost; something surely changed
                    continue;
                }
                if (ev->mask & IN_IGNORED) {
                    m_folders.erase(ev->wd);
                    continue;
                }
                if (EventPassesFilter(ev->mask, m_filter))
                    changed = true;
                if (m_subtree && (ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO))
                    && ev->len > 0) {
                    auto it = m_folders.find(ev->wd);
                    if (it != m_folders.end())
                        changed |= WatchNewFolder(it->second + "/" + ev->name);
                }
            }
            if (changed)
                Signal();
        }
    }

    // A folder that appeared below: watch it and everything in it. Entries already in it
    // were made before the watch existed, so they count as changes themselves.
    bool WatchNewFolder(const std::string& folder)
    {
        Watch(folder);
        bool hasEntries = false;
        if (DIR* dir = opendir(folder.c_str())) {
            while (struct dirent* e = readdir(dir)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    hasEntries = true;
            }
            closedir(dir);
        }
        return hasEntries
            && (m_filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME));
    }

    int m_inotify; // owned
    int m_stop; // owned eventfd; written to stop the thread
    DWORD m_filter; // FILE_NOTIFY_CHANGE_* bits
    bool m_subtree; // watch every folder below
    bool m_signalled = false; // guarded by KernelStateLock()
    std::unordered_map<int, std::string> m_folders; // watch -> folder; reader thread only
                                                    // once started
    std::thread m_thread; // the reader
};

} // namespace

} // namespace glimmora

using namespace glimmora;

HANDLE FindFirstChangeNotification(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter)
{
    if (!lpPathName || !*lpPathName || (dwNotifyFilter & kKnownFilters) == 0
        || (dwNotifyFilter & ~kKnownFilters) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (stat(lpPathName, &st) != 0) {
        SetLastError(Win32ErrorForPath(errno, lpPathName));
        return INVALID_HANDLE_VALUE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return INVALID_HANDLE_VALUE;
    }
    int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    int stopFd = eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        close(inotifyFd);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder = lpPathName;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    auto change = std::make_shared<ChangeObject>(inotifyFd, stopFd, dwNotifyFilter, bWatchSubtree);
    if (!change->Watch(folder)) {
        // ENOSPC here is the per-user watch limit, not a full disk.
        SetLastError(errno == ENOSPC ? ERROR_NOT_ENOUGH_MEMORY : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    change->Start();
    HANDLE h = InsertHandle(change);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

BOOL FindNextChangeNotification(HANDLE hChangeHandle)
{
    auto change = LookupHandleAs<ChangeObject>(hChangeHandle);
    if (!change) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    change->Rearm();
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE hChangeHandle)
{
    if (!LookupHandleAs<ChangeObject>(hChangeHandle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hChangeHandle);
}
