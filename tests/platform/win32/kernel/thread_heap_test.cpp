// tests/platform/win32/kernel/thread_heap_test.cpp
//
// ReserveThreadHeap: after it, a thread's small allocations up to the reserve leave the
// protection of its heap as it was (no system call each), and the memory is not kept unless
// asked to be resident, when allocations within it meet no page fault. MakeResident: the
// whole pages of a range present at once, their contents kept. Only the C library's own
// allocator has thread heaps to watch: under a sanitizer's allocator the test says so and
// stops.
#include "platform/win32/kernel/thread_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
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

namespace {

// Page faults of the calling thread so far.
[[maybe_unused]] long ThreadFaults()
{
    rusage u {};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

} // namespace

TEST(ThreadHeap, ResidentPartTakesAllocationsWithoutFaults)
{
#ifdef GLIMMORA_TEST_OTHER_ALLOCATOR
    GTEST_SKIP() << "a sanitizer's allocator has no thread heaps of the C library";
#else
    // A megabyte of small blocks on a fresh thread: without a resident part each new page
    // of the heap is a fault (some 250); with one as large, next to none.
    const auto faultsAllocating = [](std::size_t resident) {
        long faults = -1;
        std::thread([&] {
            glimmora::ReserveThreadHeap(4u << 20, resident);
            std::vector<void*> blocks;
            blocks.reserve(6000);
            const long before = ThreadFaults();
            for (std::size_t got = 0; got < (1u << 20); got += 200) {
                blocks.push_back(std::malloc(200));
                std::memset(blocks.back(), 1, 200);
            }
            faults = ThreadFaults() - before;
            for (void* b : blocks)
                std::free(b);
        }).join();
        return faults;
    };
    const long without = faultsAllocating(0);
    const long with = faultsAllocating(1280u << 10);
    EXPECT_GT(without, 100);
    EXPECT_LT(with, 16);
#endif
}

TEST(ThreadHeap, MakeResidentKeepsContentsAndLeavesOtherPages)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = 64 * page;
    auto* block = static_cast<unsigned char*>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    block[5 * page + 7] = 42;
    const auto present = [&](std::size_t i) {
        unsigned char v = 0;
        mincore(block + i * page, page, &v);
        return (v & 1) != 0;
    };
    // From inside page 1 to inside page 40: the whole pages 2 to 39 only.
    glimmora::MakeResident(block + page + 100, 39 * page);
    EXPECT_FALSE(present(1));
    for (std::size_t i = 2; i < 40; ++i)
        EXPECT_TRUE(present(i)) << "page " << i;
    EXPECT_FALSE(present(40));
    EXPECT_EQ(block[5 * page + 7], 42);
    EXPECT_EQ(block[6 * page], 0);
    // Nothing to do, and memory that takes no writes: no fault, nothing changed.
    glimmora::MakeResident(nullptr, size);
    glimmora::MakeResident(block + 50 * page + 1, page - 2);
    EXPECT_FALSE(present(50));
    mprotect(block + 48 * page, 16 * page, PROT_READ);
    glimmora::MakeResident(block + 48 * page, 16 * page);
    EXPECT_EQ(block[60 * page], 0);
    munmap(block, size);
}
