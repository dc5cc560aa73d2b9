// core/dialogs/base_sheet.cpp
//
// CBaseSheet, and the context help and check-the-values flag of the library's dialogs and
// pages.
#include "core/dialogs/base_sheet.h"

#include "core/dialogs/help_dialog.h"
#include "core/string_resources.h"

// Routes help requests for sheets, dialogs and pages through the message maps. The sheet turns its
// option bits into header flags in the constructor, moves or hides buttons once the base class has
// set up the window, and hands help to the active page. Dialogs and pages try help for the single
// control first and fall back to OnHelp. Their update methods set the check flag before they start
// the data exchange.
BEGIN_MESSAGE_MAP(CBaseSheet, CPropertySheet)
ON_WM_DESTROY()
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CContextHelpDialog, CDialog)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CContextHelpPage, CPropertyPage)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

CBaseSheet::CBaseSheet(DWORD options, UINT captionId, CWnd* parent, UINT firstPage)
    : CPropertySheet(LoadResString(captionId), parent, firstPage)
    , m_options(options)
    , m_lastPage(static_cast<int>(firstPage))
{
    // The flags must be in place before the sheet is created, because the button is left out at
    // creation.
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
        // GetWindowRect gives screen coordinates while MoveWindow places a child in its parent's
        // client area, so both corners are converted first.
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

LRESULT CBaseSheet::OnHelpInfo(WPARAM, LPARAM)
{
    if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd)
        page->SendMessage(WM_COMMAND, ID_HELP, 0);
    return TRUE;
}

void CBaseSheet::OnDestroy()
{
    // Read before the base handler runs, while the sheet can still be asked for its active page.
    m_lastPage = GetActiveIndex();
    CPropertySheet::OnDestroy();
}

LRESULT CContextHelpDialog::OnCommandHelp(WPARAM, LPARAM)
{
    return ShowDialogHelp(*this);
}

LRESULT CContextHelpDialog::OnHelpInfo(WPARAM, LPARAM lParam)
{
    if (!ShowControlHelp(m_hWnd, reinterpret_cast<const HELPINFO*>(lParam)))
        OnHelp();
    return TRUE;
}

LRESULT CContextHelpPage::OnCommandHelp(WPARAM, LPARAM)
{
    return ShowDialogHelp(*this);
}

LRESULT CContextHelpPage::OnHelpInfo(WPARAM, LPARAM lParam)
{
    if (!ShowControlHelp(m_hWnd, reinterpret_cast<const HELPINFO*>(lParam)))
        OnHelp();
    return TRUE;
}

BOOL CContextHelpDialog::UpdateDataWithCheck(BOOL save, BOOL check)
{
    // The flag outlasts the call: a later plain UpdateData runs with the value set here.
    m_checkValues = check;
    return UpdateData(save);
}

BOOL CContextHelpPage::UpdatePageDataWithCheck(BOOL save, BOOL check)
{
    m_checkValues = check;
    return UpdateData(save);
}
