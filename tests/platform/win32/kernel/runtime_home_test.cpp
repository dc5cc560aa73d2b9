// tests/platform/win32/kernel/runtime_home_test.cpp
//
// The runtime home follows GLIMMORA_HOME at every call, even though the answer is remembered,
// and comes back when its folder is removed while the process runs.
#include "platform/win32/kernel/runtime_home.h"
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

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
