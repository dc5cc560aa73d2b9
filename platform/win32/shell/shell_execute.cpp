// platform/win32/shell/shell_execute.cpp
//
// The open verbs over GIO. The default application of a path comes from its content type
// (g_file_query_default_handler: the MIME database and mimeapps.list), of a URL from its
// scheme's x-scheme-handler entry. A desktop entry is started through
// g_desktop_app_info_launch_uris_as_manager without G_SPAWN_DO_NOT_REAP_CHILD, so GLib's
// spawn leaves no child of ours behind: the product runs no GLib main loop that would reap
// one.
//
// GIO reads the XDG folders (and so mimeapps.list and the desktop entries) once per process;
// a process that moves XDG_DATA_HOME or XDG_CONFIG_HOME after its first open keeps the
// associations it first saw. The tests run each case in a process of its own.
#include "platform/win32/shell/shell_execute.h"

#include "platform/win32/shell/internal/session_bus.h"
#include "platform/win32/shell/internal/shell_paths.h"
#include "platform/win32/shell/item_id_list.h"

#include <cstdlib>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace glimmora::shell {
namespace {

// Opens paths and URLs with the desktop's default application and shows items in the file manager,
// with results as Win32 codes. ShellExecute and ShellExecuteEx both go through Execute, which
// checks the verb and arguments, tells URLs from paths and leads to Launch; a code above 32 is
// success, anything else also becomes the last error. Selecting items tries the file manager on
// the session bus first and falls back to OpenPath on the parent folder. GLib objects and strings
// sit in unique pointers with matching deleters.
struct GObjectUnref {
    void operator()(void* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

struct ShellExecuteGFreeString {
    void operator()(char* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, ShellExecuteGFreeString>;

// "scheme:" as RFC 3986 spells it; one letter is not taken as a scheme, so "C:" never is.
bool IsUrl(const std::string& text, std::string& scheme)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || !g_ascii_isalpha(text[0]))
        return false;
    // A slash fails this test, so a relative path such as "docs/a:b" stays a path.
    for (size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    scheme = text.substr(0, colon);
    // Lowered so that "FILE:" also matches the comparison with "file" in Execute.
    for (char& c : scheme)
        c = g_ascii_tolower(c);
    return true;
}

enum class Verb { Open, Explore, Unknown };

Verb ParseVerb(LPCSTR verb)
{
    if (!verb || !*verb || strcasecmp(verb, "open") == 0)
        return Verb::Open;
    if (strcasecmp(verb, "explore") == 0)
        return Verb::Explore;
    return Verb::Unknown;
}

// Starts app with the one URI; an SE_ERR_* value or 33 on success.
int Launch(GAppInfo* app, const std::string& uri)
{
    // A one-node list on the stack. It borrows the text of uri, which must stay alive until the
    // launch call returns.
    GList uris { const_cast<char*>(uri.c_str()), nullptr, nullptr };
    GError* error = nullptr;
    gboolean started;
    if (G_IS_DESKTOP_APP_INFO(app)) {
        started = g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(app), &uris, nullptr,
            G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &error);
    } else {
        started = g_app_info_launch_uris(app, &uris, nullptr, &error);
    }
    // 33 is the smallest value that passes the callers' test for more than 32.
    if (started)
        return 33;
    // Only a program that could not be found is told apart; every other failure, even one without
    // a GError, counts as access denied.
    int code = error && error->domain == G_SPAWN_ERROR && error->code == G_SPAWN_ERROR_NOENT
        ? SE_ERR_FNF
        : SE_ERR_ACCESSDENIED;
    g_clear_error(&error);
    return code;
}

int OpenUrl(const std::string& url, const std::string& scheme)
{
    GPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    if (!app)
        return SE_ERR_NOASSOC;
    return Launch(app.get(), url);
}

int OpenPath(const std::string& path, Verb verb)
{
    struct stat st { };
    if (stat(path.c_str(), &st) != 0) {
        // The parent decides which error is given: for a missing "/a/b/c.txt" it is SE_ERR_FNF
        // when "/a/b" can be reached and SE_ERR_PNF when it cannot.
        struct stat parent { };
        return stat(ParentPath(path).c_str(), &parent) == 0 ? SE_ERR_FNF : SE_ERR_PNF;
    }
    if (verb == Verb::Explore && !S_ISDIR(st.st_mode))
        return SE_ERR_NOASSOC;
    GPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* error = nullptr;
    GPtr<GAppInfo> app(g_file_query_default_handler(file.get(), nullptr, &error));
    // The reason is dropped, because a null app is already reported as a missing association.
    g_clear_error(&error);
    if (!app)
        return SE_ERR_NOASSOC;
    GString_ uri(g_file_get_uri(file.get()));
    return Launch(app.get(), uri.get());
}

int Execute(LPCSTR verbText, LPCSTR target, LPCSTR parameters, LPCSTR directory)
{
    Verb verb = ParseVerb(verbText);
    if (verb == Verb::Unknown)
        return SE_ERR_NOASSOC;
    if (!target || !*target)
        return SE_ERR_FNF;
    if (parameters && *parameters)
        return SE_ERR_NOASSOC;
    std::string text = target;
    std::string scheme;
    if (IsUrl(text, scheme)) {
        if (scheme != "file")
            return verb == Verb::Open ? OpenUrl(text, scheme) : SE_ERR_NOASSOC;
        GString_ path(g_filename_from_uri(text.c_str(), nullptr, nullptr));
        if (!path)
            return SE_ERR_FNF;
        text = path.get();
    }
    // A relative directory is fine here: AbsolutePath then puts the current folder in front of the
    // joined path.
    if (text.front() != '/' && directory && *directory)
        text = JoinPath(directory, text);
    return OpenPath(AbsolutePath(text), verb);
}

DWORD Win32ErrorOf(int code)
{
    switch (code) {
    case SE_ERR_FNF:
        return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF:
        return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED:
        return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM:
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // SE_ERR_NOASSOC ends here, as does any code without a case of its own.
    return 1155; // ERROR_NO_ASSOCIATION
}

// Building the strings can throw. Whatever is thrown becomes SE_ERR_OOM, so no exception reaches
// the caller from Execute.
int ExecuteGuarded(LPCSTR verb, LPCSTR target, LPCSTR parameters, LPCSTR directory)
{
    try {
        return Execute(verb, target, parameters, directory);
    } catch (...) {
        return SE_ERR_OOM;
    }
}

} // namespace
} // namespace glimmora::shell

using namespace glimmora::shell;

HINSTANCE ShellExecute(
    HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT)
{
    int code = ExecuteGuarded(lpOperation, lpFile, lpParameters, lpDirectory);
    if (code <= 32)
        SetLastError(Win32ErrorOf(code));
    // The handle is only the code widened to pointer size, not a module that could be used or
    // freed.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
}

namespace glimmora::shell {
namespace {

bool ShowItemsThroughFileManager(const std::vector<std::string>& uris)
{
    GPtr<GDBusConnection> bus(ConnectSessionBus());
    if (!bus)
        return false;
    GError* error = nullptr;
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const std::string& uri : uris)
        g_variant_builder_add(&list, "s", uri.c_str());
    // g_variant_new uses up the builder and the call takes over the floating tuple, so neither is
    // released here. The call blocks for at most 5000 milliseconds before it counts as failed.
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1",
        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
        g_variant_new("(ass)", &list, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_clear_error(&error);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

HRESULT OpenAndSelect(PCIDLIST_ABSOLUTE folder, UINT cidl, PCUITEMID_CHILD_ARRAY items)
{
    std::vector<std::string> paths;
    if (cidl == 0) {
        paths.push_back(PathFromItemIdList(folder));
    } else {
        if (!items)
            return E_INVALIDARG;
        for (UINT i = 0; i < cidl; ++i) {
            // Child items are relative to the folder, so each is joined to it before its path can
            // be read; the joined list is ours to free.
            LPITEMIDLIST whole = ILCombine(folder, items[i]);
            paths.push_back(PathFromItemIdList(whole));
            ILFree(whole);
        }
    }
    std::vector<std::string> uris;
    for (const std::string& path : paths) {
        // One item without a path fails the whole request before anything is shown.
        if (path.empty())
            return E_INVALIDARG;
        GPtr<GFile> file(g_file_new_for_path(path.c_str()));
        GString_ uri(g_file_get_uri(file.get()));
        uris.push_back(uri.get());
    }
    if (ShowItemsThroughFileManager(uris))
        return S_OK;
    // The fallback opens one folder only, the parent of the first item, even when several items
    // were given.
    std::string parent = ParentPath(paths.front());
    int code = OpenPath(parent, Verb::Explore);
    return code > 32 ? S_OK : HRESULT_FROM_WIN32(Win32ErrorOf(code));
}

} // namespace
} // namespace glimmora::shell

HRESULT SHOpenFolderAndSelectItems(
    PCIDLIST_ABSOLUTE pidlFolder, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, DWORD)
{
    if (!pidlFolder)
        return E_INVALIDARG;
    try {
        return OpenAndSelect(pidlFolder, cidl, apidl);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info)
{
    // The size must match exactly, so a record the caller did not initialise or laid out
    // differently is refused before its other fields are read.
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    // Stays in force when the item list yields no path, as no launch is then tried.
    int code = SE_ERR_NOASSOC;
    // With the mask set but a null list, lpFile is used as if the mask were clear.
    if ((info->fMask & SEE_MASK_IDLIST) && info->lpIDList) {
        std::string path = PathFromItemIdList(static_cast<PCIDLIST_ABSOLUTE>(info->lpIDList));
        if (!path.empty())
            code = ExecuteGuarded(info->lpVerb, path.c_str(), info->lpParameters, nullptr);
    } else {
        code = ExecuteGuarded(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory);
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
    if (code <= 32) {
        SetLastError(Win32ErrorOf(code));
        return FALSE;
    }
    return TRUE;
}
