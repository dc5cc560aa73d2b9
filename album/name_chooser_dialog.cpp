// album/name_chooser_dialog.cpp
//
// The name chooser: a name edit over the list of names; picking a name in the list puts it in
// the edit, New empties the edit for a new name, Delete takes the picked name out of the list.
#include "album/name_chooser_dialog.h"

#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_dialog_table.h"

// Edits a private copy of the caller's names, m_work, and hands it back only when the dialog is
// accepted. OnInitDialog fills the list from the copy, and OnCommand turns list and button events
// into changes of the copy and the edit. TakeAndEnd reads the edit into m_chosen, adds it if it is
// new and copies m_work over the caller's array; cancelling ends without that, so deletions are
// dropped too. The caller's array is kept by pointer and must outlive the dialog; it may be null.
CNameChooserDialog::CNameChooserDialog(CStringArray* names, LPCTSTR title, CWnd* parent, BOOL noNew)
    : m_pNames(names)
    , m_title(title ? title : "")
    , m_noNew(noNew)
{
    InitModalIndirect(FindMosaicDialog(IDD_NAME_CHOOSER), parent);
    if (m_pNames)
        m_work.Copy(*m_pNames);
}

BOOL CNameChooserDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetWindowText(m_hWnd, m_title);
    if (m_noNew) {
        const HWND add = ::GetDlgItem(m_hWnd, IDC_CHOOSER_NEW);
        // The place is read before the button is destroyed, so that Delete can take it over. Only
        // left and top are converted to client coordinates, which is enough because the size is
        // not changed.
        RECT place {};
        ::GetWindowRect(add, &place);
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&place));
        ::DestroyWindow(add);
        ::SetWindowPos(::GetDlgItem(m_hWnd, IDC_CHOOSER_DELETE), nullptr, place.left, place.top, 0,
            0, SWP_NOSIZE | SWP_NOZORDER);
    }
    FillList();
    return TRUE;
}

void CNameChooserDialog::FillList()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_CHOOSER_LIST);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Rows are added in m_work's order, and OnCommand uses a row number directly as an index into
    // m_work, so the list must not sort its strings.
    for (INT_PTR i = 0; i < m_work.GetSize(); ++i)
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_work[i].GetString()));
}

void CNameChooserDialog::TakeAndEnd()
{
    // Holds 259 characters and the terminator; a longer name is cut.
    char text[260] = {};
    ::GetDlgItemText(m_hWnd, IDC_CHOOSER_NAME, text, static_cast<int>(sizeof text));
    m_chosen = text;
    m_chosen.Trim();
    // A blank name adds nothing, yet the dialog still ends with kSave and an empty m_chosen. Case
    // is ignored when comparing: "paris" typed beside a listed "Paris" adds no entry, but m_chosen
    // keeps "paris".
    if (!m_chosen.IsEmpty()) {
        BOOL listed = FALSE;
        for (INT_PTR i = 0; i < m_work.GetSize() && !listed; ++i)
            listed = m_work[i].CompareNoCase(m_chosen) == 0;
        if (!listed)
            m_work.Add(m_chosen);
    }
    if (m_pNames)
        m_pNames->Copy(m_work);
    EndDialog(kSave);
}

void CNameChooserDialog::OnCancel()
{
    EndDialog(kCancel);
}

BOOL CNameChooserDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HWND list = ::GetDlgItem(m_hWnd, IDC_CHOOSER_LIST);
    switch (id) {
    case IDC_CHOOSER_LIST:
        if (code == LBN_SELCHANGE) {
            const int at = static_cast<int>(::SendMessage(list, LB_GETCURSEL, 0, 0));
            // Without a selection LB_GETCURSEL answers -1, which must not reach the array.
            if (at >= 0 && at < m_work.GetSize())
                ::SetDlgItemText(m_hWnd, IDC_CHOOSER_NAME, m_work[at]);
        }
        return TRUE;
    case IDC_CHOOSER_NEW:
        if (m_noNew)
            return TRUE;
        ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ::SetDlgItemText(m_hWnd, IDC_CHOOSER_NAME, "");
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_CHOOSER_NAME));
        return TRUE;
    case IDC_CHOOSER_DELETE: {
        const int at = static_cast<int>(::SendMessage(list, LB_GETCURSEL, 0, 0));
        if (at >= 0 && at < m_work.GetSize()) {
            m_work.RemoveAt(at);
            // Later names have moved down one index, so the rows are rebuilt to match m_work
            // again.
            FillList();
            ::SetDlgItemText(m_hWnd, IDC_CHOOSER_NAME, "");
        }
        return TRUE;
    }
    case IDOK: // Enter
    case IDC_CHOOSER_OK:
        TakeAndEnd();
        return TRUE;
    case IDC_CHOOSER_CANCEL:
        OnCancel();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}
