// tests/support/test_main.cpp
//
// The main() of every test program: GoogleTest with a listener that gives each test its own
// temporary GLIMMORA_HOME and removes it afterwards.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace glimmora::test {
void SetUpTempHome();
void TearDownTempHome();
} // namespace glimmora::test

namespace {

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
