// explorer/folder_history_dialog.cpp
//
// The folder history dialog and the tree's "&History" command that runs it.
#include "explorer/folder_history_dialog.h"

#include "explorer/folder_tree_view.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/explorer_dialogs.h"

CFolderHistoryDlg::CFolderHistoryDlg(const CStringArray* history, INT_PTR position, CWnd* parent)
    : CDialog(IDD_FOLDER_HISTORY, parent)
    , m_pHistory(history)
    , m_position(position)
{
}

INT_PTR CFolderHistoryDlg::DoModal()
{
    InitModalIndirect(FindExplorerDialog(IDD_FOLDER_HISTORY), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CFolderHistoryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_HISTORY_LIST);
    RECT client {};
    ::GetClientRect(list, &client);
    LVCOLUMN column {};
    column.mask = LVCF_WIDTH;
    column.cx = client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL);
    ::SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP, LVS_EX_INFOTIP);
    const INT_PTR count = m_pHistory ? m_pHistory->GetSize() : 0;
    for (INT_PTR i = 0; i < count; ++i) {
        LVITEM item {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>((*m_pHistory)[i]));
        ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (m_position >= 0 && m_position < count) {
        LVITEM state {};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(m_position),
            reinterpret_cast<LPARAM>(&state));
        ::SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(m_position), FALSE);
    }
    return TRUE;
}

void CFolderHistoryDlg::OnOK()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_HISTORY_LIST);
    const int row = static_cast<int>(
        ::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    m_chosen.Empty();
    if (row >= 0 && m_pHistory && row < m_pHistory->GetSize())
        m_chosen = (*m_pHistory)[row];
    CDialog::OnOK();
}

BOOL CFolderHistoryDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_HISTORY_LIST && header->code == NM_DBLCLK) {
        OnOK();
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CDirView::OnHistory()
{
    CFolderHistoryDlg dialog(&m_history.GetHistory(), m_history.GetPosition(), this);
    if (dialog.DoModal() == IDOK) {
        m_history.SelectChosenPath(dialog.m_chosen);
        KeepHistory();
    }
}
