// slideshow/presentation/present_frame.cpp
//
// The presentation's window (present_frame.h): starting and ending a presentation, the show's
// geometry, the painting of slides, the pad beside or over them, and the message map that
// hands each message to its handler. The commands are present_frame_commands.cpp's, the
// mouse present_pointer.cpp's, the file actions present_file_actions.cpp's, the pad
// present_pad.cpp's.
#include "slideshow/presentation/present_frame.h"

#include "slideshow/player/sound_player.h"

#include "album/document_helpers.h"
#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "core/options.h"
#include "core/recent_lists.h"
#include "core/registered_messages.h"
#include "imagefile/file_information.h"
#include "imagefile/shell/jpeg_transform.h"
#include "imagewindow/zoom_custom_dialog.h"
#include "mosaic/item_transfers.h"
#include "mosaic/mosaic_commands.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/frame_menus.h"
#include "resources/corvan/image_view_menus.h"
#include "resources/corvan/presentation_bars.h"
#include "resources/corvan/presentation_menus.h"

#include "platform/afx/rect_tracker.h"
#include "platform/afx/win_thread.h"
#include "platform/imaging/kit_file.h"
#include "platform/media/media.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The running presentation; guarded by g_activeLock, which a start holds from its check to
// the window's creation so that two threads never start two shows.
std::mutex g_activeLock;
CPresentFrame* g_active = nullptr;

// The panes a full-screen view of n chosen items opens with.
int PanesForSelection(size_t n)
{
    return n <= 2 ? 2 : n <= 4 ? 4 : n <= 6 ? 6 : 9;
}

// The panes a full-screen view of one item opens with: where pages are expanded, a file of
// fewer pages than the layout has panes gets a layout just large enough; a file with as many
// keeps the layout; anything else one pane.
int PanesForPages(const CPtrArray& items, CCorvaDoc* document, int layout)
{
    auto* item = items.GetSize() == 1 ? static_cast<CImageItem*>(items.GetAt(0)) : nullptr;
    if (!item || !g_ExpandMultiPage || (item->m_fileInfo.flags & CImageFileInfo::kFlagAnimated))
        return 1;
    const CString path = ResolveShowPath(document, item);
    KitFileInfo info {};
    if (KitFileInformation(path, &info, nullptr) != KIT_SUCCESS || info.TotalPages < 2)
        return 1;
    if (info.TotalPages >= layout)
        return layout;
    return info.TotalPages == 2 ? 2 : info.TotalPages <= 4 ? 4 : info.TotalPages <= 6 ? 6 : 9;
}

// The player's registered messages as the message map reads them. Their numbers come from
// the runtime folder, which is known only once the process runs: the first frame reads them
// (ReadPlayerMessages), never a static initialiser.
UINT g_paintEffectMessage = 0;
UINT g_imageChangedMessage = 0;
UINT g_playMovieMessage = 0;
UINT g_dsSoundMessage = 0;

void ReadPlayerMessages()
{
    static const bool read = [] {
        g_paintEffectMessage = SlideshowPaintEffectMessage();
        g_imageChangedMessage = SlideshowImageChangedMessage();
        g_playMovieMessage = SlideshowPlayMovieMessage();
        g_dsSoundMessage = slideshow_sound::KdxDsSoundMessage();
        return true;
    }();
    (void)read;
}

// The input a screen saver's window keeps for itself: any of it ends the saver.
bool IsSaverInput(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_LBUTTONDOWN
        || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_MOUSEMOVE
        || message == WM_MOUSEWHEEL || message == WM_COMMAND;
}

} // namespace

// ---- CPresentFrame -----------------------------------------------------------------------------

CPresentFrame::CPresentFrame()
{
    ReadPlayerMessages();
}

CPresentFrame::~CPresentFrame()
{
    if (m_holder)
        *m_holder = nullptr;
    if (!m_reserved)
        return;
    std::lock_guard<std::mutex> guard(g_activeLock);
    if (g_active == this)
        g_active = nullptr;
}

