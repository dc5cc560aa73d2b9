// platform/win32/shell/folder_browser.cpp
//
// SHBrowseForFolder: a modal dialog over the file system, limited to the root's tree.
#include "platform/win32/shell/folder_browser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Window property that ties the dialog to its FolderBrowser. SHBrowseForFolder settles the root,
// Run builds the template and blocks in the modal dialog, and Proc finds the object through this
// property to route messages. Show changes the folder being listed, Select changes the choice, and
// OnOk turns the choice into the returned item ID list.
const char kBrowserProp[] = "GlimmoraFolderBrowser";

// The error_code overload keeps a missing or unreadable path from throwing; it simply counts as no
// folder.
bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// Gives each path one spelling, since Within and the root checks compare plain strings:
// "/a/b/../c/" becomes "/a/c". The work is purely lexical, so symbolic links are not resolved, and
// the size test keeps "/" itself intact.
std::string Normal(const std::string& path)
{
    std::string s = fs::path(path).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Whether path is root or lies below it.
bool Within(const std::string& path, const std::string& root)
{
    // "/" needs its own case because the test below expects a separator right after the root's
    // text. That test stops siblings from matching: for root "/a/b", "/a/b/c" passes but "/a/bc"
    // fails, its character at index 4 being 'c'.
    if (root == "/" || path == root)
        return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0
        && path[root.size()] == '/';
}

class FolderBrowser {
public:
    FolderBrowser(LPBROWSEINFO bi, std::string root)
        : m_bi(bi)
        , m_root(std::move(root))
    {
    }
    PIDLIST_ABSOLUTE Run();
    static INT_PTR Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnInit();
    void Show(const std::string& folder);
    void Select(const std::string& folder);
    void OnOk();
    // Without a callback the answer is 0, which OnOk takes as leave to close after a failed
    // validation.
    int Callback(UINT msg, LPARAM lParam) const
    {
        return m_bi->lpfn ? m_bi->lpfn(m_dialog, msg, lParam, m_bi->lParam) : 0;
    }

    LPBROWSEINFO m_bi;
    // Must already be in Normal's form, as it is compared with other paths character by character.
    std::string m_root;
    std::string m_folder; // shown
    std::string m_selected; // chosen so far
    // Kept in the same order as the list box, whose selection index is used directly as an index
    // here.
    std::vector<std::string> m_rows; // the sub-folders' names
    HWND m_dialog = nullptr;
    PIDLIST_ABSOLUTE m_result = nullptr;
};

INT_PTR FolderBrowser::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<FolderBrowser*>(lParam);
        SetProp(hwnd, kBrowserProp, reinterpret_cast<HANDLE>(self));
        // Set before OnInit, which reaches the controls and the callback through it.
        self->m_dialog = hwnd;
        self->OnInit();
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG find no property and are left to the default
    // handling.
    auto* self = reinterpret_cast<FolderBrowser*>(GetProp(hwnd, kBrowserProp));
    if (!self)
        return FALSE;
    if (msg == WM_NCDESTROY)
        RemoveProp(hwnd, kBrowserProp);
    return self->OnMessage(msg, wParam, lParam);
}

PIDLIST_ABSOLUTE FolderBrowser::Run()
{
    const UINT flags = m_bi->ulFlags;
    std::vector<DLGITEMTEMPLATE> items;
    auto add = [&](const char* cls, const char* text, WORD id, DWORD style, short x, short y,
                   short cx, short cy) {
        items.push_back({ cls, text, id, style | WS_VISIBLE, 0, x, y, cx, cy });
    };
    const bool status = (flags & BIF_STATUSTEXT) && !(flags & BIF_NEWDIALOGSTYLE);
    add("Static", m_bi->lpszTitle ? m_bi->lpszTitle : "", IDC_BROWSE_TITLE, SS_LEFT | SS_NOPREFIX,
        7, 7, 180, 16);
    // y runs down the dialog as rows are added. With neither optional row it goes 26, 43, 149,
    // giving a height of 170; with both the status line and the edit box the buttons land at 179
    // and the height is 200.
    short y = 26;
    if (status) {
        add("Static", "", IDC_BROWSE_STATUS, SS_LEFT | SS_NOPREFIX, 7, y, 180, 8);
        y += 12;
    }
    add("Static", "", IDC_BROWSE_FOLDER, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS | SS_SUNKEN, 7, y,
        145, 12);
    add("Button", "&Up", IDC_BROWSE_UP, BS_PUSHBUTTON | WS_TABSTOP, 156, y - 1, 31, 14);
    y += 17;
    // There is no LBS_SORT, so the box keeps the order in which Show adds the rows.
    add("ListBox", "", IDC_BROWSE_LIST,
        LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, y, 180, 100);
    y += 106;
    if (flags & BIF_EDITBOX) {
        // Must come directly before the edit control: the label's mnemonic moves the focus to the
        // next control that can take it.
        add("Static", "F&older:", 0xFFFF, SS_LEFT, 7, y + 2, 30, 8);
        add("Edit", "", IDC_BROWSE_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, y, 147, 12);
        y += 18;
    }
    add("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 83, y, 50, 14);
    add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 137, y, 50, 14);
    // Takes items.data() only after the last add, since a later push_back could move the array.
    DLGTEMPLATE dialog { DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION
            | WS_SYSMENU,
        0, "Browse for Folder", 8, "MS Shell Dlg", 0, 0, 194, static_cast<short>(y + 21),
        items.data(), static_cast<WORD>(items.size()) };
    INT_PTR result = DialogBoxIndirectParam(
        nullptr, &dialog, m_bi->hwndOwner, &FolderBrowser::Proc, reinterpret_cast<LPARAM>(this));
    // A list is handed to the caller only when the dialog ended with IDOK; any other ending frees
    // it and returns null.
    if (result != IDOK && m_result) {
        ILFree(m_result);
        m_result = nullptr;
    }
    return m_result;
}

