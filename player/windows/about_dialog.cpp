// player/windows/about_dialog.cpp
//
// The player's About box (see about_dialog.h).
#include "player/windows/about_dialog.h"

#include "player/windows/option_pages.h"

#include "player/engine/show_player.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <iterator>

namespace {

// Shows the player's About box: the details of the current show, the build date, and two static
// controls turned into links. CAboutDlg::DoModal passes itself to DialogProc, which on
// WM_INITDIALOG subclasses the web and mail controls through its CHyperLink members and fills in
// the texts. From then on each link paints itself, feeds its tooltip and opens its target on a
// click or key. The links, their fonts and the icon bitmap belong to the CAboutDlg object, which
// therefore has to outlive the dialog window.
const char kWebSite[] = "https://glimmora.example/player";
const char kMail[] = "player@glimmora.example";

const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The two link controls need SS_NOTIFY: a static control without it lets the mouse through to the
// dialog, and neither the hand cursor nor clicks would work. WS_TABSTOP lets the keyboard reach
// them.
const DLGITEMTEMPLATE kAboutItems[] = {
    { "Edit", "", kAboutShowTextId, WS_VISIBLE | ES_MULTILINE | ES_CENTER | ES_READONLY,
        WS_EX_STATICEDGE, 7, 7, 276, 44 },
    { "Static", "", 0xFFFF, WS_VISIBLE | SS_ETCHEDHORZ, 0, 7, 57, 276, 1 },
    { "Static", "", kAboutIconId, WS_VISIBLE | SS_BITMAP, 0, 12, 64, 20, 20 },
    { "Static", "Glimmora Slideshow Player 1.9.4", 0xFFFF, WS_VISIBLE, 0, 40, 64, 240, 8 },
    { "Edit", "", kAboutBuildLineId, WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 0, 40, 75, 240,
        10 },
    { "Static", "Copyright the Glimmora authors", 0xFFFF, WS_VISIBLE, 0, 40, 87, 240, 8 },
    { "Static", "This software is based in part on the work of the Independent JPEG Group.", 0xFFFF,
        WS_VISIBLE, 0, 40, 98, 240, 16 },
    { "Static", "Web site:", 0xFFFF, WS_VISIBLE, 0, 40, 116, 40, 8 },
    { "Static", kWebSite, kAboutWebSiteId, WS_VISIBLE | WS_TABSTOP | SS_NOTIFY, 0, 82, 116, 200,
        8 },
    { "Static", "Email:", 0xFFFF, WS_VISIBLE, 0, 40, 127, 40, 8 },
    { "Static", kMail, kAboutMailId, WS_VISIBLE | WS_TABSTOP | SS_NOTIFY, 0, 82, 127, 200, 8 },
    { "Static", "", 0xFFFF, WS_VISIBLE | SS_ETCHEDHORZ, 0, 7, 140, 276, 1 },
    { "Button", "OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 233, 145, 50, 14 },
};

const DLGTEMPLATE kAboutDialog
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, "About", 8,
          "Sans", 0, 0, 290, 162, kAboutItems, static_cast<WORD>(std::size(kAboutItems)) };

} // namespace

// Only the font is deleted here. The tooltip is a popup owned by the dialog, and the system
// destroys it together with its owner.
CHyperLink::~CHyperLink()
{
    if (m_font)
        DeleteObject(m_font);
}

