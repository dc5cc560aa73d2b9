// imagewindow/zoom_frame.cpp
//
// The magnifier: its window and settings, the capture of a screen rectangle, the painting of
// the enlarged picture, the drag of the frame cursor over the screen, the zoom slider, and
// its commands (copy, refresh, always on top) and its context menu. The application core opens
// it on a thread of its own through the maker installed here.
#include "imagewindow/zoom_frame.h"

#include "core/dialogs/dialog_functions.h"
#include "core/frame/ui_threads.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/afx/win_thread.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_clipboard.h"
#include "platform/imaging/kit_effects.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/screen_picture.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/frame_menus.h"
#include "resources/corvan/image_window_resources.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Copies a rectangle of the screen into a bitmap and stretches that bitmap over the client area
// above the slider bar. Zoom changes, resizes and refreshes go through Recapture, which derives
// the rectangle from origin, zoom and window size; a drag goes through TrackTo, which centres it
// on the cursor. Both end in Capture, which replaces m_picture, stores the new origin and paints
// at once. The settings are read in the constructor and written when the window is destroyed.
// g_zoomFrame is the state that threads share, and ShowZoomFrame claims it before it creates the
// window.
constexpr char kZoomFrameSection[] = "Zoom";
constexpr UINT kCommandCopy = 57634;
constexpr UINT kCommandRefresh = 32833;
constexpr UINT kCommandOnTop = 32828;
constexpr WORD kSliderId = 1338;
constexpr UINT kStringZoomTitle = 59433;

// Holds the one magnifier without owning it. ShowZoomFrame sets it by compare-exchange, so of two
// threads that both find it null only one keeps its frame; the destructor clears it.
std::atomic<CZoomFrame*> g_zoomFrame { nullptr };

// The lower limit matters most, because the zoom is a divisor wherever the capture size is worked
// out. A stored 0 becomes 1 and a 40 becomes 16.
int ClampZoom(int zoom)
{
    return std::clamp(zoom, kZoomFactorMin, kZoomFactorMax);
}

// Changes band 0, the one band OnCreate inserts. The mask names the text alone, so the slider and
// its minimum size in the same band stay as they are.
void ShowBandText(HWND rebar, int zoom)
{
    char text[16];
    snprintf(text, sizeof text, "%dx", zoom);
    REBARBANDINFO band {};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_TEXT;
    band.lpText = text;
    ::SendMessage(rebar, RB_SETBANDINFO, 0, reinterpret_cast<LPARAM>(&band));
}

// The width at which the window manager shows the whole title: it centres the title in bold
// and keeps it clear of the three caption buttons, so the title needs their room on both sides.
int WholeCaptionWidth(HWND hwnd)
{
    char title[256] = {};
    ::GetWindowText(hwnd, title, sizeof title);
    LOGFONT lf {};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    // The stock font serves only as a description: a bold copy is made from it for measuring, and
    // that copy must be deleted here.
    lf.lfWeight = FW_BOLD;
    HFONT bold = ::CreateFontIndirect(&lf);
    HDC dc = ::GetDC(hwnd);
    // The previous font is kept so that it can be selected back before the bold one is deleted; a
    // font still selected into a device context must not be deleted.
    HGDIOBJ old = ::SelectObject(dc, bold);
    SIZE text {};
    ::GetTextExtentPoint32(dc, title, static_cast<int>(strlen(title)), &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    ::DeleteObject(bold);
    // With an SM_CXSIZE of 18 each button counts as 22 and the three as 66. A title 60 wide and a
    // frame of 4 then give 60 + 132 + 8 = 200.
    const int buttons = 3 * (::GetSystemMetrics(SM_CXSIZE) + 4);
    return text.cx + 2 * buttons + 2 * ::GetSystemMetrics(SM_CXFRAME);
}

} // namespace

IMPLEMENT_DYNAMIC(CZoomFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CZoomFrame, CBaseFrame)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_UPDATE_COMMAND_UI(kCommandOnTop, OnUpdateOnTop)
END_MESSAGE_MAP()

