// Desktop associations: the entry's Exec quoting, the MIME package, the default list kept
// for other programs in both of its sections, a second install replacing the first, and
// removal; GIO's content types for extensions.
#include "platform/win32/shell/desktop_associations.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace glimmora::shell;
using namespace glimmora::test;

bool FileExists(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0;
}

TEST(DesktopAssociations, InstallReplaceAndRemove)
{
    ShellTestEnv env;
    const std::string list = env.DataHome() + "/applications/mimeapps.list";
    mkdir((env.DataHome() + "/applications").c_str(), 0755);
    WriteFileBytes(list,
        "[Added Associations]\nimage/png=viewer.desktop;\n\n[Default Applications]\n"
        "image/png=viewer.desktop;\n# a comment\n");

    DesktopAssociations app;
    app.id = "demo";
    app.name = "Demo";
    app.command = { "/opt/my apps/demo", "/nologo", "/image:%f", "100%" };
    app.ownTypes = { { "application/x-demo", "Demo <file>", { "*.dmo" } } };
    app.types = { "image/png", "application/x-demo" };
    app.defaults = { "image/png", "application/x-demo" };
    ASSERT_TRUE(InstallDesktopAssociations(app));

    const std::string entry = ReadFileBytes(env.DataHome() + "/applications/demo.desktop");
    EXPECT_NE(entry.find("Exec=\"/opt/my apps/demo\" /nologo /image:%f 100%%\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("MimeType=image/png;application/x-demo;\n"), std::string::npos);
    const std::string package = ReadFileBytes(env.DataHome() + "/mime/packages/demo.xml");
    EXPECT_NE(package.find("<comment>Demo &lt;file&gt;</comment>"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.dmo\"/>"), std::string::npos);
    EXPECT_EQ(DefaultApplicationsOf("image/png"),
        (std::vector<std::string> { "demo.desktop", "viewer.desktop" }));
    EXPECT_EQ(
        DefaultApplicationsOf("application/x-demo"), (std::vector<std::string> { "demo.desktop" }));
    EXPECT_NE(ReadFileBytes(list).find("# a comment"), std::string::npos);

    // A second install without the defaults takes the program out of the first place again.
    app.defaults.clear();
    app.ownTypes.clear();
    ASSERT_TRUE(InstallDesktopAssociations(app));
    EXPECT_EQ(DefaultApplicationsOf("image/png"), (std::vector<std::string> { "viewer.desktop" }));
    EXPECT_FALSE(FileExists(env.DataHome() + "/mime/packages/demo.xml"));

    app.defaults = { "image/png" };
    ASSERT_TRUE(InstallDesktopAssociations(app));
    // File Types made it the person's own first choice too; removing the program ends that.
    ASSERT_TRUE(SetUserDefaultApplications("demo.desktop", { "image/png", "image/gif" }, {}));
    ASSERT_TRUE(RemoveDesktopAssociations("demo"));
    EXPECT_TRUE(UserDefaultApplicationsOf("image/png").empty());
    EXPECT_EQ(ReadFileBytes(env.ConfigHome() + "/mimeapps.list").find("demo"), std::string::npos);
    EXPECT_FALSE(FileExists(env.DataHome() + "/applications/demo.desktop"));
    const std::string after = ReadFileBytes(list);
    EXPECT_EQ(after.find("demo"), std::string::npos) << after;
    EXPECT_NE(after.find("[Added Associations]\nimage/png=viewer.desktop;"), std::string::npos);
    EXPECT_EQ(DefaultApplicationsOf("image/png"), (std::vector<std::string> { "viewer.desktop" }));
    EXPECT_TRUE(RemoveDesktopAssociations("demo")); // nothing left: still removed
    EXPECT_FALSE(InstallDesktopAssociations(DesktopAssociations {}));
}

// The person's own default list in the config folder: the program goes first for the types
// it is given and leaves the lines of the types it gives up; a list kept behind a link (a
// managed configuration folder) is written where the link points and the link stays; with
// nothing to choose no list is made.
TEST(DesktopAssociations, ThePersonsDefaultList)
{
    struct Case {
        const char* what;
        std::string before; // "" no list
        bool linked;
        std::vector<std::string> defaults, released;
        std::string after; // "" no list
    };
    const std::string added = "\n[Added Associations]\nimage/png=viewer.desktop;\n";
    const Case cases[] = {
        { "no list, nothing chosen", "", false, {}, { "image/png" }, "" },
        { "no list", "", false, { "image/png" }, {},
            "[Default Applications]\nimage/png=glimmora.desktop;\n" },
        { "first choice before others",
            "# mine\n[Default Applications]\nimage/png=viewer.desktop;glimmora.desktop;\n" + added,
            true, { "image/png", "image/gif" }, {},
            "# mine\n[Default Applications]\nimage/png=glimmora.desktop;viewer.desktop;\n"
            "image/gif=glimmora.desktop;\n"
                + added },
        { "given up",
            "[Default Applications]\nimage/png=glimmora.desktop;viewer.desktop;\n"
            "image/gif=glimmora.desktop;\n"
                + added,
            false, {}, { "image/png", "image/gif" },
            "[Default Applications]\nimage/png=viewer.desktop;\n" + added },
    };
    for (const Case& c : cases) {
        ShellTestEnv env;
        const std::string list = env.ConfigHome() + "/mimeapps.list";
        const std::string kept = env.Home() + "/dotfiles/mimeapps.list";
        unlink(list.c_str());
        if (!c.before.empty()) {
            MakeDirs(env.Home() + "/dotfiles");
            WriteFileBytes(c.linked ? kept : list, c.before);
            if (c.linked)
                ASSERT_EQ(symlink(kept.c_str(), list.c_str()), 0) << c.what;
        }
        EXPECT_TRUE(SetUserDefaultApplications("glimmora.desktop", c.defaults, c.released))
            << c.what;
        EXPECT_EQ(FileExists(list), !c.after.empty()) << c.what;
        if (c.after.empty())
            continue;
        EXPECT_EQ(ReadFileBytes(list), c.after) << c.what;
        struct stat st { };
        ASSERT_EQ(lstat(list.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.linked) << c.what;
        if (!c.defaults.empty())
            EXPECT_EQ(UserDefaultApplicationsOf(c.defaults.front()).front(), "glimmora.desktop");
        EXPECT_TRUE(DefaultApplicationsOf("image/png").empty()) << "the data folder's list";
    }
}

TEST(DesktopAssociations, ContentTypesOfExtensions)
{
    EXPECT_EQ(ContentTypeOfExtension("jpg"), "image/jpeg");
    EXPECT_EQ(ContentTypeOfExtension("png"), "image/png");
    EXPECT_EQ(ContentTypeOfExtension(""), "");
    EXPECT_EQ(ContentTypeOfExtension("zzqqxx"), "");
}

} // namespace
