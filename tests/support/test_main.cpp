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
