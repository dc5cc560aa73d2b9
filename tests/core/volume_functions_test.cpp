// tests/core/volume_functions_test.cpp
//
// Drive types over a mount table of our own, volume serial text, the alias file and the
// prompt for a removable disk answered through the message-box automation.
#include "core/volume_functions.h"
#include "core/volume_lookup.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

namespace {

// Mounts the test home as the given file system (device "none", so no serial or label).
class FakeMounts {
public:
    // Writes the table before naming it to the kernel layer. The root line gives every path
    // outside the disk folder an ext4 volume to fall back on. The result of mkdir is not looked
    // at, because a test may have made the folder already to put a file in it.
    explicit FakeMounts(const char* fs_type)
    {
        std::string table = HomePath("mounts");
        WriteFileBytes(table,
            "/dev/root / ext4 rw 0 0\n"
            "none "
                + TempHome() + "/disk " + fs_type + " rw 0 0\n");
        glimmora::SetMountTableFileForTesting(table.c_str());
        mkdir((TempHome() + "/disk").c_str(), 0700);
    }
    // Drops the table, so that later tests in this process do not run on it. Only one object may
    // live at a time: the end of one takes the table away from any other.
    ~FakeMounts() { glimmora::SetMountTableFileForTesting(nullptr); }
};

} // namespace

TEST(VolumeFunctions, SerialTextRoundTrips)
{
    struct Case {
        DWORD serial;
        const char* text;
    };
    // The high word comes first and each half is padded to four digits: 0x000A0001 splits into
    // 000A and 0001.
    const Case kCases[] = { { 0x1234ABCDu, "1234-ABCD" }, { 0, "0000-0000" },
        { 0xFFFFFFFFu, "FFFF-FFFF" }, { 0x000A0001u, "000A-0001" } };
    for (const auto& c : kCases) {
        EXPECT_STREQ(FormatVolumeSerial(c.serial), c.text);
        EXPECT_EQ(ParseVolumeSerial(c.text), c.serial) << c.text;
    }
    // Text that cannot be read gives 0, the same answer as for "0000-0000", so a caller cannot
    // tell the two apart.
    EXPECT_EQ(ParseVolumeSerial("1234abcd"), 0u); // no dash
    EXPECT_EQ(ParseVolumeSerial(nullptr), 0u);
    EXPECT_STREQ(FormatVolumeMessage(0x1234ABCDu, "/media/cd", "PHOTOS", 59792),
        "Insert disk into the drive /media/cd\n\nSerial Number: 1234-ABCD\nVolume Label: PHOTOS");
}

// Every file-system type's drive type is the kernel's GetDriveType (tested there); here the
// type and root the product gets for a path.
TEST(VolumeFunctions, DriveTypeAndRootOfAPath)
{
    struct Case {
        const char* fs_type;
        UINT type;
    };
    const Case kCases[]
        = { { "iso9660", DRIVE_CDROM }, { "nfs4", DRIVE_REMOTE }, { "tmpfs", DRIVE_FIXED } };
    for (const auto& c : kCases) {
        // Made anew in each pass, so the table of one file system is gone before the next is set.
        FakeMounts mounts(c.fs_type);
        CString root;
        EXPECT_EQ(GetPathDriveType(HomePath("disk/a.jpg").c_str(), &root), c.type) << c.fs_type;
        // The root is the mount point as the table has it, without a slash at the end.
        EXPECT_STREQ(root, HomePath("disk").c_str());
        // This path lies beside the disk folder, so the ext4 line for "/" answers, whatever the
        // disk is.
        EXPECT_EQ(GetPathDriveType(HomePath("other.jpg").c_str()), UINT(DRIVE_FIXED)) << c.fs_type;
    }
    // Filled beforehand, to show that a path without a volume empties the root and does not leave
    // the old text.
    CString root("old");
    EXPECT_EQ(GetPathDriveType("relative.jpg", &root), UINT(DRIVE_NO_ROOT_DIR));
    EXPECT_TRUE(root.IsEmpty());
    EXPECT_EQ(GetPathDriveType(nullptr), UINT(DRIVE_NO_ROOT_DIR));
}

