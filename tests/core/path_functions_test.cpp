// tests/core/path_functions_test.cpp
//
// Joining, splitting and renaming paths, roots over a mount table of our own, the canonical
// form and unique file names.
#include "core/path_functions.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using glimmora::test::HomePath;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

// The edge cases differ on purpose: an empty name still gets the separator, "/photos/", while a
// null name gives an empty result. An empty or null folder returns the name unchanged.
TEST(PathFunctions, CombinePathKeepsExactlyOneSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    };
    const Case kCases[] = {
        { "/", "/a", "/a" },
        { "/photos/", "/a.jpg", "/photos/a.jpg" },
        { "/photos", "a.jpg", "/photos/a.jpg" },
        { "/photos/", "a.jpg", "/photos/a.jpg" },
        { "/photos", "/a.jpg", "/photos/a.jpg" },
        { "", "a", "a" },
        { nullptr, "a", "a" },
        { "", "/a", "/a" },
        { "/photos", "", "/photos/" },
        { "/photos", nullptr, "" },
        { "rel", "sub/x", "rel/sub/x" },
    };
    // Null inputs are replaced in the message, because a null char pointer must not be streamed.
    for (const auto& c : kCases)
        EXPECT_STREQ(CombinePath(c.folder, c.name), c.expected)
            << (c.folder ? c.folder : "(null)") << " + " << (c.name ? c.name : "(null)");
}

TEST(PathFunctions, SplittingNames)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* title;
        const char* extension;
    };
    // The extension starts at the last dot of the name, so "archive.tar.gz" splits into
    // "archive.tar" and ".gz". A dot at the very start, as in ".profile", begins no extension, and
    // neither does one in a folder name. In each row title and extension together give the name
    // back. The folder loses its closing slash unless it is the root "/".
    const Case kCases[] = {
        { "/photos/a.jpg", "/photos", "a.jpg", "a", ".jpg" },
        { "/a.jpg", "/", "a.jpg", "a", ".jpg" },
        { "a.jpg", "", "a.jpg", "a", ".jpg" },
        { "/photos/", "/photos", "", "", "" },
        { "/photos/archive.tar.gz", "/photos", "archive.tar.gz", "archive.tar", ".gz" },
        { "/home/u/.profile", "/home/u", ".profile", ".profile", "" },
        { "/my.dir/noext", "/my.dir", "noext", "noext", "" },
        { "/x/name.", "/x", "name.", "name", "." },
        { "", "", "", "", "" },
    };
    for (const auto& c : kCases) {
        EXPECT_STREQ(GetFileFolder(c.path), c.folder) << c.path;
        EXPECT_STREQ(GetFileName(c.path), c.name) << c.path;
        EXPECT_STREQ(GetFileName(c.path, TRUE), c.title) << c.path;
        EXPECT_STREQ(GetFileExtension(c.path), c.extension) << c.path;
    }
}

TEST(PathFunctions, SplitFolderAndFileNameTreatsAnExistingFolderAsFolder)
{
    CString folder, name;
    // By its text alone the last component would count as a file name. As the folder exists on
    // disk, the whole path goes to folder and name is emptied.
    SplitFolderAndFileName(TempHome().c_str(), folder, name);
    EXPECT_STREQ(folder, TempHome().c_str());
    EXPECT_TRUE(name.IsEmpty());
    SplitFolderAndFileName((TempHome() + "/").c_str(), folder, name);
    EXPECT_STREQ(folder, TempHome().c_str());
    // Nothing of this name exists, so the path is split at its last slash.
    SplitFolderAndFileName(HomePath("nothing.jpg").c_str(), folder, name);
    EXPECT_STREQ(folder, TempHome().c_str());
    EXPECT_STREQ(name, "nothing.jpg");
}

// A mount table of our own: "/" plus a disk, a nested disk and a network share.
class PathRoots : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_table = HomePath("mounts");
        // The lines have the layout of /proc/mounts: device, mount point, type, options and two
        // numbers. Fields are separated by spaces, so a space inside a mount point is written as
        // octal \040 and has to be decoded to match "/mnt/net share".
        WriteFileBytes(m_table,
            "/dev/sda1 / ext4 rw 0 0\n"
            "/dev/sdb1 /media/usb vfat rw 0 0\n"
            "/dev/sdc1 /media/usb/inner ext4 rw 0 0\n"
            "server:/export /mnt/net\\040share nfs4 rw 0 0\n"
            "/dev/sdd1 /media/usb2 vfat rw 0 0\n");
        glimmora::SetMountTableFileForTesting(m_table.c_str());
    }
    // The setting does not belong to the fixture object, so it has to be reset or later tests
    // would go on reading this table.
    void TearDown() override { glimmora::SetMountTableFileForTesting(nullptr); }
    std::string m_table;
};

