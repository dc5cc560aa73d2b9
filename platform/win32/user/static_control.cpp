// platform/win32/user/static_control.cpp
//
// The "Static" class: text (left, centred, right, with or without '&' prefixes and
// ellipses), filled and framed rectangles, etched lines and frames, a bitmap given with
// STM_SETIMAGE, an icon given with STM_SETICON or STM_SETIMAGE, and owner-drawn statics.
#include "platform/win32/user/internal/controls_internal.h"

#include "platform/win32/user/user.h"

#include <algorithm>
#include <vector>

namespace glimmora::user {
namespace {

// Paints a static control according to the type bits of its style and keeps the font and image
// handles it was given. StaticProc attaches a StaticState at WM_NCCREATE, and the messages that
// change font, text, image or enabled state store the change and invalidate the window. WM_PAINT
// then runs StaticControlPaint, which either hands the drawing to the parent or fills the
// background and picks one of the Paint helpers. Since WM_ERASEBKGND does nothing, that paint has
// to cover the whole client area. The handles stay the caller's; nothing here deletes them.
struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr; // STM_SETIMAGE / STM_SETICON; the caller keeps it alive
    UINT imageType = IMAGE_BITMAP;
};

// An icon at its own size at the top left, or centred with SS_CENTERIMAGE; SS_REALSIZEIMAGE
// keeps its size, otherwise one larger than the control shrinks to fit.
void PaintIcon(HDC hdc, HICON icon, LONG style, const RECT& client)
{
    int cx = 0;
    int cy = 0;
    std::vector<DWORD> unused;
    // Just the size is wanted here; an icon that cannot be read leaves the background bare.
    if (!GetIconPixels(icon, &cx, &cy, &unused))
        return;
    if (!(style & SS_REALSIZEIMAGE)) {
        // Width and height shrink separately, so proportions may change: a 32 x 32 icon in a 20 x
        // 40 control is drawn 20 x 32.
        cx = std::min<int>(cx, client.right - client.left);
        cy = std::min<int>(cy, client.bottom - client.top);
    }
    int x = client.left;
    int y = client.top;
    if (style & SS_CENTERIMAGE) {
        // Uses the size after shrinking. An icon kept at its real size may start outside the
        // control and lose both edges: 32 wide in 20 starts at -6.
        x = (client.left + client.right - cx) / 2;
        y = (client.top + client.bottom - cy) / 2;
    }
    DrawIconEx(hdc, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
}

// Builds the DrawText flags in two steps, first from the one text type and then from the style
// bits that combine with it. The later steps may undo the earlier, so their order matters.
void PaintText(HDC hdc, HWND hwnd, LONG style, const RECT& client)
{
    UINT kind = static_cast<UINT>(style) & SS_TYPEMASK;
    UINT format = DT_EXPANDTABS;
    if (kind == SS_CENTER)
        format |= DT_CENTER | DT_WORDBREAK;
    else if (kind == SS_RIGHT)
        format |= DT_RIGHT | DT_WORDBREAK;
    else if (kind == SS_LEFT)
        format |= DT_WORDBREAK;
    else if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP)
        format |= DT_SINGLELINE;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DT_VCENTER works on single-line text alone, so centring gives up the word wrapping chosen
    // above.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_ENDELLIPSIS)
        format |= DT_END_ELLIPSIS;
    if (style & SS_PATHELLIPSIS)
        format |= DT_PATH_ELLIPSIS;
    // Runs after ControlColour has prepared the DC, so grey replaces the text colour set there.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    std::string text = TextOf(hwnd);
    RECT r = client;
    DrawText(hdc, text.c_str(), -1, &r, format);
}

// The groove is a shadow line with a highlight line one pixel further down or right.
void PaintEtched(HDC hdc, UINT kind, const RECT& client)
{
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (kind == SS_ETCHEDHORZ) {
        FillSolid(hdc, RECT { client.left, client.top, client.right, client.top + 1 }, shadow);
        FillSolid(hdc, RECT { client.left, client.top + 1, client.right, client.top + 2 }, light);
    } else if (kind == SS_ETCHEDVERT) {
        FillSolid(hdc, RECT { client.left, client.top, client.left + 1, client.bottom }, shadow);
        FillSolid(hdc, RECT { client.left + 1, client.top, client.left + 2, client.bottom }, light);
    } else {
        RECT outer = client;
        FrameSolid(hdc, outer, shadow);
        RECT inner { client.left + 1, client.top + 1, client.right, client.bottom };
        FrameSolid(hdc, inner, light);
    }
}

// Draws at the bitmap's own size without scaling. Centred, a bitmap 40 wide in a control 100 wide
// starts 30 pixels in; a larger one starts at a negative offset and is cut on both sides.
void PaintBitmap(HDC hdc, HBITMAP bitmap, LONG style, const RECT& client)
{
    BITMAP bm {};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm))
        return;
    HDC source = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(source, bitmap);
    int x = client.left;
    int y = client.top;
    if (style & SS_CENTERIMAGE) {
        x += (client.right - client.left - bm.bmWidth) / 2;
        y += (client.bottom - client.top - bm.bmHeight) / 2;
    }
    BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    // The caller's bitmap has to leave the memory DC before that is deleted, as a bitmap can be
    // selected into one DC at a time.
    SelectObject(source, old);
    DeleteDC(source);
}