BOOL CPresentFrame::StartShow(HWND owner, BOOL isAlbum, const CPtrArray& items,
    const CStringArray* music, const CSlideShowProfile* profile, int start, CCorvaDoc* document,
    const std::vector<int>* selection, int startPage)
{
    (void)isAlbum;
    CSlideShowProfile copy(FALSE);
    if (profile)
        copy = *profile;
    else
        copy.Reset(TRUE);
    copy.padAtBottom = g_PadPosition;
    copy.padAlways = copy.fullScreenView ? g_PadAlways : 1;
    if (copy.fullScreenView) {
        // Chosen items open one pane each; a lone item shows in one pane.
        if (items.GetSize() < 2)
            copy.settings.framesIndex = static_cast<DWORD>(IndexFromFrames(PanesForPages(
                items, document, FramesFromIndex(static_cast<int>(copy.settings.framesIndex)))));
        else if (selection && selection->size() >= 2)
            copy.settings.framesIndex
                = static_cast<DWORD>(IndexFromFrames(PanesForSelection(selection->size())));
    }
    auto* frame = new CPresentFrame;
    {
        // The place is taken before the window exists, so that a second start from another
        // window's thread is refused at once.
        std::lock_guard<std::mutex> guard(g_activeLock);
        if (g_active) {
            frame->m_reserved = FALSE;
            delete frame;
            return FALSE;
        }
        g_active = frame;
    }
    frame->m_owner = owner;
    LPCTSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
        reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (!frame->CreateEx(WS_EX_TOPMOST, windowClass, "Slideshow", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
            width, height, nullptr, nullptr)) {
        delete frame; // gives the place back
        return FALSE;
    }
    frame->m_player.Init(frame->m_hWnd, items, music, &copy, start, document, selection, startPage);
    frame->m_player.SetShowArea([frame] { return frame->GetShowRect(); });
    if (copy.controlPad) {
        auto* pad = new CPresentPad(*frame, static_cast<int>(copy.padAtBottom),
            static_cast<BYTE>(std::min<DWORD>(g_PadTransparency, 255)));
        frame->m_padPermanent = copy.padAlways != 0;
        if (pad->CreatePad(frame->m_padPermanent))
            frame->m_pad = pad;
        else
            delete pad;
        // A translucent pad that stays on screen lies over the slides: the pictures run
        // under it, their texts keep out of its band (an opaque one narrows the show).
        if (frame->m_pad && frame->m_padPermanent && !frame->m_pad->IsOpaque())
            frame->m_painter.SetCoveredBand(frame->GetShowRect(), frame->GetPadBand());
    }
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    ::SetForegroundWindow(frame->m_hWnd);
    ::SetFocus(frame->m_hWnd);
    frame->m_player.Start();
    return TRUE;
}

CPresentFrame* CPresentFrame::StartInWindow(HWND window, BOOL isAlbum, const CPtrArray& items,
    const CStringArray* music, const CSlideShowProfile* profile, CCorvaDoc* document,
    CPresentFrame** holder)
{
    (void)isAlbum;
    if (!window || !::IsWindow(window))
        return nullptr;
    CSlideShowProfile copy(FALSE);
    if (profile)
        copy = *profile;
    else
        copy.Reset(TRUE);
    // A screen saver runs until the user comes back: the show never ends by itself.
    copy.fullScreenView = 0;
    copy.loop = 1;
    copy.controlPad = 0;
    auto* frame = new CPresentFrame;
    frame->m_reserved = FALSE;
    frame->m_inSaver = TRUE;
    frame->m_player.SetScreenSaver(TRUE);
    if (!frame->SubclassWindow(window)) {
        delete frame;
        return nullptr;
    }
    frame->m_holder = holder;
    if (holder)
        *holder = frame;
    frame->m_player.Init(window, items, music, &copy, 0, document);
    frame->m_player.SetShowArea([frame] { return frame->GetShowRect(); });
    frame->m_player.Start();
    return frame;
}

