// slideshow/exporter/show_export_dialogs.cpp
//
// The export's title page and missing-player notice (show_export_dialogs.h).
#include "slideshow/exporter/show_export_dialogs.h"

#include "core/string_resources.h"
#include "resources/corvan/dialog_table.h"
#include "slideshow/export/show_password.h"

#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

namespace {

// Shows the message with a stop icon and fails the exchange with the focus on the password.
[[noreturn]] void RefusePassword(CDataExchange* pDX, LPCTSTR text)
{
    AppMessageBox(pDX->m_pDlgWnd->GetSafeHwnd(), text, MB_OK | MB_ICONSTOP);
    pDX->PrepareEditCtrl(IDC_SHOW_PASSWORD);
    pDX->Fail();
}

} // namespace

// ---- CShowTitleDlg ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CShowTitleDlg, CDialog)
ON_BN_CLICKED(IDC_SHOW_PROTECTED, OnProtectedClicked)
END_MESSAGE_MAP()

BOOL CShowTitleDlg::Create(CWnd* parent)
{
    return CreateIndirect(FindCorvanDialog(IDD_SHOW_TITLE), parent);
}

BOOL CShowTitleDlg::OnInitDialog()
{
    // A longer password does not fit the show's password block.
    for (int id : { IDC_SHOW_PASSWORD, IDC_SHOW_CONFIRM })
        SendDlgItemMessage(id, EM_LIMITTEXT, kMaxShowPasswordLength, 0);
    const BOOL result = CDialog::OnInitDialog();
    OnProtectedClicked();
    return result;
}

void CShowTitleDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SHOW_TITLE, m_title);
    DDX_Text(pDX, IDC_SHOW_AUTHOR, m_author);
    DDX_Check(pDX, IDC_SHOW_PROTECTED, m_protected);
    DDX_Text(pDX, IDC_SHOW_PASSWORD, m_password);
    DDX_Text(pDX, IDC_SHOW_CONFIRM, m_confirm);
    if (!pDX->m_bSaveAndValidate || !m_validate || !m_protected)
        return;
    if (m_password.IsEmpty())
        RefusePassword(pDX, "Please, enter password!");
    if (m_password != m_confirm)
        RefusePassword(pDX,
            "The password was not correctly confirmed. Be sure that the confirmation password "
            "matches exactly the password. ");
    if (m_password.GetLength() > static_cast<int>(kMaxShowPasswordLength))
        RefusePassword(pDX, "Length of password must not exceed 115 symbols  ");
}

void CShowTitleDlg::OnProtectedClicked()
{
    const BOOL on = IsDlgButtonChecked(IDC_SHOW_PROTECTED) == BST_CHECKED;
    for (int id :
        { IDC_SHOW_PASSWORD_LABEL, IDC_SHOW_PASSWORD, IDC_SHOW_CONFIRM_LABEL, IDC_SHOW_CONFIRM })
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

// ---- CShowPlayerMissingDlg --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CShowPlayerMissingDlg, CDialog)
ON_BN_CLICKED(IDC_SHOW_OPEN_LINK, OnOpenLink)
END_MESSAGE_MAP()

CShowPlayerMissingDlg::CShowPlayerMissingDlg(CWnd* parent, LPCTSTR link)
    : m_link(link ? link : "")
{
    InitModalIndirect(FindCorvanDialog(IDD_SHOW_PLAYER_MISSING), parent);
}

BOOL CShowPlayerMissingDlg::OnInitDialog()
{
    SendDlgItemMessage(IDC_SHOW_MISSING_ICON, STM_SETICON,
        reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_HAND)), 0);
    return CDialog::OnInitDialog();
}

void CShowPlayerMissingDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SHOW_MISSING_LINK, m_link);
}

void CShowPlayerMissingDlg::OnOpenLink()
{
    const HINSTANCE opened = ShellExecute(m_hWnd, "open", m_link, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(opened) <= 32)
        AppMessageBox(m_hWnd, CString("Cannot open ") + m_link, MB_OK | MB_ICONEXCLAMATION);
}
