// core/path_functions.cpp
//
// Path joining, splitting and naming; a path's root comes from the kernel layer's
// GetVolumePathName. Everything here works on the text of the path alone, except
// GetLongPathForm, SplitFolderAndFileName and MakeUniqueFileName, which ask the file system.
#include "core/path_functions.h"

#include "core/string_resources.h"
#include "platform/win32/kernel/kernel.h"

#include <sys/stat.h>

#include <atomic>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace glimmora {
namespace {

// lstat looks at the link itself, so a symbolic link whose target is gone still counts as a taken
// name.
bool FileExistsNoFollow(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

} // namespace
} // namespace glimmora

namespace {

// The index where the extension's dot of the last component is, or -1. A dot that begins
// the component (".profile") starts no extension.
int ExtensionDot(const CString& path)
{
    // In "/photos/a.jpg" the slash is at 7 and the dot at 9, so 9 is returned. In "/a.b/c" the
    // last dot (2) lies before the last slash (4) and belongs to a folder. Without any slash the
    // index is -1, and a dot at 0 is still refused.
    int slash = path.ReverseFind('/');
    int dot = path.ReverseFind('.');
    return dot > slash + 1 ? dot : -1;
}

} // namespace

CString CombinePath(LPCTSTR folder, LPCTSTR name)
{
    // An empty name is not refused: "/photos" with "" gives "/photos/", which ReplacePathRoot has
    // to avoid.
    if (!name)
        return CString();
    if (!folder || !*folder)
        return CString(name);
    CString result(folder);
    bool folder_slash = result[result.GetLength() - 1] == '/';
    bool name_slash = name[0] == '/';
    if (folder_slash && name_slash) {
        // Skips the name's own slash: "/photos/" and "/a.jpg" give "/photos/a.jpg".
        result += name + 1;
    } else {
        if (!folder_slash && !name_slash)
            result += '/';
        result += name;
    }
    return result;
}

CString GetFileName(LPCTSTR path, BOOL withoutExtension)
{
    if (!path)
        return CString();
    CString p(path);
    // Without a slash ReverseFind gives -1, so Mid starts at 0 and takes the whole text. A path
    // ending in '/' gives an empty name.
    CString name = p.Mid(p.ReverseFind('/') + 1);
    if (withoutExtension) {
        int dot = ExtensionDot(name);
        if (dot >= 0)
            name = name.Left(dot);
    }
    return name;
}

CString GetFileExtension(LPCTSTR path)
{
    if (!path)
        return CString();
    CString p(path);
    int dot = ExtensionDot(p);
    return dot >= 0 ? p.Mid(dot) : CString();
}

CString GetFileFolder(LPCTSTR path)
{
    if (!path)
        return CString();
    CString p(path);
    int slash = p.ReverseFind('/');
    if (slash < 0)
        return CString();
    CString folder = p.Left(slash);
    // Removes repeated separators too: "/photos//a.jpg" is cut to "/photos/" and then to
    // "/photos".
    folder.TrimRight('/');
    // "/a.jpg": an empty folder would no longer name the root.
    return folder.IsEmpty() ? CString("/") : folder;
}

void SplitFolderAndFileName(LPCTSTR path, CString& folder, CString& name)
{
    CString p(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out before that bit is tested. A folder that does not exist is therefore split like a file:
    // its last component becomes the name.
    const DWORD attributes = p.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(p);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        p.TrimRight('/');
        // The root "/" is trimmed to nothing and has to be put back.
        folder = p.IsEmpty() ? CString("/") : p;
        name.Empty();
        return;
    }
    folder = GetFileFolder(p);
    name = GetFileName(p);
}

CString GetPathRoot(LPCTSTR path)
{
    if (!path || path[0] != '/')
        return CString();
    // PATH_MAX holds any mount point; should one still not fit, "/" holds every path.
    std::vector<char> root(PATH_MAX, '\0');
    if (!GetVolumePathName(path, root.data(), static_cast<DWORD>(root.size())))
        return CString("/");
    return CString(root.data());
}

