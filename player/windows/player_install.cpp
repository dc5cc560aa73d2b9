// player/windows/player_install.cpp
//
// The player's desktop entry and the show packages' MIME type (see player_install.h).
#include "player/windows/player_install.h"

#include <string>

namespace {

CString DataHome()
{
    char value[4096] = {};
    const DWORD n = GetEnvironmentVariable("XDG_DATA_HOME", value, sizeof value);
    if (n > 0 && n < sizeof value && value[0] == '/')
        return CString(value);
    char home[4096] = {};
    const DWORD h = GetEnvironmentVariable("HOME", home, sizeof home);
    if (h == 0 || h >= sizeof home || home[0] != '/')
        return CString();
    return CString(home) + "/.local/share";
}

// Makes the folder and its missing parents.
BOOL MakeFolders(const CString& path)
{
    std::string p(path);
    for (size_t slash = p.find('/', 1);; slash = p.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? p : p.substr(0, slash);
        if (!CreateDirectory(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
        if (slash == std::string::npos)
            return TRUE;
    }
}

CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash <= 0 ? CString("/") : path.Left(slash);
}

// Writes text to a file beside path and renames it over path.
HRESULT WriteWhole(const CString& path, const std::string& text)
{
    if (!MakeFolders(FolderOf(path)))
        return HRESULT_FROM_WIN32(GetLastError());
    const CString temporary = path + ".new";
    HANDLE file = CreateFile(
        temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
        && written == text.size() && FlushFileBuffers(file);
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(file);
    if (!ok || !MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        const DWORD last = ok ? GetLastError() : error;
        DeleteFile(temporary);
        return last ? HRESULT_FROM_WIN32(last) : E_FAIL;
    }
    return S_OK;
}

HRESULT Remove(const CString& path)
{
    if (DeleteFile(path))
        return S_OK;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
        ? S_OK
        : HRESULT_FROM_WIN32(error);
}

} // namespace

BOOL GetPlayerInstallPaths(PlayerInstallPaths& paths)
{
    const CString data = DataHome();
    if (data.IsEmpty())
        return FALSE;
    paths.desktopEntry = data + "/applications/" + kPlayerDesktopFile;
    paths.mimePackage = data + "/mime/packages/" + kShowMimePackageFile;
    return TRUE;
}

BOOL MakePlayerExecLine(LPCSTR program, CString& line)
{
    if (!program || program[0] != '/')
        return FALSE;
    // Inside the quotes '"', '`', '$' and '\' take a backslash; the entry's own string
    // escaping then doubles every backslash, and a field code's '%' is written twice.
    std::string quoted = "\"";
    for (const char* p = program; *p; ++p) {
        const char c = *p;
        if (c == '\n' || c == '\r')
            return FALSE;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    quoted += "\" %f";
    line = quoted.c_str();
    return TRUE;
}

HRESULT InstallPlayer(LPCSTR program)
{
    PlayerInstallPaths paths;
    CString exec;
    if (!GetPlayerInstallPaths(paths) || !MakePlayerExecLine(program, exec))
        return E_INVALIDARG;
    const std::string mime = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
        + "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        + "  <mime-type type=\"" + kShowMimeType + "\">\n"
        + "    <comment>Glimmora Slideshow</comment>\n" + "    <glob pattern=\"*.kds\"/>\n"
        + "  </mime-type>\n" + "</mime-info>\n";
    HRESULT hr = WriteWhole(paths.mimePackage, mime);
    if (FAILED(hr))
        return hr;
    // TryExec: once the program is gone (its package removed, its build folder deleted) the
    // desktop passes over the entry, which is in the person's own folder, where neither a
    // package manager nor anything but the person or the uninstaller may remove it.
    std::string tryExec;
    for (const char* p = program; *p; ++p)
        tryExec += *p == '\\' ? std::string("\\\\") : std::string(1, *p);
    const std::string entry = std::string("[Desktop Entry]\n") + "Type=Application\n"
        + "Name=Glimmora Player\n" + "Comment=Run Glimmora Slideshow\n" + "TryExec=" + tryExec
        + "\n" + "Exec=" + std::string(exec) + "\n" + "MimeType=" + kShowMimeType + ";\n"
        + "Terminal=false\n" + "Categories=Graphics;Viewer;\n";
    hr = WriteWhole(paths.desktopEntry, entry);
    if (FAILED(hr))
        Remove(paths.mimePackage); // both or neither
    return hr;
}

HRESULT UninstallPlayer()
{
    PlayerInstallPaths paths;
    if (!GetPlayerInstallPaths(paths))
        return E_FAIL;
    const HRESULT entry = Remove(paths.desktopEntry);
    const HRESULT mime = Remove(paths.mimePackage);
    return FAILED(entry) ? entry : mime;
}
