// tests/platform/win32/shell/user_folders_test.cpp
//
// Special folders: the XDG user folders as user-dirs.dirs names them (quoting, escapes,
// $HOME, comments, lines it must ignore), the English fallbacks, the runtime home's data
// folder, the program's folder, creating on request, and the folders without a path.
#include "platform/win32/shell/shell.h"

#include "platform/win32/kernel/kernel.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <string>

using namespace glimmora::test;

namespace {

// Looks up special folders by CSIDL number and compares the answers with folders under a temporary
// home. FolderOf folds both outcomes into one string, the path on success or the last error in
// angle brackets, so a single comparison covers either. Each test first builds a ShellTestEnv,
// which must stay alive during the lookups because they depend on its variables.
std::string FolderOf(int csidl, BOOL create = FALSE)
{
    // The filler shows up in a failed comparison if a call reports success without writing a path.
    char path[MAX_PATH] = "unchanged";
    if (!SHGetSpecialFolderPath(nullptr, path, csidl, create))
        return "<" + std::to_string(GetLastError()) + ">";
    return path;
}

TEST(SpecialFolder, UserDirsFileNamesTheUserFolders)
{
    ShellTestEnv env;
    const std::string& home = env.Home();
    // The folders have to exist, because a lookup through FolderOf without create fails for a
    // missing one.
    MakeDirs(home + "/Bilder");
    MakeDirs(home + "/My \"Docs\"");
    MakeDirs(home + "/elsewhere/desk");
    MakeDirs(home + "/Music");
    // In the file the documents line reads $HOME/My \"Docs\", and removing the backslashes gives
    // the folder My "Docs" made above. The desktop line shows that leading spaces and an absolute
    // path are accepted.
    WriteFileBytes(env.ConfigHome() + "/user-dirs.dirs",
        "# written by xdg-user-dirs-update\n"
        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
        "  XDG_DESKTOP_DIR=\""
            + home
            + "/elsewhere/desk\"\n"
              // ignored: unquoted, relative, a variable other than $HOME
              "XDG_MUSIC_DIR=$HOME/Unquoted\n"
              "XDG_VIDEOS_DIR=\"relative/videos\"\n"
              "XDG_TEMPLATES_DIR=\"$HOMEX/t\"\n");

    struct Row {
        int csidl;
        std::string expected;
    };
    const Row rows[] = {
        { CSIDL_MYPICTURES, home + "/Bilder" },
        { CSIDL_PERSONAL, home + "/My \"Docs\"" },
        { CSIDL_DESKTOP, home + "/elsewhere/desk" },
        { CSIDL_DESKTOPDIRECTORY, home + "/elsewhere/desk" },
        { CSIDL_MYMUSIC, home + "/Music" },
        { CSIDL_PROFILE, home },
    };
    for (const Row& row : rows)
        EXPECT_EQ(FolderOf(row.csidl), row.expected) << "csidl " << row.csidl;

    // The default ignores the user's choice.
    char path[MAX_PATH];
    // S_FALSE means that the path was filled in but the folder is not there: only Bilder was made,
    // not Pictures.
    EXPECT_EQ(
        SHGetFolderPath(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_DEFAULT, path), S_FALSE);
    EXPECT_EQ(std::string(path), home + "/Pictures");
}

TEST(SpecialFolder, FallbacksWithoutUserDirsAndCreatingOnRequest)
{
    ShellTestEnv env;
    const std::string pictures = env.Home() + "/Pictures";
    ASSERT_FALSE(Exists(pictures));
    EXPECT_EQ(FolderOf(CSIDL_MYPICTURES), "<" + std::to_string(ERROR_FILE_NOT_FOUND) + ">");

    char path[MAX_PATH];
    // For the same missing folder SHGetSpecialFolderPath fails, while SHGetFolderPath still gives
    // the path and says S_FALSE. Neither makes the folder unless asked.
    EXPECT_EQ(
        SHGetFolderPath(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, path), S_FALSE);
    EXPECT_EQ(std::string(path), pictures);
    EXPECT_FALSE(Exists(pictures));

    EXPECT_EQ(FolderOf(CSIDL_MYPICTURES, TRUE), pictures);
    EXPECT_TRUE(IsDir(pictures));
    // Here the request to create travels as a flag inside the folder number, and S_OK says that
    // the folder now exists.
    EXPECT_EQ(SHGetFolderPath(
                  nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path),
        S_OK);
    EXPECT_EQ(std::string(path), env.Home() + "/Documents");
    EXPECT_TRUE(IsDir(path));
}

TEST(SpecialFolder, ProductFoldersAndFoldersWithoutPaths)
{
    ShellTestEnv env;
    EXPECT_EQ(FolderOf(CSIDL_APPDATA), glimmora::DataHome());
    EXPECT_EQ(FolderOf(CSIDL_APPDATA).rfind(TempHome(), 0), 0u);
    EXPECT_EQ(FolderOf(CSIDL_PROGRAMS, TRUE), env.DataHome() + "/applications");
    // This lookup does not ask for creation, so it relies on the line above having made the same
    // folder.
    EXPECT_EQ(FolderOf(CSIDL_COMMON_PROGRAMS), env.DataHome() + "/applications");
    EXPECT_EQ(FolderOf(CSIDL_FONTS, TRUE), env.DataHome() + "/fonts");

    char program[MAX_PATH];
    ASSERT_GT(GetModuleFileName(nullptr, program, MAX_PATH), 0u);
    std::string folder = FolderOf(CSIDL_PROGRAM_FILES);
    // rfind at position 0 tests for a prefix. The added slash stops a folder "/opt/app" from
    // matching a program in "/opt/app2".
    EXPECT_EQ(std::string(program).rfind(folder + "/", 0), 0u) << folder;

    char path[MAX_PATH] = "x";
    for (int csidl : { CSIDL_DRIVES, CSIDL_NETWORK, 0x7F }) {
        // Asking for creation does not help, since these numbers have no path that could be made.
        EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, csidl, TRUE)) << csidl;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(SHGetFolderPath(nullptr, csidl, nullptr, 0, path), E_INVALIDARG);
    }
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, nullptr, CSIDL_PERSONAL, FALSE));
}

} // namespace