namespace {

// What follows the root of an absolute path, without its leading '/'.
CString AfterRoot(const CString& path)
{
    CString root = GetPathRoot(path);
    // The cut goes by length alone, so it relies on the root being the beginning of the path's own
    // text. The root "/media/usb" leaves "/p/a.jpg" while "/" leaves "p/a.jpg"; trimming the slash
    // makes both alike.
    CString rest = path.Mid(root.GetLength());
    rest.TrimLeft('/');
    return rest;
}

} // namespace

void ReplacePathRoot(CString& path, LPCTSTR newRoot)
{
    if (path.IsEmpty()) {
        path = newRoot;
        return;
    }
    if (path[0] != '/')
        return;
    CString rest = AfterRoot(path);
    // With "/media/usb" as the mount point, "/media/usb/p/a.jpg" moved to "/mnt/disk" becomes
    // "/mnt/disk/p/a.jpg". A path that is just the root takes newRoot as it stands, since
    // CombinePath would add a '/' before the empty rest.
    path = rest.IsEmpty() ? CString(newRoot) : CombinePath(newRoot, rest);
}

void GetPathWithoutRoot(LPCTSTR path, CString& out)
{
    if (!path)
        return;
    CString p(path);
    if (p.IsEmpty())
        return;
    if (p[0] == '/') {
        out = AfterRoot(p);
        return;
    }
    // A relative path loses its first component: "photos/2020/a.jpg" gives "2020/a.jpg".
    int slash = p.Find('/');
    if (slash >= 0)
        out = p.Mid(slash + 1);
}

BOOL IsAbsolutePath(LPCTSTR path)
{
    return path && path[0] == '/';
}

BOOL GetLongPathForm(LPCTSTR path, CString& out)
{
    out.Empty();
    if (!path || !*path)
        return FALSE;
    // With no buffer the call returns the size needed, terminating zero included; the second call
    // returns the length without it.
    const DWORD needed = GetLongPathName(path, nullptr, 0);
    if (needed == 0)
        return FALSE;
    std::vector<char> buffer(needed);
    const DWORD length = GetLongPathName(path, buffer.data(), needed);
    // A length that reaches the buffer's size means the result grew between the two calls and was
    // not stored.
    if (length == 0 || length >= needed)
        return FALSE;
    out = CString(buffer.data(), static_cast<int>(length));
    return TRUE;
}

BOOL SetFileExtension(CString& path, LPCTSTR extension)
{
    if (path.IsEmpty() || !extension)
        return FALSE;
    // The old extension goes first in either case: "a.jpg" with "png" becomes "a", then "a.", then
    // "a.png".
    int dot = ExtensionDot(path);
    if (dot >= 0)
        path = path.Left(dot);
    if (*extension) {
        if (extension[0] != '.')
            path += '.';
        path += extension;
    } else if (path.GetLength() > 1 && path[path.GetLength() - 1] == '.') {
        // Reached for a name such as "a..": the cut above leaves "a.", and this takes the
        // remaining dot. A path that is only "." is kept.
        path = path.Left(path.GetLength() - 1);
    }
    return TRUE;
}

BOOL MakeUniqueFileName(CString& path)
{
    // The number is added even when the given name is itself free: "/p/a.jpg" is first tried as
    // "/p/a001.jpg", and after "/p/a999.jpg" comes "/p/a001a.jpg". That makes 26 rounds of 999
    // names, 25974 in all.
    CString folder = GetFileFolder(path);
    CString title = GetFileName(path, TRUE);
    CString extension = GetFileExtension(path);
    // The first round has no suffix; then "a" to "y".
    for (char suffix = 0; suffix <= 'y'; suffix = suffix ? suffix + 1 : 'a') {
        for (unsigned long n = 1; n <= 999; ++n) {
            CString name;
            name.Format("%s%03lu", title.GetString(), n);
            if (suffix)
                name += suffix;
            name += extension;
            CString candidate = CombinePath(folder, name);
            // Nothing is created here, so the name is free only as of this check; the caller has
            // to create the file.
            if (!glimmora::FileExistsNoFollow(candidate)) {
                path = candidate;
                return TRUE;
            }
        }
    }
    return FALSE;
}

