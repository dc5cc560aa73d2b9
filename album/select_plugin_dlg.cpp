// album/select_plugin_dlg.cpp
//
// The filter chooser: each filter of the list created in process for its IKdxInfo, which
// gives the title listed and the comments shown for the entry selected.
#include "album/select_plugin_dlg.h"

#include "album/import_filter.h"
#include "resources/corvan/filter_dialogs.h"

// Lets the user pick one filter out of a list of class ids. ChooseFilterClassId settles empty and
// single lists itself and opens the dialog only for two or more. There, m_entries and the list box
// run in parallel, and the selected index leads to the comments shown and to the class id kept on
// OK.
BEGIN_MESSAGE_MAP(CSelectPluginDlg, CContextHelpDialog)
ON_LBN_SELCHANGE(IDC_PLUGIN_LIST, OnSelectionChange)
END_MESSAGE_MAP()

CSelectPluginDlg::CSelectPluginDlg(const CStringArray& classIds, LPCTSTR title, CWnd* parent)
    : m_title(title ? title : "")
{
    m_classIds.Copy(classIds);
    InitModalIndirect(FindFilterDialog(IDD_SELECT_PLUGIN), parent);
}

BOOL CSelectPluginDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    SetWindowText(m_title);
    HWND list = ::GetDlgItem(m_hWnd, IDC_PLUGIN_LIST);
    ListFilterEntries(m_classIds, m_entries);
    // The list index is later used as an index into m_entries, so the list box must keep insertion
    // order. With a sorting style, titles would be paired with the wrong comments and class ids.
    for (const ImportFilterEntry& entry : m_entries)
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.title.GetString()));
    ::SendMessage(list, LB_SETCURSEL, 0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !m_entries.empty());
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the comments of the first entry are shown by this
    // call.
    OnSelectionChange();
    return TRUE;
}

void CSelectPluginDlg::OnSelectionChange()
{
    const LRESULT index = ::SendDlgItemMessage(m_hWnd, IDC_PLUGIN_LIST, LB_GETCURSEL, 0, 0);
    const bool valid = index >= 0 && static_cast<size_t>(index) < m_entries.size();
    ::SetDlgItemText(
        m_hWnd, IDC_PLUGIN_COMMENTS, valid ? m_entries[index].comments.GetString() : "");
}

void CSelectPluginDlg::OnOK()
{
    const LRESULT index = ::SendDlgItemMessage(m_hWnd, IDC_PLUGIN_LIST, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives -1 without a selection. The dialog then stays open and m_chosen stays
    // empty.
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return;
    m_chosen = m_entries[index].classId;
    EndDialog(IDOK);
}

BOOL ChooseFilterClassId(
    CWnd* parent, const CStringArray& classIds, LPCTSTR title, CString& classId)
{
    classId.Empty();
    if (classIds.GetSize() == 0)
        return FALSE;
    // A single id is returned as it stands, without trying whether its filter can be created.
    if (classIds.GetSize() == 1) {
        classId = classIds[0];
        return TRUE;
    }
    CSelectPluginDlg dialog(classIds, title, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    classId = dialog.GetChosenClassId();
    return !classId.IsEmpty();
}
