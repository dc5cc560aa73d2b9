// platform/win32/user/dialog_keys.cpp
//
// The dialog keyboard interface: the tab order (controls with WS_TABSTOP in Z order), the
// groups that start at WS_GROUP, mnemonics after '&' in statics and buttons, and
// IsDialogMessage, which turns Tab, arrows, Enter, Esc and mnemonic letters into focus
// moves and commands, and F1 into a request for help, before the focused control sees them. A
// control keeps a key for itself by answering WM_GETDLGCODE.
#include "platform/win32/user/internal/controls_internal.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace glimmora::user {
namespace {

// A child with WS_EX_CONTROLPARENT, or a dialog made with DS_CONTROL (a property sheet's
// page), is no control of its own: its controls take its place in the order.
bool IsControlParent(HWND hwnd)
{
    if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
        return true;
    if (!(GetWindowLong(hwnd, GWL_STYLE) & DS_CONTROL))
        return false;
    char cls[16] {};
    GetClassName(hwnd, cls, sizeof cls);
    return strcmp(cls, WC_DIALOG) == 0;
}

void AddControls(HWND parent, std::vector<HWND>& out, int depth)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (depth < 8 && IsControlParent(c) && GetWindow(c, GW_CHILD)) {
            // A hidden or disabled container hides or disables everything in it.
            LONG style = GetWindowLong(c, GWL_STYLE);
            if ((style & WS_VISIBLE) && !(style & WS_DISABLED))
                AddControls(c, out, depth + 1);
            continue;
        }
        out.push_back(c);
    }
}

std::vector<HWND> Controls(HWND dialog)
{
    std::vector<HWND> out;
    AddControls(dialog, out, 0);
    return out;
}

LONG DialogKeysStyleOf(HWND hwnd)
{
    return GetWindowLong(hwnd, GWL_STYLE);
}

// Judged by the control's own styles, as the platform does: a dialog that is not shown
// yet still has a tab order.
bool Usable(HWND hwnd)
{
    LONG style = DialogKeysStyleOf(hwnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The control of dialog's order (Controls) that is or holds hwnd: the nearest ancestor whose
// parent is the dialog or a nested control parent inside it.
HWND ChildOf(HWND dialog, HWND hwnd)
{
    while (hwnd && GetParent(hwnd) != dialog) {
        HWND parent = GetParent(hwnd);
        if (parent && IsControlParent(parent) && IsChild(dialog, parent) && !IsControlParent(hwnd))
            return hwnd;
        hwnd = parent;
    }
    return hwnd;
}

bool IsDialogClass(HWND hwnd)
{
    char cls[16] {};
    GetClassName(hwnd, cls, sizeof cls);
    return strcmp(cls, WC_DIALOG) == 0;
}

// The dialog whose keyboard interface dialog's controls belong to: dialog itself, or the
// dialog a DS_CONTROL child dialog lies in (and so on outwards).
HWND OuterDialog(HWND dialog)
{
    for (int depth = 0; depth < 8; ++depth) {
        const LONG style = GetWindowLong(dialog, GWL_STYLE);
        HWND parent = GetParent(dialog);
        if (!(style & WS_CHILD) || !(style & DS_CONTROL) || !parent || !IsDialogClass(parent))
            break;
        dialog = parent;
    }
    return dialog;
}

UINT DlgCode(HWND hwnd, const MSG* msg)
{
    return static_cast<UINT>(
        SendMessage(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// The character after the first single '&' of text, lower-cased; 0 for none.
int Mnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::tolower(static_cast<unsigned char>(text[i + 1]));
    }
    return 0;
}

// Finds the control whose mnemonic is ch, starting after the focus; a static (or group
// box) hands the focus on to the next tab stop, a button is clicked.
bool HandleMnemonic(HWND dialog, HWND from, int ch)
{
    ch = std::tolower(ch);
    std::vector<HWND> controls = Controls(dialog);
    if (controls.empty())
        return false;
    size_t start = 0;
    HWND fromChild = ChildOf(dialog, from);
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == fromChild)
            start = i + 1;
    for (size_t n = 0; n < controls.size(); ++n) {
        HWND c = controls[(start + n) % controls.size()];
        if (!(DialogKeysStyleOf(c) & WS_VISIBLE))
            continue;
        UINT code = DlgCode(c, nullptr);
        if (!(code & (DLGC_BUTTON | DLGC_STATIC)))
            continue;
        LONG style = DialogKeysStyleOf(c);
        if ((code & DLGC_STATIC) && !(code & DLGC_BUTTON) && (style & SS_NOPREFIX))
            continue;
        if (Mnemonic(TextOf(c)) != ch)
            continue;
        bool groupBox = (code & DLGC_BUTTON) == 0 && (code & DLGC_STATIC);
        if (groupBox || (style & BS_TYPEMASK) == BS_GROUPBOX) {
            HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            if (next)
                DialogFocusControl(dialog, next);
        } else if (IsWindowEnabled(c)) {
            SendMessage(c, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

void PressDefault(HWND dialog)
{
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus) && (DlgCode(focus, nullptr) & DLGC_DEFPUSHBUTTON)) {
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
            reinterpret_cast<LPARAM>(focus));
        return;
    }
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    HWND button = HIWORD(def) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(def)) : nullptr;
    if (button && IsWindowEnabled(button)) {
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(LOWORD(def), BN_CLICKED),
            reinterpret_cast<LPARAM>(button));
    } else if (!button) {
        SendMessage(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    }
}

} // namespace
} // namespace glimmora::user

