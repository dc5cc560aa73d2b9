// tests/platform/win32/shell/trash_test.cpp
//
// The FreeDesktop trash, checked file by file: files/ and info/ under XDG_DATA_HOME/Trash,
// the .trashinfo text (percent-encoded Path, DeletionDate), names that collide, folders,
// links, the per-mount .Trash-$uid, and the refusals that leave everything in place.
#include "platform/win32/shell/internal/trash.h"

#include "platform/win32/kernel/kernel.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace glimmora::test;
using glimmora::shell::MoveToTrash;
using glimmora::shell::TrashFolderFor;
using glimmora::shell::TrashPathEncode;

namespace {

// The info file's three lines, the date only checked for its form.
void ExpectTrashInfo(const std::string& infoPath, const std::string& encodedPath)
{
    ASSERT_TRUE(Exists(infoPath)) << infoPath;
    std::string text = ReadFileBytes(infoPath);
    std::regex form("\\[Trash Info\\]\nPath=(.*)\nDeletionDate="
                    "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, form)) << text;
    EXPECT_EQ(match[1].str(), encodedPath);
}

TEST(Trash, PathEncoding)
{
    struct Row {
        const char* path;
        const char* encoded;
    };
    const Row rows[] = {
        { "/photos/a.jpg", "/photos/a.jpg" },
        { "/my photos/a b.jpg", "/my%20photos/a%20b.jpg" },
        { "/x/100%.jpg", "/x/100%25.jpg" },
        { "/x/\xC3\xA9t\xC3\xA9.jpg", "/x/%C3%A9t%C3%A9.jpg" },
        { "/x/new\nline;$(rm)'\"", "/x/new%0Aline%3B%24%28rm%29%27%22" },
        { "/x/~keep-._", "/x/~keep-._" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(TrashPathEncode(row.path), row.encoded) << row.path;
}

TEST(Trash, HomeTrashLayoutFileByFile)
{
    ShellTestEnv env;
    const std::string trash = env.DataHome() + "/Trash";
    const std::string folder = env.Home() + "/my pics";
    MakeDirs(folder + "/album/inner");
    WriteFileBytes(folder + "/a b%.jpg", "first");
    WriteFileBytes(folder + "/album/inner/x.jpg", "inside");
    EXPECT_EQ(TrashFolderFor(folder + "/a b%.jpg"), trash);

    ASSERT_EQ(MoveToTrash(folder + "/a b%.jpg"), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(Exists(folder + "/a b%.jpg"));
    EXPECT_EQ(ReadFileBytes(trash + "/files/a b%.jpg"), "first");
    ExpectTrashInfo(trash + "/info/a b%.jpg.trashinfo", TrashPathEncode(folder + "/a b%.jpg"));

    // The same name again gets a number before its extension; the first stays as it was.
    WriteFileBytes(folder + "/a b%.jpg", "second");
    ASSERT_EQ(MoveToTrash(folder + "/a b%.jpg"), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(ReadFileBytes(trash + "/files/a b%.2.jpg"), "second");
    EXPECT_EQ(ReadFileBytes(trash + "/files/a b%.jpg"), "first");
    ExpectTrashInfo(trash + "/info/a b%.2.jpg.trashinfo", TrashPathEncode(folder + "/a b%.jpg"));

    // A folder goes whole; a link goes as the link, its target left alone.
    ASSERT_EQ(MoveToTrash(folder + "/album"), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(ReadFileBytes(trash + "/files/album/inner/x.jpg"), "inside");
    ExpectTrashInfo(trash + "/info/album.trashinfo", TrashPathEncode(folder + "/album"));
    WriteFileBytes(folder + "/target.jpg", "target");
    ASSERT_EQ(symlink((folder + "/target.jpg").c_str(), (folder + "/link").c_str()), 0);
    ASSERT_EQ(MoveToTrash(folder + "/link"), DWORD(ERROR_SUCCESS));
    struct stat st { };
    ASSERT_EQ(lstat((trash + "/files/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(folder + "/target.jpg"), "target");
}

TEST(Trash, RefusalsLeaveEverythingInPlace)
{
    ShellTestEnv env;
    const std::string trash = env.DataHome() + "/Trash";
    WriteFileBytes(env.Home() + "/keep.jpg", "keep");

    EXPECT_EQ(MoveToTrash(env.Home() + "/missing.jpg"), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(MoveToTrash(""), DWORD(ERROR_INVALID_NAME));
    EXPECT_EQ(MoveToTrash(env.Home() + "/x/../keep.jpg"), DWORD(ERROR_INVALID_NAME));
    // The home holds the trash; the trash cannot hold itself.
    EXPECT_EQ(MoveToTrash(env.Home()), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(MoveToTrash(env.DataHome()), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(MoveToTrash(trash + "/files"), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(env.Home() + "/keep.jpg"), "keep");

    // A full disk while writing the info file: no info left, the file where it was.
    {
        glimmora::os::ScopedFailure full(glimmora::os::Call::Write, 1, ENOSPC, 0);
        EXPECT_EQ(MoveToTrash(env.Home() + "/keep.jpg"), DWORD(ERROR_DISK_FULL));
    }
    EXPECT_EQ(ReadFileBytes(env.Home() + "/keep.jpg"), "keep");
    EXPECT_FALSE(Exists(trash + "/info/keep.jpg.trashinfo"));
    EXPECT_FALSE(Exists(trash + "/files/keep.jpg"));

    // A failed rename takes its claimed info file back.
    {
        glimmora::os::ScopedFailure busy(glimmora::os::Call::Rename, 1, EBUSY);
        EXPECT_NE(MoveToTrash(env.Home() + "/keep.jpg"), DWORD(ERROR_SUCCESS));
    }
    EXPECT_EQ(ReadFileBytes(env.Home() + "/keep.jpg"), "keep");
    EXPECT_FALSE(Exists(trash + "/info/keep.jpg.trashinfo"));
}

// A file on another mount goes to that mount's .Trash-$uid with a Path relative to the
// mount's top. /dev/shm is the one other mount a test can count on writing to.
TEST(Trash, OtherMountUsesItsOwnTrash)
{
    ShellTestEnv env;
    struct stat shm {
    }, home {};
    if (stat("/dev/shm", &shm) != 0 || stat(env.Home().c_str(), &home) != 0
        || shm.st_dev == home.st_dev || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable mount";
    const std::string uid = std::to_string(getuid());
    const std::string name = "glimmora-trash-" + std::to_string(getpid()) + ".jpg";
    const std::string path = "/dev/shm/" + name;
    WriteFileBytes(path, "elsewhere");

    std::string volumeTrash = TrashFolderFor(path);
    bool shared = volumeTrash == "/dev/shm/.Trash/" + uid;
    if (!shared)
        EXPECT_EQ(volumeTrash, "/dev/shm/.Trash-" + uid);
    ASSERT_EQ(MoveToTrash(path), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(ReadFileBytes(volumeTrash + "/files/" + name), "elsewhere");
    ExpectTrashInfo(volumeTrash + "/info/" + name + ".trashinfo", name);
    EXPECT_FALSE(Exists(env.DataHome() + "/Trash/files/" + name));

    unlink((volumeTrash + "/files/" + name).c_str());
    unlink((volumeTrash + "/info/" + name + ".trashinfo").c_str());
    if (!shared) {
        // Taken away again only when no one else keeps anything in it.
        rmdir((volumeTrash + "/files").c_str());
        rmdir((volumeTrash + "/info").c_str());
        rmdir(volumeTrash.c_str());
    }
}

} // namespace
