// core/imaging_progress.cpp
//
// The per-thread progress registry behind the kit's single status callback.
#include "core/imaging_progress.h"

#include "platform/win32/kernel/sync.h"
#include "platform/win32/kernel/thread.h"

#include <atomic>
#include <unordered_map>

namespace {

struct Entry {
    ImagingProgressCallback callback;
    DWORD userData;
    int min;
    int max;
};

struct Registry {
    Registry() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock; // the map and every call of a callback
    std::unordered_map<DWORD, Entry> entries; // by thread id
    KitStatusCallback previous = nullptr; // the kit's callback before the first registration
};

Registry& R()
{
    static Registry* registry = new Registry; // reports may come while the process ends
    return *registry;
}

std::atomic<KitStatusCallback> g_kitCallback { nullptr };

class Lock {
public:
    Lock() { EnterCriticalSection(&R().lock); }
    ~Lock() { LeaveCriticalSection(&R().lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

} // namespace

KitStatusCallback SetKitStatusCallback(KitStatusCallback callback)
{
    return g_kitCallback.exchange(callback);
}

KitStatusCallback GetKitStatusCallback()
{
    return g_kitCallback.load();
}

BOOL RegisterImagingProgress(ImagingProgressCallback callback, DWORD userData, BOOL replace)
{
    if (!callback)
        return FALSE;
    Lock lock;
    auto& entries = R().entries;
    const DWORD thread = GetCurrentThreadId();
    if (entries.count(thread) && !replace)
        return FALSE;
    const bool first = entries.empty();
    entries[thread] = Entry { callback, userData, 0, 100 };
    KitStatusCallback replaced = SetKitStatusCallback(&ReportImagingProgress);
    if (first)
        R().previous = replaced;
    return TRUE;
}

BOOL UnregisterImagingProgress()
{
    Lock lock;
    auto& entries = R().entries;
    auto it = entries.find(GetCurrentThreadId());
    if (it == entries.end())
        return FALSE;
    if (entries.size() == 1) {
        SetKitStatusCallback(R().previous);
        R().previous = nullptr;
    }
    entries.erase(it);
    if (entries.empty())
        std::unordered_map<DWORD, Entry>().swap(entries); // give the storage back
    return TRUE;
}

BOOL SetImagingProgressRange(int min, int max)
{
    Lock lock;
    auto it = R().entries.find(GetCurrentThreadId());
    if (it == R().entries.end())
        return FALSE;
    it->second.min = min;
    it->second.max = max;
    return TRUE;
}

BOOL HasImagingProgress()
{
    Lock lock;
    return R().entries.count(GetCurrentThreadId()) ? TRUE : FALSE;
}

int ReportImagingProgress(int percent)
{
    Lock lock;
    auto it = R().entries.find(GetCurrentThreadId());
    if (it == R().entries.end())
        return -100;
    const Entry& e = it->second;
    // Computed wide: a range near the int limits must not overflow on the way.
    const long long value = ((static_cast<long long>(e.max) - e.min) * percent + 50) / 100 + e.min;
    return e.callback(static_cast<int>(value), e.userData);
}