TEST(VolumeFunctions, RemovableVolumeInfoComesFromTheVolume)
{
    // A disk of our own: a device file with udev-style links to it.
    WriteFileBytes(HomePath("device"), "");
    mkdir(HomePath("links").c_str(), 0700);
    mkdir(HomePath("links/by-uuid").c_str(), 0700);
    mkdir(HomePath("links/by-label").c_str(), 0700);
    // The name of the link is the serial number: "1234-ABCD" is read as 0x1234ABCD. The link leads
    // to the same device file that the mount table names, which is how the volume finds its
    // serial.
    ASSERT_EQ(symlink(HomePath("device").c_str(), HomePath("links/by-uuid/1234-ABCD").c_str()), 0);
    // A space in a label is written as \x20 in the link's name, and the label must come back as
    // "MY PHOTOS".
    ASSERT_EQ(
        symlink(HomePath("device").c_str(), HomePath("links/by-label/MY\\x20PHOTOS").c_str()), 0);
    glimmora::SetDiskLinkFolderForTesting(HomePath("links").c_str());
    const std::string path = HomePath("disk/a.jpg");
    // The device and its links are the same in both passes. Only the file system differs, so the
    // ext4 pass shows that a fixed disk gives FALSE, serial 0 and an empty label even where links
    // exist.
    for (const char* fs_type : { "iso9660", "ext4" }) {
        WriteFileBytes(HomePath("mounts"),
            "/dev/root / ext4 rw 0 0\n" + HomePath("device") + " " + HomePath("disk") + " "
                + fs_type + " ro 0 0\n");
        glimmora::SetMountTableFileForTesting(HomePath("mounts").c_str());
        DWORD serial = 0;
        CString label;
        const bool optical = std::string(fs_type) == "iso9660";
        EXPECT_EQ(GetRemovableVolumeInfo(path.c_str(), &serial, &label), optical ? TRUE : FALSE);
        EXPECT_EQ(serial, optical ? 0x1234ABCDu : 0u) << fs_type;
        EXPECT_STREQ(label, optical ? "MY PHOTOS" : "") << fs_type;
    }
    // The disk holds the file and is the one expected: nothing to ask.
    automation::ClearShownMessageBoxes();
    // The loop left the disk mounted as ext4, a fixed disk, for which no prompt would come anyway.
    // Mounted as udf, its serial and label are really compared.
    WriteFileBytes(HomePath("mounts"),
        "/dev/root / ext4 rw 0 0\n" + HomePath("device") + " " + HomePath("disk")
            + " udf ro 0 0\n");
    mkdir(HomePath("disk").c_str(), 0700);
    // The right disk alone is not the whole condition: the file has to be there as well, so it is
    // made before the call.
    WriteFileBytes(path, "x");
    EXPECT_EQ(
        PromptInsertVolume(nullptr, path.c_str(), 0x1234ABCDu, "MY PHOTOS", MB_RETRYCANCEL, 59792),
        0);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    glimmora::SetMountTableFileForTesting(nullptr);
    glimmora::SetDiskLinkFolderForTesting(nullptr);
}

