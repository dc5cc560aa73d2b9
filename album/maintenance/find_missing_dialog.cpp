// album/maintenance/find_missing_dialog.cpp
//
// The Find Missing Files dialog over the missing-file finder.
#include "album/maintenance/find_missing_dialog.h"

#include "core/dialogs/dialog_functions.h"
#include "core/file_functions.h"
#include "core/look_alike_search.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/album_dialogs.h"

namespace {

void SetRowChecked(HWND list, int row, bool checked)
{
    LVITEM item {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    ::SendMessage(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

bool IsRowChecked(HWND list, int row)
{
    const auto state = static_cast<UINT>(
        ::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL IsFolder(LPCTSTR path)
{
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The nearest folder that still exists above a missing file: where a look usually starts.
CString NearestFolder(const CString& missing)
{
    CString folder = GetFileFolder(missing);
    while (!folder.IsEmpty() && !IsFolder(folder)) {
        const CString up = GetFileFolder(folder);
        if (up == folder)
            break;
        folder = up;
    }
    return IsFolder(folder) ? folder : CString();
}

} // namespace

BEGIN_MESSAGE_MAP(CFindMissingFilesDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_FIND_MISSING_ADD, OnAddFolder)
ON_BN_CLICKED(IDC_FIND_MISSING_REMOVE, OnRemoveFolder)
ON_BN_CLICKED(IDC_FIND_MISSING_SEARCH, OnFind)
END_MESSAGE_MAP()

CFindMissingFilesDlg::CFindMissingFilesDlg(
    CWnd* parent, IAlbumMaintenanceDoc& doc, std::vector<MissingFile> entries)
    : m_doc(doc)
    , m_entries(std::move(entries))
{
    InitModalIndirect(FindAlbumDialog(IDD_FIND_MISSING_FILES), parent);
}

BOOL CFindMissingFilesDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_LIST);
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES;
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    RECT client {};
    ::GetClientRect(list, &client);
    const int width = client.right - client.left;
    ListViewInsertColumn(list, 0, "Missing file", width * 2 / 5);
    ListViewInsertColumn(list, 1, "Found", width * 2 / 5);
    ListViewInsertColumn(list, 2, "Matched by", width - 2 * (width * 2 / 5));
    for (size_t i = 0; i < m_entries.size(); ++i)
        ShowRow(static_cast<int>(i));
    ::CheckDlgButton(m_hWnd, IDC_FIND_MISSING_SUBFOLDERS, BST_CHECKED);
    if (!m_entries.empty())
        ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_FOLDER, NearestFolder(m_entries[0].missingPath));
    CString status;
    status.Format(
        m_entries.size() == 1 ? "%lu item has lost its file." : "%lu items have lost their files.",
        static_cast<unsigned long>(m_entries.size()));
    ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_STATUS, status);
    return TRUE;
}

void CFindMissingFilesDlg::ShowRow(int row)
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_LIST);
    const MissingFile& entry = m_entries[static_cast<size_t>(row)];
    ListViewSetCell(list, row, 0, entry.missingPath);
    ListViewSetCell(list, row, 1, entry.foundPath);
    ListViewSetCell(list, row, 2, DescribeMatch(entry.matchedBy));
    SetRowChecked(list, row, !entry.foundPath.IsEmpty());
}

void CFindMissingFilesDlg::OnBrowse()
{
    const CString chosen = BrowseForFolderPath(m_hWnd, "Look for the missing files in", FALSE,
        GetDlgItemString(m_hWnd, IDC_FIND_MISSING_FOLDER));
    if (!chosen.IsEmpty())
        ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_FOLDER, chosen);
}

BOOL CFindMissingFilesDlg::AddFolder(const CString& folder)
{
    if (!IsFolder(folder)) {
        CString text;
        text.Format("The folder \"%s\" does not exist.", LPCTSTR(folder));
        AppMessageBox(m_hWnd, text, MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_FIND_MISSING_FOLDER));
        return FALSE;
    }
    HWND folders = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_FOLDERS);
    if (::SendMessage(folders, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
            reinterpret_cast<LPARAM>(LPCTSTR(folder)))
        == LB_ERR)
        ::SendMessage(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(folder)));
    return TRUE;
}

void CFindMissingFilesDlg::OnAddFolder()
{
    CString folder = GetDlgItemString(m_hWnd, IDC_FIND_MISSING_FOLDER);
    folder.Trim();
    if (!folder.IsEmpty() && AddFolder(folder))
        ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_FOLDER, "");
}

void CFindMissingFilesDlg::OnRemoveFolder()
{
    HWND folders = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_FOLDERS);
    const LRESULT at = ::SendMessage(folders, LB_GETCURSEL, 0, 0);
    if (at != LB_ERR)
        ::SendMessage(folders, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
}

void CFindMissingFilesDlg::OnFind()
{
    HWND folders = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_FOLDERS);
    // A folder typed and not yet added is meant to be searched too.
    CString typed = GetDlgItemString(m_hWnd, IDC_FIND_MISSING_FOLDER);
    typed.Trim();
    if (!typed.IsEmpty()) {
        if (!AddFolder(typed))
            return;
        ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_FOLDER, "");
    }
    CStringArray chosen;
    const int count = static_cast<int>(::SendMessage(folders, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[MAX_PATH] = {};
        ::SendMessage(folders, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        chosen.Add(text);
    }
    if (chosen.GetSize() == 0) {
        AppMessageBox(m_hWnd, "Choose a folder to look in.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const BOOL subfolders
        = ::IsDlgButtonChecked(m_hWnd, IDC_FIND_MISSING_SUBFOLDERS) == BST_CHECKED;
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    FindMissingFiles(m_doc, chosen, subfolders, m_entries, nullptr);
    ::SetCursor(previous);
    int found = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        ShowRow(static_cast<int>(i));
        found += m_entries[i].foundPath.IsEmpty() ? 0 : 1;
    }
    CString status;
    status.Format(
        "Found %d of %lu missing files.", found, static_cast<unsigned long>(m_entries.size()));
    ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_STATUS, status);
}

void CFindMissingFilesDlg::OnOK()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_LIST);
    std::vector<bool> accepted(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        accepted[i] = IsRowChecked(list, static_cast<int>(i));
    m_relinked = RelinkFoundFiles(m_doc, m_entries, accepted);
    EndDialog(IDOK);
}

int OfferToFindMissingFiles(HWND owner, IAlbumMaintenanceDoc& doc)
{
    std::vector<MissingFile> missing;
    ListMissingFiles(doc, missing);
    if (missing.empty())
        return 0;
    CFindMissingFilesDlg dialog(CWnd::FromHandle(owner), doc, std::move(missing));
    if (dialog.DoModal() != IDOK)
        return 0;
    return dialog.GetRelinkedCount();
}
