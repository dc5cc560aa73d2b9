// platform/win32/comctl/internal/label_edit.cpp
//
// The label edit the list and tree views share: making, subclassing and closing it.
#include "platform/win32/comctl/internal/label_edit.h"

namespace glimmora::comctl {

// Opens a child edit over a label, diverts its messages to the view's procedure and later undoes
// this. The calls go in the order create, attach, destroy, and the caller keeps the replaced
// procedure from the second for the third.
HWND CreateLabelEdit(HWND owner, const std::string& text, const RECT& r)
{
    return CreateWindowEx(0, WC_EDIT, text.c_str(),
        WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top, r.right - r.left,
        r.bottom - r.top, owner, nullptr, nullptr, nullptr);
}

void AttachLabelEdit(
    HWND edit, HWND owner, const char* prop, HFONT font, WNDPROC proc, WNDPROC* previous)
{
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The property is set before the procedure is swapped, so the new procedure can find the owner
    // from its first message on.
    SetProp(edit, prop, reinterpret_cast<HANDLE>(owner));
    *previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    SendMessage(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
}

void DestroyLabelEdit(HWND edit, HWND owner, const char* prop, WNDPROC previous, bool hadFocus)
{
    // With its own procedure back, the focus loss during destruction no longer reaches
    // LabelEditMessage, which would end the edit a second time.
    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemoveProp(edit, prop);
    DestroyWindow(edit);
    if (hadFocus)
        SetFocus(owner);
}

} // namespace glimmora::comctl
