// platform/win32/kernel/volume.cpp
//
// The mount table reader and the volume calls over it. Sections: the mount table, what a
// mount is (network, optical, removable block device), serials and labels from the udev
// links in /dev/disk, the Win32 calls. Nothing is cached: every call reads the table again.
#include "platform/win32/kernel/volume.h"

#include "platform/win32/kernel/system.h"

#include <dirent.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace glimmora {

// --- The mount table -------------------------------------------------------------------------

namespace {

std::mutex g_mount_file_lock; // guards g_mount_file and g_disk_links
std::string g_mount_file; // empty: the process's own table
std::string g_disk_links; // empty: /dev/disk, where udev keeps its links

std::string DiskLinkFolder()
{
    std::lock_guard guard(g_mount_file_lock);
    return g_disk_links.empty() ? std::string("/dev/disk") : g_disk_links;
}

// Mount table fields escape blanks, tabs, newlines and backslashes as \ooo.
std::string DecodeMountField(const char* s)
{
    std::string out;
    for (; *s; ++s) {
        if (s[0] == '\\' && s[1] >= '0' && s[1] <= '3' && s[2] >= '0' && s[2] <= '7' && s[3] >= '0'
            && s[3] <= '7') {
            out += static_cast<char>((s[1] - '0') * 64 + (s[2] - '0') * 8 + (s[3] - '0'));
            s += 3;
        } else {
            out += *s;
        }
    }
    return out;
}

// Whether a comma-separated option list holds option as a whole entry ("ro", never the end
// of "errors=remount-ro").
bool HasMountOption(const char* options, const char* option)
{
    if (!options)
        return false;
    const size_t n = std::strlen(option);
    for (const char* p = options; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len == n && std::strncmp(p, option, n) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

} // namespace

void SetMountTableFileForTesting(const char* path)
{
    std::lock_guard guard(g_mount_file_lock);
    g_mount_file = path ? path : "";
}

void SetDiskLinkFolderForTesting(const char* path)
{
    std::lock_guard guard(g_mount_file_lock);
    g_disk_links = path ? path : "";
}

std::vector<MountEntry> ReadMountTable()
{
    std::string file;
    {
        std::lock_guard guard(g_mount_file_lock);
        file = g_mount_file.empty() ? "/proc/self/mounts" : g_mount_file;
    }
    std::vector<MountEntry> table;
    FILE* f = std::fopen(file.c_str(), "re");
    if (!f)
        return table;
    char* line = nullptr;
    size_t cap = 0;
    while (getline(&line, &cap, f) > 0) {
        char* save = nullptr;
        char* device = strtok_r(line, " \t\n", &save);
        char* mount_point = strtok_r(nullptr, " \t\n", &save);
        char* fs_type = strtok_r(nullptr, " \t\n", &save);
        char* options = strtok_r(nullptr, " \t\n", &save);
        if (!device || !mount_point || !fs_type || mount_point[0] != '/')
            continue;
        MountEntry e { DecodeMountField(device), DecodeMountField(mount_point),
            DecodeMountField(fs_type), HasMountOption(options, "ro") };
        while (e.mount_point.size() > 1 && e.mount_point.back() == '/')
            e.mount_point.pop_back();
        table.push_back(std::move(e));
    }
    std::free(line);
    std::fclose(f);
    return table;
}

bool FindMountForPath(const std::string& path, MountEntry* entry)
{
    if (path.empty() || path[0] != '/')
        return false;
    const std::vector<MountEntry> table = ReadMountTable();
    const MountEntry* best = nullptr;
    // Later rows win on an equal mount point: they were mounted over the earlier ones.
    for (const auto& e : table) {
        const std::string& mp = e.mount_point;
        bool holds = mp == "/"
            || (path.compare(0, mp.size(), mp) == 0
                && (path.size() == mp.size() || path[mp.size()] == '/'));
        if (holds && (!best || mp.size() >= best->mount_point.size()))
            best = &e;
    }
    if (best && entry)
        *entry = *best;
    return best != nullptr;
}

// --- What a mount is -------------------------------------------------------------------------

namespace {

constexpr DWORD kMaxComponentLength = 255; // NAME_MAX of every file system we meet

// File systems reached over a network.
const char* const kNetworkFsTypes[]
    = { "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "fuse.sshfs", "sshfs",
          "fuse.davfs2", "davfs", "fuse.rclone", "ceph", "glusterfs", "fuse.glusterfs" };
// File systems of optical discs.
const char* const kOpticalFsTypes[] = { "iso9660", "udf" };

template <size_t N> bool InList(const std::string& value, const char* const (&list)[N])
{
    for (const char* item : list)
        if (value == item)
            return true;
    return false;
}

std::string RealPathOf(const std::string& path)
{
    char* r = realpath(path.c_str(), nullptr);
    if (!r)
        return std::string();
    std::string s(r);
    std::free(r);
    return s;
}

std::string ReadFirstLine(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A block device is removable when the kernel says so (for a partition: its disk) or when
// it hangs off a USB bus, where card readers and sticks often claim to be fixed.
bool IsRemovableBlockDevice(const std::string& device)
{
    std::string dev = RealPathOf(device);
    if (dev.compare(0, 5, "/dev/") != 0)
        return false;
    std::string sys = "/sys/class/block/" + dev.substr(5);
    std::string sys_real = RealPathOf(sys);
    if (sys_real.empty())
        return false;
    if (ReadFirstLine(sys + "/removable") == "1" || ReadFirstLine(sys + "/../removable") == "1")
        return true;
    return sys_real.find("/usb") != std::string::npos;
}

UINT DriveTypeOfMount(const MountEntry& mount)
{
    if (InList(mount.fs_type, kNetworkFsTypes))
        return DRIVE_REMOTE;
    if (InList(mount.fs_type, kOpticalFsTypes) || mount.device.compare(0, 7, "/dev/sr") == 0)
        return DRIVE_CDROM;
    if (mount.device.compare(0, 5, "/dev/") == 0 && IsRemovableBlockDevice(mount.device))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

// --- Serials and labels ----------------------------------------------------------------------

// The name in /dev/disk/<kind> whose link leads to the device; "" when none.
std::string DiskLinkName(const char* kind, const std::string& device)
{
    std::string target = RealPathOf(device);
    if (target.empty())
        return std::string();
    const std::string dir = DiskLinkFolder() + "/" + kind;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return std::string();
    std::string found;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        if (RealPathOf(dir + "/" + e->d_name) == target) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// udev writes blanks and other unsafe bytes of a label as \xHH.
std::string DecodeUdevName(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x'
            && isxdigit(static_cast<unsigned char>(s[i + 2]))
            && isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>(std::strtoul(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "1234-ABCD" is a FAT serial as it stands; any other UUID gives its first eight hex digits.
DWORD SerialFromUuid(const std::string& uuid)
{
    std::string hex;
    for (char c : uuid) {
        if (isxdigit(static_cast<unsigned char>(c)))
            hex += c;
        if (hex.size() == 8)
            break;
    }
    if (hex.empty())
        return 0;
    return static_cast<DWORD>(std::strtoul(hex.c_str(), nullptr, 16));
}

// Copies text with its terminator into an optional buffer; false when it does not fit.
bool VolumeCopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    if (!buffer)
        return true;
    if (text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

} // namespace glimmora

using namespace glimmora;

// --- The Win32 calls -------------------------------------------------------------------------

UINT GetDriveType(LPCSTR rootPathName)
{
    MountEntry mount;
    if (!rootPathName || rootPathName[0] != '/' || !FindMountForPath(rootPathName, &mount))
        return DRIVE_NO_ROOT_DIR;
    return DriveTypeOfMount(mount);
}

BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
    LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
    LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize)
{
    if (!rootPathName || rootPathName[0] != '/') {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    MountEntry mount;
    if (!FindMountForPath(rootPathName, &mount)) {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    // The label is looked up only when asked for: it walks a folder of links.
    if (volumeNameBuffer) {
        std::string label = DecodeUdevName(DiskLinkName("by-label", mount.device));
        if (!VolumeCopyOut(label, volumeNameBuffer, volumeNameSize)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
    }
    if (!VolumeCopyOut(mount.fs_type, fileSystemNameBuffer, fileSystemNameSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (volumeSerialNumber)
        *volumeSerialNumber = SerialFromUuid(DiskLinkName("by-uuid", mount.device));
    if (maximumComponentLength)
        *maximumComponentLength = kMaxComponentLength;
    if (fileSystemFlags)
        *fileSystemFlags = mount.read_only ? FILE_READ_ONLY_VOLUME : 0;
    return TRUE;
}

BOOL GetVolumePathName(LPCSTR fileName, LPSTR volumePathName, DWORD bufferLength)
{
    if (!fileName || fileName[0] != '/' || !volumePathName) {
        SetLastError(fileName && fileName[0] == '/' ? ERROR_INVALID_PARAMETER : ERROR_INVALID_NAME);
        return FALSE;
    }
    MountEntry mount;
    std::string root = FindMountForPath(fileName, &mount) ? mount.mount_point : std::string("/");
    if (!VolumeCopyOut(root, volumePathName, bufferLength)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}
