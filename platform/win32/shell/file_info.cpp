// platform/win32/shell/file_info.cpp
//
// SHGetFileInfo over GIO's content types: the type is guessed from the name and, when the
// file may be read, its first bytes (the MIME database's globs and magic); the description
// and generic icon name come with the type.
#include "platform/win32/shell/file_info.h"

#include "platform/win32/shell/internal/content_types.h"
#include "platform/win32/shell/internal/file_icons.h"
#include "platform/win32/shell/internal/shell_paths.h"
#include "platform/win32/shell/item_id_list.h"
#include "platform/win32/shell/user_folders.h"
#include "platform/win32/kernel/leak_check.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora {
namespace {

// Answers shell queries about a path or item ID list: a validated request is turned into a path or
// a virtual folder, and only the fields named by the flags are filled. The kind of item comes from
// the disk or, with SHGFI_USEFILEATTRIBUTES, from the caller's attributes. One content type then
// feeds both the type name and the icon index, through the table below. That index must be set
// before an icon is made from it, and it also selects the image in the returned system list.
struct IconRow {
    const char* name; // a generic icon name of the icon-naming convention
    int index;
};
// generic icon name            index (0 is any other file)
const IconRow kIcons[] = {
    { "text-x-generic", 1 },
    { "application-x-executable", 2 },
    { "folder", 3 },
    // 4 is the open folder
    { "image-x-generic", 5 },
    { "video-x-generic", 6 },
    { "audio-x-generic", 7 },
    { "package-x-generic", 8 },
    { "x-office-document", 9 },
    { "x-office-spreadsheet", 10 },
    { "x-office-presentation", 11 },
    { "text-html", 12 },
    { "font-x-generic", 13 },
    { "computer", 14 },
    { "network-workgroup", 15 },
};
// No icon name leads here: the index is reached only from the folder row when the caller asks for
// the open form.
const int kOpenFolderIcon = 4;

} // namespace

// Compares whole names, row by row. "folder" gives 3, or 4 when open is set; "text-html" gives 12
// either way, since open matters to the folder row alone.
int ShellIconIndexForIconName(const char* iconName, bool open)
{
    if (!iconName)
        return 0;
    for (const IconRow& row : kIcons) {
        if (std::strcmp(row.name, iconName) == 0)
            return open && row.index == 3 ? kOpenFolderIcon : row.index;
    }
    return 0;
}

} // namespace glimmora

