// tests/player/windows/player_install_test.cpp
//
// The player's installation into the desktop, with XDG_DATA_HOME in the test's home: the
// desktop entry and the MIME package are written whole and removed again, and the Exec
// line carries any program path the format allows, quoted, refusing the rest.
#include "player/windows/player_install.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;

namespace {

bool Exists(const CString& path)
{
    return access(LPCSTR(path), F_OK) == 0;
}

class PlayerInstallTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", HomePath("share").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
};

TEST_F(PlayerInstallTest, InstallWritesBothFilesAndUninstallRemovesThem)
{
    PlayerInstallPaths paths;
    ASSERT_TRUE(GetPlayerInstallPaths(paths));
    EXPECT_EQ(
        std::string(paths.desktopEntry), HomePath("share/applications/glimmora-player.desktop"));
    EXPECT_EQ(
        std::string(paths.mimePackage), HomePath("share/mime/packages/glimmora-slideshow.xml"));

    ASSERT_EQ(InstallPlayer("/opt/glimmora/kdplayer"), S_OK);
    const std::string entry = ReadFileBytes(std::string(paths.desktopEntry));
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // TryExec: a player that is gone (its package removed) leaves no entry the desktop offers.
    for (const char* line : { "Type=Application\n", "Exec=\"/opt/glimmora/kdplayer\" %f\n",
             "TryExec=/opt/glimmora/kdplayer\n", "MimeType=application/x-glimmora-slideshow;\n",
             "Name=Glimmora Player\n" })
        EXPECT_NE(entry.find(line), std::string::npos) << line << " in\n" << entry;
    const std::string mime = ReadFileBytes(std::string(paths.mimePackage));
    EXPECT_NE(
        mime.find("<mime-type type=\"application/x-glimmora-slideshow\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.kds\"/>"), std::string::npos);
    // Nothing of the writing is left beside them.
    EXPECT_FALSE(Exists(paths.desktopEntry + ".new"));
    EXPECT_FALSE(Exists(paths.mimePackage + ".new"));

    // A second installation replaces the first.
    ASSERT_EQ(InstallPlayer("/usr/local/bin/kdplayer"), S_OK);
    EXPECT_NE(
        ReadFileBytes(std::string(paths.desktopEntry)).find("Exec=\"/usr/local/bin/kdplayer\""),
        std::string::npos);

    EXPECT_EQ(UninstallPlayer(), S_OK);
    EXPECT_FALSE(Exists(paths.desktopEntry));
    EXPECT_FALSE(Exists(paths.mimePackage));
    EXPECT_EQ(UninstallPlayer(), S_OK); // nothing there: nothing to do
}

TEST_F(PlayerInstallTest, ExecLineQuotesWhatTheFormatReserves)
{
    struct Case {
        const char* program;
        const char* line; // null: refused
    };
    const Case cases[] = {
        { "/a/kdplayer", "\"/a/kdplayer\" %f" },
        { "/my shows/kd player", "\"/my shows/kd player\" %f" },
        { "/a\"b/kdplayer", "\"/a\\\\\"b/kdplayer\" %f" },
        { "/a$HOME/kdplayer", "\"/a\\\\$HOME/kdplayer\" %f" },
        { "/a`x`/kdplayer", "\"/a\\\\`x\\\\`/kdplayer\" %f" },
        { "/a\\b/kdplayer", "\"/a\\\\\\\\b/kdplayer\" %f" },
        { "/100%/kdplayer", "\"/100%%/kdplayer\" %f" },
        { "/a\nExec=/bin/sh/kdplayer", nullptr }, // a second line would be a second key
        { "kdplayer", nullptr }, // not absolute
        { nullptr, nullptr },
    };
    for (const Case& c : cases) {
        CString line;
        const BOOL made = MakePlayerExecLine(c.program, line);
        EXPECT_EQ(made != FALSE, c.line != nullptr) << (c.program ? c.program : "(null)");
        if (c.line && made)
            EXPECT_EQ(std::string(line), c.line);
    }
    // A refused path writes nothing.
    EXPECT_EQ(InstallPlayer("/a\nb"), E_INVALIDARG);
    PlayerInstallPaths paths;
    ASSERT_TRUE(GetPlayerInstallPaths(paths));
    EXPECT_FALSE(Exists(paths.desktopEntry));
    EXPECT_FALSE(Exists(paths.mimePackage));
}

TEST_F(PlayerInstallTest, AFolderInTheWayFailsWithoutHalfAnInstallation)
{
    // A file where the applications folder would go: the entry cannot be written, and the
    // MIME package written before it is taken back.
    ASSERT_EQ(mkdir(HomePath("share").c_str(), 0700), 0);
    glimmora::test::WriteFileBytes(HomePath("share/applications"), "not a folder");
    EXPECT_TRUE(FAILED(InstallPlayer("/opt/kdplayer")));
    PlayerInstallPaths paths;
    ASSERT_TRUE(GetPlayerInstallPaths(paths));
    EXPECT_FALSE(Exists(paths.mimePackage));
    EXPECT_FALSE(Exists(paths.desktopEntry));
}

} // namespace