void FolderBrowser::OnInit()
{
    std::string start = m_root;
    // The home folder is used only when the root is the whole file system, because under a
    // narrower root it could lie outside.
    if (m_root == "/") {
        const char* home = std::getenv("HOME");
        if (home && IsFolder(home))
            start = Normal(home);
    }
    Show(start);
    // Sends BFFM_SELCHANGED, so the callback sees that notice before BFFM_INITIALIZED.
    Select(start);
    Callback(BFFM_INITIALIZED, 0);
}

void FolderBrowser::Show(const std::string& folder)
{
    m_folder = folder;
    m_rows.clear();
    if (!(m_bi->ulFlags & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER))) {
        std::error_code ec;
        // An error while opening or advancing ends the loop without throwing, and the rows
        // gathered so far stay.
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            std::error_code dirEc;
            // Names starting with a dot are left out. is_directory follows symbolic links, so
            // links to folders are listed too.
            if (!name.empty() && name.front() != '.' && it->is_directory(dirEc))
                m_rows.push_back(name);
        }
    }
    std::sort(m_rows.begin(), m_rows.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        // Names equal but for case fall back to byte order, which keeps the order fixed: "Docs"
        // comes before "docs".
        return c != 0 ? c < 0 : a < b;
    });
    HWND list = GetDlgItem(m_dialog, IDC_BROWSE_LIST);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& row : m_rows)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    SetDlgItemText(m_dialog, IDC_BROWSE_FOLDER, folder.c_str());
    EnableWindow(GetDlgItem(m_dialog, IDC_BROWSE_UP), folder != m_root);
}