void CPresentFrame::StopInWindow()
{
    m_player.Stop(TRUE);
    if (m_holder)
        *m_holder = nullptr;
    m_holder = nullptr;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CPresentFrame::StartFullScreen(HWND owner, BOOL isAlbum, const CPtrArray& items, int start,
    CCorvaDoc* document, DWORD param, const std::vector<int>* selection, int startPage)
{
    CSlideShowProfile profile(TRUE);
    profile.fullScreenView = 1;
    profile.sequentialOrder = 1;
    profile.loop = 0;
    profile.delayMs = 0;
    profile.playMusic = 0;
    profile.playItemSounds = 0;
    profile.fillBackground = 1;
    // The view's look is the library's options, not a show's profile.
    profile.backgroundColor = g_ColorBkgnd;
    profile.settings.backgroundTexture = g_BkTexture;
    profile.settings.backgroundUseTexture = g_UseTexture ? 1 : 0;
    profile.controlPad = g_ShowPad ? 1 : 0;
    profile.showFileInfo = g_FullScreenFileInfo ? 1 : 0;
    CSlideShowSettings& captions = profile.settings;
    captions.captionText = g_Template;
    captions.captionRect[0] = g_RelativeRect.left;
    captions.captionRect[1] = g_RelativeRect.top;
    captions.captionRect[2] = g_RelativeRect.right;
    captions.captionRect[3] = g_RelativeRect.bottom;
    captions.captionTextColor = g_TextColor;
    captions.captionBackColor = g_TextBkColor;
    captions.captionBackground = g_UseClrBk ? 1 : 0;
    if (g_TextFont.lfFaceName[0])
        captions.captionFont.lf = g_TextFont;
    captions.captionHAlign = g_AlignHorz;
    captions.captionVAlign = g_AlignVert;
    captions.captionBackAlpha = g_CaptionsTransparency;
    profile.settings.framesIndex
        = IndexFromFrames(FramesFromIndex(static_cast<int>(g_NumberOfFrames)));
    profile.settings.showCaptions = g_AttachedData ? 1 : 0;
    profile.settings.showEffects = 0;
    profile.settings.showTransitions = 0;
    profile.settings.showShapes = 0;
    profile.settings.showTitle = 0;
    profile.settings.manualAdvance = 1;
    if (!StartShow(owner, isAlbum, items, nullptr, &profile, start, document, selection, startPage))
        return FALSE;
    std::lock_guard<std::mutex> guard(g_activeLock);
    if (g_active)
        g_active->m_returnParam = param;
    return TRUE;
}

void CPresentFrame::StopActiveShow()
{
    HWND window = GetActiveWindow();
    if (window)
        ::PostMessage(window, WM_COMMAND, ID_PRESENT_EXIT, 0);
}

HWND CPresentFrame::GetActiveWindow()
{
    std::lock_guard<std::mutex> guard(g_activeLock);
    return g_active ? g_active->m_hWnd : nullptr;
}

RECT CPresentFrame::GetShowRect() const
{
    RECT rect {};
    ::GetClientRect(m_hWnd, &rect);
    // A pad that comes and goes lies over the pictures, and so does one they show through.
    if (m_pad && m_pad->m_hWnd && m_padPermanent && m_pad->IsOpaque()) {
        RECT pad {};
        ::GetWindowRect(m_pad->m_hWnd, &pad);
        if (pad.top <= rect.top)
            rect.top += pad.bottom - pad.top;
        else
            rect.bottom -= pad.bottom - pad.top;
    }
    return rect;
}

void CPresentFrame::PostNcDestroy()
{
    delete this;
}

int CPresentFrame::EffectStatus()
{
    // The step drawn so far reaches the screen when a DC of the window is given back: the
    // effect keeps its own DC for the whole run, so one is taken and given back here.
    if (HDC present = ::GetDC(m_hWnd))
        ::ReleaseDC(m_hWnd, present);
    MSG msg {};
    if (PeekMessage(&msg, m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)
        || PeekMessage(&msg, m_hWnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)
        || PeekMessage(&msg, m_hWnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE))
        return 0;
    return m_player.IsStopped() ? 0 : 1;
}

RECT CPresentFrame::GetPaneRect(int pane) const
{
    return GetPaneCell(GetShowRect(), m_player.GetPaneCount(), pane);
}

int CPresentFrame::PaneFromPoint(POINT point) const
{
    for (int pane = 0; pane < m_player.GetPaneCount(); ++pane) {
        const RECT cell = GetPaneRect(pane);
        if (PtInRect(&cell, point))
            return pane;
    }
    return -1;
}

void CPresentFrame::OnPaintEffect(WPARAM pane)
{
    if (m_player.IsStopped() || !m_hWnd)
        return;
    // The pointer goes with the first slide, wherever the mouse rests.
    if (std::exchange(m_firstEffect, FALSE)) {
        POINT at {};
        ::GetCursorPos(&at);
        m_player.SetLastCursorPos(at);
        m_player.ShowMouseCursor(FALSE);
    }
    if (pane == kPaintScreen) {
        HDC dc = ::GetDC(m_hWnd);
        m_painter.PaintScreen(dc, GetShowRect(), [this] { return EffectStatus(); });
        ::ReleaseDC(m_hWnd, dc);
        // While this screen is on show, what the next one's change needs is made.
        m_painter.Prepare(GetShowRect());
    } else if (pane == kPaintAllPanes || pane == kPaintLayout) {
        // A whole screen changed, or its layout: every pane is shown plainly.
        const RECT show = GetShowRect();
        ::InvalidateRect(m_hWnd, &show, FALSE);
        ::UpdateWindow(m_hWnd);
        if (pane == kPaintLayout)
            return; // the slide that follows starts the delay
    } else {
        const RECT cell = GetPaneRect(static_cast<int>(pane));
        if (IsRectEmpty(&cell))
            return;
        HDC dc = ::GetDC(m_hWnd);
        m_painter.PaintSlide(dc, cell, static_cast<int>(pane), [this] { return EffectStatus(); });
        DrawSelection(dc);
        ::ReleaseDC(m_hWnd, dc);
        RedrawPadOver(cell);
        // While this slide is on show, what the next one's change needs is made.
        m_painter.Prepare(cell);
        // A movie on show starts by itself where movies are on (not in a screen saver).
        if (static_cast<int>(pane) == m_player.GetCurrentPane() && !g_DisableMovies && !m_inSaver
            && !m_player.IsMovieOn() && m_player.IsMovie())
            ::PostMessage(m_hWnd, SlideshowPlayMovieMessage(), 0, 0);
    }
    if (m_pad)
        m_pad->UpdateInfo();
    m_player.StartDelayTimer();
}

void CPresentFrame::ShowOverlay(BOOL extended)
{
    const int pane = m_player.GetCurrentPane();
    const CPaneImage* image = m_player.GetCurrentPaneImage();
    if (m_overlay || m_player.IsSlideshow() || !image || !image->GetDisplayBitmap())
        return;
    m_overlay = TRUE;

    const RECT cell = GetPaneRect(pane);
    HDC dc = ::GetDC(m_hWnd);
    if (!m_player.FileInfoOn())
        m_painter.DrawFileInfo(dc, cell, pane);
    if (extended)
        m_painter.DrawExifInfo(dc, m_painter.BelowFileInfo(dc, cell), pane);
    else if (!m_player.GetProfile().settings.showCaptions)
        m_painter.DrawCaptions(dc, cell, pane, TRUE);
    ::ReleaseDC(m_hWnd, dc);
}

void CPresentFrame::HideOverlay()
{
    if (!m_overlay)
        return;
    m_overlay = FALSE;
    const RECT show = GetShowRect();
    ::InvalidateRect(m_hWnd, &show, FALSE);
}

void CPresentFrame::DrawSelection(HDC dc)
{
    if (m_player.IsSlideshow() || m_player.GetPaneCount() < 2)
        return;
    const RECT cell = GetPaneRect(m_player.GetCurrentPane());
    if (IsRectEmpty(&cell))
        return;
    // A band of five pixels inside the current pane's cell.
    constexpr LONG kBand = 5;
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(g_FullScreenSelectionColor));
    const RECT edges[] = { { cell.left, cell.top, cell.right, cell.top + kBand },
        { cell.left, cell.bottom - kBand, cell.right, cell.bottom },
        { cell.left, cell.top, cell.left + kBand, cell.bottom },
        { cell.right - kBand, cell.top, cell.right, cell.bottom } };
    for (const RECT& edge : edges)
        FillRect(dc, &edge, brush);
    DeleteObject(brush);
}

