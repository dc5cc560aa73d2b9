// tests/platform/win32/kernel/volume_test.cpp
//
// GetDriveType, GetVolumeInformation and GetVolumePathName over a mount table and udev link
// folder of our own: which mount holds a path, what kind of drive each file-system type is,
// serials folded from UUIDs, labels decoded from link names, and the buffer and argument rules.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

// Devices under /dev that no machine has, so nothing of the host's own disks leaks in; a
// /dev/sr* device is optical by its name alone.
class Volumes : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(HomePath("mounts"),
            "/dev/glimmora-a1 / ext4 rw 0 0\n"
            "/dev/glimmora-b1 /media/usb vfat rw 0 0\n"
            "/dev/glimmora-c1 /media/usb/inner ext4 rw 0 0\n"
            "server:/export /mnt/net\\040share nfs4 rw 0 0\n"
            "/dev/glimmora-d1 /media/usb2/ vfat rw 0 0\n"
            "/dev/sr9 /media/cd udf ro 0 0\n"
            "none /media/iso iso9660 ro 0 0\n"
            "host:/x /mnt/ssh fuse.sshfs rw 0 0\n"
            "//srv/share /mnt/smb cifs rw 0 0\n"
            "tmpfs /run/user tmpfs rw 0 0\n"
            "/dev/glimmora-e1 /media/over ext4 rw 0 0\n"
            "server:/over /media/over nfs rw 0 0\n"
            "broken-line-without-fields\n"
            "none relative/mount ext4 rw 0 0\n");
        glimmora::SetMountTableFileForTesting(HomePath("mounts").c_str());
    }
    void TearDown() override
    {
        glimmora::SetMountTableFileForTesting(nullptr);
        glimmora::SetDiskLinkFolderForTesting(nullptr);
    }
};

std::string VolumePathOf(const char* path)
{
    char root[MAX_PATH] = "unchanged";
    if (!GetVolumePathName(path, root, sizeof root))
        return "(failed)";
    return root;
}

TEST_F(Volumes, EachPathHasTheLongestMountPointHoldingIt)
{
    struct Case {
        const char* path;
        const char* root;
        UINT type;
        const char* fs_type;
    };
    const Case kCases[] = {
        { "/", "/", DRIVE_FIXED, "ext4" }, { "/home/u/a.jpg", "/", DRIVE_FIXED, "ext4" },
        { "/media/usb", "/media/usb", DRIVE_FIXED, "vfat" },
        { "/media/usb/", "/media/usb", DRIVE_FIXED, "vfat" },
        { "/media/usb/a.jpg", "/media/usb", DRIVE_FIXED, "vfat" },
        { "/media/usbx/a.jpg", "/", DRIVE_FIXED, "ext4" }, // a prefix, not a component
        { "/media/usb2/a.jpg", "/media/usb2", DRIVE_FIXED, "vfat" }, // '/' ending dropped
        { "/media/usb/inner/x/y.jpg", "/media/usb/inner", DRIVE_FIXED, "ext4" },
        { "/mnt/net share/p.jpg", "/mnt/net share", DRIVE_REMOTE, "nfs4" }, // \040 decoded
        { "/media/cd/a.jpg", "/media/cd", DRIVE_CDROM, "udf" },
        { "/media/iso/a.jpg", "/media/iso", DRIVE_CDROM, "iso9660" },
        { "/mnt/ssh/a.jpg", "/mnt/ssh", DRIVE_REMOTE, "fuse.sshfs" },
        { "/mnt/smb/a.jpg", "/mnt/smb", DRIVE_REMOTE, "cifs" },
        { "/run/user/1000", "/run/user", DRIVE_FIXED, "tmpfs" },
        { "/media/over/a.jpg", "/media/over", DRIVE_REMOTE, "nfs" }, // mounted over: later row
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(VolumePathOf(c.path), c.root) << c.path;
        EXPECT_EQ(GetDriveType(c.path), c.type) << c.path;
        char fs[32] = "";
        DWORD longest = 0, flags = 99;
        ASSERT_TRUE(
            GetVolumeInformation(c.path, nullptr, 0, nullptr, &longest, &flags, fs, sizeof fs))
            << c.path;
        EXPECT_STREQ(fs, c.fs_type) << c.path;
        EXPECT_EQ(longest, 255u);
        // The optical rows of the table are its read-only mounts.
        EXPECT_EQ(flags, c.type == DRIVE_CDROM ? FILE_READ_ONLY_VOLUME : 0u) << c.path;
    }
}

