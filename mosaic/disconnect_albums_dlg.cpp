// mosaic/disconnect_albums_dlg.cpp
//
// The "Disconnect Albums" dialog. See disconnect_albums_dlg.h.
#include "mosaic/disconnect_albums_dlg.h"

#include "core/string_resources.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/album_manager_resources.h"

#include <strings.h>

BEGIN_MESSAGE_MAP(CDisconnectAlbumsDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_DISCONNECT_CHECK_ALL, OnCheckAll)
ON_BN_CLICKED(IDC_DISCONNECT_CLEAR_ALL, OnClearAll)
END_MESSAGE_MAP()

BOOL IsListRowChecked(HWND list, int row)
{
    // The check mark is the row's state image, where image 1 is an empty box and image 2 a ticked
    // one. A row with no state image reads as unchecked.
    const auto state = static_cast<UINT>(
        ::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void SetListRowChecked(HWND list, int row, BOOL checked)
{
    // The state mask limits the change to the state image bits, so the row's selection and focus
    // stay as they are.
    LVITEM item {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    ::SendMessage(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// A null precheck becomes an empty string, which checks no row. The out pointer is kept rather
// than copied, so the caller's array must live until the dialog has closed.
CDisconnectAlbumsDlg::CDisconnectAlbumsDlg(CStringArray* out, LPCTSTR precheck, CWnd* parent)
    : m_out(out)
    , m_precheck(precheck ? precheck : "")
{
    InitModalIndirect(FindAlbumManagerDialog(IDD_DISCONNECT_ALBUMS), parent);
    m_nIDHelp = 25600;
}

BOOL CDisconnectAlbumsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The check-box style goes on before rows are inserted, because the checks set in the loop
    // below rely on the state images it brings.
    const HWND list = ::GetDlgItem(m_hWnd, IDC_DISCONNECT_LIST);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
        LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT client {};
    ::GetClientRect(list, &client);
    // Integer division: a client width of 401 gives two columns of 200.
    const int half = (client.right - client.left) / 2;
    const UINT titles[] = { 59803, 59806 };
    for (int i = 0; i < 2; ++i) {
        const CString title = LoadResString(titles[i]);
        LVCOLUMN column {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = half;
        column.pszText = const_cast<LPTSTR>(title.GetString());
        ::SendMessage(
            list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    // The array holds plain pointers and does not delete them. Wrapping each one in m_entries
    // makes the dialog their owner.
    CPtrArray loaded;
    LoadAlbumList(loaded);
    for (void* p : loaded)
        m_entries.emplace_back(static_cast<CAlbumListEntry*>(p));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const CAlbumListEntry& entry = *m_entries[i];
        LVITEM item {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<LPTSTR>(entry.name.GetString());
        // The row carries its index in m_entries, which OnOK reads back. Row and index can differ:
        // if entry 1 fails to insert, entry 2 lands in row 1 but still carries 2.
        item.lParam = static_cast<LPARAM>(i);
        const int row = static_cast<int>(
            ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
        if (row < 0)
            continue;
        LVITEM path {};
        path.iSubItem = 1;
        path.pszText = const_cast<LPTSTR>(entry.path.GetString());
        ::SendMessage(
            list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&path));
        SetListRowChecked(
            list, row, !m_precheck.IsEmpty() && strcasecmp(entry.path, m_precheck) == 0);
    }
    return TRUE;
}

void CDisconnectAlbumsDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_DISCONNECT_KEEP_FILES, m_keepFiles);
}

void CDisconnectAlbumsDlg::CheckAll(BOOL checked)
{
    const HWND list = ::GetDlgItem(m_hWnd, IDC_DISCONNECT_LIST);
    const int rows = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row)
        SetListRowChecked(list, row, checked);
}

void CDisconnectAlbumsDlg::OnOK()
{
    const HWND list = ::GetDlgItem(m_hWnd, IDC_DISCONNECT_LIST);
    const int rows = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    // With a null m_out nothing is collected and the dialog still closes. Paths are appended, so
    // anything already in the array stays.
    for (int row = 0; row < rows && m_out; ++row) {
        if (!IsListRowChecked(list, row))
            continue;
        LVITEM item {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ::SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        // A negative value turns into a huge unsigned one, so the single comparison below rejects
        // both ends.
        const auto index = static_cast<size_t>(item.lParam);
        if (index < m_entries.size())
            m_out->Add(m_entries[index]->path);
    }
    // Comes last because the base class reads the keep-files box through DoDataExchange and then
    // ends the dialog.
    CDialog::OnOK();
}
