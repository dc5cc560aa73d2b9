// core/volume_functions.cpp
//
// Drive types, volume serials and labels, the volume alias file and the prompt for a
// removable disk. What a volume is comes from the kernel layer (GetDriveType,
// GetVolumeInformation over the mount table), the alias file is read with
// GetPrivateProfileInt; nothing here keeps state between calls.
#include "core/volume_functions.h"

#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kMaxLabel = 255;

struct VolumeInfo {
    UINT type = DRIVE_NO_ROOT_DIR;
    CString root; // the mount point; empty when there is no drive
    bool read_only_mount = false;
};

VolumeInfo DescribeVolume(LPCTSTR path)
{
    VolumeInfo info;
    info.type = GetDriveType(path);
    if (info.type == DRIVE_NO_ROOT_DIR)
        return info;
    info.root = GetPathRoot(path);
    DWORD flags = 0;
    info.read_only_mount
        = GetVolumeInformation(info.root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)
        && (flags & FILE_READ_ONLY_VOLUME) != 0;
    return info;
}

// Serial 0 and no label when the volume cannot be read (it went away since it was described).
void ReadVolumeSerialAndLabel(LPCTSTR path, DWORD* serial, CString* label)
{
    // A udev link name is at most NAME_MAX bytes, so its decoded label always fits PATH_MAX;
    // callers get at most kMaxLabel characters of it.
    std::vector<char> name(PATH_MAX, '\0');
    DWORD number = 0;
    if (!GetVolumeInformation(path, label ? name.data() : nullptr, static_cast<DWORD>(name.size()),
            &number, nullptr, nullptr, nullptr, 0)) {
        number = 0;
        name[0] = '\0';
    }
    if (serial)
        *serial = number;
    if (label)
        *label = CString(name.data(), static_cast<int>(strnlen(name.data(), kMaxLabel)));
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
    UINT type = GetDriveType(path);
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM)
        return FALSE;
    ReadVolumeSerialAndLabel(path, serial, label);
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
        ReadVolumeSerialAndLabel(path, serial, nullptr);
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
            ReadVolumeSerialAndLabel(path, serial, nullptr);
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
    // The value is a count: a negative one, which comes back as a large unsigned number, is
    // no alias.
    const UINT value
        = GetPrivateProfileInt(section, key, 0, glimmora::VolumeAliasFilePath().c_str());
    return static_cast<INT>(value) > 0 ? TRUE : FALSE;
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
            || glimmora::user::LastMessageBoxWasUnanswered())
            return 1;
    }
}
