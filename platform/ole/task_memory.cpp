// platform/ole/task_memory.cpp
//
// The task allocator over malloc, with a size cap so that a size read from damaged data
// fails cleanly instead of asking the system for gigabytes.
#include "platform/ole/task_memory.h"

#include <cstdlib>

namespace {

constexpr SIZE_T kMaxTaskBlock = 0x80000000u;

} // namespace

LPVOID CoTaskMemAlloc(SIZE_T cb)
{
    if (cb > kMaxTaskBlock)
        return nullptr;
    return std::malloc(cb ? cb : 1);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb)
{
    if (!pv)
        return CoTaskMemAlloc(cb);
    if (cb == 0) {
        std::free(pv);
        return nullptr;
    }
    if (cb > kMaxTaskBlock)
        return nullptr;
    return std::realloc(pv, cb);
}

void CoTaskMemFree(LPVOID pv)
{
    std::free(pv);
}
