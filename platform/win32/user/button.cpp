// platform/win32/user/button.cpp
//
// The "Button" class: push and default push buttons, check boxes (plain, automatic,
// three-state), radio buttons (plain and automatic), group boxes and owner-drawn buttons.
// A click is a press (mouse down, or Space) followed by a release over the button; it
// updates an automatic button's check first and then tells the parent BN_CLICKED.
#include "platform/win32/user/internal/controls_internal.h"

#include <algorithm>
#include <vector>

namespace glimmora::user {
namespace {

// Runs the button window class on one small record per window, which ButtonProc attaches at
// WM_NCCREATE and drops at WM_NCDESTROY. The kind of button is not kept in it: it is read from the
// window style at each message, so BM_SETSTYLE can change it at any time. Input and BM_ messages
// only change the record and invalidate the window; drawing waits for WM_PAINT, where Paint picks
// one painter by kind. A completed press ends in Click, which sends BM_SETCHECK back to the same
// window, so clicks and programs change the check by one path.
struct ButtonState {
    // Written only by BM_SETCHECK, which keeps it within 0 to 2.
    UINT check = BST_UNCHECKED; // BST_CHECKED or BST_INDETERMINATE
    // While the mouse is tracked this also says that the pointer is over the button, and
    // WM_LBUTTONUP reads it to decide whether to click.
    bool pushed = false; // drawn pressed (BM_SETSTATE, mouse or Space held)
    bool focused = false;
    bool tracking = false; // the mouse went down on the button and has not come up
    HFONT font = nullptr;
    // Swapped by BM_SETIMAGE, which hands the old one back; nothing here destroys it.
    HANDLE image = nullptr;
};

// The kinds are numbers in the low style bits, not flags, so callers compare the result with ==
// and never test single bits.
UINT TypeOf(HWND hwnd)
{
    return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsCheckKind(UINT type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE
        || type == BS_AUTO3STATE;
}

bool IsRadioKind(UINT type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// An automatic radio button checked by a click unchecks the others of its group.
void UncheckGroup(HWND button)
{
    HWND parent = GetParent(button);
    if (!parent)
        return;
    // The group is walked as a ring, so coming back to the starting button ends the loop.
    for (HWND c = GetNextDlgGroupItem(parent, button, FALSE); c && c != button;
         c = GetNextDlgGroupItem(parent, c, FALSE)) {
        // The style number alone is not enough: a window of another class may carry the same low
        // bits with another meaning, so it must also answer as a radio button.
        if (TypeOf(c) == BS_AUTORADIOBUTTON
            && (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The common end of a mouse press and a Space press. The plain kinds take the default branch, so
// their check changes only if the parent sets it on BN_CLICKED. The notice goes last: the parent
// then reads the new check, and its handler may destroy the button, so nothing should use s after
// it.
void Click(HWND hwnd, ButtonState& s)
{
    switch (TypeOf(hwnd)) {
    case BS_AUTOCHECKBOX:
        SendMessage(hwnd, BM_SETCHECK, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate, unchecked.
        SendMessage(
            hwnd, BM_SETCHECK, s.check == BST_INDETERMINATE ? BST_UNCHECKED : (s.check & 3) + 1, 0);
        break;
    case BS_AUTORADIOBUTTON:
        // A click on a radio button that is already checked leaves it checked; only another member
        // of the group can clear it.
        SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroup(hwnd);
        break;
    default:
        break;
    }
    NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, ButtonState& s, bool pushed)
{
    // Mouse moves and repeated key downs call this over and over; only a real change costs a
    // repaint.
    if (s.pushed == pushed)
        return;
    s.pushed = pushed;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// The text's rectangle and format for a button kind.
UINT TextFormat(LONG style, UINT type)
{
    // DT_VCENTER works only together with DT_SINGLELINE, so multi-line labels start at the top.
    UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, a two-bit field, so it is compared whole. Zero
    // means that no alignment was asked for: push buttons then centre their text and the others
    // start at the left.
    UINT h = static_cast<UINT>(style) & BS_CENTER;
    bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE);
    if (h == BS_CENTER || (h == 0 && push))
        format |= DT_CENTER;
    else if (h == BS_RIGHT)
        format |= DT_RIGHT;
    return format;
}

void DrawLabel(HDC hdc, HWND hwnd, RECT r, UINT format, bool enabled, bool focused)
{
    std::string text = TextOf(hwnd);
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    // DT_CALCRECT overwrites the rectangle it is given and draws nothing, so it works on a copy
    // and r stays whole for the real drawing.
    RECT measured = r;
    DrawText(hdc, text.c_str(), -1, &measured, format | DT_CALCRECT);
    // Where the text lands, for the focus cue.
    int w = measured.right - measured.left;
    int h = measured.bottom - measured.top;
    RECT placed { r.left, r.top, r.left + w, r.top + h };
    // Repeats the alignment that DrawText will apply: text 40 wide in a rectangle 100 wide moves
    // right by 30.
    if (format & DT_CENTER)
        OffsetRect(&placed, (r.right - r.left - w) / 2, 0);
    else if (format & DT_RIGHT)
        OffsetRect(&placed, r.right - r.left - w, 0);
    if (format & DT_VCENTER)
        OffsetRect(&placed, 0, (r.bottom - r.top - h) / 2);
    DrawText(hdc, text.c_str(), -1, &r, format);
    if (focused && !text.empty()) {
        InflateRect(&placed, 2, 1);
        // Text wider than its rectangle gives a negative offset, so the cue is cut back to the
        // label's area.
        IntersectRect(&placed, &placed, &r);
        FocusFrame(hdc, placed);
    }
}

// 0xAARRGGBB pixels as a disabled control shows them: grey by their lightness, lighter, and
// half as opaque.
std::vector<DWORD> GreyedPixels(std::vector<DWORD> argb)
{
    for (DWORD& p : argb) {
        const DWORD r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // The weights add up to 100, so the result stays within 0 to 255.
        const DWORD grey = (r * 30 + g * 59 + b * 11) / 100;
        const DWORD light = 128 + grey / 2;
        // Shifting by 25 keeps the upper seven bits of the alpha, which halves it. Opaque red
        // 0xFFFF0000 has grey 76 and light 166, and becomes 0x7FA6A6A6.
        p = ((p >> 25) << 24) | (light << 16) | (light << 8) | light;
    }
    return argb;
}

// Also draws check boxes and radio buttons with BS_PUSHLIKE; having no box to mark, they show a
// check by the same lighter fill as a press.
void PaintPush(
    HDC hdc, HWND hwnd, const ButtonState& s, const RECT& client, bool isDefault, bool enabled)
{
    RECT r = client;
    FillSolid(
        hdc, r, GetSysColor(s.pushed || s.check == BST_CHECKED ? COLOR_3DLIGHT : COLOR_BTNFACE));
    if (isDefault && enabled) {
        FrameSolid(hdc, r, GetSysColor(COLOR_HIGHLIGHT), 2);
    } else {
        FrameSolid(hdc, r, GetSysColor(enabled ? COLOR_BTNSHADOW : COLOR_3DLIGHT));
    }
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    // BM_SETIMAGE stores any handle it is given, so the cast proves nothing; the handle is drawn
    // only if IsLayerIcon accepts it.
    HICON icon = static_cast<HICON>(s.image);
    // A label alone may use all but the frame and a pixel beside it: templates size their
    // buttons to the label's width, and a wider inset cuts the label's first and last letters.
    RECT text = client;
    InflateRect(&text, IsLayerIcon(icon) ? -4 : -2, -2);
    // The icon is placed from this rectangle too, so picture and label shift together when
    // pressed.
    if (s.pushed)
        OffsetRect(&text, 1, 1);
    if (IsLayerIcon(icon)) {
        // The icon alone in the middle (BS_ICON, or no text), else before the text.
        int cx = 0;
        int cy = 0;
        std::vector<DWORD> pixels;
        GetIconPixels(icon, &cx, &cy, &pixels);
        // A disabled button's picture is drawn grey and faint, as its text is.
        HICON shown = enabled ? nullptr : CreateIconFromPixels(cx, cy, GreyedPixels(pixels));
        // Only now may the size shrink to the room there is: the grey copy above needed the full
        // cx and cy to match its pixel array.
        cx = std::min<int>(cx, text.right - text.left);
        cy = std::min<int>(cy, text.bottom - text.top);
        const bool alone = (style & BS_ICON) || TextOf(hwnd).empty();
        const int x = alone ? (text.left + text.right - cx) / 2 : text.left;
        DrawIconEx(hdc, x, (text.top + text.bottom - cy) / 2, shown ? shown : icon, cx, cy, 0,
            nullptr, DI_NORMAL);
        // The grey copy was made for this one drawing; the icon itself belongs to whoever set it.
        if (shown)
            DestroyIcon(shown);
        if (alone) {
            text.right = text.left; // nothing more to draw
        } else {
            // In a button 100 wide that is not pressed, a 16 pixel icon starts at 4 and the
            // label's area at 24, and the label is aligned within what is left.
            text.left += cx + 4;
        }
    }
    // Nothing is left after a lone icon, or after one that fills the width. The label is told it
    // has no focus because a push button's cue runs inside its frame, not round the text.
    if (text.right > text.left)
        DrawLabel(hdc, hwnd, text, TextFormat(style, BS_PUSHBUTTON), enabled, false);
    if (s.focused) {
        RECT cue = client;
        InflateRect(&cue, -3, -3);
        FocusFrame(hdc, cue);
    }
}

// A filled disc of radius r centred at (cx, cy), row by row.
void Disc(HDC hdc, int cx, int cy, int radius, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    for (int dy = -radius; dy <= radius; ++dy) {
        int dx = 0;
        // Finds the widest half row that fits. The added radius rounds the edge as if the disc
        // were half a pixel larger: radius 2 gives a limit of 6, and rows 3, 5, 5, 5 and 3 pixels
        // wide.
        while ((dx + 1) * (dx + 1) + dy * dy <= radius * radius + radius)
            ++dx;
        // Right and bottom lie outside a RECT, hence the added ones; even dx 0 fills one pixel.
        RECT row { cx - dx, cy + dy, cx + dx + 1, cy + dy + 1 };
        FillRect(hdc, &row, brush);
    }
    DeleteObject(brush);
}

void PaintCheck(HDC hdc, HWND hwnd, const ButtonState& s, const RECT& client, bool radio,
    bool enabled, HFONT font)
{
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    const int box = 13;
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    // A client area 23 high puts the 13 pixel box 5 below its top.
    const int top = client.top + (client.bottom - client.top - box) / 2;
    const int left = leftText ? client.right - box : client.left;
    RECT mark { left, top, left + box, top + box };
    const COLORREF field = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    const COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (radio) {
        const int cx = left + box / 2;
        const int cy = top + box / 2;
        // Radius 6 round the middle pixel spans all 13; the disc of radius 5 drawn over it leaves
        // a one pixel ring.
        Disc(hdc, cx, cy, box / 2, GetSysColor(COLOR_BTNSHADOW));
        Disc(hdc, cx, cy, box / 2 - 1, s.pushed ? GetSysColor(COLOR_3DLIGHT) : field);
        if (s.check == BST_CHECKED)
            Disc(hdc, cx, cy, 2, ink);
    } else {
        FillSolid(hdc, mark, s.pushed ? GetSysColor(COLOR_3DLIGHT) : field);
        FrameSolid(hdc, mark, GetSysColor(COLOR_BTNSHADOW));
        if (s.check == BST_CHECKED) {
            // A tick: two strokes, two pixels thick.
            HBRUSH brush = CreateSolidBrush(ink);
            // The short stroke steps down and right, from (3, 5) to (5, 7) within the box, a two
            // by two square at each step.
            for (int i = 0; i < 3; ++i) {
                RECT d { left + 3 + i, top + 5 + i, left + 5 + i, top + 7 + i };
                FillRect(hdc, &d, brush);
            }
            // The long stroke goes on from (6, 6) up to (10, 2), still clear of the frame.
            for (int i = 0; i < 5; ++i) {
                RECT d { left + 6 + i, top + 6 - i, left + 8 + i, top + 8 - i };
                FillRect(hdc, &d, brush);
            }
            DeleteObject(brush);
        } else if (s.check == BST_INDETERMINATE) {
            RECT inner = mark;
            InflateRect(&inner, -3, -3);
            FillSolid(hdc, inner, GetSysColor(COLOR_BTNSHADOW));
        }
    }
    // The label gets what the box leaves, less a gap of 4: in a client area 100 wide it runs from
    // 17 to 100, or from 0 to 83 with BS_LEFTTEXT.
    RECT text = client;
    if (leftText)
        text.right -= box + 4;
    else
        text.left += box + 4;
    UINT format = TextFormat(style, TypeOf(hwnd)) & ~DT_CENTER;
    if ((static_cast<UINT>(style) & BS_CENTER) == BS_CENTER)
        format |= DT_CENTER;
    DrawLabel(hdc, hwnd, text, format, enabled, s.focused);
    (void)font;
}

// The order matters: the whole frame is drawn, a gap is wiped out of its top edge, and the label
// goes into the gap.
void PaintGroup(HDC hdc, HWND hwnd, const RECT& client, bool enabled, HFONT font)
{
    std::string text = TextOf(hwnd);
    const int half = FontHeight(font) / 2;
    // The top edge runs through the middle of the label: a font 16 high puts it 8 down, with the
    // label's rectangle from 0 to 17.
    RECT frame { client.left, client.top + half, client.right, client.bottom };
    FrameSolid(hdc, frame, GetSysColor(COLOR_BTNSHADOW));
    if (text.empty())
        return;
    RECT label { client.left + 8, client.top, client.right - 8, client.top + 2 * half + 1 };
    RECT measured = label;
    DrawText(hdc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    // Two pixels of air on each side of the text. A label too long for the frame stops the gap at
    // label.right, where the text ends in an ellipsis.
    RECT gap { label.left - 2, label.top,
        std::min(label.left + (measured.right - measured.left) + 2, label.right), label.bottom };
    // Uses the brush that Paint selected into the DC, the parent's background, so this must run
    // while it is still selected.
    FillRect(hdc, &gap, reinterpret_cast<HBRUSH>(GetCurrentObject(hdc, OBJ_BRUSH)));
    SetBkMode(hdc, TRANSPARENT);
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(hdc, text.c_str(), -1, &label, DT_SINGLELINE | DT_END_ELLIPSIS);
}

// The parent draws everything, background included, as Paint fills nothing for this kind. The
// check is not passed on.
void PaintOwnerDrawn(HDC hdc, HWND hwnd, const ButtonState& s, const RECT& client, bool enabled)
{
    DRAWITEMSTRUCT dis {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0)
        | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = client;
    // SendMessage returns only after the parent has handled it, so a structure on the stack and
    // the paint DC last long enough.
    SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, ButtonState& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT client {};
    GetClientRect(hwnd, &client);
    const UINT type = TypeOf(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HFONT font = ControlFont(s.font);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    if (type == BS_OWNERDRAW) {
        PaintOwnerDrawn(hdc, hwnd, s, client, enabled);
    } else {
        // The parent's colours for the background around the button's own drawing.
        HBRUSH background = ControlColour(hwnd, hdc,
            IsCheckKind(type) || IsRadioKind(type) || type == BS_GROUPBOX ? WM_CTLCOLORSTATIC
                                                                          : WM_CTLCOLORBTN);
        // WM_ERASEBKGND erases nothing, so this fill is what clears the old picture.
        FillRect(hdc, &client, background);
        // Selected for PaintGroup, which reads it back from the DC.
        HGDIOBJ oldBrush = SelectObject(hdc, background);
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        // Whatever is neither a group box nor a plain-looking check or radio button falls through
        // to PaintPush.
        if (type == BS_GROUPBOX)
            PaintGroup(hdc, hwnd, client, enabled, font);
        else if ((IsCheckKind(type) || IsRadioKind(type)) && !(style & BS_PUSHLIKE))
            PaintCheck(hdc, hwnd, s, client, IsRadioKind(type), enabled, font);
        else
            PaintPush(hdc, hwnd, s, client, type == BS_DEFPUSHBUTTON, enabled);
        SelectObject(hdc, oldBrush);
    }
    // The control's font must be out of the DC before EndPaint gives the DC back.
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// Tells the dialog code how to treat the button. UncheckGroup depends on the radio answer, and
// check boxes and owner-drawn buttons get the bare DLGC_BUTTON.
UINT DlgCodeOf(UINT type)
{
    switch (type) {
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = ControlState<ButtonState>(hwnd);
    // Messages can arrive before WM_NCCREATE and after WM_NCDESTROY, when there is no record. Past
    // this test the other cases may use s freely.
    if (!s && msg != WM_NCCREATE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    const UINT type = TypeOf(hwnd);
    switch (msg) {
    case WM_NCCREATE:
        AttachControlState<ButtonState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        DetachControlState<ButtonState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DlgCodeOf(type);
    case WM_NCHITTEST:
        // A group box frames other controls, which lie under it in the order: the mouse
        // goes through it to them.
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT:
        Paint(hwnd, *s);
        return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        // The default handler stores the text first; the repaint then reads the new one.
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        s->focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        if (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY)
            NotifyParent(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        // Losing the focus cancels a press under way: a later mouse or Space release finds its
        // flag cleared and does not click.
        s->tracking = false;
        SetPushed(hwnd, *s, false);
        InvalidateRect(hwnd, nullptr, FALSE);
        if (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY)
            NotifyParent(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        // With BS_NOTIFY the second press is only reported and starts no tracking, so its release
        // does not click. Without it, a double click counts as another ordinary press.
        if (msg == WM_LBUTTONDBLCLK && (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY)) {
            NotifyParent(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        SetFocus(hwnd);
        // The capture brings moves and the release here even when the pointer has left the button.
        SetCapture(hwnd);
        s->tracking = true;
        SetPushed(hwnd, *s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            RECT r {};
            GetClientRect(hwnd, &r);
            // Captured moves can lie left of or above the window, so the coordinates must be read
            // as signed. Dragging off lifts the button and dragging back presses it again.
            SetPushed(hwnd, *s, PtInRect(&r, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }));
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!s->tracking)
            return 0;
        s->tracking = false;
        // Read before SetPushed clears it. The capture is also given back before Click, because
        // the parent's handler may run for long or open another window.
        bool over = s->pushed;
        SetPushed(hwnd, *s, false);
        ReleaseCapture();
        if (over)
            Click(hwnd, *s);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX)
            SetPushed(hwnd, *s, true);
        return 0;
    case WM_KEYUP:
        // Needs the press to be still in force, so a Space that went down in another window does
        // not click here.
        if (wParam == VK_SPACE && s->pushed) {
            SetPushed(hwnd, *s, false);
            Click(hwnd, *s);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case BM_CLICK:
        // Sent messages reach a disabled window too, unlike real input, so it is refused here.
        if (!IsWindowEnabled(hwnd) || type == BS_GROUPBOX)
            return 0;
        // Replays a whole press, focus and capture included. No move comes between the two
        // messages, so the button is still pushed at the release and clicks.
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETCHECK:
        return s->check;
    case BM_SETCHECK: {
        UINT check = static_cast<UINT>(wParam);
        // Two-state kinds have no third state and take it as checked; so does any value above 2 in
        // the next test.
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            check = BST_CHECKED;
        if (check > BST_INDETERMINATE)
            check = BST_CHECKED;
        if (!IsCheckKind(type) && !IsRadioKind(type))
            return 0;
        if (s->check != check) {
            s->check = check;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        // Checking a radio button makes it the group's tab stop.
        if (IsRadioKind(type)) {
            LONG style = GetWindowLong(hwnd, GWL_STYLE);
            // Done even when the check did not change. As UncheckGroup clears the others through
            // this message, they lose WS_TABSTOP and Tab lands on the checked one.
            LONG want = check ? (style | static_cast<LONG>(WS_TABSTOP))
                              : (style & ~static_cast<LONG>(WS_TABSTOP));
            if (want != style)
                SetWindowLong(hwnd, GWL_STYLE, want);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The check fills the low two bits and the flags lie above it: checked with the focus
        // gives 1 + 8 = 9.
        return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(hwnd, *s, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        // Only the kind is replaced; other bits in wParam are dropped, and alignment, BS_NOTIFY
        // and the window styles stay.
        LONG want
            = (style & ~static_cast<LONG>(BS_TYPEMASK)) | static_cast<LONG>(wParam & BS_TYPEMASK);
        if (want != style)
            SetWindowLong(hwnd, GWL_STYLE, want);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case BM_SETIMAGE: {
        // The old handle goes back to the caller, who can then free it.
        HANDLE old = s->image;
        s->image = reinterpret_cast<HANDLE>(lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(s->image);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace glimmora::user
