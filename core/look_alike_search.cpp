// core/look_alike_search.cpp
//
// The search window takes the folder as its text and the sample picture as its argument, and
// prepares its look-alike search from the two when it opens.
#include "core/look_alike_search.h"

#include "core/open_request.h"
#include "core/string_resources.h"
#include "platform/win32/shell/shell.h"

#include <atomic>

namespace {

constexpr UINT kStringChooseFolder = 59578;

} // namespace

namespace {

// The shell calls this during SHBrowseForFolder; the last argument is the lParam set in
// BROWSEINFO, here the start path.
int StartAtFolder(HWND browser, UINT notice, LPARAM, LPARAM start)
{
    // The selection can be set only once the dialog exists, so other notices are ignored. TRUE
    // tells the browser that start is a path string, not an item list.
    if (notice == BFFM_INITIALIZED)
        ::SendMessage(browser, BFFM_SETSELECTION, TRUE, start);
    return 0;
}

} // namespace

CString BrowseForFolderPath(HWND owner, LPCTSTR title, BOOL editBox, LPCTSTR start)
{
    BROWSEINFO info {};
    info.hwndOwner = owner;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | (editBox ? BIF_EDITBOX : 0);
    if (start && *start) {
        // Only the pointer is handed over, so start must stay valid until SHBrowseForFolder
        // returns.
        info.lpfn = &StartAtFolder;
        info.lParam = reinterpret_cast<LPARAM>(start);
    }
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolder(&info);
    if (!chosen)
        return CString();
    char path[MAX_PATH] = {};
    const BOOL got = SHGetPathFromIDList(chosen, path);
    // The item list belongs to the caller and is freed whether or not it had a file system path.
    ILFree(chosen);
    return got ? CString(path) : CString();
}

namespace {

std::atomic<LookAlikeFolderChooser> g_chooser { nullptr };

} // namespace

void SetLookAlikeFolderChooser(LookAlikeFolderChooser chooser)
{
    g_chooser = chooser;
}

void StartLookAlikeSearch(HWND owner, LPCTSTR imagePath)
{
    if (!imagePath || !*imagePath)
        return;
    // Loaded once, so the null test and the call use the same pointer even if
    // SetLookAlikeFolderChooser runs in between.
    const LookAlikeFolderChooser chooser = g_chooser.load();
    const CString title = LoadResString(kStringChooseFolder);
    const CString folder = chooser ? chooser(owner, title) : BrowseForFolderPath(owner, title);
    if (folder.IsEmpty())
        return;
    RequestOpenWindow(kOpenSearch, folder, imagePath, 0);
}