namespace {

bool HasExtensionNoCase(LPCTSTR path, const char* extension)
{
    // An empty extension must not match: it would compare equal to that of every file without one,
    // should the resource string passed in be empty.
    if (!path || !extension || !*extension)
        return false;
    return strcasecmp(GetFileExtension(path), extension) == 0;
}

bool IsMidiFile(LPCTSTR path)
{
    return HasExtensionNoCase(path, ".mid") || HasExtensionNoCase(path, ".rmi");
}

} // namespace

BOOL IsAlbumFile(LPCTSTR path)
{
    return HasExtensionNoCase(path, LoadResString(59395));
}

namespace {
// Both resolvers are null until the upper layer installs them. They are atomic so that one thread
// may install while others look up.
std::atomic<ImageTypeNameResolver> g_typeNameResolver { nullptr };
std::atomic<MediaKindResolver> g_mediaKindResolver { nullptr };
} // namespace

void SetImageTypeNameResolver(ImageTypeNameResolver resolver)
{
    g_typeNameResolver = resolver;
}

void SetMediaKindResolver(MediaKindResolver resolver)
{
    g_mediaKindResolver = resolver;
}

int GetFileMediaKind(LPCTSTR path)
{
    // The pointer is read once, so the one tested is also the one called.
    const MediaKindResolver resolve = g_mediaKindResolver;
    return resolve && path && *path ? resolve(path) : 0;
}

int GetFileTypeName(LPCTSTR path, CString* name)
{
    CString found;
    int result = -1;
    if (path && *path) {
        const ImageTypeNameResolver resolve = g_typeNameResolver;
        CString extension = GetFileExtension(path);
        // Albums are recognised before the format table is asked, so they get their type name with
        // no resolver installed.
        if (IsAlbumFile(path)) {
            found = LoadResString(59541);
            result = 1;
        } else if (resolve && extension.GetLength() > 1 && resolve(extension.Mid(1), found)) {
            found = found.Left(16);
            result = 1;
        } else {
            // The resolver may have written to the text before it returned FALSE; a failure must
            // give an empty name.
            found.Empty();
        }
    }
    if (name)
        *name = found;
    return result;
}

BOOL IsChangerDocumentFile(LPCTSTR path)
{
    return HasExtensionNoCase(path, LoadResString(59744));
}

BOOL IsParkingAlbumPath(LPCTSTR path)
{
    return path && std::strstr(path, "parking.kdr") != nullptr;
}

BOOL IsSameSoundType(LPCTSTR path1, LPCTSTR path2)
{
    if (!path1 || !path2)
        return FALSE;
    return IsMidiFile(path1) == IsMidiFile(path2);
}

CString GetLibraryFolder()
{
    // Larger than MAX_PATH: an installation folder on Linux may be deeper than a Windows path.
    constexpr DWORD kChars = 4096;
    std::vector<char> path(kChars, '\0');
    // The address of this very function identifies the module, so the result is the library's file
    // even when another executable has loaded it.
    const HMODULE module
        = glimmora::GetModuleOfAddress(reinterpret_cast<const void*>(&GetLibraryFolder));
    const DWORD length = GetModuleFileName(module, path.data(), kChars);
    // A length that fills the buffer means the path was cut short, so it is treated as not found.
    if (length == 0 || length >= kChars)
        return CString();
    CString folder(path.data(), static_cast<int>(length));
    const int slash = folder.ReverseFind('/');
    if (slash < 0)
        return CString();
    return slash == 0 ? CString("/") : folder.Left(slash);
}