// Which mount point holds a path is the kernel's GetVolumePathName (tested there); here the
// root an absolute path gets, and none for a relative one.
TEST_F(PathRoots, GetPathRootIsTheMountPointHoldingThePath)
{
    struct Case {
        const char* path;
        const char* root;
    };
    // The deepest mount point wins: "/media/usb/inner/x/y.jpg" also lies under "/" and
    // "/media/usb". The root comes back without a closing slash, except for "/" itself.
    const Case kCases[] = {
        { "/home/u/a.jpg", "/" },
        { "/media/usb/inner/x/y.jpg", "/media/usb/inner" },
        { "/mnt/net share/p.jpg", "/mnt/net share" },
        { "relative/a.jpg", "" },
        { "", "" },
    };
    for (const auto& c : kCases)
        EXPECT_STREQ(GetPathRoot(c.path), c.root) << c.path;
    EXPECT_STREQ(GetPathRoot(nullptr), "");

    // An unreadable mount table still leaves the root file system.
    glimmora::SetMountTableFileForTesting(HomePath("no-such-table").c_str());
    EXPECT_STREQ(GetPathRoot("/media/usb/a.jpg"), "/");
}

TEST_F(PathRoots, ReplacePathRootAndPathWithoutRoot)
{
    struct Case {
        const char* path;
        const char* new_root;
        const char* replaced;
        const char* without_root; // null: nothing stored
    };
    // The part after the old root is joined to the new one with a single slash, whether or not the
    // new root ends in one. An empty path becomes the new root, while a relative path stays as it
    // is. Without a root to cut, GetPathWithoutRoot drops the text up to the first slash, so
    // "rel/a.jpg" leaves "a.jpg"; "a.jpg" has no slash and nothing is stored.
    const Case kCases[] = {
        { "/media/usb/photos/a.jpg", "/media/usb2", "/media/usb2/photos/a.jpg", "photos/a.jpg" },
        { "/media/usb/photos/a.jpg", "/media/usb2/", "/media/usb2/photos/a.jpg", "photos/a.jpg" },
        { "/home/u/a.jpg", "/media/usb", "/media/usb/home/u/a.jpg", "home/u/a.jpg" },
        { "/mnt/net share/x", "/media/usb", "/media/usb/x", "x" },
        { "/media/usb", "/media/usb2", "/media/usb2", "" },
        { "", "/media/usb", "/media/usb", nullptr },
        { "rel/a.jpg", "/media/usb", "rel/a.jpg", "a.jpg" },
        { "a.jpg", "/media/usb", "a.jpg", nullptr },
    };
    for (const auto& c : kCases) {
        CString path(c.path);
        ReplacePathRoot(path, c.new_root);
        EXPECT_STREQ(path, c.replaced) << c.path;
        // The marker tells an output that was left alone from one set to an empty string, as
        // happens for the bare mount point "/media/usb".
        CString rest("untouched");
        GetPathWithoutRoot(c.path, rest);
        EXPECT_STREQ(rest, c.without_root ? c.without_root : "untouched") << c.path;
    }
}

TEST(PathFunctions, IsAbsolutePathAndLongForm)
{
    EXPECT_TRUE(IsAbsolutePath("/"));
    EXPECT_TRUE(IsAbsolutePath("/a"));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath(nullptr));

    mkdir(HomePath("dir").c_str(), 0700);
    WriteFileBytes(HomePath("dir/file.jpg"), "x");
    // The later checks go through this link, so the test stops here if it cannot be made.
    ASSERT_EQ(symlink(HomePath("dir").c_str(), HomePath("link").c_str()), 0);
    CString canonical;
    // The function's own result is the reference, not the HomePath text, because the temporary
    // folder may itself be reached through a symbolic link.
    ASSERT_TRUE(GetLongPathForm(HomePath("dir/file.jpg").c_str(), canonical));
    CString through_link;
    ASSERT_TRUE(GetLongPathForm(HomePath("link/../dir/./file.jpg").c_str(), through_link));
    EXPECT_STREQ(through_link, canonical);
    CString via_symlink;
    // A purely textual clean-up would leave "link" in the path; equality with canonical requires
    // the link to be resolved on disk.
    ASSERT_TRUE(GetLongPathForm(HomePath("link/file.jpg").c_str(), via_symlink));
    EXPECT_STREQ(via_symlink, canonical);

    // Starts with text in it to show that a failed call empties the output instead of leaving the
    // old value.
    CString missing("old");
    EXPECT_FALSE(GetLongPathForm(HomePath("dir/missing.jpg").c_str(), missing));
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_FALSE(GetLongPathForm("", missing));
}

TEST(PathFunctions, SetFileExtension)
{
    struct Case {
        const char* path;
        const char* extension;
        BOOL ok;
        const char* expected;
    };
    // The dot of the new extension may be left out. An empty extension removes the old one
    // together with its dot, even a lone dot as in "/p/a.", but leaves the dot in the folder
    // "/p.d" alone. An empty path or a null extension is refused and the path stays unchanged.
    const Case kCases[] = {
        { "/p/a.jpg", ".png", TRUE, "/p/a.png" },
        { "/p/a.jpg", "png", TRUE, "/p/a.png" },
        { "/p/a", ".png", TRUE, "/p/a.png" },
        { "/p/a.jpg", "", TRUE, "/p/a" },
        { "/p/a.", "", TRUE, "/p/a" },
        { "/p.d/a", "", TRUE, "/p.d/a" },
        { "", ".png", FALSE, "" },
        { "/p/a.jpg", nullptr, FALSE, "/p/a.jpg" },
    };
    for (const auto& c : kCases) {
        CString path(c.path);
        EXPECT_EQ(SetFileExtension(path, c.extension), c.ok) << c.path;
        EXPECT_STREQ(path, c.expected) << c.path;
    }
}

