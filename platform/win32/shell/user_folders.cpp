// platform/win32/shell/user_folders.cpp
//
// CSIDL numbers to folders. The user's own folders follow xdg-user-dirs: user-dirs.dirs in
// the XDG config folder holds lines XDG_<NAME>_DIR="$HOME/<path>" or "<absolute path>", read
// as a shell would read them but never run through one. A folder the file does not name
// falls back to its English default below the home folder.
#include "platform/win32/shell/user_folders.h"

#include "platform/win32/shell/internal/shell_paths.h"

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace glimmora::shell {
namespace {

enum class Base {
    UserDir, // an XDG user folder: key in user-dirs.dirs, fallback below home
    Home, // the home folder itself
    DataHome, // below the XDG data folder
    RuntimeData, // the runtime home's data folder
    ProgramFolder, // the folder of the running program
    None, // a virtual folder: no path
};

struct FolderRow {
    int csidl;
    Base base;
    const char* key; // UserDir: XDG_<key>_DIR; DataHome: the subfolder
    const char* fallback; // UserDir: the folder below home when user-dirs.dirs is silent
};

// csidl                          base                 key          fallback
const FolderRow kFolders[] = {
    { CSIDL_DESKTOP, Base::UserDir, "DESKTOP", "Desktop" },
    { CSIDL_DESKTOPDIRECTORY, Base::UserDir, "DESKTOP", "Desktop" },
    { CSIDL_COMMON_DESKTOPDIRECTORY, Base::UserDir, "DESKTOP", "Desktop" },
    { CSIDL_PERSONAL, Base::UserDir, "DOCUMENTS", "Documents" },
    { CSIDL_MYPICTURES, Base::UserDir, "PICTURES", "Pictures" },
    { CSIDL_MYMUSIC, Base::UserDir, "MUSIC", "Music" },
    { CSIDL_MYVIDEO, Base::UserDir, "VIDEOS", "Videos" },
    { CSIDL_TEMPLATES, Base::UserDir, "TEMPLATES", "Templates" },
    { CSIDL_PROFILE, Base::Home, nullptr, nullptr },
    // The start menu is the user's desktop entries; there is no machine-wide one we may write.
    { CSIDL_PROGRAMS, Base::DataHome, "applications", nullptr },
    { CSIDL_COMMON_PROGRAMS, Base::DataHome, "applications", nullptr },
    { CSIDL_STARTMENU, Base::DataHome, "applications", nullptr },
    { CSIDL_COMMON_STARTMENU, Base::DataHome, "applications", nullptr },
    { CSIDL_FONTS, Base::DataHome, "fonts", nullptr },
    { CSIDL_APPDATA, Base::RuntimeData, nullptr, nullptr },
    { CSIDL_LOCAL_APPDATA, Base::RuntimeData, nullptr, nullptr },
    { CSIDL_COMMON_APPDATA, Base::RuntimeData, nullptr, nullptr },
    { CSIDL_PROGRAM_FILES, Base::ProgramFolder, nullptr, nullptr },
    { CSIDL_DRIVES, Base::None, nullptr, nullptr },
    { CSIDL_NETWORK, Base::None, nullptr, nullptr },
};

const FolderRow* FindFolder(int csidl)
{
    for (const FolderRow& row : kFolders) {
        if (row.csidl == csidl)
            return &row;
    }
    return nullptr;
}

// One value of user-dirs.dirs: "$HOME/x" or "/x" in double quotes, backslash escaping the
// next character. Anything else is ignored, as xdg-user-dirs ignores it.
bool ParseUserDirValue(const std::string& raw, std::string& out)
{
    if (raw.size() < 2 || raw.front() != '"')
        return false;
    std::string value;
    size_t i = 1;
    bool closed = false;
    for (; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            value += c;
        }
    }
    if (!closed)
        return false;
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
        out = value.size() <= 6 ? HomeFolder() : JoinPath(HomeFolder(), value.substr(6));
        return true;
    }
    if (!value.empty() && value.front() == '/') {
        out = value;
        return true;
    }
    return false;
}

std::string UserDir(const char* key, const char* fallback, bool defaultOnly)
{
    std::string found = JoinPath(HomeFolder(), fallback);
    if (defaultOnly)
        return found;
    std::ifstream file(JoinPath(XdgConfigHome(), "user-dirs.dirs"));
    std::string wanted = std::string("XDG_") + key + "_DIR";
    std::string line;
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        size_t eq = line.find('=', start);
        if (eq == std::string::npos || line.compare(start, eq - start, wanted) != 0)
            continue;
        std::string value;
        if (ParseUserDirValue(line.substr(eq + 1), value))
            found = value; // the last line naming the key wins, as in the shell
    }
    return found;
}

std::string ProgramFolder()
{
    char path[4096];
    DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return {};
    return ParentPath(path);
}

// The folder's path, or "" for a folder without one.
std::string FolderPath(const FolderRow& row, bool defaultOnly)
{
    switch (row.base) {
    case Base::UserDir:
        return UserDir(row.key, row.fallback, defaultOnly);
    case Base::Home:
        return HomeFolder();
    case Base::DataHome:
        return JoinPath(XdgDataHome(), row.key);
    case Base::RuntimeData:
        return DataHome();
    case Base::ProgramFolder:
        return ProgramFolder();
    case Base::None:
        return {};
    }
    return {};
}

bool ShellFolderIsDirectory(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class Lookup { Found, Missing, NoPath };

Lookup Resolve(int csidl, bool create, bool defaultOnly, std::string& out)
{
    const FolderRow* row = FindFolder(csidl & ~CSIDL_FLAG_MASK);
    if (!row)
        return Lookup::NoPath;
    out = FolderPath(*row, defaultOnly);
    if (out.empty() || out.size() >= MAX_PATH)
        return Lookup::NoPath;
    if (ShellFolderIsDirectory(out))
        return Lookup::Found;
    if (create && MakeFolders(out))
        return Lookup::Found;
    return Lookup::Missing;
}

} // namespace
} // namespace glimmora::shell

using namespace glimmora::shell;

BOOL SHGetSpecialFolderPath(HWND, LPSTR lpszPath, int csidl, BOOL fCreate)
{
    if (!lpszPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path;
    switch (Resolve(csidl, fCreate != FALSE, false, path)) {
    case Lookup::Found:
        std::memcpy(lpszPath, path.c_str(), path.size() + 1);
        return TRUE;
    case Lookup::Missing:
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    case Lookup::NoPath:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HRESULT SHGetFolderPath(HWND, int csidl, HANDLE, DWORD dwFlags, LPSTR pszPath)
{
    if (!pszPath)
        return E_INVALIDARG;
    pszPath[0] = '\0';
    std::string path;
    bool create = (csidl & CSIDL_FLAG_CREATE) != 0;
    switch (Resolve(csidl, create, dwFlags == SHGFP_TYPE_DEFAULT, path)) {
    case Lookup::Found:
        std::memcpy(pszPath, path.c_str(), path.size() + 1);
        return S_OK;
    case Lookup::Missing:
        std::memcpy(pszPath, path.c_str(), path.size() + 1);
        return S_FALSE;
    case Lookup::NoPath:
        break;
    }
    return E_INVALIDARG;
}