// The lookup answers what GetRemovableVolumeInfo answers, path by path, from the mount table
// as it was at its first path: a disk taken out meanwhile is seen by the next lookup.
TEST(VolumeFunctions, ALookupAnswersAsTheFunctionFromTheTableOfItsRun)
{
    WriteFileBytes(HomePath("device"), "");
    mkdir(HomePath("links").c_str(), 0700);
    mkdir(HomePath("links/by-uuid").c_str(), 0700);
    mkdir(HomePath("links/by-label").c_str(), 0700);
    ASSERT_EQ(symlink(HomePath("device").c_str(), HomePath("links/by-uuid/1234-ABCD").c_str()), 0);
    ASSERT_EQ(symlink(HomePath("device").c_str(), HomePath("links/by-label/PHOTOS").c_str()), 0);
    glimmora::SetDiskLinkFolderForTesting(HomePath("links").c_str());
    // A disc, a folder mounted inside it, and a disk mounted over an earlier one.
    WriteFileBytes(HomePath("mounts"),
        "/dev/root / ext4 rw 0 0\n" + HomePath("device") + " " + HomePath("disc")
            + " iso9660 ro 0 0\n"
              "none "
            + HomePath("disc/inner") + " tmpfs rw 0 0\n" + "none " + HomePath("over")
            + " tmpfs rw 0 0\n" + HomePath("device") + " " + HomePath("over") + " udf ro 0 0\n");
    glimmora::SetMountTableFileForTesting(HomePath("mounts").c_str());
    // In order: a file on the disc, one in a folder of it, one on the tmpfs mounted inside it, one
    // in a folder whose name merely begins with "disc", one where a later mount covers an earlier
    // one, one on the root volume, the mount point itself, and a relative path.
    const std::string paths[] = { HomePath("disc/a.jpg"), HomePath("disc/sub/b.jpg"),
        HomePath("disc/inner/c.jpg"), HomePath("disc2/d.jpg"), HomePath("over/e.jpg"),
        HomePath("other/f.jpg"), HomePath("disc"), "relative/g.jpg" };
    // One object serves both rounds and the check after the disc is gone, since what it remembers
    // is the thing tested.
    CRemovableVolumeLookup lookup;
    for (int round = 0; round < 2; ++round) { // asked again, a volume answers the same
        for (const std::string& path : paths) {
            // Both sides start from the same odd values, so the comparison also covers what a call
            // that finds nothing does to its outputs.
            DWORD serial = 7, expectedSerial = 7;
            CString label("x"), expectedLabel("x");
            const BOOL expected
                = GetRemovableVolumeInfo(path.c_str(), &expectedSerial, &expectedLabel);
            EXPECT_EQ(lookup.GetRemovableVolumeInfo(path.c_str(), &serial, &label), expected)
                << path;
            EXPECT_EQ(serial, expectedSerial) << path;
            EXPECT_STREQ(label, expectedLabel) << path;
        }
    }
    DWORD serial = 0;
    CString label;
    // The loop only shows that the two agree. These fixed answers show that they are right: the
    // disc has its serial and label, the inner tmpfs is not removable, and for the covered folder
    // the later udf line wins over the tmpfs one. The outputs may be null.
    ASSERT_TRUE(lookup.GetRemovableVolumeInfo(paths[0].c_str(), &serial, &label));
    EXPECT_EQ(serial, 0x1234ABCDu);
    EXPECT_STREQ(label, "PHOTOS");
    EXPECT_FALSE(lookup.GetRemovableVolumeInfo(paths[2].c_str(), nullptr, nullptr));
    EXPECT_TRUE(lookup.GetRemovableVolumeInfo(paths[4].c_str(), nullptr, nullptr));

    // The disc taken out.
    WriteFileBytes(HomePath("mounts"), "/dev/root / ext4 rw 0 0\n");
    // A path not asked before, so the answer cannot come from a remembered path. It comes from the
    // table read at the first path, in which the disc is still mounted.
    EXPECT_TRUE(lookup.GetRemovableVolumeInfo(HomePath("disc/h.jpg").c_str(), &serial, &label));
    // A new lookup reads the table as it is now, with only the root line, and finds no removable
    // volume.
    EXPECT_FALSE(CRemovableVolumeLookup().GetRemovableVolumeInfo(
        HomePath("disc/h.jpg").c_str(), &serial, &label));
    glimmora::SetMountTableFileForTesting(nullptr);
    glimmora::SetDiskLinkFolderForTesting(nullptr);
}