void FolderBrowser::Select(const std::string& folder)
{
    m_selected = folder;
    std::string name = fs::path(folder).filename().string();
    // "/" has no file name, so the full path is shown for it.
    SetDlgItemText(m_dialog, IDC_BROWSE_EDIT, name.empty() ? folder.c_str() : name.c_str());
    LPITEMIDLIST list = glimmora::shell::ItemIdListFromPath(folder);
    Callback(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
    // The list lives only for the length of the callback, which must copy it to keep it.
    ILFree(list);
}

void FolderBrowser::OnOk()
{
    std::string chosen = m_selected;
    if (m_bi->ulFlags & BIF_EDITBOX) {
        char text[MAX_PATH] {};
        GetDlgItemText(m_dialog, IDC_BROWSE_EDIT, text, sizeof text);
        std::string typed = text;
        std::string selectedName = fs::path(m_selected).filename().string();
        // Untouched text means the selection stands. Resolving it again would go wrong after a
        // double-click: with "/a/b" both shown and selected, the box holds "b", which would become
        // "/a/b/b".
        if (!typed.empty() && typed != selectedName && typed != m_selected) {
            // Relative text starts from the folder shown, and ".." is folded before the root
            // check: under root "/a", "../../c" typed in "/a/b" becomes "/c" and is refused.
            std::string path = Normal(typed.front() == '/' ? typed : m_folder + "/" + typed);
            if (!IsFolder(path) || !Within(path, m_root)) {
                if (m_bi->ulFlags & BIF_VALIDATE) {
                    // With BIF_VALIDATE the callback decides: zero closes the dialog as cancelled,
                    // anything else leaves it open for another try.
                    if (Callback(BFFM_VALIDATEFAILED, reinterpret_cast<LPARAM>(text)) == 0)
                        EndDialog(m_dialog, IDCANCEL);
                    return;
                }
                MessageBox(m_dialog, (typed + "\nThe folder does not exist.").c_str(),
                    "Browse for Folder", MB_OK | MB_ICONWARNING);
                return;
            }
            chosen = path;
        }
    }
    m_result = glimmora::shell::ItemIdListFromPath(chosen);
    if (m_bi->pszDisplayName) {
        std::string name = fs::path(chosen).filename().string();
        if (name.empty())
            name = chosen;
        // Cuts the name to leave room for the terminator, so the caller's buffer must hold
        // MAX_PATH characters.
        size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(m_bi->pszDisplayName, name.data(), n);
        m_bi->pszDisplayName[n] = '\0';
    }
    EndDialog(m_dialog, IDOK);
}

INT_PTR FolderBrowser::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case BFFM_SETSELECTION: {
        std::string path = wParam
            ? (lParam ? reinterpret_cast<LPCSTR>(lParam) : "")
            : glimmora::shell::PathFromItemIdList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
        path = path.empty() ? path : Normal(path);
        // A path that is no folder or lies outside the root leaves the browser as it was.
        if (IsFolder(path) && Within(path, m_root)) {
            // Lists the parent so that the chosen folder can be highlighted among its siblings:
            // "/a/b/c" shows "/a/b" with "c" marked. The root is shown itself, since its parent is
            // out of bounds.
            Show(path == m_root ? path : fs::path(path).parent_path().string());
            auto row = std::find(m_rows.begin(), m_rows.end(), fs::path(path).filename().string());
            if (path != m_root && row != m_rows.end())
                SendDlgItemMessage(m_dialog, IDC_BROWSE_LIST, LB_SETCURSEL,
                    static_cast<WPARAM>(row - m_rows.begin()), 0);
            // Runs even when no row matched, as for a dot folder, which can be selected though it
            // is not listed.
            Select(path);
        }
        return TRUE;
    }
    case BFFM_ENABLEOK:
        EnableWindow(GetDlgItem(m_dialog, IDOK), lParam != 0);
        return TRUE;
    case BFFM_SETSTATUSTEXT:
        SetDlgItemText(m_dialog, IDC_BROWSE_STATUS, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_COMMAND:
        break;
    default:
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOk();
        return TRUE;
    case IDCANCEL:
        EndDialog(m_dialog, IDCANCEL);
        return TRUE;
    case IDC_BROWSE_UP:
        // Stops at the root, so stepping to the parent never leaves the permitted tree.
        if (m_folder != m_root) {
            Show(fs::path(m_folder).parent_path().string());
            Select(m_folder);
        }
        return TRUE;
    case IDC_BROWSE_LIST: {
        int sel
            = static_cast<int>(SendDlgItemMessage(m_dialog, IDC_BROWSE_LIST, LB_GETCURSEL, 0, 0));
        // With nothing selected the list box answers LB_ERR, which is negative.
        if (sel < 0 || sel >= static_cast<int>(m_rows.size()))
            return TRUE;
        std::string path = Normal(m_folder + "/" + m_rows[static_cast<size_t>(sel)]);
        // A single click only changes the choice; a double-click also descends into the folder.
        if (HIWORD(wParam) == LBN_SELCHANGE) {
            Select(path);
        } else if (HIWORD(wParam) == LBN_DBLCLK) {
            Show(path);
            Select(path);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFO lpbi)
{
    if (!lpbi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string root = "/";
    // A list no larger than its two-byte terminator has no items and denotes the desktop, which
    // the next branch turns into a path.
    if (lpbi->pidlRoot && ILGetSize(lpbi->pidlRoot) > sizeof(USHORT)) {
        root = glimmora::shell::PathFromItemIdList(lpbi->pidlRoot);
    } else if (lpbi->pidlRoot) {
        char desktop[MAX_PATH] {};
        root = SHGetPathFromIDList(lpbi->pidlRoot, desktop) ? desktop : "";
    }
    if (!lpbi->pidlRoot)
        root = "/";
    else if (root.empty() && glimmora::shell::VirtualFolderOf(lpbi->pidlRoot) >= 0)
        root = "/"; // My Computer or the network: the whole file system stands for them
    // An empty root means the list gave no path; it stays empty so that IsFolder rejects it below.
    root = root.empty() ? root : Normal(root);
    if (!IsFolder(root)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The browser can live on the stack because Run returns only after the modal dialog has ended.
    FolderBrowser browser(lpbi, root);
    return browser.Run();
}