namespace glimmora::shell {

void LoadMimeDatabase()
{
    // A local static is initialised once even when several threads arrive together, so the first
    // guess, which makes GIO load its database, runs under the pause and later calls do nothing.
    static const bool loaded = [] {
        LeakCheckPause loading;
        gboolean uncertain = FALSE;
        g_free(g_content_type_guess("file.txt", nullptr, 0, &uncertain));
        return true;
    }();
    (void)loaded;
}

namespace {

// GLib strings must go back through g_free; this deleter lets a unique_ptr do so on every way out,
// exceptions included.
struct GFreeString {
    void operator()(char* p) const { g_free(p); }
};
using FileInfoGText = std::unique_ptr<char, GFreeString>;

// Copies text into a fixed field, cut at a character boundary so the field stays UTF-8.
void CopyField(char* field, size_t size, const std::string& text)
{
    size_t n = text.size();
    if (n >= size) {
        n = size - 1;
        // text[n] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
        // falls inside a character, so n moves back to that character's lead byte, which is then
        // dropped whole. With size 80 and a longer text, n starts at 79, leaving room for the NUL.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Stops at the first folder found. A folder that cannot be opened counts as having none.
bool HasSubfolder(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st { };
        // stat follows links, so a link to a folder counts as a subfolder.
        if (stat(JoinPath(path, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string ContentType(const std::string& path, bool folder, bool readFile)
{
    if (folder)
        return "inode/directory";
    unsigned char head[4096];
    size_t got = 0;
    if (readFile) {
        // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. A failed open is no
        // error: the type is then guessed from the name alone.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ssize_t n = read(fd, head, sizeof head);
            got = n > 0 ? size_t(n) : 0;
            close(fd);
        }
    }
    std::string name = BaseName(path);
    LoadMimeDatabase();
    // With no bytes read, as for an empty file, null is passed so that only the name decides.
    FileInfoGText type(g_content_type_guess(name.c_str(), got ? head : nullptr, got, nullptr));
    return type ? type.get() : "application/octet-stream";
}

DWORD Attributes(const std::string& path, bool folder, bool touch)
{
    DWORD out = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
    if (folder)
        out |= SFGAO_FOLDER;
    // Matches a dot at position 0 only: ".profile" is hidden, "a.txt" is not.
    if (BaseName(path).rfind('.', 0) == 0)
        out |= SFGAO_HIDDEN;
    // Without touching the disk, renaming and deleting are assumed possible, and the link,
    // read-only and subfolder bits stay clear.
    if (!touch)
        return out | SFGAO_CANRENAME | SFGAO_CANDELETE;
    struct stat st { };
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        out |= SFGAO_LINK;
    // This stat overwrites st with the link's target, so the link test has to come first.
    // Read-only means no write bit for anyone: 0444 is, 0644 is not.
    if (stat(path.c_str(), &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        out |= SFGAO_READONLY;
    // Renaming and deleting change the folder that holds the item, not the item.
    if (access(ParentPath(path).c_str(), W_OK) == 0)
        out |= SFGAO_CANRENAME | SFGAO_CANDELETE;
    if (folder && HasSubfolder(path))
        out |= SFGAO_HASSUBFOLDER;
    return out;
}

// The two virtual folders: what a folder view shows for them.
DWORD_PTR VirtualFolderInfo(int csidl, SHFILEINFO* psfi, UINT uFlags)
{
    std::memset(psfi, 0, sizeof *psfi);
    if (uFlags & SHGFI_DISPLAYNAME)
        CopyField(psfi->szDisplayName, sizeof psfi->szDisplayName,
            csidl == CSIDL_DRIVES ? "Computer" : "Network");
    if (uFlags & SHGFI_TYPENAME)
        CopyField(psfi->szTypeName, sizeof psfi->szTypeName, "System Folder");
    // SHGFI_ICON alone also sets the index, because the icon below is made from it.
    if (uFlags & (SHGFI_SYSICONINDEX | SHGFI_ICON))
        psfi->iIcon = ShellIconIndexForIconName(
            csidl == CSIDL_DRIVES ? "computer" : "network-workgroup", false);
    if (uFlags & SHGFI_ICON)
        psfi->hIcon = CreateFileTypeIcon(psfi->iIcon, (uFlags & SHGFI_SMALLICON) != 0);
    if (uFlags & SHGFI_ATTRIBUTES)
        psfi->dwAttributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    return (uFlags & SHGFI_SYSICONINDEX)
        ? reinterpret_cast<DWORD_PTR>(SystemImageList((uFlags & SHGFI_SMALLICON) != 0))
        : 1;
}

DWORD_PTR FileInfo(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT uFlags)
{
    std::string path;
    if (uFlags & SHGFI_PIDL) {
        auto pidl = reinterpret_cast<PCIDLIST_ABSOLUTE>(pszPath);
        // The virtual folders are answered here, before the list is turned into a path.
        if (int csidl = VirtualFolderOf(pidl); csidl >= 0)
            return VirtualFolderInfo(csidl, psfi, uFlags);
        path = PathFromItemIdList(pidl);
        if (path.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        path = AbsolutePath(pszPath);
    }
    bool touch = !(uFlags & SHGFI_USEFILEATTRIBUTES);
    bool folder = (dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (touch) {
        struct stat st { };
        // The lstat fallback lets a link whose target is gone still be described; it then counts
        // as a file.
        if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) {
            SetLastError(Win32ErrorForPath(errno, path.c_str()));
            return 0;
        }
        folder = S_ISDIR(st.st_mode);
    }
    // With SHGFI_ATTR_SPECIFIED this field is input, the mask of wanted attributes, so it is saved
    // before the structure is cleared.
    DWORD specified = psfi->dwAttributes;
    std::memset(psfi, 0, sizeof *psfi);
    if (uFlags & SHGFI_DISPLAYNAME) {
        FileInfoGText name(g_filename_display_basename(path.c_str()));
        CopyField(psfi->szDisplayName, sizeof psfi->szDisplayName, name ? name.get() : "");
    }
    std::string type;
    // Finding the type may open the file, so calls that want only the display name or attributes
    // skip it.
    if (uFlags & (SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_ICON))
        type = ContentType(path, folder, touch);
    if (uFlags & SHGFI_TYPENAME) {
        std::string text = "File Folder";
        if (!folder) {
            FileInfoGText description(g_content_type_get_description(type.c_str()));
            text = description ? description.get() : "File";
        }
        CopyField(psfi->szTypeName, sizeof psfi->szTypeName, text);
    }
    if (uFlags & (SHGFI_SYSICONINDEX | SHGFI_ICON)) {
        FileInfoGText icon(g_content_type_get_generic_icon_name(type.c_str()));
        psfi->iIcon = ShellIconIndexForIconName(
            folder ? "folder" : icon.get(), (uFlags & SHGFI_OPENICON) != 0);
    }
    if (uFlags & SHGFI_ICON)
        psfi->hIcon = CreateFileTypeIcon(psfi->iIcon, (uFlags & SHGFI_SMALLICON) != 0);
    if (uFlags & SHGFI_ATTRIBUTES) {
        psfi->dwAttributes = Attributes(path, folder, touch);
        if (uFlags & SHGFI_ATTR_SPECIFIED)
            psfi->dwAttributes &= specified;
    }
    return (uFlags & SHGFI_SYSICONINDEX)
        ? reinterpret_cast<DWORD_PTR>(SystemImageList((uFlags & SHGFI_SMALLICON) != 0))
        : 1;
}

} // namespace
} // namespace glimmora::shell

DWORD_PTR SHGetFileInfo(
    LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT cbFileInfo, UINT uFlags)
{
    // An item ID list is binary, so its first byte is not tested as the end of a string.
    bool empty = !pszPath || (!(uFlags & SHGFI_PIDL) && !*pszPath);
    if (empty || (psfi && cbFileInfo < sizeof(SHFILEINFO))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Stands in for a null psfi, so FileInfo can write its results without testing the pointer.
    SHFILEINFO scratch {};
    try {
        return glimmora::shell::FileInfo(pszPath, dwFileAttributes, psfi ? psfi : &scratch, uFlags);
    } catch (...) {
        // No exception may leave this C-style call; whatever was thrown is reported as lack of
        // memory.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}
