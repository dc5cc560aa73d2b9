// player/engine/show_password_check.h
//
// Opening a show that was locked with a password: the typed text is turned into the block
// the export stored (the password transform the export uses too, show/show_password.h, with
// the values every copy ships with) and compared. One try per opening. The lock is a
// casual one: the package's pictures are not encrypted, so it keeps out a viewer, not a
// reader of the file.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// Asks the user for the password (the player's dialog, or a test's answers).
struct IPasswordPrompt {
    // FALSE when the user cancelled.
    virtual BOOL AskPassword(CString& typed) = 0;

protected:
    ~IPasswordPrompt() = default;
};

// TRUE when the show may be opened: an all-zero stored block (no password) without asking,
// else the typed password's block equals the stored one. No prompt, a cancel or a text
// longer than the block holds: FALSE.
BOOL CheckShowPasswordBlock(const BYTE stored[128], IPasswordPrompt* prompt);