void CPresentFrame::RepaintCurrentPane()
{
    const RECT cell = GetPaneRect(m_player.GetCurrentPane());
    ::InvalidateRect(m_hWnd, &cell, FALSE);
    ::UpdateWindow(m_hWnd);
    if (m_pad)
        m_pad->UpdateInfo();
}

BOOL CPresentFrame::IsPadShown() const
{
    return m_pad && m_pad->m_hWnd && ::IsWindowVisible(m_pad->m_hWnd);
}

RECT CPresentFrame::GetPadBand() const
{
    RECT band {};
    if (!m_pad || !m_pad->m_hWnd)
        return band;
    ::GetWindowRect(m_pad->m_hWnd, &band);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&band), 2);
    return band;
}

void CPresentFrame::CheckPadHover(POINT point)
{
    if (!m_pad || !m_pad->m_hWnd || m_padPermanent || m_overlay)
        return;
    const RECT band = GetPadBand();
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    const BOOL over = m_pad->HitTest(screen);
    if (over == IsPadShown())
        return;
    if (over) {
        m_pad->UpdateInfo();
        m_pad->ShowWindow(SW_SHOW);
        m_pad->UpdateWindow();
        return;
    }
    m_pad->ShowWindow(SW_HIDE);
    // The keys come back to the frame, and the pictures show where the pad was.
    ::SetFocus(m_hWnd);
    ::InvalidateRect(m_hWnd, &band, FALSE);
}

