// tests/slideshow/leak_check_test.cpp
//
// The leak check that ends every test process of the address sanitizer's build. The show's
// plug-in catalogue loads the machine's frei0r plug-ins, and some of them load libraries
// whose thread-local data the C library allocates on the heap; the sanitizer's record of such
// a block, made up from the allocator's header when the block started 16 bytes into a page,
// once made the check die at the end of a process whose tests had all passed.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <dlfcn.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIMMORA_TEST_LEAK_CHECK 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

using namespace glimmora::test;

namespace {

#ifdef GLIMMORA_TEST_LEAK_CHECK
// A fresh process: loads the module, has its thread-local block for this thread start 16
// bytes into a page (the heap's 16-byte blocks are taken until the next one would start
// there), then runs the leak check. 0: the check found nothing; 1: it found leaks; 2: the
// module did not load; 3: the block is not where it was put. A check that dies ends the
// process with the sanitizer's own code.
int LeakCheckOverAThreadLocalBlock(const std::string& module)
{
    void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* slot
        = library ? reinterpret_cast<void* (*)()>(dlsym(library, "ThreadLocalSlot")) : nullptr;
    if (!slot)
        return 2;
    // Held here for the rest of the process, so they are no leak.
    static void* taken[8192];
    uintptr_t previous = 0;
    for (void*& block : taken) {
        block = std::malloc(16);
        const uintptr_t at = reinterpret_cast<uintptr_t>(block);
        const uintptr_t step = at - previous;
        previous = at;
        if (step <= 64 && (at + step) % 4096 == 16)
            break;
    }
    if (reinterpret_cast<uintptr_t>(slot()) % 4096 != 16)
        return 3;
    return __lsan_do_recoverable_leak_check();
}
GLIMMORA_CHILD_ROLE(leak_check_over_a_thread_local_block, LeakCheckOverAThreadLocalBlock);
#endif

} // namespace

TEST(LeakCheck, AThreadLocalBlockStartingSixteenBytesIntoAPageIsScannedLikeAnyOther)
{
#ifndef GLIMMORA_TEST_LEAK_CHECK
    GTEST_SKIP() << "the leak check runs in the address sanitizer's build";
#else
    const std::string module
        = std::filesystem::read_symlink("/proc/self/exe").parent_path().string()
        + "/thread-local-probe/thread_local_probe.so";
    const int pid = StartChildRole("leak_check_over_a_thread_local_block", module);
    ASSERT_GT(pid, 0);
    const int code = WaitForChild(pid);
    ASSERT_NE(code, 2) << module << " did not load";
    ASSERT_NE(code, 3) << "the thread-local block did not land 16 bytes into a page";
    EXPECT_EQ(code, 0) << "the leak check did not come through (its output is above)";
#endif
}
