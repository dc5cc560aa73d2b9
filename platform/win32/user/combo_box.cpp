// platform/win32/user/combo_box.cpp
//
// The "ComboBox" class: a drop-down list (CBS_DROPDOWNLIST: a field showing the selected
// item) or a drop-down with an edit (CBS_DROPDOWN, and CBS_SIMPLE drawn the same way), over
// a list box in a popup window ("ComboLBox") that drops below the field. The items live in
// that list; CB_* messages are carried to it. The template's height is the dropped list's;
// the field itself is one line high, as on the platform.
#include "platform/win32/user/internal/controls_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace glimmora::user {
namespace {

// Each message lands in ComboBoxProc, which looks up the ComboState attached at WM_NCCREATE and
// either answers itself or forwards to the list through ToList. The list alone holds the current
// selection; the field is redrawn or its edit refilled from it by ShowSelection. Keys, typed
// letters and list clicks change the list's selection and then pass through SelectionChanged,
// which also tells the parent, while selection set by a CB_* message refreshes the field without
// CBN_SELCHANGE. DropDown and CloseUp are the two places that flip the dropped flag, and key
// handling, painting and dialog codes all depend on it.
constexpr int kEditId = 1001; // the platform's id for a combo box's edit

// One per combo box, from WM_NCCREATE to WM_NCDESTROY. A null edit is how the rest of the code
// recognises the drop-down list kind, which paints its own field and takes the keyboard itself.
struct ComboState {
    // Null again after WM_DESTROY, from when ToList answers CB_ERR.
    HWND list = nullptr;
    HWND edit = nullptr;
    WNDPROC editProc = nullptr; // the edit's own procedure, under our subclass
    int dropHeight = 0; // the whole control's height as created, list included
    bool dropped = false;
    // Follows the edit's focus notices when there is an edit, else the combo box's own focus
    // messages.
    bool focused = false;
    HFONT font = nullptr;
};

LONG StyleOf(HWND hwnd)
{
    return GetWindowLong(hwnd, GWL_STYLE);
}

// The kind is a number in the low two bits, not separate flags (CBS_SIMPLE 1, CBS_DROPDOWN 2,
// CBS_DROPDOWNLIST 3), so it must be compared whole: testing for the CBS_DROPDOWN bit would also
// match 3.
UINT KindOf(HWND hwnd)
{
    return static_cast<UINT>(StyleOf(hwnd)) & 0x3u;
}

// The 8 pixels are the room above and below the text. With a font 13 high the field is 21, and
// Layout's edit, 6 less, gets 15.
int FieldHeight(const ComboState& s)
{
    return FontHeight(s.font) + 8;
}

int ButtonWidth()
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

// CB_ERR is negative like the list's own LB_ERR, so callers test only for a value below zero,
// whether the list refused or is gone.
LRESULT ToList(const ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return s.list ? SendMessage(s.list, msg, wParam, lParam) : CB_ERR;
}

// Asks for the length first and then copies; a bad index or a missing list gives an empty string.
std::string ItemText(const ComboState& s, int index)
{
    LRESULT n = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0)
        return {};
    // One char more than the length, because LB_GETTEXT also writes the terminating null.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    LRESULT got
        = ToList(s, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    // Cuts off that null and keeps what was really copied; an error leaves the text empty.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// The field shows the selected item: the edit's text, or a repaint of our own field.
void ShowSelection(HWND hwnd, ComboState& s)
{
    int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
    if (s.edit) {
        std::string text = sel >= 0 ? ItemText(s, sel) : std::string();
        SendMessage(s.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Selects the whole text, so that the next typed character replaces it.
        SendMessage(s.edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Brings the window down to one line and fits the edit beside the button. A control created 120
// high with a 13 high font becomes 21 high; the 120 survives only in dropHeight.
void Layout(HWND hwnd, ComboState& s)
{
    RECT r {};
    GetClientRect(hwnd, &r);
    const int height = FieldHeight(s);
    if (r.bottom != height)
        SetWindowPos(
            hwnd, nullptr, 0, 0, r.right, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // With a client width of 100 and a 17 wide button the edit is 100 - 17 - 4 = 79 wide, so it
    // ends at 82, just where ComboBoxPaint starts the button. The max keeps a very narrow control
    // from giving a negative width.
    if (s.edit)
        MoveWindow(s.edit, 3, 3, std::max(0, static_cast<int>(r.right) - ButtonWidth() - 4),
            height - 6, TRUE);
}

// accept only chooses between CBN_SELENDOK and CBN_SELENDCANCEL; the list's selection stays as it
// is either way. Calling it on a closed list does nothing and sends no notice.
void CloseUp(HWND hwnd, ComboState& s, bool accept)
{
    if (!s.dropped)
        return;
    // Cleared before the window is hidden and the parent is told, so a parent that asks for the
    // dropped state or closes the list again from its handler finds it closed already.
    s.dropped = false;
    ShowWindow(s.list, SW_HIDE);
    NotifyParent(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    NotifyParent(hwnd, CBN_CLOSEUP);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void DropDown(HWND hwnd, ComboState& s)
{
    if (s.dropped || !s.list)
        return;
    // Sent before anything is measured, so a parent that fills the list on this notice gets a list
    // sized for the new items.
    NotifyParent(hwnd, CBN_DROPDOWN);
    RECT r {};
    GetWindowRect(hwnd, &r);
    const int itemHeight = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0, 0));
    // An empty list still drops one row high.
    const int count = std::max(1, static_cast<int>(ToList(s, LB_GETCOUNT, 0, 0)));
    // What remains of the created height below the field, but at least one row. With 13 high
    // items, a 21 high field and a created height of 120, room is 99: 5 items take 5 * 13 + 2 =
    // 67, while 20 items would need 262 and are cut to 99. The 2 covers the list's top and bottom
    // border.
    const int room = std::max(itemHeight + 2, s.dropHeight - FieldHeight(s));
    const int height = std::min(room, count * itemHeight + 2);
    // The list is a popup, so it is placed in screen coordinates, directly under the field. Not
    // activating it leaves the keyboard with the combo box; a lost focus would close the list
    // again.
    SetWindowPos(s.list, HWND_TOP, r.left, r.bottom, r.right - r.left, height,
        SWP_SHOWWINDOW | SWP_NOACTIVATE);
    int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
    // Scrolls the selected item into view, at the top where the list allows it.
    if (sel >= 0)
        ToList(s, LB_SETTOPINDEX, static_cast<WPARAM>(sel), 0);
    s.dropped = true;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// A person changed the selection (keys, the list): the field follows and the parent hears.
void SelectionChanged(HWND hwnd, ComboState& s)
{
    // The field is refreshed first, so a parent that reads the text while handling CBN_SELCHANGE
    // gets the new item.
    ShowSelection(hwnd, s);
    NotifyParent(hwnd, CBN_SELCHANGE);
}

// Moves the selection by delta, or with toEnd to the first item (delta negative) or the last.
// Without a selection, a step in either direction picks item 0.
void Step(HWND hwnd, ComboState& s, int delta, bool toEnd)
{
    int count = static_cast<int>(ToList(s, LB_GETCOUNT, 0, 0));
    // Besides having nothing to select, an empty list would give the clamp below an upper bound
    // under its lower one.
    if (count <= 0)
        return;
    int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
    int to
        = toEnd ? (delta < 0 ? 0 : count - 1) : std::clamp(sel < 0 ? 0 : sel + delta, 0, count - 1);
    // At an end of the list nothing changes, and the parent must not hear of a change: of 3 items,
    // a step down from item 2 gives 3, clamped back to 2.
    if (to == sel)
        return;
    ToList(s, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    SelectionChanged(hwnd, s);
}

// True means the key is used up; false lets the caller pass it on. alt is true when the key came
// as WM_SYSKEYDOWN.
bool OnKey(HWND hwnd, ComboState& s, UINT vk, bool alt)
{
    switch (vk) {
    case VK_F4:
        s.dropped ? CloseUp(hwnd, s, true) : DropDown(hwnd, s);
        return true;
    case VK_DOWN:
    case VK_UP:
        if (alt) {
            s.dropped ? CloseUp(hwnd, s, true) : DropDown(hwnd, s);
            return true;
        }
        // Works the same with the list open or closed, so the arrows change the selection, and
        // notify the parent, without dropping it.
        Step(hwnd, s, vk == VK_DOWN ? 1 : -1, false);
        return true;
    case VK_HOME:
    case VK_END:
        // With an edit these keys belong to the caret in its text.
        if (s.edit)
            return false;
        Step(hwnd, s, vk == VK_HOME ? -1 : 1, true);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        // With the list closed, Return and Escape are left to others, such as the dialog's default
        // and cancel buttons.
        if (!s.dropped)
            return false;
        CloseUp(hwnd, s, vk == VK_RETURN);
        return true;
    default:
        return false;
    }
}

// Subclass of the edit: the keyboard focus is in the edit, so the keys that work the list are
// picked out here and sent to OnKey, and everything else goes on to the edit's own procedure.
// Without a combo state to consult it falls back to EditProc directly.
LRESULT ComboEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND combo = GetParent(edit);
    auto* s = combo ? ControlState<ComboState>(combo) : nullptr;
    if (!s)
        return EditProc(edit, msg, wParam, lParam);
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
        UINT vk = static_cast<UINT>(wParam);
        // Return and Escape are taken only while the list is open, and the up and down arrows are
        // taken at all times, since a one-line edit has no other line to move to.
        if ((vk == VK_UP || vk == VK_DOWN || vk == VK_F4
                || ((vk == VK_RETURN || vk == VK_ESCAPE) && s->dropped))
            && OnKey(combo, *s, vk, msg == WM_SYSKEYDOWN))
            return 0;
    }
    if (msg == WM_GETDLGCODE) {
        LRESULT code = CallWindowProc(s->editProc, edit, msg, wParam, lParam);
        // While the list is open the dialog must hand over Return and Escape too, or they would
        // press its buttons instead of closing the list.
        return s->dropped ? code | DLGC_WANTALLKEYS : code;
    }
    return CallWindowProc(s->editProc, edit, msg, wParam, lParam);
}

// Draws frame and button for both kinds, but the text and focus mark only without an edit, which
// otherwise draws them itself.
void ComboBoxPaint(HWND hwnd, ComboState& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT client {};
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(s.font));
    // Asked even when disabled, where the brush goes unused: the exchange also sets the text
    // colour in hdc, and the plain enabled field below is drawn with it. It must therefore come
    // before the highlight and grey colours are set.
    HBRUSH background = ControlColour(hwnd, hdc, s.edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
    FillRect(hdc, &client, enabled ? background : GetSysColorBrush(COLOR_BTNFACE));
    // A copy, because FieldFrame shrinks the rectangle it is given and the button and field are
    // measured from the full client area.
    RECT frame = client;
    FieldFrame(hdc, frame);
    // The same rectangles for button and field are computed again for CB_GETCOMBOBOXINFO; change
    // both together.
    RECT button { client.right - ButtonWidth() - 1, client.top + 1, client.right - 1,
        client.bottom - 1 };
    FillSolid(hdc, button, GetSysColor(s.dropped ? COLOR_3DLIGHT : COLOR_BTNFACE));
    FillSolid(hdc, RECT { button.left, button.top, button.left + 1, button.bottom },
        GetSysColor(COLOR_BTNSHADOW));
    Arrow(hdc, button, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (!s.edit) {
        RECT field { client.left + 2, client.top + 2, button.left - 1, client.bottom - 2 };
        int sel = static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0));
        SetBkMode(hdc, TRANSPARENT);
        // The highlight stands for focus on a closed field; once the list is open, the field goes
        // back to plain colours.
        if (s.focused && !s.dropped) {
            FillRect(hdc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else if (!enabled) {
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        }
        if (sel >= 0 && (StyleOf(hwnd) & CBS_OWNERDRAWFIXED)) {
            // The owner draws the field's item too, told so by ODS_COMBOBOXEDIT.
            DRAWITEMSTRUCT dis {};
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            dis.itemID = static_cast<UINT>(sel);
            dis.itemAction = ODA_DRAWENTIRE;
            // A focused, closed, enabled field gives ODS_COMBOBOXEDIT with ODS_SELECTED and
            // ODS_FOCUS; a disabled one gets ODS_DISABLED instead of a grey text colour it could
            // overlook.
            dis.itemState = ODS_COMBOBOXEDIT
                | (s.focused && !s.dropped ? ODS_SELECTED | ODS_FOCUS : 0u)
                | (enabled ? 0u : ODS_DISABLED);
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = field;
            dis.itemData
                = static_cast<ULONG_PTR>(ToList(s, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
            SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else if (sel >= 0) {
            std::string text = ItemText(s, sel);
            RECT t = field;
            t.left += 2;
            // DT_NOPREFIX shows an ampersand in an item as it is, and text too long for the field
            // ends in dots.
            DrawText(hdc, text.c_str(), -1, &t,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (s.focused)
            FocusFrame(hdc, field);
    }
    // The font has to be out of hdc before EndPaint gives the context back.
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// Builds the list and, for the kinds that have one, the edit. Both start at a token size: Layout
// places the edit at the end, and DropDown sizes the list each time it opens.
void Create(HWND hwnd, ComboState& s, const CREATESTRUCT& cs)
{
    // Kept before Layout shrinks the window to one line; the full height cannot be read from the
    // window later.
    s.dropHeight = cs.cy;
    const LONG style = StyleOf(hwnd);
    // LBS_NOTIFY is what makes the list report selection changes, on which FromChild relies.
    // Sorting, strings and owner drawing follow the combo box's own style.
    DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY
        | ((style & CBS_SORT) ? LBS_SORT : 0) | ((style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0)
        | ((style & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0);
    s.list = CreateWindowEx(WS_EX_TOOLWINDOW, "ComboLBox", "", listStyle, 0, 0, 10, 10, hwnd,
        nullptr, cs.hInstance, nullptr);
    // NotifyTarget looks at this property before it tries GetParent, so the list's notices and
    // colour requests reach this combo box.
    if (s.list)
        SetProp(s.list, "glimmora.notify", reinterpret_cast<HANDLE>(hwnd));
    if (KindOf(hwnd) != CBS_DROPDOWNLIST) {
        s.edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3, 10, 10,
            hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), cs.hInstance, nullptr);
        // The call returns the procedure it replaces, which ComboEditProc needs to pass messages
        // on.
        if (s.edit)
            s.editProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtr(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc)));
    }
    Layout(hwnd, s);
}

// Notices from our own list and edit become the combo box's own notices.
void FromChild(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    auto from = reinterpret_cast<HWND>(lParam);
    int code = HIWORD(wParam);
    // Only the change of selection is translated; the list's other notices stop here.
    if (from == s.list) {
        if (code == LBN_SELCHANGE)
            SelectionChanged(hwnd, s);
        return;
    }
    if (from == s.edit) {
        switch (code) {
        case EN_CHANGE:
            NotifyParent(hwnd, CBN_EDITCHANGE);
            break;
        case EN_UPDATE:
            NotifyParent(hwnd, CBN_EDITUPDATE);
            break;
        // With an edit, the combo box counts as focused while its edit is, so its focus notices
        // come from here and not from its own WM_SETFOCUS.
        case EN_SETFOCUS:
            s.focused = true;
            NotifyParent(hwnd, CBN_SETFOCUS);
            break;
        case EN_KILLFOCUS:
            s.focused = false;
            // The list closes first, so the parent hears CBN_SELENDCANCEL and CBN_CLOSEUP before
            // CBN_KILLFOCUS.
            CloseUp(hwnd, s, false);
            NotifyParent(hwnd, CBN_KILLFOCUS);
            break;
        default:
            break;
        }
    }
}

} // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = ControlState<ComboState>(hwnd);
    // Covers messages that come before WM_NCCREATE or after WM_NCDESTROY, when there is no state.
    if (!s && msg != WM_NCCREATE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        AttachControlState<ComboState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        Create(hwnd, *s, *reinterpret_cast<CREATESTRUCT*>(lParam));
        // Without a list there is nowhere to keep items, and -1 makes the creation of the window
        // fail.
        return s->list ? 0 : -1;
    case WM_DESTROY:
        // The list is a popup and not a child, so it is taken down explicitly; the check allows
        // for one already destroyed.
        if (s->list && IsWindow(s->list))
            DestroyWindow(s->list);
        s->list = nullptr;
        return 0;
    case WM_NCDESTROY:
        // The state is gone from here on; s must not be used after this.
        DetachControlState<ComboState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_ERASEBKGND:
        // ComboBoxPaint fills the whole client area, so erasing first would only flicker.
        return 1;
    case WM_PAINT:
        ComboBoxPaint(hwnd, *s);
        return 0;
    // Layout's own resize arrives here as well; answering with just a repaint keeps the two from
    // calling each other.
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        if (s->edit)
            EnableWindow(s->edit, wParam != 0);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (s->list)
            SendMessage(s->list, WM_SETFONT, wParam, FALSE);
        if (s->edit)
            SendMessage(s->edit, WM_SETFONT, wParam, FALSE);
        // Comes after the edit has its new font, because the field height, and with it the edit's
        // size, follows from the font.
        Layout(hwnd, *s);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS:
        // The edit takes the focus over; its EN_SETFOCUS then sets the flag and tells the parent.
        if (s->edit) {
            SetFocus(s->edit);
            SendMessage(s->edit, EM_SETSEL, 0, -1);
            return 0;
        }
        s->focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // This loss is usually the focus passing to our own edit, so nothing is reported;
        // EN_KILLFOCUS tells when it really leaves.
        if (s->edit)
            return 0;
        s->focused = false;
        CloseUp(hwnd, *s, false);
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        // Focus comes before the toggle, so the parent gets CBN_SETFOCUS ahead of CBN_DROPDOWN.
        if (!s->focused)
            SetFocus(s->edit ? s->edit : hwnd);
        s->dropped ? CloseUp(hwnd, *s, true) : DropDown(hwnd, *s);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKey(hwnd, *s, static_cast<UINT>(wParam), msg == WM_SYSKEYDOWN))
            return 0;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        // Typing a letter selects the next item that begins with it; values below 0x20 are control
        // characters such as Backspace and Return. The search starts after the current item and
        // wraps round: with "Bar" at 0 and "Box" at 2, pressing b moves from 0 to 2 and then back
        // to 0.
        if (!s->edit && wParam >= 0x20) {
            char prefix[2] = { static_cast<char>(wParam), '\0' };
            int sel = static_cast<int>(ToList(*s, LB_GETCURSEL, 0, 0));
            int found = static_cast<int>(ToList(
                *s, LB_FINDSTRING, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(prefix)));
            if (found >= 0 && found != sel) {
                ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
                SelectionChanged(hwnd, *s);
            }
        }
        return 0;
    case WM_COMMAND:
        FromChild(hwnd, *s, wParam, lParam);
        return 0;
    case WM_DRAWITEM: {
        // Owner-drawn items of our list are drawn by our parent, as if they were ours.
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        dis->CtlType = ODT_COMBOBOX;
        dis->CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis->hwndItem = hwnd;
        // The structure was changed in place, so the parent gets the same lParam with the combo
        // box's id and handle in it.
        return SendMessage(GetParent(hwnd), WM_DRAWITEM, dis->CtlID, lParam);
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        mis->CtlType = ODT_COMBOBOX;
        mis->CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        return SendMessage(GetParent(hwnd), WM_MEASUREITEM, mis->CtlID, lParam);
    }
    // The choice in the list is final: the field shows it, the list closes with CBN_SELENDOK and
    // the edit gets the keyboard back. CBN_SELCHANGE is not sent from here but from FromChild.
    case kComboListPicked:
        ShowSelection(hwnd, *s);
        CloseUp(hwnd, *s, true);
        if (s->edit)
            SetFocus(s->edit);
        return 0;
    case WM_SETTEXT:
        if (s->edit)
            return SendMessage(s->edit, WM_SETTEXT, wParam, lParam);
        // Without an edit, setting the text can only select an item that matches it in full; -1
        // searches from the start. No match changes nothing and returns CB_ERR.
        if (lParam) {
            int found
                = static_cast<int>(ToList(*s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam));
            if (found < 0)
                return CB_ERR;
            ToList(*s, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            ShowSelection(hwnd, *s);
        }
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (s->edit)
            return SendMessage(s->edit, msg, wParam, lParam);
        int sel = static_cast<int>(ToList(*s, LB_GETCURSEL, 0, 0));
        std::string text = sel >= 0 ? ItemText(*s, sel) : std::string();
        if (msg == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(text.size());
        auto* out = reinterpret_cast<char*>(lParam);
        // A zero size must stop here, since wParam is unsigned and wParam - 1 would wrap to a huge
        // count.
        if (!out || wParam == 0)
            return 0;
        // wParam counts the terminating null: "Medium" into a buffer of 4 copies "Med" and the
        // null, and returns 3.
        size_t n = std::min<size_t>(text.size(), wParam - 1);
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }

    case CB_ADDSTRING:
        return ToList(*s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
        return ToList(*s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        LRESULT r = ToList(*s, LB_DELETESTRING, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case CB_RESETCONTENT:
        ToList(*s, LB_RESETCONTENT, 0, 0);
        // The edit holds its own copy of the text, which emptying the list does not touch.
        if (s->edit)
            SendMessage(s->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        InvalidateRect(hwnd, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return ToList(*s, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT:
        return ToList(*s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(*s, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING:
        return ToList(*s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(*s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETITEMDATA:
        return ToList(*s, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA:
        return ToList(*s, LB_SETITEMDATA, wParam, lParam);
    // The index in wParam is not passed on; whichever item is asked about, the height of item 0
    // answers.
    case CB_GETITEMHEIGHT:
        return ToList(*s, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETITEMHEIGHT:
        return ToList(*s, LB_SETITEMHEIGHT, 0, lParam);
    // The field is refreshed whatever the list answers, because index -1 clears the selection and
    // the field must then go blank.
    case CB_SETCURSEL: {
        LRESULT r = ToList(*s, LB_SETCURSEL, wParam, 0);
        ShowSelection(hwnd, *s);
        return r;
    }
    case CB_GETCURSEL:
        return ToList(*s, LB_GETCURSEL, 0, 0);
    case CB_SELECTSTRING: {
        LRESULT r = ToList(*s, LB_SELECTSTRING, wParam, lParam);
        if (r >= 0)
            ShowSelection(hwnd, *s);
        return r;
    }
    case CB_SHOWDROPDOWN:
        // Closing by message counts as a cancel, so the parent hears CBN_SELENDCANCEL.
        wParam ? DropDown(hwnd, *s) : CloseUp(hwnd, *s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out)
            return CB_ERR;
        GetWindowRect(hwnd, out);
        // The window itself is only one line high, so the bottom comes from the created height:
        // with the top at 200 and a height of 120 it is 320, whether or not the list is open or
        // fills that room.
        out->bottom = out->top + std::max(s->dropHeight, FieldHeight(*s));
        return CB_OKAY;
    }
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        if (!info || info->cbSize != sizeof(COMBOBOXINFO))
            return FALSE;
        RECT client {};
        GetClientRect(hwnd, &client);
        info->rcButton = RECT { client.right - ButtonWidth() - 1, client.top + 1, client.right - 1,
            client.bottom - 1 };
        info->rcItem
            = RECT { client.left + 2, client.top + 2, info->rcButton.left - 1, client.bottom - 2 };
        info->stateButton = s->dropped ? 0x00000008u : 0; // STATE_SYSTEM_PRESSED
        info->hwndCombo = hwnd;
        info->hwndItem = s->edit;
        info->hwndList = s->list;
        return TRUE;
    }
    case CB_LIMITTEXT:
        return s->edit ? SendMessage(s->edit, EM_LIMITTEXT, wParam, 0) : CB_ERR;
    case CB_GETEDITSEL:
        return s->edit ? SendMessage(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        // Start and end are packed as two 16-bit halves. The casts to short turn 0xFFFF back into
        // -1, so a start of 0 with an end of -1 selects all the text. The result is TRUE whatever
        // the edit returns.
        return s->edit ? (SendMessage(s->edit, EM_SETSEL,
                              static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                              static_cast<short>(HIWORD(lParam))),
                   TRUE)
                       : CB_ERR;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace glimmora::user

// The caller must set cbSize before the call; a wrong size gives FALSE without setting the last
// error here.
BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi)
{
    if (!pcbi || !IsWindow(hwndCombo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return static_cast<BOOL>(
        SendMessage(hwndCombo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(pcbi)));
}