TEST(VolumeFunctions, PathPropertiesByDriveType)
{
    // The folder and file are made first, because FakeMounts makes only the folder. Each block
    // below ends the life of its mounts before the next block sets its own.
    mkdir(HomePath("disk").c_str(), 0700);
    WriteFileBytes(HomePath("disk/a.jpg"), "x");
    {
        FakeMounts mounts("iso9660");
        // The flags expected to change start with the opposite value, and the serial starts at 77,
        // so that an output left unwritten would fail.
        BOOL ro = FALSE, removable = FALSE, cd = FALSE, network = FALSE, writable = TRUE;
        DWORD serial = 77;
        GetPathProperties(
            HomePath("disk/a.jpg").c_str(), &ro, &removable, &cd, &network, &serial, &writable);
        EXPECT_TRUE(cd);
        EXPECT_TRUE(ro);
        EXPECT_FALSE(writable);
        // A CD has a flag of its own and is not reported as removable as well.
        EXPECT_FALSE(removable);
        EXPECT_EQ(serial, 0u); // no such device: no UUID
    }
    {
        FakeMounts mounts("nfs");
        BOOL ro = FALSE, network = FALSE, writable = FALSE;
        // Outputs that are not wanted may be null.
        GetPathProperties(
            HomePath("disk/a.jpg").c_str(), &ro, nullptr, nullptr, &network, nullptr, &writable);
        EXPECT_TRUE(network);
        EXPECT_FALSE(ro);
        EXPECT_TRUE(writable);
    }
    {
        FakeMounts mounts("ext4");
        // Takes away all write bits of the file while the volume stays mounted rw. The two flags
        // part here: read-only follows the file and writable follows the volume, so both are TRUE.
        chmod(HomePath("disk/a.jpg").c_str(), 0444);
        BOOL ro = FALSE, writable = FALSE, network = FALSE;
        GetPathProperties(
            HomePath("disk/a.jpg").c_str(), &ro, nullptr, nullptr, &network, nullptr, &writable);
        EXPECT_TRUE(ro); // no write bit
        EXPECT_TRUE(writable);
        EXPECT_FALSE(network);
    }
}

TEST(VolumeFunctions, IsVolumeAliasedWithAndWithoutAliasFile)
{
    // No alias file is written yet, so only the same serial with exactly the same label counts as
    // the same volume.
    EXPECT_TRUE(IsVolumeAliased(0x11112222u, "PHOTOS", 0x11112222u, "PHOTOS"));
    EXPECT_FALSE(IsVolumeAliased(0x11112222u, "PHOTOS", 0x11112222u, "photos")); // exact labels
    EXPECT_FALSE(IsVolumeAliased(0x33334444u, "COPY", 0x11112222u, "PHOTOS"));
    EXPECT_FALSE(IsVolumeAliased(0x11112222u, "", 0x11112222u, "PHOTOS"));

    std::string alias = glimmora::VolumeAliasFilePath();
    // The folder is made before the alias file is written into it below.
    mkdir((glimmora::DataHome() + "/Config").c_str(), 0700);
    EXPECT_EQ(alias, glimmora::DataHome() + "/Config/VolAlias.ini");
    // A section names the disk given first in the call, and its keys name the volumes it may stand
    // for. Both are written as serial and label, or the serial alone when there is no label. A
    // value above 0 allows the substitution, so 1 and 2 both do, and spaces around the equals sign
    // do no harm.
    WriteFileBytes(alias,
        "; substitutes\n"
        "[3333-4444,COPY]\n"
        "1111-2222,PHOTOS=1\n"
        "5555-6666=0\n"
        "7777-8888=-1\n"
        "[1111-2222]\n"
        "1111-2222,PHOTOS = 2\n");
    EXPECT_TRUE(IsVolumeAliased(0x33334444u, "COPY", 0x11112222u, "PHOTOS"));
    EXPECT_TRUE(IsVolumeAliased(0x33334444u, "copy", 0x11112222u, "photos")); // keys ignore case
    EXPECT_FALSE(IsVolumeAliased(0x33334444u, "COPY", 0x55556666u, nullptr)); // value 0
    EXPECT_FALSE(IsVolumeAliased(0x33334444u, "COPY", 0x77778888u, nullptr)); // negative
    // Without a label the section looked for is "3333-4444", which is not "3333-4444,COPY".
    EXPECT_FALSE(IsVolumeAliased(0x33334444u, nullptr, 0x11112222u, "PHOTOS")); // other section
    // The same call was FALSE before the file existed; now the section "1111-2222" allows it.
    EXPECT_TRUE(IsVolumeAliased(0x11112222u, "", 0x11112222u, "PHOTOS"));
}

