// imagefile/kit_guards.cpp
//
// The guarded loads. The plain file load also names its path as the thread's raw fax load
// path for the length of the call, so a headerless fax file finds its remembered parameters.
#include "imagefile/kit_guards.h"

#include "imagefile/kit_page.h"
#include "imagefile/raw_fax_params.h"

namespace {

// Runs kit loads inside a catch-all, so a thrown exception comes back in the same int as the kit's
// own results. The loads copy the calling thread's page and resolutions into a local through
// CurrentKitLoadOptions before the call, and a caller's own options, where a function takes them,
// replace that copy. The two plain loads also set the thread's raw fax path first and clear it
// last. That clearing is reached because Guard returns normally even when the kit throws.
template <typename Call> int Guard(Call call)
{
    try {
        return call();
    } catch (...) {
        return kResultException;
    }
}

} // namespace

int GuardedLoadFile(LPCTSTR path, KitBitmap* bitmap, int bits, int order, DWORD flags,
    KitLoadCallback callback, void* callbackData, const KitLoadOptions* options)
{
    const KitLoadOptions current = CurrentKitLoadOptions();
    // Capturing by reference is sound because Guard runs the lambda before it returns, while the
    // parameters and the options copy are still alive.
    return Guard([&] {
        return KitLoadFile(path, bitmap, bits, order, flags, callback, callbackData,
            options ? options : &current, nullptr);
    });
}

int GuardedLoadFilePlain(LPCTSTR path, KitBitmap* bitmap, int bits, int order)
{
    SetRawFaxLoadPath(path);
    const KitLoadOptions current = CurrentKitLoadOptions();
    const int result = Guard([&] {
        return KitLoadFile(path, bitmap, bits, order, KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, nullptr,
            nullptr, &current, nullptr);
    });
    // The path goes back to null, not to an earlier value, so a plain load must not run inside
    // another that still needs its own path.
    SetRawFaxLoadPath(nullptr);
    return result;
}

int GuardedLoadSource(KitFileSource& source, KitBitmap* bitmap, int bits, int order,
    KitLoadCallback callback, void* callbackData, const KitLoadOptions* options)
{
    const KitLoadOptions current = CurrentKitLoadOptions();
    return Guard([&] {
        return KitLoadSource(source, bitmap, bits, order, callback, callbackData,
            options ? options : &current, nullptr);
    });
}

int GuardedLoadSourcePlain(
    KitFileSource& source, KitBitmap* bitmap, int bits, int order, const KitLoadOptions* options)
{
    SetRawFaxLoadPath(source.Path().c_str());
    const int result = GuardedLoadSource(source, bitmap, bits, order, nullptr, nullptr, options);
    SetRawFaxLoadPath(nullptr);
    return result;
}

int GuardedLoadMemory(const BYTE* buffer, KitBitmap* bitmap, int bits, int order, DWORD flags,
    KitLoadCallback callback, void* callbackData, size_t length)
{
    const KitLoadOptions current = CurrentKitLoadOptions();
    return Guard([&] {
        return KitLoadMemory(
            buffer, length, bitmap, bits, order, flags, callback, callbackData, &current, nullptr);
    });
}

int GuardedLoadFileAtOffset(HANDLE file, LONGLONG offset, DWORD length, KitBitmap* bitmap, int bits,
    int order, DWORD flags, KitLoadCallback callback, void* callbackData)
{
    const KitLoadOptions current = CurrentKitLoadOptions();
    return Guard([&] {
        return KitLoadFileOffset(file, offset, length, bitmap, bits, order, flags, callback,
            callbackData, &current, nullptr);
    });
}
