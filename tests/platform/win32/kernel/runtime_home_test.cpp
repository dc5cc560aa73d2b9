// tests/platform/win32/kernel/runtime_home_test.cpp
//
// The runtime home follows GLIMMORA_HOME at every call, even though the answer is remembered,
// and comes back when its folder is removed while the process runs.
#include "platform/win32/kernel/runtime_home.h"
#include "tests/support/temp_home.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using glimmora::test::TempHome;

TEST(RuntimeHome, FollowsTheEnvironmentAndRemakesItsFolders)
{
    EXPECT_EQ(glimmora::ConfigHome(), TempHome() + "/config");
    EXPECT_EQ(glimmora::DataHome(), TempHome() + "/data");
    EXPECT_EQ(glimmora::RuntimeHome(), TempHome() + "/run");

    std::filesystem::remove_all(TempHome() + "/config");
    EXPECT_EQ(glimmora::ConfigHome(), TempHome() + "/config");
    EXPECT_TRUE(std::filesystem::is_directory(TempHome() + "/config"));

    const std::string other = TempHome() + "/other";
    setenv("GLIMMORA_HOME", other.c_str(), 1);
    EXPECT_EQ(glimmora::ConfigHome(), other + "/config");
    setenv("GLIMMORA_HOME", TempHome().c_str(), 1);
    EXPECT_EQ(glimmora::ConfigHome(), TempHome() + "/config");
}

TEST(RuntimeHome, SafeFileNameNeverLeavesItsFolder)
{
    struct Case {
        const char* name;
        const char* safe;
    };
    const Case cases[] = {
        { "CorvaWorldWideEvent", "CorvaWorldWideEvent" },
        { "../escape", "_.._escape" },
        { "a/b", "a_b" },
        { ".hidden", "_.hidden" },
        { "", "_" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(glimmora::SafeFileName(c.name), c.safe) << c.name;
}

// A thread that still asks for the folders while the process ends (the display's thread
// posting the last input does) finds the remembered answers whole: they outlive the static
// objects that exit destroys. Before, the address sanitizer stopped such an exit with a read
// of the freed answer.
TEST(RuntimeHome, AThreadAskingWhileTheProcessEndsReadsNothingFreed)
{
    EXPECT_EXIT(
        {
            std::atomic<bool> asking { false };
            std::thread([&asking] {
                for (;;) {
                    glimmora::ConfigHome();
                    glimmora::DataHome();
                    glimmora::RuntimeHome();
                    asking = true;
                }
            }).detach();
            while (!asking)
                std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
