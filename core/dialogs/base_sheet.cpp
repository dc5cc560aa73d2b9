// core/dialogs/base_sheet.cpp
//
// CBaseSheet and the check-the-values flag of the library's dialogs and pages.
#include "core/dialogs/base_sheet.h"

#include "core/string_resources.h"

BEGIN_MESSAGE_MAP(CBaseSheet, CPropertySheet)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBaseSheet::CBaseSheet(DWORD options, UINT captionId, CWnd* parent, UINT firstPage)
    : CPropertySheet(LoadResString(captionId), parent, firstPage)
    , m_options(options)
    , m_lastPage(static_cast<int>(firstPage))
{
    if (options & (kSheetNoApply | kSheetOkOnly | kSheetNoOk))
        m_psh.dwFlags |= PSH_NOAPPLYNOW;
    if (options & kSheetHelp)
        m_psh.dwFlags |= PSH_HASHELP;
}

BOOL CBaseSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    HWND ok = ::GetDlgItem(m_hWnd, IDOK);
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    if ((m_options & kSheetOkOnly) && ok && cancel) {
        RECT place {};
        ::GetWindowRect(cancel, &place);
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&place.left));
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&place.right));
        ::ShowWindow(cancel, SW_HIDE);
        ::MoveWindow(
            ok, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    }
    if ((m_options & kSheetNoOk) && ok)
        ::ShowWindow(ok, SW_HIDE);
    if (m_options & kSheetHelp)
        ::SetWindowLongPtr(
            m_hWnd, GWL_EXSTYLE, ::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    return result;
}

void CBaseSheet::OnDestroy()
{
    m_lastPage = GetActiveIndex();
    CPropertySheet::OnDestroy();
}

BOOL CContextHelpDialog::UpdateDataWithCheck(BOOL save, BOOL check)
{
    m_checkValues = check;
    return UpdateData(save);
}

BOOL CContextHelpPage::UpdatePageDataWithCheck(BOOL save, BOOL check)
{
    m_checkValues = check;
    return UpdateData(save);
}