void CPresentFrame::WithPadHidden(const std::function<void()>& action, BOOL showAfter)
{
    const BOOL hide = !m_padPermanent && IsPadShown();
    if (hide)
        m_pad->ShowWindow(SW_HIDE);
    action();
    // The action may have closed the show, and the pad with it.
    if (hide && showAfter && m_pad && m_pad->m_hWnd)
        m_pad->ShowWindow(SW_SHOW);
}

void CPresentFrame::RedrawPadOver(const RECT& area)
{
    if (m_padPermanent || !IsPadShown())
        return;
    const RECT band = GetPadBand();
    RECT common {};
    if (IntersectRect(&common, &band, &area))
        ::RedrawWindow(
            m_pad->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CPresentFrame::SetPaneCount(int panes)
{
    if (m_player.IsSlideshow())
        return;
    m_player.SetLayout(panes);
}

void CPresentFrame::OnRightButtonDown(POINT point)
{
    if (m_player.IsSlideshow()) {
        if (m_player.CanGoBack())
            m_player.GoPrevious();
        return;
    }
    m_pointer.RemoveZoomTracker();
    const int pane = PaneFromPoint(point);
    if (pane >= 0)
        m_player.SetCurrentPane(pane);
    if (g_RightMouseInFullScreen && m_player.GetDocument() && ShowContextMenu(point))
        return;
    // Without the menu a right click goes back, in a one-pane view only; one item ends it.
    if (m_player.GetPaneCount() != 1)
        return;
    if (m_player.GetItemCount() == 1)
        m_player.Stop(FALSE);
    else
        m_player.GoPrevious();
}

// ---- messages --------------------------------------------------------------------------------

// message                                handler
BEGIN_MESSAGE_MAP(CPresentFrame, CWnd)
ON_REGISTERED_MESSAGE(g_paintEffectMessage, OnPaintEffectMessage)
ON_REGISTERED_MESSAGE(g_imageChangedMessage, OnImageChanged)
ON_REGISTERED_MESSAGE(g_playMovieMessage, OnPlayMovie)
ON_REGISTERED_MESSAGE(WM_CORVA_MP_PLAYSTATECHANGE, OnMoviePlayState)
ON_REGISTERED_MESSAGE(WM_CORVA_MP_KEYDOWN, OnMovieKey)
ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
ON_REGISTERED_MESSAGE(g_dsSoundMessage, OnDsSoundNotify)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
ON_MESSAGE(WM_PAINT, OnPaintWindow)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownMessage)
ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDownMessage)
ON_MESSAGE(WM_KEYUP, OnKeyUpMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnLeftButtonDownMessage)
ON_MESSAGE(WM_RBUTTONDOWN, OnRightButtonDownMessage)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMessage)
ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_MESSAGE(WM_LBUTTONUP, OnLeftButtonUpMessage)
ON_MESSAGE(WM_CANCELMODE, OnCancelMode)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
ON_MESSAGE(WM_MBUTTONDOWN, OnMiddleButtonDown)
ON_MESSAGE(WM_MBUTTONUP, OnMiddleButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLeftButtonDoubleClick)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMessage)
ON_MESSAGE(WM_CLOSE, OnCloseMessage)
ON_MESSAGE(WM_DESTROY, OnDestroyMessage)
END_MESSAGE_MAP()

