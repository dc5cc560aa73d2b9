// platform/win32/comctl/internal/label_edit.h
//
// The edit box the list and tree views open over an item's label: made, subclassed and
// focused the same way by both, closed the same way, and answering Enter, Escape and focus
// loss the same way. The owner keeps the edit's handle and the procedure it replaced; the
// edit carries its owner's window handle in a property, so a freed owner is never reached.
#pragma once

#include "platform/win32/comctl/common_controls.h"

#include <string>

namespace glimmora::comctl {

// A click on the selected label of a focused view edits the label only when no second click
// follows within the double-click time (a double click opens the item instead): the edit waits
// for this timer of the view.
constexpr UINT_PTR kLabelEditTimer = 0x7E01;

// Whether a view had the focus before a press. A press is announced by WM_MOUSEACTIVATE, whose
// handling may give the view the focus (a view made active) before the press arrives; a click
// that only brings the focus to the view edits nothing.
class PressFocus {
public:
    void Announce(HWND view)
    {
        m_announced = true;
        m_before = GetFocus() == view;
    }
    // At the press: whether the view had the focus before it (the announcement is used up).
    bool HadFocus(HWND view)
    {
        const bool had = m_announced ? m_before : GetFocus() == view;
        m_announced = false;
        return had;
    }

private:
    bool m_announced = false;
    bool m_before = false;
};

// A bordered, auto-scrolling edit child of owner over r, holding text; null on failure.
HWND CreateLabelEdit(HWND owner, const std::string& text, const RECT& r);

// Gives a just-made edit its font, marks it with owner under prop, routes its messages
// through proc (the replaced procedure lands in *previous), selects all and focuses it.
void AttachLabelEdit(
    HWND edit, HWND owner, const char* prop, HFONT font, WNDPROC proc, WNDPROC* previous);

// Hands the edit back its own procedure before it is destroyed (it frees its state on
// WM_NCDESTROY), drops the mark and destroys it; the focus returns to owner if it had it.
void DestroyLabelEdit(HWND edit, HWND owner, const char* prop, WNDPROC previous, bool hadFocus);

// The messages of a live label edit: it wants every key, Enter and Escape end the edit
// (keeping or dropping the text), and losing the focus keeps the text. end(commit) closes
// the edit; next is the edit's own procedure.
template <typename End>
LRESULT LabelEditMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, WNDPROC next, End end)
{
    if (msg == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS | CallWindowProc(next, hwnd, msg, wParam, lParam);
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        end(wParam == VK_RETURN);
        return 0;
    }
    if (msg == WM_CHAR && (wParam == '\r' || wParam == 27))
        return 0; // already handled as keys
    if (msg == WM_KILLFOCUS) {
        LRESULT r = CallWindowProc(next, hwnd, msg, wParam, lParam);
        end(true);
        return r;
    }
    return CallWindowProc(next, hwnd, msg, wParam, lParam);
}

} // namespace glimmora::comctl