CZoomFrame::CZoomFrame()
{
    // The settings can hold any number, so the zoom is clamped before CaptureRect can divide by
    // it.
    m_zoom = ClampZoom(static_cast<int>(ReadSettingDword(kZoomFrameSection, "Zoom", 4)));
    // The cast back to LONG restores the sign: an origin of -100, on a monitor left of the primary
    // one, is stored as 4294967196 and read as -100.
    m_origin.x = static_cast<LONG>(ReadSettingDword(kZoomFrameSection, "PosX", 0));
    m_origin.y = static_cast<LONG>(ReadSettingDword(kZoomFrameSection, "PosY", 0));
    m_onTop = ReadSettingDword(kZoomFrameSection, "OnTop", 1) ? TRUE : FALSE;
}

CZoomFrame::~CZoomFrame()
{
    // A frame that lost the race in ShowZoomFrame is deleted while the winner is registered, so
    // the pointer is cleared only if it names this frame. The exchange overwrites its first
    // argument when it fails, hence the local copy.
    CZoomFrame* self = this;
    g_zoomFrame.compare_exchange_strong(self, nullptr);
    if (m_picture)
        DeleteObject(m_picture);
}

int CZoomFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CBaseFrame::OnCreate(lpcs) == -1)
        return -1;
    // The placement saved last time, else a square of a sixth of the screen's width in the
    // bottom-right corner, made wider where that cuts the title.
    int v[10] {};
    const CString saved = ReadSettingString(kZoomFrameSection, "WindowPos", "");
    // All ten numbers must be there, but only the last four are used, as left, top, right and
    // bottom. For example "0:1:0:0:0:0:100:100:400:350" gives a 300 x 250 window at 100,100.
    if (sscanf(saved, "%d:%d:%d:%d:%d:%d:%d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
            &v[6], &v[7], &v[8], &v[9])
        == 10) {
        ::MoveWindow(m_hWnd, v[6], v[7], v[8] - v[6], v[9] - v[7], FALSE);
    } else {
        const int screenW = GetSystemMetrics(SM_CXSCREEN);
        const int screenH = GetSystemMetrics(SM_CYSCREEN);
        // On a 1920 x 1080 screen the sixth is 320, so the window runs from 1590,750 to 1910,1070
        // unless the title needs more. One value serves both width and height, so a long title
        // makes the window taller too.
        const int side = std::max(screenW / 6, WholeCaptionWidth(m_hWnd));
        RECT r { screenW - 10 - side, screenH - 10 - side, screenW - 10, screenH - 10 };
        FitRectToWorkArea(&r, TRUE);
        ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    const INITCOMMONCONTROLSEX classes { sizeof(INITCOMMONCONTROLSEX),
        ICC_BAR_CLASSES | ICC_COOL_CLASSES };
    // The rebar and trackbar window classes must be registered before the two windows below can be
    // created.
    InitCommonControlsEx(&classes);
    m_rebar = ::CreateWindowEx(0, REBARCLASSNAME, "",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | RBS_BANDBORDERS | CCS_BOTTOM, 0, 0, 0, 0, m_hWnd,
        nullptr, nullptr, nullptr);
    // Without a rebar the slider becomes a direct child of the frame.
    m_slider = ::CreateWindowEx(0, TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, 0,
        100, 23, m_rebar ? m_rebar : m_hWnd,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kSliderId)), nullptr, nullptr);
    ::SendMessage(m_slider, TBM_SETRANGEMIN, FALSE, kZoomFactorMin);
    ::SendMessage(m_slider, TBM_SETRANGEMAX, FALSE, kZoomFactorMax);
    ::SendMessage(m_slider, TBM_SETPAGESIZE, 0, 2);
    ::SendMessage(m_slider, TBM_SETPOS, TRUE, m_zoom);
    if (m_rebar) {
        char text[16];
        snprintf(text, sizeof text, "%dx", m_zoom);
        REBARBANDINFO band {};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_TEXT;
        band.fStyle = RBBS_NOGRIPPER;
        band.lpText = text;
        band.hwndChild = m_slider;
        band.cxMinChild = 60;
        band.cyMinChild = 23;
        ::SendMessage(
            m_rebar, RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    }
    HINSTANCE module = AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
    RegisterImageWindowResources(module);
    m_accel = ::LoadAccelerators(module, MAKEINTRESOURCE(IDR_ZOOM));
    // Comes after the bar and slider are in place, because PictureArea takes the bar's height off
    // the area to be filled.
    Recapture();
    ApplyOnTop();
    return 0;
}