TEST(PathFunctions, MakeUniqueFileNameCountsThenAddsSuffixes)
{
    CString path(HomePath("x/pic.jpg").c_str());
    mkdir(HomePath("x").c_str(), 0700);
    ASSERT_TRUE(MakeUniqueFileName(path));
    // The number is added although "pic.jpg" itself is free: counting starts at 001 and the plain
    // name is not offered.
    EXPECT_STREQ(path, HomePath("x/pic001.jpg").c_str());

    // Take 001..999 without suffix: the next name starts over with "a".
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        snprintf(name, sizeof name, "x/pic%03d.jpg", n);
        WriteFileBytes(HomePath(name), "");
    }
    // The call rewrites its argument, so the plain name has to be set again before each further
    // call.
    path = HomePath("x/pic.jpg").c_str();
    ASSERT_TRUE(MakeUniqueFileName(path));
    // The letter follows the number and stands before the extension. With 001 to 999 taken,
    // counting restarts at 001 with "a", and the next name after it is 002a, not 001b.
    EXPECT_STREQ(path, HomePath("x/pic001a.jpg").c_str());
    WriteFileBytes(HomePath("x/pic001a.jpg"), "");
    path = HomePath("x/pic.jpg").c_str();
    ASSERT_TRUE(MakeUniqueFileName(path));
    EXPECT_STREQ(path, HomePath("x/pic002a.jpg").c_str());
}

TEST(PathFunctions, MakeUniqueFileNameFailsWhenEveryNameIsTaken)
{
    // 25 rounds of 999 names: no suffix, then "a" .. "x" taken as files; "y" is the last.
    mkdir(HomePath("full").c_str(), 0700);
    // The suffixes stop at "y"; "z" is not used.
    const char* suffixes = "abcdefghijklmnopqrstuvwxy";
    auto take = [](const std::string& name) { WriteFileBytes(HomePath("full/" + name), ""); };
    // Round -1 writes the names without a letter and rounds 0 to 24 use "a" to "y". That makes 26
    // passes of 999, or 25974 names.
    for (int round = -1; round < 25; ++round)
        for (int n = 1; n <= 999; ++n) {
            char name[32];
            if (round < 0)
                snprintf(name, sizeof name, "p%03d", n);
            else
                snprintf(name, sizeof name, "p%03d%c", n, suffixes[round]);
            // Leaves out the very last name, p999y, so the first call has exactly one free name to
            // find and the second has none.
            if (!(round == 24 && n == 999))
                take(name);
        }
    CString path(HomePath("full/p").c_str());
    ASSERT_TRUE(MakeUniqueFileName(path));
    EXPECT_STREQ(path, HomePath("full/p999y").c_str());
    take("p999y");
    path = HomePath("full/p").c_str();
    // On failure the path keeps the name it came in with, so the caller must check the result to
    // know it is not a unique one.
    EXPECT_FALSE(MakeUniqueFileName(path));
    EXPECT_STREQ(path, HomePath("full/p").c_str());
}

TEST(PathFunctions, FileKinds)
{
    struct Case {
        const char* path;
        BOOL album;
        BOOL changer;
        BOOL parking;
    };
    // Album and changer files are known by their last extension in upper or lower case, so
    // "b.kda.bak" is neither. The parking album is matched with case: "PARKING.KDR" does not
    // count.
    const Case kCases[] = {
        { "/a/b.kda", TRUE, FALSE, FALSE },
        { "/a/b.KDA", TRUE, FALSE, FALSE },
        { "/a/b.kdw", FALSE, TRUE, FALSE },
        { "/a/b.Kdw", FALSE, TRUE, FALSE },
        { "/a/b.kda.bak", FALSE, FALSE, FALSE },
        { "/cfg/parking.kdr", FALSE, FALSE, TRUE },
        { "/cfg/PARKING.KDR", FALSE, FALSE, FALSE },
        { "", FALSE, FALSE, FALSE },
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(IsAlbumFile(c.path), c.album) << c.path;
        EXPECT_EQ(IsChangerDocumentFile(c.path), c.changer) << c.path;
        EXPECT_EQ(IsParkingAlbumPath(c.path), c.parking) << c.path;
    }
    EXPECT_FALSE(IsAlbumFile(nullptr));
    // MIDI files, .mid and .rmi, form one kind, and .wav and .mp3 share another. Case is ignored,
    // and a null path matches nothing.
    EXPECT_TRUE(IsSameSoundType("/a.mid", "/b.RMI"));
    EXPECT_TRUE(IsSameSoundType("/a.wav", "/b.mp3"));
    EXPECT_FALSE(IsSameSoundType("/a.MID", "/b.wav"));
    EXPECT_FALSE(IsSameSoundType(nullptr, "/b.wav"));
}
