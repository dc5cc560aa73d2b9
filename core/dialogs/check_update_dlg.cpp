// core/dialogs/check_update_dlg.cpp
//
// The update-check dialog over the update check of core/update_check.cpp.
#include "core/dialogs/check_update_dlg.h"

#include "core/internet/update_check.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "resources/corvan/shared_dialogs.h"

#include "platform/win32/shell/shell.h"

namespace {

constexpr UINT kIntroText = 59620;
constexpr UINT kRequestingText = 59621;
constexpr UINT kGoText = 59623;
constexpr UINT kUpdateAvailableText = 59624;
constexpr UINT kNoUpdatesText = 59625;

} // namespace

BEGIN_MESSAGE_MAP(CCheckUpdateDlg, CHelpDialog)
ON_BN_CLICKED(IDC_UPDATE_CHECK, OnCheck)
END_MESSAGE_MAP()

CCheckUpdateDlg::CCheckUpdateDlg(CWnd* parent)
{
    InitModalIndirect(FindSharedDialog(IDD_CHECK_UPDATE), parent);
    m_nIDHelp = 10400 - kDialogHelpBase; // F1 opens topic 10400
}

BOOL CCheckUpdateDlg::OnInitDialog()
{
    CHelpDialog::OnInitDialog();
    // Noted as soon as the dialog opens, whether or not the button is pressed afterwards.
    NoteUpdateCheckToday();
    SetDlgItemText(IDC_UPDATE_TEXT, LoadResString(kIntroText));
    return TRUE;
}

// One button with two jobs, chosen by m_updateFound. Until an update is found each press asks
// again, also after a failure; once one is found, presses only open the page.
void CCheckUpdateDlg::OnCheck()
{
    if (m_updateFound) {
        // The second press: the download page; the dialog stays when it cannot be opened.
        const HINSTANCE result
            = ::ShellExecute(m_hWnd, "open", kUpdateDownloadPage, nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecute reports success by a value above 32; smaller values are error codes, not
        // handles.
        if (reinterpret_cast<INT_PTR>(result) > 32)
            EndDialog(IDOK);
        else
            AppMessageBox(m_hWnd, FormatResString(59736, kUpdateDownloadPage), MB_ICONEXCLAMATION);
        return;
    }
    HWND button = ::GetDlgItem(m_hWnd, IDC_UPDATE_CHECK);
    CString errorText;
    HRESULT hr;
    {
        // The block ends the wait cursor before a message box can appear.
        CWaitCursor wait;
        ::EnableWindow(button, FALSE);
        SetDlgItemText(IDC_UPDATE_TEXT, LoadResString(kRequestingText));
        BOOL found = FALSE;
        hr = CheckForUpdate(&found, &errorText);
        // found counts only when the request succeeded, so a failed one leaves the button in its
        // asking state.
        m_updateFound = SUCCEEDED(hr) && found;
    }
    if (FAILED(hr))
        AppMessageBox(m_hWnd, errorText, MB_OK | MB_ICONEXCLAMATION);
    ::EnableWindow(button, TRUE);
    // Three endings: an update changes the button's text and its job, no update shows a plain
    // text, and a failure leaves the error text standing in the dialog after its message box is
    // closed.
    if (m_updateFound) {
        SetDlgItemText(IDC_UPDATE_TEXT, LoadResString(kUpdateAvailableText));
        ::SetWindowText(button, LoadResString(kGoText));
        ::MessageBeep(MB_ICONASTERISK);
    } else {
        SetDlgItemText(IDC_UPDATE_TEXT, SUCCEEDED(hr) ? LoadResString(kNoUpdatesText) : errorText);
    }
}
