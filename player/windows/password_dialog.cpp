// player/windows/password_dialog.cpp
//
// The player's password dialog (see password_dialog.h).
#include "player/windows/password_dialog.h"

#include <iterator>

namespace {

// Builds the password dialog from an in-memory template and runs it modally. AskPassword passes
// itself as the init parameter, DialogProc keeps that pointer in DWLP_USER, and OK copies the
// edit's text into m_text before the dialog ends. AskPassword then hands the text to the caller,
// whose string is left alone on Cancel or failure.
const DWORD kPasswordDialogButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const DLGITEMTEMPLATE kPasswordItems[] = {
    { "Static", "&Password:", 0xFFFF, WS_VISIBLE, 0, 7, 9, 40, 8 },
    { "Edit", "", kPasswordEditId,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 0, 50, 7, 105, 12 },
    { "Button", "OK", IDOK, kPasswordDialogButton | BS_DEFPUSHBUTTON, 0, 51, 48, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPasswordDialogButton, 0, 105, 48, 50, 14 },
};

const DLGTEMPLATE kPasswordDialog
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
          "Please enter password", 8, "Sans", 0, 0, 162, 69, kPasswordItems,
          static_cast<WORD>(std::size(kPasswordItems)) };

} // namespace

BOOL CPasswordDialog::AskPassword(CString& typed)
{
    // Clears what an earlier opening left, so an old password cannot be returned.
    m_text.Empty();
    const INT_PTR result = DialogBoxIndirectParam(nullptr, &kPasswordDialog, m_owner,
        &CPasswordDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    // A dialog that could not be created returns neither IDOK nor IDCANCEL and counts as a refusal
    // here.
    if (result != IDOK || m_text.GetLength() > kPasswordMaxLength)
        return FALSE;
    typed = m_text;
    return TRUE;
}

INT_PTR CPasswordDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        // Limits typing and pasting only; text set by a program can be longer, hence the length
        // test on OK.
        SendDlgItemMessage(dialog, kPasswordEditId, EM_LIMITTEXT, kPasswordMaxLength, 0);
        return TRUE;
    case WM_COMMAND: {
        auto* self = reinterpret_cast<CPasswordDialog*>(GetWindowLongPtr(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDOK && self) {
            char text[1025] = {};
            // Text within the limit of 115 fits whole in this buffer, so an accepted password is
            // not cut.
            GetDlgItemText(dialog, kPasswordEditId, text, sizeof text);
            // More than the edit's limit cannot be a password of a show: stay and say so.
            if (GetWindowTextLength(GetDlgItem(dialog, kPasswordEditId)) > kPasswordMaxLength) {
                MessageBeep(0xFFFFFFFFu);
                return TRUE;
            }
            self->m_text = text;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}
