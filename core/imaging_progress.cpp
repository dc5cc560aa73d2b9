// core/imaging_progress.cpp
//
// One lock guards the map and every callback call, so reports of different threads are
// serialised: a callback must not wait for another thread that reports progress.
#include "core/imaging_progress.h"

#include "platform/imaging/kit_file.h"
#include "platform/win32/kernel/kernel.h"

#include <mutex>
#include <unordered_map>

namespace {

struct ProgressEntry {
    ImagingProgressCallback callback;
    DWORD userData;
    int minimum;
    int maximum;
    KitStatusCallback previous; // the thread's kit callback before it registered
};

int RouteKitReport(int percent)
{
    return ReportImagingProgress(percent);
}

struct ProgressRegistry {
    std::recursive_mutex lock;
    std::unordered_map<DWORD, ProgressEntry> entries { 17 };
};

ProgressRegistry& Registry()
{
    static ProgressRegistry registry;
    return registry;
}

} // namespace

BOOL RegisterImagingProgress(ImagingProgressCallback callback, DWORD userData, BOOL replace)
{
    if (!callback)
        return FALSE;
    ProgressRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    const DWORD thread = GetCurrentThreadId();
    if (!replace && registry.entries.count(thread))
        return FALSE;
    // The kit's callback is the thread's own: the router goes in for this thread only, and
    // what it replaces comes back when this thread unregisters.
    auto found = registry.entries.find(thread);
    const KitStatusCallback previous = found != registry.entries.end()
        ? found->second.previous
        : KitSetStatusCallback(RouteKitReport);
    registry.entries[thread] = ProgressEntry { callback, userData, 0, 100, previous };
    return TRUE;
}

BOOL UnregisterImagingProgress()
{
    ProgressRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    auto found = registry.entries.find(GetCurrentThreadId());
    if (found == registry.entries.end())
        return FALSE;
    KitSetStatusCallback(found->second.previous);
    registry.entries.erase(found);
    if (registry.entries.empty())
        registry.entries = std::unordered_map<DWORD, ProgressEntry>(17);
    return TRUE;
}

BOOL SetImagingProgressRange(int minimum, int maximum)
{
    ProgressRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    auto found = registry.entries.find(GetCurrentThreadId());
    if (found == registry.entries.end())
        return FALSE;
    found->second.minimum = minimum;
    found->second.maximum = maximum;
    return TRUE;
}

BOOL HasImagingProgress()
{
    ProgressRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    return registry.entries.count(GetCurrentThreadId()) ? TRUE : FALSE;
}

int ReportImagingProgress(int percent)
{
    ProgressRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    auto found = registry.entries.find(GetCurrentThreadId());
    if (found == registry.entries.end())
        return -100;
    const ProgressEntry& entry = found->second;
    const int value = ((entry.maximum - entry.minimum) * percent + 50) / 100 + entry.minimum;
    return entry.callback(value, entry.userData);
}