TEST_F(Volumes, ReadOnlyIsTheWholeRoOption)
{
    WriteFileBytes(HomePath("mounts"),
        "/dev/glimmora-a1 / ext4 rw,errors=remount-ro 0 0\n"
        "/dev/glimmora-b1 /media/a ext4 ro,noatime 0 0\n"
        "/dev/glimmora-c1 /media/b ext4 noatime,ro 0 0\n"
        "/dev/glimmora-d1 /media/c ext4 rw,nosuid 0 0\n"
        "/dev/glimmora-e1 /media/d ext4\n");
    const struct {
        const char* path;
        DWORD flags;
    } kCases[] = {
        { "/x", 0 }, // "remount-ro" is not "ro"
        { "/media/a/x", FILE_READ_ONLY_VOLUME }, { "/media/b/x", FILE_READ_ONLY_VOLUME },
        { "/media/c/x", 0 }, { "/media/d/x", 0 }, // no options at all
    };
    for (const auto& c : kCases) {
        DWORD flags = 99;
        ASSERT_TRUE(GetVolumeInformation(c.path, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
            << c.path;
        EXPECT_EQ(flags, c.flags) << c.path;
    }
}

TEST_F(Volumes, RelativeNullAndUnreadableTables)
{
    struct Case {
        const char* path;
        DWORD error;
    };
    const Case kCases[] = { { nullptr, ERROR_INVALID_NAME }, { "", ERROR_INVALID_NAME },
        { "relative/mount/a.jpg", ERROR_INVALID_NAME } };
    for (const auto& c : kCases) {
        const char* shown = c.path ? c.path : "(null)";
        EXPECT_EQ(GetDriveType(c.path), UINT(DRIVE_NO_ROOT_DIR)) << shown;
        char root[16] = "unchanged";
        EXPECT_FALSE(GetVolumePathName(c.path, root, sizeof root)) << shown;
        EXPECT_EQ(GetLastError(), c.error) << shown;
        EXPECT_STREQ(root, "unchanged") << shown;
        DWORD serial = 7;
        EXPECT_FALSE(
            GetVolumeInformation(c.path, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
            << shown;
        EXPECT_EQ(GetLastError(), c.error) << shown;
    }

    // No table: no drive type and no volume, but "/" still holds every path.
    glimmora::SetMountTableFileForTesting(HomePath("missing").c_str());
    EXPECT_EQ(GetDriveType("/media/usb/a.jpg"), UINT(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(VolumePathOf("/media/usb/a.jpg"), "/");
    EXPECT_FALSE(
        GetVolumeInformation("/media/usb", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY));
}

TEST_F(Volumes, BuffersMustHoldTheTextAndItsTerminator)
{
    char root[11]; // "/media/usb" is 10 characters
    EXPECT_TRUE(GetVolumePathName("/media/usb/a.jpg", root, sizeof root));
    EXPECT_STREQ(root, "/media/usb");
    EXPECT_FALSE(GetVolumePathName("/media/usb/a.jpg", root, sizeof root - 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(GetVolumePathName("/media/usb/a.jpg", nullptr, 64));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    char fs[5]; // "vfat" is 4
    EXPECT_TRUE(GetVolumeInformation("/media/usb", nullptr, 0, nullptr, nullptr, nullptr, fs, 5));
    EXPECT_STREQ(fs, "vfat");
    EXPECT_FALSE(GetVolumeInformation("/media/usb", nullptr, 0, nullptr, nullptr, nullptr, fs, 4));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    char label[1];
    EXPECT_TRUE(
        GetVolumeInformation("/media/usb", label, 1, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(label, ""); // no label: "" fits one byte
}

// udev names a volume's links after its UUID and its label (unsafe bytes as \xHH); the
// serial is the UUID folded to 32 bits.
TEST(VolumeSerials, FoldedFromTheUuidAndLabelsDecoded)
{
    struct Case {
        const char* uuid; // link name in by-uuid; null: none
        const char* label_link; // link name in by-label; null: none
        DWORD serial;
        const char* label;
    };
    const Case kCases[] = {
        { "1234-ABCD", "PHOTOS", 0x1234ABCDu, "PHOTOS" }, // FAT: the serial as it stands
        { "3f2a9c10-77b1-4e2d-9c55-0123456789ab", "My\\x20Disk", 0x3f2a9c10u, "My Disk" },
        { "0123456789ABCDEF", "a\\x5cb", 0x01234567u, "a\\b" }, // NTFS: first eight digits
        { nullptr, nullptr, 0u, "" },
    };
    int n = 0;
    for (const auto& c : kCases) {
        // Each case has its own device and link folder.
        const std::string dir = HomePath("links" + std::to_string(++n));
        const std::string device = HomePath("device" + std::to_string(n));
        for (const char* sub : { "", "/by-uuid", "/by-label" })
            ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0);
        WriteFileBytes(device, "");
        if (c.uuid) {
            ASSERT_EQ(symlink(device.c_str(), (dir + "/by-uuid/" + c.uuid).c_str()), 0);
        }
        if (c.label_link) {
            ASSERT_EQ(symlink(device.c_str(), (dir + "/by-label/" + c.label_link).c_str()), 0);
        }
        // A link to another device must not be taken for ours.
        WriteFileBytes(device + "-other", "");
        ASSERT_EQ(symlink((device + "-other").c_str(), (dir + "/by-label/OTHER").c_str()), 0);
        WriteFileBytes(
            HomePath("mounts"), "none / ext4 rw 0 0\n" + device + " /media/x vfat rw 0 0\n");
        glimmora::SetMountTableFileForTesting(HomePath("mounts").c_str());
        glimmora::SetDiskLinkFolderForTesting(dir.c_str());

        char label[64] = "unchanged";
        DWORD serial = 77;
        EXPECT_TRUE(GetVolumeInformation(
            "/media/x/a.jpg", label, sizeof label, &serial, nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(serial, c.serial) << (c.uuid ? c.uuid : "(none)");
        EXPECT_STREQ(label, c.label) << (c.uuid ? c.uuid : "(none)");
        // The device is an ordinary file, not a removable block device.
        EXPECT_EQ(GetDriveType("/media/x"), UINT(DRIVE_FIXED));
    }
    glimmora::SetMountTableFileForTesting(nullptr);
    glimmora::SetDiskLinkFolderForTesting(nullptr);
}

} // namespace
