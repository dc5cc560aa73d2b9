// player/windows/password_dialog.h
//
// CPasswordDialog: how the player's window asks for a show's password ("Please enter
// password"): a masked edit of at most 115 characters, OK and Cancel, modal over the image
// view. One try per opening: the show player checks the text and, when it is wrong, refuses
// the show.
#pragma once

#include "player/engine/show_password_check.h"

#include "platform/win32/user/user.h"

inline constexpr int kPasswordDialogId = 224;
inline constexpr int kPasswordEditId = 1085;
inline constexpr int kPasswordMaxLength = 115;

class CPasswordDialog final : public IPasswordPrompt {
public:
    // The window the dialog is modal over (may be null).
    void SetOwner(HWND owner) { m_owner = owner; }

    // IPasswordPrompt: FALSE when the user cancelled or the text is too long.
    BOOL AskPassword(CString& typed) override;

private:
    static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_owner = nullptr;
    CString m_text;
};
