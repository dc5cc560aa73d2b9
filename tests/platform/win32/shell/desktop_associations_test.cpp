// Desktop associations: the entry's Exec quoting, the MIME package, the default list kept
// for other programs in both of its sections, a second install replacing the first, and
// removal; GIO's content types for extensions.
#include "platform/win32/shell/desktop_associations.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    ASSERT_TRUE(RemoveDesktopAssociations("demo"));
    EXPECT_FALSE(FileExists(env.DataHome() + "/applications/demo.desktop"));
    const std::string after = ReadFileBytes(list);
    EXPECT_EQ(after.find("demo"), std::string::npos) << after;
    EXPECT_NE(after.find("[Added Associations]\nimage/png=viewer.desktop;"), std::string::npos);
    EXPECT_EQ(DefaultApplicationsOf("image/png"), (std::vector<std::string> { "viewer.desktop" }));
    EXPECT_TRUE(RemoveDesktopAssociations("demo")); // nothing left: still removed
    EXPECT_FALSE(InstallDesktopAssociations(DesktopAssociations {}));
}

TEST(DesktopAssociations, ContentTypesOfExtensions)
{
    EXPECT_EQ(ContentTypeOfExtension("jpg"), "image/jpeg");
    EXPECT_EQ(ContentTypeOfExtension("png"), "image/png");
    EXPECT_EQ(ContentTypeOfExtension(""), "");
    EXPECT_EQ(ContentTypeOfExtension("zzqqxx"), "");
}

} // namespace