void StaticControlPaint(HWND hwnd, StaticState& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT client {};
    GetClientRect(hwnd, &client);
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    const UINT kind = static_cast<UINT>(style) & SS_TYPEMASK;
    // Selected before the branch, so an owner-drawing parent gets the control's font too. The old
    // one goes back before EndPaint gives up the DC.
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(s.font));
    // The parent draws everything here: no background is filled first, and SS_SUNKEN adds no edge.
    if (kind == SS_OWNERDRAW) {
        DRAWITEMSTRUCT dis {};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = client;
        SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
        HBRUSH background = ControlColour(hwnd, hdc, WM_CTLCOLORSTATIC);
        const bool filled = kind == SS_BLACKRECT || kind == SS_GRAYRECT || kind == SS_WHITERECT;
        const bool framed = kind == SS_BLACKFRAME || kind == SS_GRAYFRAME || kind == SS_WHITEFRAME;
        // The platform's "black", "grey" and "white" are the frame, shadow and highlight.
        const int colour = (kind == SS_BLACKRECT || kind == SS_BLACKFRAME) ? COLOR_WINDOWFRAME
            : (kind == SS_GRAYRECT || kind == SS_GRAYFRAME)                ? COLOR_BTNSHADOW
                                                                           : COLOR_BTNHIGHLIGHT;
        // The filled rectangles cover the client area themselves; the other kinds need the
        // background, because nothing erased it.
        if (!filled)
            FillRect(hdc, &client, background);
        if (filled)
            FillSolid(hdc, client, GetSysColor(colour));
        else if (framed)
            FrameSolid(hdc, client, GetSysColor(colour));
        else if (kind == SS_ETCHEDHORZ || kind == SS_ETCHEDVERT || kind == SS_ETCHEDFRAME)
            PaintEtched(hdc, kind, client);
        else if (kind == SS_BITMAP)
            PaintBitmap(hdc, reinterpret_cast<HBITMAP>(s.image), style, client);
        else if (kind == SS_ICON)
            PaintIcon(hdc, static_cast<HICON>(s.image), style, client);
        else
            PaintText(hdc, hwnd, style, client);
        // Comes last so that the edge lies over whatever the control shows.
        if (style & SS_SUNKEN)
            FrameSolid(hdc, client, GetSysColor(COLOR_BTNSHADOW));
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

} // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* s = ControlState<StaticState>(hwnd);
    if (!s && msg != WM_NCCREATE)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        AttachControlState<StaticState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        DetachControlState<StaticState>(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        // Statics let the mouse through to their parent unless they notify.
        return (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        StaticControlPaint(hwnd, *s);
        return 0;
    case WM_SETFONT:
        // The font is stored, not copied, so the sender must keep it alive while the control uses
        // it.
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default procedure goes first, so that the new text or state is in place before the
        // repaint reads it.
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return msg == WM_SETTEXT ? r : 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Without SS_NOTIFY the hit test already sends the mouse to the parent; this check covers
        // button messages sent straight to the control.
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY)
            NotifyParent(hwnd, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
        return 0;
    case STM_SETIMAGE:
    case STM_SETICON: {
        HANDLE old = s->image;
        // The two messages carry the handle differently: STM_SETICON in wParam, STM_SETIMAGE in
        // lParam with the image type in wParam. The previous handle is returned, so the caller can
        // free it.
        s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam);
        s->imageType = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(s->image);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace glimmora::user