LRESULT CPresentFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // On a screen saver's window, input is the saver's: it ends the saver. Its commands take
    // the framework's route, which has none of the frame's.
    if (m_inSaver && IsSaverInput(message))
        return message == WM_COMMAND ? CWnd::WindowProc(message, wParam, lParam)
                                     : DefWindowProc(message, wParam, lParam);
    // A command runs as it comes, whatever its state says: the pad and the menu show the
    // state, the keys and the player's own posts do not ask.
    if (message == WM_COMMAND) {
        OnCommandId(LOWORD(wParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CPresentFrame::OnPaintEffectMessage(WPARAM pane, LPARAM)
{
    OnPaintEffect(pane);
    return 0;
}

LRESULT CPresentFrame::OnImageChanged(WPARAM, LPARAM)
{
    if (m_pad) {
        m_pad->UpdateInfo();
        // Painted now: the slide's change that follows keeps the thread busy, and the
        // pad would name the slide going off until it ends.
        m_pad->UpdateWindow();
    }
    // The selection frame follows the current pane.
    if (!m_player.IsSlideshow() && m_player.GetPaneCount() > 1) {
        const RECT show = GetShowRect();
        ::InvalidateRect(m_hWnd, &show, FALSE);
    }
    return 0;
}

LRESULT CPresentFrame::OnPlayMovie(WPARAM, LPARAM)
{
    OnCommandId(ID_PRESENT_PLAY_MOVIE);
    return 0;
}

LRESULT CPresentFrame::OnMoviePlayState(WPARAM, LPARAM state)
{
    m_player.OnMoviePlayState(static_cast<long>(state));
    if (m_pad)
        m_pad->UpdateButtons();
    return 0;
}

LRESULT CPresentFrame::OnMovieKey(WPARAM key, LPARAM)
{
    // A key pressed in the movie is the show's.
    m_player.OnKeyDown(static_cast<UINT>(key));
    return 0;
}

LRESULT CPresentFrame::OnMciNotify(WPARAM wParam, LPARAM lParam)
{
    OnSoundNotify(MM_MCINOTIFY, wParam, lParam);
    return 0;
}

LRESULT CPresentFrame::OnDsSoundNotify(WPARAM wParam, LPARAM lParam)
{
    OnSoundNotify(g_dsSoundMessage, wParam, lParam);
    return 0;
}

void CPresentFrame::OnSoundNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_player.OnSoundNotify(message, wParam, lParam);
    if (m_pad)
        m_pad->UpdateButtons(); // a sound that ended is no longer checked
}

LRESULT CPresentFrame::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    if (m_pad)
        m_pad->UpdateButtons();
    return 0;
}

LRESULT CPresentFrame::OnEraseBackground(WPARAM, LPARAM)
{
    return 1;
}

LRESULT CPresentFrame::OnPaintWindow(WPARAM, LPARAM)
{
    PAINTSTRUCT ps {};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc) {
        m_painter.PaintPlain(dc, GetShowRect());
        DrawSelection(dc);
        if (const CRectTracker* tracker = m_pointer.GetZoomTracker())
            tracker->Draw(dc);
    }
    ::EndPaint(m_hWnd, &ps);
    RedrawPadOver(ps.rcPaint);
    return 0;
}

LRESULT CPresentFrame::OnTimerMessage(WPARAM timer, LPARAM)
{
    if (timer == CPresentPointer::kClickTimer) {
        ::KillTimer(m_hWnd, CPresentPointer::kClickTimer);
        m_player.GoNext();
        return 0;
    }
    m_player.OnTimer(timer);
    return 0;
}

LRESULT CPresentFrame::OnKeyDownMessage(WPARAM key, LPARAM)
{
    // Ctrl+S plays the current item's sound in the slideshow and the view alike.
    if (key == 'S' && CPresentPointer::ControlHeld())
        OnCommandId(ID_PRESENT_PLAY_SOUND);
    else if (key == VK_PAUSE || m_player.IsSlideshow() || !OnViewKey(static_cast<UINT>(key)))
        m_player.OnKeyDown(static_cast<UINT>(key));
    if (m_pad)
        m_pad->UpdateInfo();
    return 0;
}

LRESULT CPresentFrame::OnSysKeyDownMessage(WPARAM key, LPARAM lParam)
{
    // Alt+Enter ends the show wherever the focus is: here, on the panes, as on the pad.
    if (key == VK_RETURN) {
        StopActiveShow();
        return 0;
    }
    return DefWindowProc(WM_SYSKEYDOWN, key, lParam);
}

LRESULT CPresentFrame::OnKeyUpMessage(WPARAM key, LPARAM)
{
    if (key == 'C' || key == 'E')
        HideOverlay();
    return 0;
}