// Takes the control's own font, or the default GUI font if it has none, and makes an underlined
// copy for Paint. A second call on an attached link is refused, which keeps the first font and
// tooltip. A tooltip that cannot be made is no failure; the link then works without one.
BOOL CHyperLink::Subclass(HWND control, LPCSTR target)
{
    if (!control || m_hWnd || !target)
        return FALSE;
    m_target = target;
    LOGFONT lf {};
    HFONT base = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
    if (!base || !GetObject(base, sizeof lf, &lf))
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfUnderline = TRUE;
    m_font = CreateFontIndirect(&lf);
    HWND dialog = GetParent(control);
    m_tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
        0, 0, 0, dialog, nullptr, nullptr, nullptr);
    if (m_tip) {
        TOOLINFO tool {};
        tool.cbSize = sizeof tool;
        // With TTF_IDISHWND the tool is the whole control, named by its handle in uId, so no
        // rectangle has to be kept up to date. The tooltip does not subclass the control, which is
        // why OnMessage relays the mouse messages to it.
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<LPSTR>(m_target.GetString());
        SendMessage(m_tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return SubclassControl(control);
}

// Gives null for a window that has no painted control, and for one whose painted control is of
// another class.
const CHyperLink* CHyperLink::FromWindow(HWND control)
{
    return dynamic_cast<const CHyperLink*>(CPaintedControl::FromWindow(control));
}

// Draws the control's window text, not the target, so the two may differ as they do for the mail
// link. Text beyond 259 characters is cut off.
void CHyperLink::Paint(HDC dc)
{
    RECT rect {};
    GetClientRect(m_hWnd, &rect);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    char text[260] = {};
    GetWindowText(m_hWnd, text, sizeof text);
    HGDIOBJ old = m_font ? SelectObject(dc, m_font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
    // DT_CALCRECT only measures, on a copy of the rectangle, so that the focus frame fits the text
    // rather than the whole control. The frame is one pixel wider than the text but never passes
    // the control's right edge.
    RECT measured = rect;
    DrawText(dc, text, -1, &measured, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    DrawText(dc, text, -1, &rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    if (GetFocus() == m_hWnd) {
        measured.right = std::min(measured.right + 1, rect.right);
        FrameRect(dc, &measured, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    // The link's font must not stay selected in the DC, since the destructor deletes it and a
    // selected font cannot be deleted.
    if (old)
        SelectObject(dc, old);
}

void CHyperLink::Open()
{
    ShellExecute(GetParent(m_hWnd), "open", m_target, nullptr, nullptr, SW_SHOWNORMAL);
}

// TRUE means the message is dealt with and result holds the answer; the focus messages return
// FALSE after asking for a repaint, so they are not swallowed.
BOOL CHyperLink::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    // The range runs from the mouse move through the middle button's release, which includes the
    // left and right double clicks but not the wheel.
    if (m_tip && message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) {
        MSG mouse { m_hWnd, message, wParam, lParam, 0, {} };
        SendMessage(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&mouse));
    }
    switch (message) {
    case WM_SETCURSOR:
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        result = TRUE;
        return TRUE;
    case WM_GETDLGCODE:
        // Asks the dialog manager to pass characters on; otherwise it would treat them as possible
        // mnemonics and WM_CHAR would not arrive.
        result = DLGC_WANTCHARS;
        return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(m_hWnd, nullptr, TRUE);
        return FALSE;
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        return TRUE;
    case WM_LBUTTONUP:
        Open();
        return TRUE;
    case WM_CHAR:
        if (wParam == ' ' || wParam == '\r')
            Open();
        return TRUE;
    default:
        return FALSE;
    }
}

CString FormatShowInfo(const ShowSettings& settings)
{
    return ShowTitleText(settings) + "\r\n" + ShowCreationText(settings);
}

// Without settings the text is a general line and the web site. Otherwise the version comes from
// the two halves of ver: 0x00020005 gives "2.5". The leading line break leaves the first line of
// the centred field empty.
CString AboutShowText(const ShowSettings* settings)
{
    if (!settings)
        return CString("\r\nThis application plays slideshows created by Glimmora\r\n") + kWebSite;
    CString version;
    version.Format("%u.%u", static_cast<unsigned>(settings->ver >> 16),
        static_cast<unsigned>(settings->ver & 0xFFFFu));
    return "\r\n" + FormatShowInfo(*settings) + "\r\nProduced by Glimmora " + version;
}

// A static control does not delete the bitmap set with STM_SETIMAGE, so the object frees it here.
CAboutDlg::~CAboutDlg()
{
    if (m_icon)
        DeleteObject(m_icon);
}

INT_PTR CAboutDlg::DoModal(HWND owner)
{
    return DialogBoxIndirectParam(
        nullptr, &kAboutDialog, owner, &CAboutDlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CAboutDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* self = reinterpret_cast<CAboutDlg*>(lParam);
        if (self) {
            self->m_webSite.Subclass(GetDlgItem(dialog, kAboutWebSiteId), kWebSite);
            self->m_icon = CreateShowIconBitmap(2, GetSysColor(COLOR_BTNFACE));
            SendDlgItemMessage(dialog, kAboutIconId, STM_SETIMAGE, IMAGE_BITMAP,
                reinterpret_cast<LPARAM>(self->m_icon));
            // The "mailto:" string is a temporary; this is fine because Subclass stores the target
            // in m_target before it returns.
            self->m_mail.Subclass(
                GetDlgItem(dialog, kAboutMailId), (CString("mailto:") + kMail).GetString());
        }
        SetDlgItemText(dialog, kAboutShowTextId, AboutShowText(self ? self->m_settings : nullptr));
        // The compiler's date is "Mmm dd yyyy", the day padded with a blank.
        SetDlgItemText(dialog, kAboutBuildLineId, "Build date: " __DATE__);
        SetFocus(GetDlgItem(dialog, IDOK));
        // TRUE would let the dialog manager move the focus to the first tab stop, away from the OK
        // button.
        return FALSE; // the focus is set
    }
    case WM_COMMAND:
        // There is no Cancel button, but the Escape key and the caption's close box arrive as
        // IDCANCEL.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}
