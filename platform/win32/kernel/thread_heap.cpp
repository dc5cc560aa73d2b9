// platform/win32/kernel/thread_heap.cpp
//
// ReserveThreadHeap: blocks allocated and freed at once on the calling thread; MakeResident:
// the pages of a range made present in one call.
#include "platform/win32/kernel/thread_heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it with EINVAL
#endif

namespace glimmora {

void ReserveThreadHeap(std::size_t bytes, std::size_t resident)
{
    // Blocks under the size the C library maps apart (128 KB at least), so that they come
    // from this thread's heap, which each one extends; freed together they become the free
    // top of that heap, whose pages are given back while it stays writable, so that later
    // growth up to there changes no protection. Each block touches only its header's page.
    constexpr std::size_t kBlock = 120 * 1024;
    void* blocks[256];
    std::size_t n = 0;
    for (std::size_t got = 0; got < bytes && n < std::size(blocks); got += kBlock) {
        blocks[n] = std::malloc(kBlock);
        if (!blocks[n])
            break;
        ++n;
    }
    // Without a reserve to make, one block shows where the heap's top is.
    if (n == 0 && resident > 0 && (blocks[0] = std::malloc(kBlock)) != nullptr)
        n = 1;
    if (n == 0)
        return;
    // The blocks lie one after the other from the heap's top as it was (a heap with a free
    // block that large in it gives that first: it is then made resident instead, which
    // costs the same and is used the same way).
    std::uintptr_t first = reinterpret_cast<std::uintptr_t>(blocks[0]);
    std::uintptr_t end = first + kBlock;
    for (std::size_t i = 0; i < n; ++i) {
        first = std::min(first, reinterpret_cast<std::uintptr_t>(blocks[i]));
        end = std::max(end, reinterpret_cast<std::uintptr_t>(blocks[i]) + kBlock);
    }
    for (std::size_t i = 0; i < n; ++i)
        std::free(blocks[i]);
    // After the free: freeing gave the pages back, and the heap stays writable over them (as
    // far as this or an earlier reserve made it so; past that the heap is not writable yet,
    // and the pages are left to be made as the heap grows).
    if (resident > 0)
        MakeResident(reinterpret_cast<void*>(first), resident);
}

void MakeResident(void* start, std::size_t bytes)
{
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t from = (at + page - 1) & ~(page - 1);
    const std::uintptr_t to = (at + bytes) & ~(page - 1);
    if (!start || to <= from)
        return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

} // namespace glimmora