POINT CPresentFrame::MouseAt(LPARAM lParam, BOOL press)
{
    const POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    m_pointer.PointerMoved(screen, press, TRUE);
    return point;
}

LRESULT CPresentFrame::OnLeftButtonDownMessage(WPARAM, LPARAM lParam)
{
    m_pointer.OnLeftButtonDown(MouseAt(lParam, TRUE));
    return 0;
}

LRESULT CPresentFrame::OnRightButtonDownMessage(WPARAM, LPARAM lParam)
{
    OnRightButtonDown(MouseAt(lParam, TRUE));
    return 0;
}

LRESULT CPresentFrame::OnMouseMoveMessage(WPARAM, LPARAM lParam)
{
    const POINT point = MouseAt(lParam, FALSE);
    if (!m_pointer.OnMouseMove(point))
        CheckPadHover(point);
    return 0;
}

LRESULT CPresentFrame::OnMouseHover(WPARAM, LPARAM)
{
    m_player.ShowMouseCursor(FALSE);
    return 0;
}

LRESULT CPresentFrame::OnMouseLeave(WPARAM, LPARAM)
{
    m_player.ShowMouseCursor(TRUE);
    return 0;
}

LRESULT CPresentFrame::OnSetCursorMessage(WPARAM window, LPARAM lParam)
{
    if (m_pointer.OnSetCursor(reinterpret_cast<HWND>(window), LOWORD(lParam), HIWORD(lParam)))
        return TRUE;
    return DefWindowProc(WM_SETCURSOR, window, lParam);
}

LRESULT CPresentFrame::OnLeftButtonUpMessage(WPARAM, LPARAM)
{
    m_pointer.OnLeftButtonUp();
    return 0;
}

LRESULT CPresentFrame::OnCancelMode(WPARAM wParam, LPARAM lParam)
{
    m_pointer.EndPanning();
    return DefWindowProc(WM_CANCELMODE, wParam, lParam);
}

LRESULT CPresentFrame::OnCaptureChanged(WPARAM wParam, LPARAM lParam)
{
    m_pointer.EndPanning();
    return DefWindowProc(WM_CAPTURECHANGED, wParam, lParam);
}

LRESULT CPresentFrame::OnMiddleButtonDown(WPARAM keys, LPARAM)
{
    ShowOverlay((keys & MK_SHIFT) != 0);
    return 0;
}

LRESULT CPresentFrame::OnMiddleButtonUp(WPARAM, LPARAM)
{
    HideOverlay();
    return 0;
}

LRESULT CPresentFrame::OnLeftButtonDoubleClick(WPARAM, LPARAM)
{
    // Several panes give way to the current one and come back; one item ends the view.
    ::KillTimer(m_hWnd, CPresentPointer::kClickTimer);
    if (!m_player.IsSlideshow())
        m_player.SinglePaneToggle();
    return 0;
}

LRESULT CPresentFrame::OnMouseWheelMessage(WPARAM wParam, LPARAM)
{
    m_pointer.OnWheel(wParam);
    if (m_pad)
        m_pad->UpdateInfo();
    return 0;
}

LRESULT CPresentFrame::OnCloseMessage(WPARAM wParam, LPARAM lParam)
{
    if (m_inSaver) // the saver's own window procedure decides
        return DefWindowProc(WM_CLOSE, wParam, lParam);
    DestroyWindow();
    return 0;
}

LRESULT CPresentFrame::OnDestroyMessage(WPARAM wParam, LPARAM lParam)
{
    m_player.Stop(TRUE);
    if (m_inSaver)
        return DefWindowProc(WM_DESTROY, wParam, lParam);
    m_pad = nullptr; // the pad goes with its parent
    if (!m_player.IsSlideshow())
        if (auto* grid = dynamic_cast<CMosaicDoc*>(m_player.GetDocument())) {
            // The grid selects the row shown last and takes its files back.
            FullScreenReturn back { m_player.GetLastShownIndex(), m_returnParam };
            grid->Notify(nullptr, kHintFullScreenReturn, reinterpret_cast<DWORD_PTR>(&back));
        }
    {
        std::lock_guard<std::mutex> guard(g_activeLock);
        if (g_active == this)
            g_active = nullptr;
    }
    // The window that started the show takes the focus back.
    if (m_owner && ::IsWindow(m_owner))
        ::SetForegroundWindow(m_owner);
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}