TEST(VolumeFunctions, PromptInsertVolumeOnAFixedDiskAsksNothing)
{
    automation::ClearShownMessageBoxes(); // boxes of earlier tests in this process
    WriteFileBytes(HomePath("a.jpg"), "x");
    // The premise of the test: the home folder is on its real volume here, without a table of our
    // own.
    ASSERT_NE(GetPathDriveType(HomePath("a.jpg").c_str()), UINT(DRIVE_REMOVABLE));
    EXPECT_EQ(PromptInsertVolume(
                  nullptr, HomePath("a.jpg").c_str(), 0x12345678u, "X", MB_RETRYCANCEL, 59792),
        0);
    // Even a missing file brings no prompt on such a disk; 0 tells the caller to go on, not that
    // the file exists.
    EXPECT_EQ(PromptInsertVolume(nullptr, HomePath("missing.jpg").c_str(), 0x12345678u, "X",
                  MB_RETRYCANCEL, 59792),
        0);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}

TEST(VolumeFunctions, PromptInsertVolumeAsksUntilCancelOrAbort)
{
    automation::ClearShownMessageBoxes(); // boxes of earlier tests in this process
    // The device is "none", so the disk present has neither serial nor label and cannot match what
    // is expected below.
    FakeMounts mounts("iso9660");
    std::string path = HomePath("disk/a.jpg");
    // Nothing expected: no prompt.
    EXPECT_EQ(PromptInsertVolume(nullptr, path.c_str(), 0, "", MB_RETRYCANCEL, 59790), 0);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());

    // The present disk has no serial: Retry asks again, Cancel gives 1.
    automation::PushMessageBoxAnswer(IDRETRY);
    // Answers are used up in the order they are pushed: Retry brings the second box and Cancel
    // ends it, which makes two boxes for one call.
    automation::PushMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(
        PromptInsertVolume(nullptr, path.c_str(), 0x1234ABCDu, "PHOTOS", MB_RETRYCANCEL, 59790), 1);
    auto shown = automation::ShownMessageBoxes();
    // Must stop the test if it fails, because the first box is read by index below.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
        "To open selected image insert disk into the drive " + HomePath("disk")
            + "\n\nSerial Number: 1234-ABCD\nVolume Label: PHOTOS");
    // The caller gives only the buttons; the exclamation icon is added by the prompt.
    EXPECT_EQ(shown[0].type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);

    // Ignore gives the same result as Cancel, 1, while Abort gives 2, so a caller can tell "leave
    // this one" from "stop altogether".
    automation::PushMessageBoxAnswer(IDIGNORE);
    EXPECT_EQ(
        PromptInsertVolume(nullptr, path.c_str(), 0x1234ABCDu, "", MB_ABORTRETRYIGNORE, 59792), 1);
    automation::PushMessageBoxAnswer(IDABORT);
    EXPECT_EQ(
        PromptInsertVolume(nullptr, path.c_str(), 0x1234ABCDu, "", MB_ABORTRETRYIGNORE, 59792), 2);

    // Nobody to answer (headless): the default Retry must not loop forever.
    testing::internal::CaptureStderr();
    // Both pushed answers are used up by now, so this box gets none. The call has to come back by
    // itself, with the result of Cancel.
    EXPECT_EQ(PromptInsertVolume(nullptr, path.c_str(), 0x1234ABCDu, "", MB_RETRYCANCEL, 59792), 1);
    testing::internal::GetCapturedStderr();

    // Expected by label alone, the disk (serial 0, no label here) matches once aliased, and
    // the file exists: no prompt.
    WriteFileBytes(path, "x");
    mkdir((glimmora::DataHome() + "/Config").c_str(), 0700);
    // The disk present, without serial and label, is the section "0000-0000"; the expected volume,
    // known by its label only, is the key "0000-0000,PHOTOS".
    WriteFileBytes(glimmora::VolumeAliasFilePath(), "[0000-0000]\n0000-0000,PHOTOS=1\n");
    // The boxes of the calls above are still listed and would make the last check fail.
    automation::ClearShownMessageBoxes();
    EXPECT_EQ(PromptInsertVolume(nullptr, path.c_str(), 0, "PHOTOS", MB_RETRYCANCEL, 59792), 0);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}
