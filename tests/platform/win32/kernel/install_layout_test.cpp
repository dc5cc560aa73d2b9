// tests/platform/win32/kernel/install_layout_test.cpp
//
// The two layouts told from a module's folder: a build folder keeps every part in itself; an
// installed folder (bin/, libexec/glimmora/, lib/glimmora/ of a prefix holding
// share/glimmora/) spreads them over the prefix; a folder merely named like an installed one
// stays a build folder. FindProgram then finds a helper where the layout puts it.
#include "platform/win32/kernel/install_layout.h"
#include "tests/support/temp_home.h"

#include <filesystem>
#include <gtest/gtest.h>

using glimmora::InstallLayoutOfFolder;
using glimmora::test::TempHome;

TEST(InstallLayout, ToldFromTheModulesFolder)
{
    const std::string prefix = TempHome() + "/usr";
    std::filesystem::create_directories(prefix + "/share/glimmora/help");
    std::filesystem::create_directories(TempHome() + "/build/bin");
    std::filesystem::create_directories(TempHome() + "/bare/bin");

    struct Case {
        std::string folder;
        bool installed;
        std::string programs, helpers, libraries, help;
    };
    const std::string build = TempHome() + "/build/bin";
    const std::string bare = TempHome() + "/bare/bin"; // bin/ without share/glimmora beside
    const Case cases[] = {
        { build, false, build, build, build, build + "/help" },
        { bare, false, bare, bare, bare, bare + "/help" },
        { prefix + "/bin", true, prefix + "/bin", prefix + "/libexec/glimmora",
            prefix + "/lib/glimmora", prefix + "/share/glimmora/help" },
        { prefix + "/libexec/glimmora", true, prefix + "/bin", prefix + "/libexec/glimmora",
            prefix + "/lib/glimmora", prefix + "/share/glimmora/help" },
        { prefix + "/lib/glimmora", true, prefix + "/bin", prefix + "/libexec/glimmora",
            prefix + "/lib/glimmora", prefix + "/share/glimmora/help" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const glimmora::InstallLayout layout = InstallLayoutOfFolder(c.folder);
        EXPECT_EQ(layout.installed, c.installed);
        EXPECT_EQ(layout.programs, c.programs);
        EXPECT_EQ(layout.helpers, c.helpers);
        EXPECT_EQ(layout.libraries, c.libraries);
        EXPECT_EQ(layout.help, c.help);
    }
}

TEST(InstallLayout, TheTestProgramIsABuild)
{
    // The test programs run from the build folder's tests/: every part beside them.
    const glimmora::InstallLayout& layout = glimmora::ProgramInstallLayout();
    EXPECT_FALSE(layout.installed);
    EXPECT_EQ(layout.helpers, layout.programs);
    EXPECT_EQ(layout.libraries, layout.programs);
}
