// core/volume_functions.cpp
//
// Drive types, volume serials and labels, the volume alias file and the prompt for a
// removable disk. What a volume is comes from the mount table (path_functions), /sys/class/
// block and the udev links in /dev/disk; nothing here keeps state between calls.
#include "core/volume_functions.h"

#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/win32/kernel/runtime_home.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr UINT kMaxLabel = 255;

// File systems reached over a network.
const char* const kNetworkFsTypes[]
    = { "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "fuse.sshfs", "sshfs",
          "fuse.davfs2", "davfs", "fuse.rclone", "ceph", "glusterfs", "fuse.glusterfs" };
// File systems of optical discs.
const char* const kOpticalFsTypes[] = { "iso9660", "udf" };

bool InList(const std::string& value, const char* const* list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (value == list[i])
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

// The name in /dev/disk/<dir> whose link leads to the device; "" when none.
std::string DiskLinkName(const char* dir, const std::string& device)
{
    std::string target = RealPathOf(device);
    if (target.empty())
        return std::string();
    DIR* d = opendir(dir);
    if (!d)
        return std::string();
    std::string found;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        if (RealPathOf(std::string(dir) + "/" + e->d_name) == target) {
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

struct VolumeInfo {
    UINT type = DRIVE_NO_ROOT_DIR;
    std::string root;
    std::string device;
    bool read_only_mount = false;
};

VolumeInfo DescribeVolume(LPCTSTR path)
{
    VolumeInfo info;
    glimmora::MountEntry mount;
    if (!path || path[0] != '/' || !glimmora::FindMountForPath(path, &mount))
        return info;
    info.root = mount.mount_point;
    info.device = mount.device;
    if (InList(mount.fs_type, kNetworkFsTypes, std::size(kNetworkFsTypes)))
        info.type = DRIVE_REMOTE;
    else if (InList(mount.fs_type, kOpticalFsTypes, std::size(kOpticalFsTypes))
        || mount.device.compare(0, 7, "/dev/sr") == 0)
        info.type = DRIVE_CDROM;
    else if (mount.device.compare(0, 5, "/dev/") == 0 && IsRemovableBlockDevice(mount.device))
        info.type = DRIVE_REMOVABLE;
    else
        info.type = DRIVE_FIXED;
    struct statvfs vfs;
    info.read_only_mount = statvfs(info.root.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    return info;
}

void ReadVolumeSerialAndLabel(const VolumeInfo& info, DWORD* serial, CString* label)
{
    if (serial)
        *serial = SerialFromUuid(DiskLinkName("/dev/disk/by-uuid", info.device));
    if (label) {
        std::string name = DecodeUdevName(DiskLinkName("/dev/disk/by-label", info.device));
        if (name.size() > kMaxLabel)
            name.resize(kMaxLabel);
        *label = name;
    }
}

// Read-only is the absence of every write bit, or a file system mounted read-only.
bool IsReadOnlyPath(const CString& path, const VolumeInfo& info)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return info.read_only_mount;
    return info.read_only_mount || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

CString WithLabel(DWORD serial, LPCTSTR label)
{
    CString s = FormatVolumeSerial(serial);
    if (label && *label) {
        s += ',';
        s += label;
    }
    return s;
}

} // namespace

UINT GetPathDriveType(LPCTSTR path, CString* root)
{
    VolumeInfo info = DescribeVolume(path);
    if (root)
        *root = info.root;
    return info.type;
}

BOOL GetRemovableVolumeInfo(LPCTSTR path, DWORD* serial, CString* label)
{
    VolumeInfo info = DescribeVolume(path);
    if (info.type != DRIVE_REMOVABLE && info.type != DRIVE_CDROM)
        return FALSE;
    ReadVolumeSerialAndLabel(info, serial, label);
    return TRUE;
}

void GetPathProperties(LPCTSTR path, BOOL* readOnly, BOOL* removable, BOOL* cdrom, BOOL* network,
    DWORD* serial, BOOL* folderWritable)
{
    VolumeInfo info = DescribeVolume(path);
    CString file(path);
    CString folder = GetFileFolder(file);
    auto set = [](BOOL* out) {
        if (out)
            *out = TRUE;
    };
    switch (info.type) {
    case DRIVE_CDROM:
        set(cdrom);
        set(readOnly);
        if (folderWritable)
            *folderWritable = FALSE;
        ReadVolumeSerialAndLabel(info, serial, nullptr);
        break;
    case DRIVE_REMOVABLE:
    case DRIVE_REMOTE:
        set(info.type == DRIVE_REMOVABLE ? removable : network);
        if (IsReadOnlyPath(file, info))
            set(readOnly);
        if (IsReadOnlyPath(folder, info))
            set(readOnly);
        else
            set(folderWritable);
        if (info.type == DRIVE_REMOVABLE)
            ReadVolumeSerialAndLabel(info, serial, nullptr);
        break;
    case DRIVE_FIXED:
        if (IsReadOnlyPath(file, info))
            set(readOnly);
        set(folderWritable);
        break;
    default:
        break;
    }
}

CString FormatVolumeSerial(DWORD serial)
{
    CString s;
    s.Format("%04lX-%04lX", static_cast<unsigned long>(HIWORD(serial)),
        static_cast<unsigned long>(LOWORD(serial)));
    return s;
}

DWORD ParseVolumeSerial(LPCTSTR text)
{
    if (!text)
        return 0;
    const char* dash = std::strchr(text, '-');
    if (!dash)
        return 0;
    unsigned long high = std::strtoul(text, nullptr, 16);
    unsigned long low = std::strtoul(dash + 1, nullptr, 16);
    return static_cast<DWORD>(MAKELONG(low & 0xFFFF, high & 0xFFFF));
}

namespace glimmora {

std::string VolumeAliasFilePath()
{
    return DataHome() + "/Config/VolAlias.ini";
}

int ReadProfileInt(const std::string& file, const char* section, const char* key, int defaultValue)
{
    std::ifstream in(file);
    if (!in || !section || !key)
        return defaultValue;
    std::string line;
    bool in_section = false;
    auto trim = [](std::string s) {
        size_t b = s.find_first_not_of(" \t\r");
        size_t e = s.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == ';')
            continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            std::string name
                = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            in_section = strcasecmp(name.c_str(), section) == 0;
            continue;
        }
        size_t eq = t.find('=');
        if (!in_section || eq == std::string::npos)
            continue;
        if (strcasecmp(trim(t.substr(0, eq)).c_str(), key) != 0)
            continue;
        std::string value = trim(t.substr(eq + 1));
        char* end = nullptr;
        long v = std::strtol(value.c_str(), &end, 10);
        if (end == value.c_str())
            return 0; // present but not a number reads as 0, as the system's reader does
        return static_cast<int>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
    }
    return defaultValue;
}

} // namespace glimmora

BOOL IsVolumeAliased(
    DWORD presentSerial, LPCTSTR presentLabel, DWORD expectedSerial, LPCTSTR expectedLabel)
{
    const char* present_label = presentLabel ? presentLabel : "";
    const char* expected_label = expectedLabel ? expectedLabel : "";
    if (presentSerial == expectedSerial && std::strcmp(present_label, expected_label) == 0)
        return TRUE;
    CString section = WithLabel(presentSerial, present_label);
    CString key = WithLabel(expectedSerial, expected_label);
    return glimmora::ReadProfileInt(glimmora::VolumeAliasFilePath(), section, key, 0) > 0;
}

CString FormatVolumeMessage(DWORD serial, LPCTSTR drive, LPCTSTR label, UINT stringId)
{
    return FormatResString(
        stringId, drive ? drive : "", FormatVolumeSerial(serial), label ? label : "");
}

int PromptInsertVolume(HWND owner, LPCTSTR path, DWORD expectedSerial, LPCTSTR expectedLabel,
    UINT flags, UINT stringId)
{
    const char* expected_label = expectedLabel ? expectedLabel : "";
    CString root;
    UINT type = GetPathDriveType(path, &root);
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM)
        return 0;
    if (expectedSerial == 0 && !*expected_label)
        return 0;

    for (;;) {
        DWORD serial = 0;
        CString label;
        if (!GetRemovableVolumeInfo(path, &serial, &label))
            serial = 0, label.Empty();
        // Without an expected serial the label alone names the disk.
        bool matches = expectedSerial == 0
            ? (label == expected_label || IsVolumeAliased(serial, label, 0, expected_label))
            : IsVolumeAliased(serial, label, expectedSerial, expected_label);
        if (matches && IsExistingFile(path))
            return 0;
        CString text = FormatVolumeMessage(expectedSerial, root, expected_label, stringId);
        int answer = AppMessageBox(owner, text, flags | MB_ICONEXCLAMATION);
        if (answer == IDABORT)
            return 2;
        // Nobody can insert a disk when nobody answered; asking again would never end.
        if (answer == IDCANCEL || answer == IDIGNORE || answer == 0
            || glimmora::automation::LastMessageBoxWasUnanswered())
            return 1;
    }
}
