// imagefile/raw_fax_params.cpp
//
// One lock for the cache's two maps (parameters by path, load path by thread); it is never
// held together with another lock.
#include "imagefile/raw_fax_params.h"

#include "platform/afx/cstring.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Makes the key for both maps. Only case is folded, so a relative and a full path to one file are
// different keys.
std::string LowerPath(LPCTSTR path)
{
    CString lower(path);
    lower.MakeLower();
    return lower.StdString();
}

struct RawFaxCache {
    std::mutex lock;
    std::map<std::string, RawFaxParams> byPath;
    std::map<std::thread::id, std::string> currentPath;
};

RawFaxCache& TheRawFaxCache()
{
    static RawFaxCache cache;
    return cache;
}

// The kit's question in its own form.
int AnswerKit(void* argument, DWORD* words)
{
    // Zeroed first because all eight words are copied out below: with nothing remembered the kit
    // receives zeros.
    RawFaxParams params {};
    const int result = SupplyRawFaxParams(argument, &params);
    std::memcpy(words, params.words, sizeof(params.words));
    return result;
}

} // namespace

HRESULT RememberRawFaxParams(LPCTSTR path, DWORD format, const KitBitmap* bitmap)
{
    if (!path || !*path || !bitmap)
        return static_cast<HRESULT>(0x80070057);
    RawFaxCache& cache = TheRawFaxCache();
    std::lock_guard guard(cache.lock);
    const std::string key = LowerPath(path);
    if (format >= 66 && format <= 68) {
        RawFaxParams params = { { format, static_cast<DWORD>(bitmap->Width),
            static_cast<DWORD>(bitmap->Height), 1, static_cast<DWORD>(bitmap->XResolution),
            static_cast<DWORD>(bitmap->YResolution), 0, 1 } };
        cache.byPath[key] = params;
    } else {
        // Saving another format under this path drops the old entry, so its dimensions cannot
        // answer for the new file.
        cache.byPath.erase(key);
    }
    return 0;
}

HRESULT RenameRawFaxParams(LPCTSTR oldPath, LPCTSTR newPath)
{
    if (!oldPath || !*oldPath || !newPath || !*newPath)
        return static_cast<HRESULT>(0x80070057);
    const std::string from = LowerPath(oldPath);
    const std::string to = LowerPath(newPath);
    // Must come before the erase of the new name, which would otherwise delete the very entry to
    // be moved.
    if (from == to)
        return 1;
    RawFaxCache& cache = TheRawFaxCache();
    std::lock_guard guard(cache.lock);
    // Dropped even when the old name has no entry, since parameters kept under the new name
    // belonged to a different file.
    cache.byPath.erase(to);
    auto found = cache.byPath.find(from);
    if (found != cache.byPath.end()) {
        cache.byPath[to] = found->second;
        cache.byPath.erase(found);
    }
    return 0;
}

HRESULT SetRawFaxLoadPath(LPCTSTR path)
{
    RawFaxCache& cache = TheRawFaxCache();
    std::lock_guard guard(cache.lock);
    if (path) {
        cache.currentPath[std::this_thread::get_id()] = LowerPath(path);
        KitSetRawFaxCallback(AnswerKit);
    } else {
        // Only this thread's entry goes; the callback stays registered, as other threads may still
        // be loading.
        cache.currentPath.erase(std::this_thread::get_id());
    }
    return 0;
}

int SupplyRawFaxParams(void* kitArgument, RawFaxParams* out)
{
    RawFaxCache& cache = TheRawFaxCache();
    std::lock_guard guard(cache.lock);
    // The lookup is by thread, so the question must arrive on the thread that called
    // SetRawFaxLoadPath.
    auto current = cache.currentPath.find(std::this_thread::get_id());
    if (current == cache.currentPath.end() || !out)
        return 1;
    auto found = cache.byPath.find(current->second);
    if (found != cache.byPath.end())
        *out = found->second;
    return 1;
}
