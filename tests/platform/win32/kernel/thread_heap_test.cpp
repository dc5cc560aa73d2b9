// tests/platform/win32/kernel/thread_heap_test.cpp
//
// ReserveThreadHeap: after it, a thread's small allocations up to the reserve leave the
// protection of its heap as it was (no system call each), and the memory is not kept. Only
// the C library's own allocator has thread heaps to watch: under a sanitizer's allocator the
// test says so and stops.
#include "platform/win32/kernel/thread_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)                            \
    || __has_feature(memory_sanitizer)
#define GLIMMORA_TEST_OTHER_ALLOCATOR 1
#endif
#endif

namespace {

// The mapping of this process that holds p, from /proc/self/maps: its end and whether it is
// writable; {0, false} when none holds it.
struct Mapping {
    std::uintptr_t end = 0;
    bool writable = false;
};

Mapping MappingOf(const void* p)
{
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range, perms;
        in >> range >> perms;
        const size_t dash = range.find('-');
        const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (at >= start && at < end)
            return { end, perms.size() > 1 && perms[1] == 'w' };
    }
    return {};
}

// Allocates bytes in blocks of 200 on the calling thread, looking at the mapping that holds
// the newest block every 64 KB: how often its writable end moved (without a reserve, about
// once a look). The blocks are freed.
[[maybe_unused]] int HeapGrowthsWhileAllocating(std::size_t bytes)
{
    std::vector<void*> blocks;
    blocks.reserve(bytes / 200 + 1);
    int moves = 0;
    blocks.push_back(std::malloc(200));
    Mapping last = MappingOf(blocks.back());
    while (blocks.size() * 200 < bytes) {
        blocks.push_back(std::malloc(200));
        if (blocks.size() % 328 == 0) { // 64 KB
            const Mapping now = MappingOf(blocks.back());
            if (now.end != last.end || !now.writable)
                ++moves;
            last = now;
        }
    }
    for (void* b : blocks)
        std::free(b);
    return moves;
}

} // namespace

TEST(ThreadHeap, ReservedHeapGrowsWithoutChangingItsProtection)
{
#ifdef GLIMMORA_TEST_OTHER_ALLOCATOR
    GTEST_SKIP() << "a sanitizer's allocator has no thread heaps of the C library";
#else
    // On a thread of its own, which has a heap of its own (or one an ended thread left, which
    // may be writable further already): the reserve is writable at once, and 3 MB of small
    // blocks then never move the writable end.
    std::uintptr_t first = 0, end = 0;
    int moves = -1;
    std::thread([&] {
        glimmora::ReserveThreadHeap(4u << 20);
        void* probe = std::malloc(200);
        first = reinterpret_cast<std::uintptr_t>(probe);
        end = MappingOf(probe).end;
        moves = HeapGrowthsWhileAllocating(3u << 20);
        std::free(probe);
    }).join();
    EXPECT_GE(end - first, std::uintptr_t { 3u << 20 });
    EXPECT_EQ(moves, 0);
#endif
}

TEST(ThreadHeap, ReserveKeepsNoMemory)
{
#ifdef GLIMMORA_TEST_OTHER_ALLOCATOR
    GTEST_SKIP() << "a sanitizer's allocator keeps freed blocks in quarantine";
#endif
    // A reserve far beyond what the thread then uses costs no resident memory: the process's
    // resident size before and after.
    auto residentKb = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return 0L;
    };
    long before = 0, after = 0;
    std::thread([&] {
        before = residentKb();
        glimmora::ReserveThreadHeap(32u << 20);
        after = residentKb();
    }).join();
    EXPECT_LT(after - before, 2048);
}