void CZoomFrame::OnDestroy()
{
    // Comes first: a drag still running has inverted lines on the screen and a hidden cursor, and
    // both must be undone while the window exists. SaveSettings also needs the live window to read
    // its placement.
    EndTrack();
    SaveSettings();
    CBaseFrame::OnDestroy();
}

void CZoomFrame::SaveSettings()
{
    // These four values are written whatever state the window is in; the early return below
    // concerns the placement alone.
    WriteSettingDword(kZoomFrameSection, "Zoom", static_cast<DWORD>(m_zoom));
    WriteSettingDword(kZoomFrameSection, "PosX", static_cast<DWORD>(m_origin.x));
    WriteSettingDword(kZoomFrameSection, "PosY", static_cast<DWORD>(m_origin.y));
    WriteSettingDword(kZoomFrameSection, "OnTop", m_onTop ? 1 : 0);
    // The placement only of a normal window: a minimised or maximised one keeps the last.
    if (::IsIconic(m_hWnd) || ::IsZoomed(m_hWnd))
        return;
    RECT r {};
    ::GetWindowRect(m_hWnd, &r);
    char text[128];
    // Writes the ten fields that OnCreate scans. The count and the order must stay the same in
    // both places, or the saved placement is ignored.
    snprintf(text, sizeof text, "0:%d:0:0:0:0:%ld:%ld:%ld:%ld", SW_SHOWNORMAL,
        static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
        static_cast<long>(r.bottom));
    WriteSettingString(kZoomFrameSection, "WindowPos", text);
}

// The client area less the bar and less two pixel rows, which Paint fills with a dividing line. A
// client height of 250 with a bar of 30 leaves 218.
RECT CZoomFrame::PictureArea() const
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    // The bar is still null when OnCreate moves the window, which already brings a WM_SIZE and
    // with it a capture.
    if (m_rebar) {
        RECT bar {};
        ::GetWindowRect(m_rebar, &bar);
        client.bottom -= bar.bottom - bar.top;
    }
    // A window too short for the bar yields an empty area here instead of a negative height.
    client.bottom = std::max(client.top, client.bottom - 2);
    return client;
}

// The division drops the remainder: an area 203 wide at zoom 4 captures 50 pixels, which Paint
// stretches over all 203. An area smaller than the zoom gives a width or height of 0, which
// Capture takes as nothing to show.
RECT CZoomFrame::CaptureRect() const
{
    const RECT area = PictureArea();
    const LONG w = (area.right - area.left) / m_zoom;
    const LONG h = (area.bottom - area.top) / m_zoom;
    return RECT { m_origin.x, m_origin.y, m_origin.x + w, m_origin.y + h };
}

// Sets the slider as well, which sends no WM_HSCROLL for a position set by message, so the text
// and the capture are renewed here. The origin stays, so the view grows or shrinks from its
// top-left corner.
void CZoomFrame::SetZoom(int zoom)
{
    m_zoom = ClampZoom(zoom);
    ::SendMessage(m_slider, TBM_SETPOS, TRUE, m_zoom);
    ShowBandText(m_rebar, m_zoom);
    Recapture();
}

