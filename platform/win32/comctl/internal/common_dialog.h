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

namespace glimmora::comdlg {

// The procedure of a chooser whose state is T: WM_INITDIALOG carries the T, which the
// dialog keeps as a property; T::OnInit answers WM_INITDIALOG and T::OnMessage the rest.
inline constexpr char kChooserProp[] = "GlimmoraChooser";
template <typename T> INT_PTR ChooserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<T*>(lParam);
        SetProp(hwnd, kChooserProp, reinterpret_cast<HANDLE>(self));
        self->m_dialog = hwnd;
        return self->OnInit();
    }
    auto* self = reinterpret_cast<T*>(GetProp(hwnd, kChooserProp));
    if (!self)
        return FALSE;
    if (msg == WM_NCDESTROY)
        RemoveProp(hwnd, kChooserProp);
    return self->OnMessage(msg, wParam, lParam);
}

// Ends a chooser's run: TRUE for IDOK; else FALSE with the error (CDERR_DIALOGFAILURE when
// the dialog could not be made, 0 when the person cancelled).
BOOL FinishChooser(INT_PTR result, DWORD error);

// The swatch grid the colour chooser is made of: a window class of this layer. Its parent
// hears WM_COMMAND with CGN_SELCHANGE when a click picks a cell.
inline constexpr char kColorGridClass[] = "GlimmoraColorGrid";
#define CGM_SETCOLORS (WM_USER + 1) // wParam: count, lParam: COLORREF array (copied)
#define CGM_GETCOLOR (WM_USER + 2) // wParam: index; the colour
#define CGM_SETCURSEL (WM_USER + 3) // wParam: index, -1 for none
#define CGM_GETCURSEL (WM_USER + 4)
#define CGM_SETCOLUMNS (WM_USER + 5)
#define CGN_SELCHANGE 1
void RegisterColorGridClass();

} // namespace glimmora::comdlg
