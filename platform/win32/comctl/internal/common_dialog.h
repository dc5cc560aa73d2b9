// platform/win32/comctl/internal/common_dialog.h
//
// What the common dialogs share: the calling thread's extended error, the plain template
// rows they are built from, and the wrapper that lets a chooser's hook see its messages
// first.
#pragma once

#include "platform/win32/comctl/common_dialogs.h"

#include <string>
#include <vector>

namespace glimmora::comdlg {

void SetExtendedError(DWORD error);

// A dialog template assembled at run time (the chooser's own controls depend on its flags).
struct TemplateBuilder {
    std::vector<DLGITEMTEMPLATE> items;
    void Add(const char* cls, const char* text, WORD id, DWORD style, short x, short y, short cx,
        short cy)
    {
        items.push_back({ cls, text, id, style | WS_VISIBLE, 0, x, y, cx, cy });
    }
    DLGTEMPLATE Make(const char* caption, short cx, short cy) const
    {
        return { DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
            caption, 8, "MS Shell Dlg", 0, 0, cx, cy, items.data(),
            static_cast<WORD>(items.size()) };
    }
};

// Copies text (and its NUL) into a caller's buffer of size characters; the characters the
// text needs with its NUL, as the CDM_GET* messages answer.
LRESULT AnswerText(const std::string& text, WPARAM size, LPARAM buffer);

// The text of a dialog item.
std::string ItemText(HWND dialog, int id);

// Sets a dialog procedure's answer for a message that answers through DWLP_MSGRESULT.
INT_PTR DialogAnswer(HWND dialog, LRESULT result);

} // namespace glimmora::comdlg