using namespace glimmora::user;

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> controls = Controls(hDlg);
    if (controls.empty())
        return nullptr;
    const size_t n = controls.size();
    HWND from = hCtl ? ChildOf(hDlg, hCtl) : nullptr;
    size_t at = bPrevious ? 0 : n - 1; // so the first step lands on the first (last) one
    for (size_t i = 0; i < n; ++i)
        if (controls[i] == from)
            at = i;
    for (size_t step = 1; step <= n; ++step) {
        size_t i = bPrevious ? (at + n - step) % n : (at + step) % n;
        HWND c = controls[i];
        if ((DialogKeysStyleOf(c) & WS_TABSTOP) && Usable(c))
            return c;
    }
    return from;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> controls = Controls(hDlg);
    if (controls.empty())
        return nullptr;
    HWND from = hCtl ? ChildOf(hDlg, hCtl) : controls.front();
    size_t at = 0;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == from)
            at = i;
    // The group: from the nearest WS_GROUP at or before the control to the next WS_GROUP.
    size_t first = at;
    while (first > 0 && !(DialogKeysStyleOf(controls[first]) & WS_GROUP))
        --first;
    size_t last = at;
    while (last + 1 < controls.size() && !(DialogKeysStyleOf(controls[last + 1]) & WS_GROUP))
        ++last;
    const size_t n = last - first + 1;
    for (size_t step = 1; step <= n; ++step) {
        size_t offset = at - first;
        size_t i = first + (bPrevious ? (offset + n - step) % n : (offset + step) % n);
        if (Usable(controls[i]))
            return controls[i];
    }
    return from;
}

BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg)
{
    if (!lpMsg || !hDlg || (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)))
        return FALSE;
    // A page (a child dialog made with DS_CONTROL) inside another dialog is part of that
    // dialog's keyboard interface: Tab goes on from the page's controls to the others.
    hDlg = OuterDialog(hDlg);
    const MSG& msg = *lpMsg;
    HWND target = msg.hwnd;
    UINT code = 0;
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
        code = DlgCode(target, lpMsg);
    // Help is asked of the dialog round the control whatever keys the control keeps.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && !(GetKeyState(VK_CONTROL) & 0x8000)) {
        glimmora::user::RequestHelpAbout(target, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
        return TRUE;
    }
    if (code & DLGC_WANTMESSAGE && msg.message == WM_KEYDOWN && msg.wParam != VK_TAB
        && msg.wParam != VK_ESCAPE) {
        DispatchMessage(lpMsg);
        return TRUE;
    }

    switch (msg.message) {
    case WM_KEYDOWN:
        switch (msg.wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            SendMessage(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
            return TRUE;
        case VK_RIGHT:
        case VK_DOWN:
        case VK_LEFT:
        case VK_UP: {
            if (code & DLGC_WANTARROWS)
                break;
            BOOL previous = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(hDlg, target, previous);
            if (next && (DlgCode(next, lpMsg) & DLGC_RADIOBUTTON)) {
                DialogFocusControl(hDlg, next);
                if ((DialogKeysStyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON
                    && SendMessage(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
                    SendMessage(next, BM_CLICK, 0, 0);
            } else if (next) {
                DialogFocusControl(hDlg, next);
            }
            return TRUE;
        }
        case VK_ESCAPE:
            SendMessage(
                hDlg, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
            return TRUE;
        case VK_RETURN:
            if (code & DLGC_WANTALLKEYS)
                break;
            PressDefault(hDlg);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_CHAR:
        // Without Alt, a letter is a mnemonic only where the focus takes no characters.
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))
            break;
        if (msg.wParam == '\t' || msg.wParam == '\r' || msg.wParam == 0x1B)
            return TRUE; // already handled as keys
        if (HandleMnemonic(hDlg, target, static_cast<int>(msg.wParam)))
            return TRUE;
        break;
    case WM_SYSCHAR:
        if (HandleMnemonic(hDlg, target, static_cast<int>(msg.wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(lpMsg);
    DispatchMessage(lpMsg);
    return TRUE;
}
