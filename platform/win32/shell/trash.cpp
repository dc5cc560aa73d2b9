// platform/win32/shell/trash.cpp
//
// The FreeDesktop trash. An item is claimed by creating its info file exclusively (so two
// processes trashing "a.jpg" at once get "a.jpg" and "a.2.jpg"), then renamed into files/;
// a failed rename takes the info file back, so the trash never lists what it does not hold.
#include "platform/win32/shell/internal/trash.h"

#include "platform/win32/shell/internal/shell_paths.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora::shell {
namespace {

struct TrashPlace {
    std::string folder; // holds files/ and info/
    std::string top; // "" for the home trash (Path= absolute), else the mount's top folder
};

// The top folder of the mount holding path: the last ancestor on the same device.
std::string MountTop(const std::string& path, dev_t device)
{
    std::string top = path;
    while (top != "/") {
        std::string parent = ParentPath(top);
        struct stat st { };
        if (stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

bool IsOwnFolder(const std::string& path)
{
    struct stat st { };
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

bool MakeTrashFolders(const std::string& folder)
{
    return MakeFolders(JoinPath(folder, "files")) && MakeFolders(JoinPath(folder, "info"));
}

// The trash for a file on another mount. The shared $top/.Trash counts only when it is a
// real folder with the sticky bit, as the FreeDesktop trash rules ask; else our own .Trash-$uid.
bool FindVolumeTrash(const std::string& top, TrashPlace& place)
{
    std::string uid = std::to_string(getuid());
    std::string shared = JoinPath(top, ".Trash");
    struct stat st { };
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        std::string mine = JoinPath(shared, uid);
        if ((mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(mine)
            && MakeTrashFolders(mine)) {
            place = { mine, top };
            return true;
        }
    }
    std::string own = JoinPath(top, ".Trash-" + uid);
    if ((mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(own)
        && MakeTrashFolders(own)) {
        place = { own, top };
        return true;
    }
    return false;
}

bool FindTrash(const std::string& path, TrashPlace& place)
{
    struct stat item { };
    if (lstat(path.c_str(), &item) != 0)
        return false;
    std::string home = JoinPath(XdgDataHome(), "Trash");
    struct stat homeStat { };
    if (MakeTrashFolders(home) && stat(home.c_str(), &homeStat) == 0
        && homeStat.st_dev == item.st_dev) {
        place = { home, "" };
        return true;
    }
    return FindVolumeTrash(MountTop(path, item.st_dev), place);
}

std::string DeletionDate()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// "a.jpg", then "a.2.jpg", "a.3.jpg", ...; a leading dot does not start an extension.
std::string CandidateName(const std::string& base, unsigned n)
{
    if (n == 1)
        return base;
    size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return base + "." + std::to_string(n);
    return base.substr(0, dot) + "." + std::to_string(n) + base.substr(dot);
}

// Creates info/<name>.trashinfo exclusively for a name free in files/ too; the name chosen.
DWORD ClaimName(const TrashPlace& place, const std::string& base, const std::string& info,
    std::string& name, std::string& infoPath)
{
    for (unsigned n = 1; n < 10000; ++n) {
        name = CandidateName(base, n);
        struct stat st { };
        if (lstat(JoinPath(JoinPath(place.folder, "files"), name).c_str(), &st) == 0)
            continue;
        infoPath = JoinPath(JoinPath(place.folder, "info"), name + ".trashinfo");
        int fd = os::Open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Win32ErrorFromErrno(errno);
        }
        bool written = os::WriteAll(fd, info.data(), info.size()) == ssize_t(info.size())
            && os::Fsync(fd) == 0;
        int error = errno;
        os::Close(fd);
        if (!written) {
            os::Unlink(infoPath.c_str());
            return Win32ErrorFromErrno(error);
        }
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_EXISTS;
}

} // namespace

std::string TrashPathEncode(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string TrashFolderFor(const std::string& path)
{
    TrashPlace place;
    return FindTrash(AbsolutePath(path), place) ? place.folder : std::string();
}

DWORD MoveToTrash(const std::string& given)
{
    if (given.empty() || HasParentStep(given))
        return ERROR_INVALID_NAME;
    std::string path = AbsolutePath(given);
    struct stat st { };
    if (lstat(path.c_str(), &st) != 0)
        return Win32ErrorForPath(errno, path.c_str());
    TrashPlace place;
    if (!FindTrash(path, place))
        return ERROR_ACCESS_DENIED;
    // Neither the trash nor a folder that holds it can go into it.
    if (IsSameOrBelow(place.folder, path) || IsSameOrBelow(path, place.folder) || path == "/")
        return ERROR_ACCESS_DENIED;

    std::string original = place.top.empty() ? path : path.substr(place.top.size() + 1);
    std::string info = "[Trash Info]\nPath=" + TrashPathEncode(original)
        + "\nDeletionDate=" + DeletionDate() + "\n";
    std::string name, infoPath;
    if (DWORD error = ClaimName(place, BaseName(path), info, name, infoPath))
        return error;
    std::string target = JoinPath(JoinPath(place.folder, "files"), name);
    if (os::Rename(path.c_str(), target.c_str()) != 0) {
        DWORD error = Win32ErrorFromErrno(errno);
        os::Unlink(infoPath.c_str());
        return error;
    }
    return ERROR_SUCCESS;
}

} // namespace glimmora::shell
