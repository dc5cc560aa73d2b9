// tests/support/test_main.cpp
//
// The main() of every test program: GoogleTest with a listener that gives each test its own
// temporary GLIMMORA_HOME and removes it afterwards.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <unistd.h>

namespace glimmora::test {
void SetUpTempHome();
void TearDownTempHome();
} // namespace glimmora::test

namespace {

// The processors the program was started on, read before the static initialisers run (a
// constructor of the first priority runs before every C++ one of the program). The product's
// application object starts as its library loads and keeps the loading thread on the first
// processor, as the program does; in a test program that thread is the tests' own, and every
// thread and child process a test starts would share that one processor, leaving the others
// of the machine idle while a two-core CI machine runs the tests. main() gives the tests back
// the processors they were started on.
cpu_set_t g_startingCpus;
bool g_startingCpusRead = false;

__attribute__((constructor(101))) void ReadStartingCpus()
{
    CPU_ZERO(&g_startingCpus);
    g_startingCpusRead = sched_getaffinity(0, sizeof g_startingCpus, &g_startingCpus) == 0;
}

class TempHomeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { glimmora::test::SetUpTempHome(); }
    void OnTestEnd(const ::testing::TestInfo&) override { glimmora::test::TearDownTempHome(); }
};

} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The address sanitizer's runtime of our toolchain records each library's thread-local block
// that the C library allocates as a thread first uses it (libraries loaded while the program
// runs, such as the transition plug-ins and what they load). When such a block starts 16
// bytes into a page, the runtime takes the allocator's own header in front of it for an older
// C library's record and keeps a made-up range, which the leak check then reads at exit and
// dies on ("Tracer caught signal 11"): a test process failed now and then, after every one of
// its tests had passed. The blocks are found without that record, as allocations the dynamic
// linker made, so the leak check loses nothing. Options given in ASAN_OPTIONS still come
// after these.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
#endif

int main(int argc, char** argv)
{
    if (g_startingCpusRead)
        sched_setaffinity(0, sizeof g_startingCpus, &g_startingCpus);
    // A test program started as a child role plays it and ends, without running the tests
    // and without the exit handlers (threads the role left behind may still be running).
    int code = 0;
    if (glimmora::test::RunRequestedChildRole(&code)) {
        std::fflush(nullptr);
        _exit(code);
    }
    // Tests show nothing on a screen the machine may have; one that wants the X display
    // asks for it itself, before its first window.
    setenv("GLIMMORA_DISPLAY", "headless", 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempHomeListener);
    return RUN_ALL_TESTS();
}
