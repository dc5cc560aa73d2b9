// player/engine/show_password_check.cpp
//
// The password check at opening, over the export's block and transform.
#include "player/engine/show_password_check.h"

#include "show/show_password.h"

#include <algorithm>

BOOL CheckShowPasswordBlock(const BYTE stored[128], IPasswordPrompt* prompt)
{
    // The null test stays ahead of the scan, which reads the whole block.
    if (!stored)
        return FALSE;
    if (std::all_of(stored, stored + kShowPasswordBlockSize, [](BYTE b) { return b == 0; }))
        return TRUE;
    CString typed;
    // A locked show with no prompt is refused here. The length test precedes the transform, so
    // CheckShowPassword is not given an overlong text.
    if (!prompt || !prompt->AskPassword(typed)
        || static_cast<size_t>(typed.GetLength()) > kMaxShowPasswordLength)
        return FALSE;
    return CheckShowPassword(
        typed, stored, kShowPasswordBlockSize, DefaultShowPasswordParameters());
}