// Replaces the picture and makes the rectangle's corner the new origin, so the place where a drag
// ends is the one a later Recapture shows and SaveSettings stores. An empty rectangle leaves no
// picture: Paint then fills the area with the button colour and CopyPicture does nothing. The
// update at the end paints immediately, which keeps the window live during a drag.
void CZoomFrame::Capture(const RECT& screen)
{
    if (m_picture)
        DeleteObject(m_picture);
    m_picture = nullptr;
    const int w = screen.right - screen.left;
    const int h = screen.bottom - screen.top;
    m_origin = POINT { screen.left, screen.top };
    if (w > 0 && h > 0) {
        glimmora::user::CaptureScreen(screen); // the screen as it is now
        HDC screenDC = ::GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screenDC);
        m_picture = CreateCompatibleBitmap(screenDC, w, h);
        HGDIOBJ old = SelectObject(memory, m_picture);
        // The contents of a new bitmap are undefined, so it is blackened for any part of the
        // rectangle that lies off the screen.
        PatBlt(memory, 0, 0, w, h, BLACKNESS);
        BitBlt(memory, 0, 0, w, h, screenDC, screen.left, screen.top, SRCCOPY);
        // The bitmap has to leave this context, since Paint and CopyPicture select it into their
        // own and a bitmap can be in only one at a time.
        SelectObject(memory, old);
        DeleteDC(memory);
        ::ReleaseDC(nullptr, screenDC);
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

void CZoomFrame::Recapture()
{
    Capture(CaptureRect());
}

void CZoomFrame::Paint()
{
    PAINTSTRUCT ps {};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const RECT area = PictureArea();
    // The two lines lie in the rows that PictureArea keeps free below the picture.
    RECT line1 { area.left, area.bottom, area.right, area.bottom + 1 };
    RECT line2 { area.left, area.bottom + 1, area.right, area.bottom + 2 };
    ::FillRect(dc, &line1, GetSysColorBrush(COLOR_BTNFACE));
    ::FillRect(dc, &line2, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    BITMAP info {};
    // The source size is read from the bitmap, not worked out again from the zoom, so the whole
    // picture fills the area whatever size it was captured at.
    if (m_picture && GetObject(m_picture, sizeof info, &info)) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, m_picture);
        StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory,
            0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        ::FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    }
    ::EndPaint(m_hWnd, &ps);
}

// Draws or erases the frame around a point. With zoom 4, an area of 200 x 160 and the point
// 500,400, the captured part is 475,380 to 525,420. Erasing works only if the zoom and the window
// size are the same as when the frame was drawn.
void CZoomFrame::DrawFrameCursor(POINT at)
{
    const RECT area = PictureArea();
    const LONG w = (area.right - area.left) / m_zoom;
    const LONG h = (area.bottom - area.top) / m_zoom;
    RECT r { at.x - w / 2, at.y - h / 2, at.x - w / 2 + w, at.y - h / 2 + h };
    // One pixel wider on each side, so the lines lie just outside the captured rectangle and do
    // not appear in the picture TrackTo takes next.
    InflateRect(&r, 1, 1);
    // Inverted lines straight on the screen: drawing them again takes them away.
    HDC screen = ::GetDC(nullptr);
    PatBlt(screen, r.left, r.top, r.right - r.left, 1, DSTINVERT);
    PatBlt(screen, r.left, r.bottom - 1, r.right - r.left, 1, DSTINVERT);
    // The upright lines leave out the corners, because a pixel inverted twice would look
    // untouched.
    PatBlt(screen, r.left, r.top + 1, 1, r.bottom - r.top - 2, DSTINVERT);
    PatBlt(screen, r.right - 1, r.top + 1, 1, r.bottom - r.top - 2, DSTINVERT);
    ::ReleaseDC(nullptr, screen);
}

void CZoomFrame::BeginTrack()
{
    // A capture already held on this thread, by a running drag or another window, refuses a new
    // drag. The cursor is thus hidden once and the first frame drawn once, matching the single
    // undo in EndTrack.
    if (::GetCapture())
        return;
    ::GetCursorPos(&m_trackPoint);
    ::ShowCursor(FALSE);
    ::SetCapture(m_hWnd);
    m_tracking = TRUE;
    DrawFrameCursor(m_trackPoint);
}

void CZoomFrame::TrackTo(POINT screen)
{
    if (!m_tracking)
        return;
    // The old frame must be erased before m_trackPoint moves, since that point is the only record
    // of where it was drawn.
    DrawFrameCursor(m_trackPoint);
    m_trackPoint = screen;
    DrawFrameCursor(m_trackPoint);
    // The same arithmetic as in DrawFrameCursor without the extra pixel, so the picture is exactly
    // what the frame encloses.
    const RECT area = PictureArea();
    const LONG w = (area.right - area.left) / m_zoom;
    const LONG h = (area.bottom - area.top) / m_zoom;
    Capture(
        RECT { screen.x - w / 2, screen.y - h / 2, screen.x - w / 2 + w, screen.y - h / 2 + h });
}

