// platform/win32/user/hot_key.cpp
//
// Hot keys. A combination is held among all processes of the user by an exclusive lock on a
// file named after it in the runtime folder, so a second program cannot take Ctrl+F12 from
// the first; the system drops the lock when the holder ends.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace glimmora::user {

namespace {

// Sets lockFd to -1 after closing, so a second call on the same record closes nothing. A record
// holds -1 from the start when RegisterHotKey got no lock file.
void ReleaseHotKey(HotKey& k)
{
    if (k.lockFd >= 0)
        close(k.lockFd); // also drops the lock
    k.lockFd = -1;
}

} // namespace

void DropWindowHotKeysLocked(HWND hwnd)
{
    // Takes no lock of its own: RegisterHotKey and UnregisterHotKey touch hotKeys under Lock(), so
    // the caller must already hold it.
    auto& keys = UserState().hotKeys;
    for (auto& k : keys) {
        if (k.hwnd != hwnd)
            continue;
        ReleaseHotKey(k);
        display::CurrentDisplay().HotKeyChanged(k.modifiers, k.vk, false);
    }
    // Erasing waits until the loop is done, as it would invalidate the loop's iterators.
    keys.erase(std::remove_if(
                   keys.begin(), keys.end(), [hwnd](const HotKey& k) { return k.hwnd == hwnd; }),
        keys.end());
}

} // namespace glimmora::user

using namespace glimmora::user;

BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk)
{
    auto q = CurrentQueue();
    // MOD_NOREPEAT and unknown bits fall away here, so 0x4002 and 0x0002 give one file name and
    // count as one combination.
    UINT modifiers = fsModifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN);
    if (vk == 0 || vk > 0xFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string folder = glimmora::RuntimeHome();
    int fd = -1;
    if (!folder.empty()) {
        std::string path
            = folder + "/hotkey-" + std::to_string(modifiers) + "-" + std::to_string(vk) + ".lock";
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The lock belongs to the open file, not to the process, so a second open in this same
        // process is refused too. LOCK_NB makes it fail at once instead of waiting for the holder.
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    auto lock = Lock();
    if (hWnd) {
        auto w = FindLocked(hWnd);
        if (!w || w->threadId != q->threadId) {
            if (fd >= 0)
                close(fd);
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return FALSE;
        }
    }
    for (const HotKey& k : UserState().hotKeys) {
        // An id is unique within its window or, without a window, within the registering thread.
        // The combination must be new to the whole process, which also covers keys held without a
        // lock file.
        if ((k.hwnd == hWnd && k.id == id && (hWnd || k.threadId == q->threadId))
            || (k.modifiers == modifiers && k.vk == vk)) {
            if (fd >= 0)
                close(fd);
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    UserState().hotKeys.push_back(HotKey { hWnd, id, modifiers, vk, q->threadId, fd });
    glimmora::display::CurrentDisplay().HotKeyChanged(modifiers, vk, true);
    return TRUE;
}

BOOL UnregisterHotKey(HWND hWnd, int id)
{
    DWORD self = GetCurrentThreadId();
    auto lock = Lock();
    auto& keys = UserState().hotKeys;
    auto it = std::find_if(keys.begin(), keys.end(), [&](const HotKey& k) {
        return k.hwnd == hWnd && k.id == id && (hWnd || k.threadId == self);
    });
    if (it == keys.end()) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    if (it->lockFd >= 0)
        close(it->lockFd);
    // The display is told before the erase, which invalidates the iterator.
    glimmora::display::CurrentDisplay().HotKeyChanged(it->modifiers, it->vk, false);
    keys.erase(it);
    return TRUE;
}
