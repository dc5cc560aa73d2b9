// platform/win32/kernel/thread_heap.cpp
//
// ReserveThreadHeap: blocks allocated and freed at once on the calling thread.
#include "platform/win32/kernel/thread_heap.h"

#include <cstdlib>
#include <iterator>

namespace glimmora {

void ReserveThreadHeap(std::size_t bytes)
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
    for (std::size_t i = 0; i < n; ++i)
        std::free(blocks[i]);
}

} // namespace glimmora
