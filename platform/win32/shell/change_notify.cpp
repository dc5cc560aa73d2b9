// platform/win32/shell/change_notify.cpp
//
// The registrations and the notices waiting to be locked, both under one lock of this file
// (g_lock); posting happens outside it, so a listener's thread is never waited for. A notice
// lives from the post until its listener unlocks it; a listener that never does cannot make
// the table grow without end: past kMaxPending the oldest notices not locked are dropped.
#include "platform/win32/shell/change_notify.h"

#include "platform/win32/shell/internal/shell_paths.h"
#include "platform/win32/user/user.h"

#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace glimmora::shell {
namespace {

struct Watch {
    std::string folder; // "" watches everything
    bool recursive;
};

struct Registration {
    HWND window;
    UINT message;
    LONG events;
    std::vector<Watch> watches;
};

struct FreeList {
    void operator()(ITEMIDLIST* p) const { ILFree(p); }
};

struct Notice {
    LONG event;
    std::array<std::unique_ptr<ITEMIDLIST, FreeList>, 2> lists; // the items; null for none
    std::array<PIDLIST_ABSOLUTE, 2> view; // what Lock hands out
    bool locked = false; // handed out by Lock: kept past kMaxPending until Unlock
};

constexpr size_t kMaxPending = 4096;

std::mutex g_lock; // guards everything below
std::map<ULONG, Registration> g_registrations;
std::map<UINT_PTR, Notice> g_pending; // by lock handle, oldest first
ULONG g_nextRegistration = 1;
UINT_PTR g_nextNotice = 1;

bool Watches(const Watch& watch, const std::string& item)
{
    if (watch.folder.empty())
        return true;
    if (watch.recursive)
        return IsSameOrBelow(item, watch.folder);
    return item == watch.folder || ParentPath(item) == watch.folder;
}

bool Wants(const Registration& r, LONG event, const std::array<std::string, 2>& items)
{
    if (!(r.events & event))
        return false;
    if (items[0].empty() && items[1].empty())
        return true; // a notice about no item (associations changed) goes to everyone
    for (const Watch& watch : r.watches) {
        for (const std::string& item : items) {
            if (!item.empty() && Watches(watch, item))
                return true;
        }
    }
    return false;
}

std::string ItemPath(UINT kind, LPCVOID item)
{
    if (!item)
        return {};
    if (kind == SHCNF_IDLIST)
        return PathFromItemIdList(static_cast<PCIDLIST_ABSOLUTE>(item));
    if (kind != SHCNF_PATHA)
        return {};
    const char* text = static_cast<const char*>(item);
    return *text ? AbsolutePath(text) : std::string();
}

} // namespace
} // namespace glimmora::shell

using namespace glimmora::shell;

void SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2)
{
    try {
        UINT kind = uFlags & SHCNF_TYPE;
        std::array<std::string, 2> items { ItemPath(kind, dwItem1), ItemPath(kind, dwItem2) };
        struct Post {
            HWND window;
            UINT message;
            UINT_PTR handle;
        };
        std::vector<Post> posts;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            for (const auto& [id, r] : g_registrations) {
                if (!Wants(r, wEventId, items))
                    continue;
                UINT_PTR handle = g_nextNotice++;
                Notice& notice = g_pending[handle];
                notice.event = wEventId;
                for (size_t i = 0; i < 2; ++i) {
                    if (!items[i].empty())
                        notice.lists[i].reset(ItemIdListFromPath(items[i]));
                    notice.view[i] = notice.lists[i].get();
                }
                posts.push_back({ r.window, r.message, handle });
            }
            for (auto it = g_pending.begin();
                 g_pending.size() > kMaxPending && it != g_pending.end();)
                it = it->second.locked ? std::next(it) : g_pending.erase(it);
        }
        DWORD pid = DWORD(getpid());
        for (const Post& post : posts) {
            if (!PostMessage(post.window, post.message, WPARAM(post.handle), LPARAM(pid))) {
                std::lock_guard<std::mutex> guard(g_lock);
                g_pending.erase(post.handle);
            }
        }
    } catch (...) {
        // A notice that cannot be built is dropped: the sender's change is done either way.
    }
}

ULONG SHChangeNotifyRegister(
    HWND hwnd, int, LONG fEvents, UINT wMsg, int cEntries, const SHChangeNotifyEntry* pshcne)
{
    if (!IsWindow(hwnd) || wMsg == 0 || cEntries < 0 || (cEntries > 0 && !pshcne))
        return 0;
    try {
        Registration r { hwnd, wMsg, fEvents, {} };
        for (int i = 0; i < cEntries; ++i) {
            PCIDLIST_ABSOLUTE folder = pshcne[i].pidl;
            bool everything = !folder || ILGetSize(folder) == sizeof(USHORT);
            std::string path = everything ? std::string() : PathFromItemIdList(folder);
            if (!everything && path.empty())
                return 0; // a damaged list, or a virtual folder no file lies in
            r.watches.push_back({ path, pshcne[i].fRecursive != FALSE });
        }
        if (cEntries == 0)
            r.watches.push_back({ {}, true });
        std::lock_guard<std::mutex> guard(g_lock);
        ULONG id = g_nextRegistration++;
        g_registrations[id] = std::move(r);
        return id;
    } catch (...) {
        return 0;
    }
}

BOOL SHChangeNotifyDeregister(ULONG ulID)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_registrations.erase(ulID) ? TRUE : FALSE;
}

HANDLE SHChangeNotification_Lock(
    HANDLE hChange, DWORD dwProcId, PIDLIST_ABSOLUTE** pppidl, LONG* plEvent)
{
    if (dwProcId != DWORD(getpid()))
        return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_pending.find(reinterpret_cast<UINT_PTR>(hChange));
    if (found == g_pending.end())
        return nullptr;
    found->second.locked = true;
    if (pppidl)
        *pppidl = found->second.view.data();
    if (plEvent)
        *plEvent = found->second.event;
    return hChange;
}

BOOL SHChangeNotification_Unlock(HANDLE hLock)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_pending.erase(reinterpret_cast<UINT_PTR>(hLock)) ? TRUE : FALSE;
}