void CZoomFrame::EndTrack()
{
    if (!m_tracking)
        return;
    // Cleared before the capture is released: the release sends WM_CAPTURECHANGED, which calls
    // EndTrack again, and that second call must return at once.
    m_tracking = FALSE;
    DrawFrameCursor(m_trackPoint);
    ::ShowCursor(TRUE);
    // The capture is already gone when another window has taken it, and then it is not this
    // window's to release.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CZoomFrame::CopyPicture()
{
    if (!m_picture)
        return;
    // The picture area as shown, into a bitmap the kit puts on the clipboard.
    const RECT area = PictureArea();
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    if (w <= 0 || h <= 0)
        return;
    HDC screenDC = ::GetDC(nullptr);
    // One context holds the canvas to be copied, the other the captured picture as the source of
    // the stretch.
    HDC shown = CreateCompatibleDC(screenDC);
    HDC source = CreateCompatibleDC(screenDC);
    HBITMAP canvas = CreateCompatibleBitmap(screenDC, w, h);
    HGDIOBJ oldCanvas = SelectObject(shown, canvas);
    HGDIOBJ oldSource = SelectObject(source, m_picture);
    PatBlt(shown, 0, 0, w, h, BLACKNESS);
    BITMAP info {};
    GetObject(m_picture, sizeof info, &info);
    StretchBlt(shown, 0, 0, w, h, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(source, oldSource);
    SelectObject(shown, oldCanvas);
    KitScopedBitmap bitmap;
    const BOOL converted = KitChangeFromDDB(shown, &bitmap, canvas, nullptr) == KIT_SUCCESS;
    DeleteObject(canvas);
    DeleteDC(source);
    DeleteDC(shown);
    ::ReleaseDC(nullptr, screenDC);
    // The GDI objects are released before this test, so a failed conversion needs no cleanup of
    // its own and leaves the clipboard as it was.
    if (!converted)
        return;
    KitCopyToClipboard(m_hWnd, &bitmap);
}

void CZoomFrame::OnUpdateOnTop(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_onTop ? 1 : 0);
}

// The "&Run" menu with the magnifier's own commands and a separator before its items; the
// frame updates the items as the menu opens and carries out the chosen one.
void CZoomFrame::ShowContextMenu(POINT screen)
{
    HINSTANCE module = FrameResourceModule();
    RegisterFrameMenus(module);
    HMENU run = ::LoadMenu(module, MAKEINTRESOURCE(IDR_RUN_MENU));
    HMENU zoom = ::LoadMenu(module, MAKEINTRESOURCE(IDR_ZOOM));
    HMENU popup = run ? ::GetSubMenu(run, 0) : nullptr;
    HMENU own = zoom ? ::GetSubMenu(zoom, 0) : nullptr;
    if (popup && own) {
        ::InsertMenu(popup, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        // Going from last to first and inserting at position 0 keeps the order: A, B, C go in as
        // C, B, A. The separator inserted before the loop ends up below them.
        for (int i = ::GetMenuItemCount(own) - 1; i >= 0; --i) {
            const UINT id = ::GetMenuItemID(own, i);
            char text[128] = {};
            ::GetMenuString(own, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            // A separator has id 0 and no text, and is made anew as a separator.
            if (id == 0 && !*text)
                ::InsertMenu(popup, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            else
                ::InsertMenu(popup, 0, MF_BYPOSITION | MF_STRING, id, text);
        }
        ::TrackPopupMenu(
            popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    }
    // The items were copied by id and text, so both menus can go once the popup has closed.
    // Destroying a menu destroys its submenus with it.
    if (zoom)
        ::DestroyMenu(zoom);
    if (run)
        ::DestroyMenu(run);
}

void CZoomFrame::ApplyOnTop()
{
    ::SetWindowPos(m_hWnd, m_onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL CZoomFrame::PreTranslateMessage(MSG* pMsg)
{
    // The magnifier's own keys are tried before the base frame sees the message; a match comes
    // back to WindowProc as WM_COMMAND.
    if (m_accel && ::TranslateAccelerator(m_hWnd, m_accel, pMsg))
        return TRUE;
    return CBaseFrame::PreTranslateMessage(pMsg);
}

LRESULT CZoomFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers the client area
    case WM_SIZE:
        // The bar places itself on this message, and it must do so before Recapture measures it.
        if (m_rebar)
            ::SendMessage(m_rebar, WM_SIZE, 0, 0);
        // A minimised window has no picture area, so the last picture is kept.
        if (wParam != SIZE_MINIMIZED)
            Recapture();
        break;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == m_slider && LOWORD(wParam) != SB_ENDSCROLL) {
            // The slider already stands at the new position, so unlike SetZoom nothing is sent
            // back to it.
            m_zoom = ClampZoom(static_cast<int>(::SendMessage(m_slider, TBM_GETPOS, 0, 0)));
            ShowBandText(m_rebar, m_zoom);
            Recapture();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a second press soon after the first is a press all the same
        ::SetFocus(m_hWnd);
        BeginTrack();
        return 0;
    case WM_MOUSEMOVE:
        if (m_tracking) {
            // While the mouse is captured the position may lie left of or above the window, so the
            // coordinates are read as signed values.
            POINT p { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            ::ClientToScreen(m_hWnd, &p);
            TrackTo(p);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_CANCELMODE:
        // Does nothing unless a drag is running, so these messages can come at any time; they
        // still go on to the base class.
        EndTrack();
        break;
    case WM_RBUTTONUP: {
        POINT p { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        ::ClientToScreen(m_hWnd, &p);
        ShowContextMenu(p);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture; only a loss to another window ends the
        // drag.
        if (reinterpret_cast<HWND>(lParam) != m_hWnd)
            EndTrack();
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && m_tracking) {
            EndTrack();
            return 0;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kCommandCopy:
            CopyPicture();
            return 0;
        case kCommandRefresh:
            Recapture();
            return 0;
        case kCommandOnTop:
            m_onTop = !m_onTop;
            ApplyOnTop();
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return CBaseFrame::WindowProc(message, wParam, lParam);
}

CZoomFrame* ShowZoomFrame(BOOL minimized)
{
    if (CZoomFrame* open = g_zoomFrame.load()) {
        ::SetForegroundWindow(open->m_hWnd);
        return open;
    }
    auto* frame = new CZoomFrame;
    CZoomFrame* none = nullptr;
    // The claim comes before the window is created. The loser of a race deletes its frame, which
    // has no window yet, and returns the winner's.
    if (!g_zoomFrame.compare_exchange_strong(none, frame)) {
        delete frame;
        return g_zoomFrame.load();
    }
    CString title = LoadResString(kStringZoomTitle);
    if (!frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX)) {
        g_zoomFrame.store(nullptr);
        return nullptr; // a failed Create deleted the frame
    }
    ::SetForegroundWindow(frame->m_hWnd);
    ::ShowWindow(frame->m_hWnd, minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    ::UpdateWindow(frame->m_hWnd);
    return frame;
}

// Waits until the magnifier's thread has handled the close, since the message is sent, not posted.
// With none open it does nothing.
void CloseZoomFrame()
{
    if (CZoomFrame* open = g_zoomFrame.load())
        ::SendMessage(open->m_hWnd, WM_CLOSE, 0, 0);
}

CZoomFrame* GetZoomFrame()
{
    return g_zoomFrame.load();
}

namespace {

// The application core's maker: the magnifier on the thread the core started for it, or none
// when one is open already (brought forward instead).
CFrameWnd* MakeMagnifierFrame(BOOL minimized)
{
    if (CZoomFrame* open = GetZoomFrame()) {
        ::SetForegroundWindow(open->m_hWnd);
        return nullptr;
    }
    return ShowZoomFrame(minimized);
}

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (SetMagnifierFrameMaker(&MakeMagnifierFrame), true);

} // namespace
