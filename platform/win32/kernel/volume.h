// platform/win32/kernel/volume.h
//
// Drives and volumes the Windows way over the Linux mount table. There are no drive
// letters: the volume holding a path is the file system mounted at the longest mount point
// that is a component-wise prefix of it ("/" at worst), read from the mount table on every
// call so a disk plugged in later is seen. Paths are compared as text, as the table has them.
//
// Drive type: a network file system (nfs, cifs, sshfs ...) is DRIVE_REMOTE; an optical one
// (iso9660, udf, a /dev/sr* device) DRIVE_CDROM; a block device the kernel calls removable,
// or one that sits on USB, DRIVE_REMOVABLE; anything else DRIVE_FIXED. A volume's serial is
// its file-system UUID folded to 32 bits (a FAT "1234-ABCD" is exactly that serial, any other
// UUID gives its first eight hex digits), its label the name /dev/disk/by-label gives it.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <string>
#include <vector>

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// The type of the drive holding an absolute path. DRIVE_NO_ROOT_DIR for a null, empty or
// relative path, and when the mount table cannot be read.
UINT GetDriveType(LPCSTR rootPathName);

#define FILE_READ_ONLY_VOLUME 0x00080000

// Label, serial, longest name (255) and flags (FILE_READ_ONLY_VOLUME for a file system mounted
// read-only) of the volume holding an absolute path,
// and its file-system type ("ext4", "vfat" ...). Null outputs are skipped. A volume without
// a UUID or label gives serial 0 and "". FALSE with ERROR_INVALID_NAME for a null or relative
// path, ERROR_NOT_READY when no mount holds it, ERROR_INSUFFICIENT_BUFFER when a text does
// not fit its buffer with its terminator.
BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
    LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
    LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize);

// The mount point holding an absolute path, without a trailing '/' except for "/" itself;
// "/" when the mount table cannot be read, since the root file system holds every path.
// FALSE with ERROR_INVALID_NAME for a null or relative path, ERROR_INVALID_PARAMETER for a
// null buffer, ERROR_INSUFFICIENT_BUFFER when the mount point and its terminator do not fit.
BOOL GetVolumePathName(LPCSTR fileName, LPSTR volumePathName, DWORD bufferLength);

#define GetDriveTypeA GetDriveType
#define GetVolumeInformationA GetVolumeInformation
#define GetVolumePathNameA GetVolumePathName

namespace glimmora {

// One row of the mount table.
struct MountEntry {
    std::string device; // "/dev/sdb1", "server:/export", "tmpfs" ...
    std::string mount_point; // absolute, no trailing '/' except for "/" itself
    std::string fs_type; // "ext4", "vfat", "nfs4", "iso9660" ...
    bool read_only = false; // mounted with the "ro" option
};

// The mount table (/proc/self/mounts, octal escapes decoded); empty when it cannot be read.
std::vector<MountEntry> ReadMountTable();
// The entry whose mount point is the longest component-wise prefix of an absolute path; on
// equal mount points the later row, which was mounted over the earlier. False for a
// relative path or when no row holds the path.
bool FindMountForPath(const std::string& path, MountEntry* entry);

// Tests point the mount table at a file of their own (same format), and the udev link
// folder (/dev/disk, with by-uuid/ and by-label/ in it) at a folder of their own; null
// restores either.
void SetMountTableFileForTesting(const char* path);
void SetDiskLinkFolderForTesting(const char* path);

} // namespace glimmora
