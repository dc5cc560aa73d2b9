// slideshow/presentation/present_frame.cpp
//
// The presentation's window (present_frame.h); its pad is present_pad.cpp's.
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

// The commands whose entries and buttons show a state (GetCommandState).
constexpr UINT kStatefulCommands[] = { ID_PRESENT_NEXT, ID_PRESENT_PREVIOUS, ID_PRESENT_NEXT_PAGE,
    ID_PRESENT_PREVIOUS_PAGE, ID_PRESENT_NEXT_SCREEN, ID_PRESENT_PREVIOUS_SCREEN,
    ID_PRESENT_IMAGE_SHIFT, ID_PRESENT_ZOOM_BEST_FIT, ID_PRESENT_ZOOM_ACTUAL, ID_PRESENT_ZOOM_100,
    ID_PRESENT_ZOOM_FIT_WIDTH, ID_PRESENT_ZOOM_FIT_HEIGHT, ID_PRESENT_ZOOM_25, ID_PRESENT_ZOOM_50,
    ID_PRESENT_ZOOM_75, ID_PRESENT_ZOOM_200, ID_PRESENT_ZOOM_400, ID_PRESENT_ZOOM_800,
    ID_PRESENT_ZOOM_CUSTOM, ID_PRESENT_ZOOM_IN, ID_PRESENT_ZOOM_OUT, ID_PRESENT_ROTATE_RIGHT,
    ID_PRESENT_ROTATE_LEFT, ID_PRESENT_ROTATE_180, ID_PRESENT_USE_EFFECTS, ID_PRESENT_FS_FILE_INFO,
    ID_PRESENT_ATTACHED_DATA, ID_PRESENT_RESAMPLING, ID_PRESENT_PLAY_SOUND, ID_PRESENT_PLAY_MOVIE,
    ID_PRESENT_BOOKMARK, ID_PRESENT_PAUSE, ID_PRESENT_BEGIN, ID_PRESENT_END, ID_PRESENT_SOUND,
    ID_PRESENT_FILE_INFO, ID_PRESENT_CAPTIONS };
constexpr UINT_PTR kClickTimer = 334; // a click waiting to tell itself from a double click

// The full-screen view's zoom commands and the zoom each sets.
struct ZoomCommand {
    UINT id;
    int zoom;
};
constexpr ZoomCommand kZoomCommands[] = { { ID_PRESENT_ZOOM_ACTUAL, 100 },
    { ID_PRESENT_ZOOM_100, 100 }, { ID_PRESENT_ZOOM_FIT_WIDTH, CImageZoom::kFitWidth },
    { ID_PRESENT_ZOOM_FIT_HEIGHT, CImageZoom::kFitHeight }, { ID_PRESENT_ZOOM_25, 25 },
    { ID_PRESENT_ZOOM_50, 50 }, { ID_PRESENT_ZOOM_75, 75 }, { ID_PRESENT_ZOOM_200, 200 },
    { ID_PRESENT_ZOOM_400, 400 }, { ID_PRESENT_ZOOM_800, 800 } };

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

// The full-screen view's context menu, the caller's to destroy; null when it cannot be made.
HMENU LoadViewMenu()
{
    CWinApp* app = AfxGetApp();
    const HINSTANCE module = app ? app->m_hInstance : nullptr;
    RegisterPresentationMenus(module);
    return ::LoadMenu(module, MAKEINTRESOURCE(IDR_PRESENT_CONTEXT_MENU));
}

// The popup of menu whose text is text; null when there is none.
HMENU FindPopupByText(HMENU menu, const char* text)
{
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        char item[64] = {};
        GetMenuString(menu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
        if (strcmp(item, text) == 0)
            return GetSubMenu(menu, i);
    }
    return nullptr;
}

BOOL ControlHeld()
{
    return GetKeyState(VK_CONTROL) < 0;
}

// A rubber band that never leaves its bounds (the picture on show) while it is drawn.
class CBoundedTracker : public CRectTracker {
public:
    explicit CBoundedTracker(const RECT& bounds)
        : CRectTracker(&bounds, dottedLine)
        , m_bounds(bounds)
    {
    }
    void AdjustRect(int handle, LPRECT rect) override
    {
        CRectTracker::AdjustRect(handle, rect);
        rect->left = std::clamp(rect->left, m_bounds.left, m_bounds.right);
        rect->right = std::clamp(rect->right, m_bounds.left, m_bounds.right);
        rect->top = std::clamp(rect->top, m_bounds.top, m_bounds.bottom);
        rect->bottom = std::clamp(rect->bottom, m_bounds.top, m_bounds.bottom);
    }

private:
    RECT m_bounds;
};

} // namespace

// ---- CPresentFrame -----------------------------------------------------------------------------

CPresentFrame::CPresentFrame() = default;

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

void CPresentFrame::OnZoomCommand(UINT id)
{
    CPaneImage* pane = m_player.GetCurrentPaneImage();
    if (m_player.IsSlideshow() || !pane || !pane->GetDisplayBitmap())
        return;
    const RECT cell = GetPaneRect(m_player.GetCurrentPane());
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    if (id == ID_PRESENT_ZOOM_BEST_FIT) {
        pane->SetZoom(
            pane->GetZoomSetting() != CImageZoom::kBestFit ? CImageZoom::kBestFit : 100, client);
    } else if (id == ID_PRESENT_ZOOM_IN) {
        pane->ZoomIn(client);
    } else if (id == ID_PRESENT_ZOOM_OUT) {
        pane->ZoomOut(client);
    } else if (id == ID_PRESENT_ZOOM_CUSTOM) {
        // The dialog starts at the zoom the picture is drawn at; Cancel changes nothing.
        const int percent = ZoomCustomDialog(this, pane->GetZoomPercent(client));
        if (percent > 0)
            pane->SetZoom(percent, client);
    } else {
        for (const ZoomCommand& command : kZoomCommands)
            if (command.id == id)
                pane->SetZoom(command.zoom, client);
    }
    RepaintCurrentPane();
}

BOOL CPresentFrame::OnViewKey(UINT key)
{
    const BOOL control = ControlHeld();
    CPaneImage* pane = m_player.GetCurrentPaneImage();
    const RECT cell = GetPaneRect(m_player.GetCurrentPane());
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    switch (key) {
    case VK_PRIOR:
        m_player.PreviousScreen();
        return TRUE;
    case VK_NEXT:
        m_player.NextScreen();
        return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
        if (!control)
            return FALSE;
        if (key == VK_LEFT)
            m_player.PreviousPage();
        else
            m_player.NextPage();
        return TRUE;
    case '1':
    case '2':
    case '4':
    case '6':
    case '9':
        if (!control)
            return FALSE;
        SetPaneCount(static_cast<int>(key - '0'));
        return TRUE;
    case 'I':
    case 'O':
        if (!control)
            return FALSE;
        m_player.RotateView(key == 'I' ? -90 : 90);
        return TRUE;
    case 'L':
    case 'R':
        if (!control)
            return FALSE;
        RotateImageFile(key == 'L' ? -90 : 90);
        return TRUE;
    case 'Q':
    case VK_F4:
        if (!control)
            return FALSE;
        ToggleBookmark();
        return TRUE;
    case 'C':
    case 'E':
        if (control)
            return FALSE;
        ShowOverlay(key == 'E');
        return TRUE;
    case VK_MULTIPLY:
        if (pane)
            pane->SetZoom(CImageZoom::kBestFit, client);
        break;
    case VK_ADD:
    case VK_SUBTRACT:
        if (pane)
            pane->ZoomStep(key == VK_ADD, client);
        break;
    case VK_DIVIDE:
        if (control) {
            m_player.RotateView(90);
            return TRUE;
        }
        if (pane)
            pane->SetZoom(100, client);
        break;
    default:
        return FALSE;
    }
    RepaintCurrentPane();
    return TRUE;
}

void CPresentFrame::OnLeftButtonDown(POINT point)
{
    if (m_player.IsSlideshow()) {
        m_player.GoNext();
        return;
    }
    const int index = PaneFromPoint(point);
    // A click on an empty pane does nothing; else the pane becomes the current one.
    if (index < 0 || !m_player.SetCurrentPane(index))
        return;
    const CPaneImage* pane = m_player.GetCurrentPaneImage();
    const RECT cell = GetPaneRect(index);
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    if (pane->Exceeds(client) && !ControlHeld()) {
        // A picture larger than its pane is dragged around; a click without a drag moves on.
        RemoveZoomTracker();
        m_panning = TRUE;
        m_panMoved = FALSE;
        m_panFrom = point;
        ::SetCapture(m_hWnd);
        ::SetCursor(LibraryCursor(kCursorHand));
        return;
    }
    if (!pane->Exceeds(client) && TrackZoomRect(point, index))
        return;
    PlainClick();
}

const CRectTracker* CPresentFrame::GetZoomTracker()
{
    const CPaneImage* pane = m_player.GetPane(m_zoomPane);
    if (m_zoomTracker && (!pane || pane->GetVersion() != m_zoomVersion || m_player.IsStopped()))
        RemoveZoomTracker();
    return m_zoomTracker.get();
}

void CPresentFrame::RemoveZoomTracker()
{
    if (!m_zoomTracker)
        return;
    m_zoomTracker.reset();
    m_zoomPane = -1;
    const RECT show = GetShowRect();
    ::InvalidateRect(m_hWnd, &show, FALSE);
}

BOOL CPresentFrame::TrackZoomRect(POINT point, int index)
{
    CPaneImage* pane = m_player.GetPane(index);
    const RECT cell = GetPaneRect(index);
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    RECT image = pane ? pane->GetImageRect(client) : RECT {};
    OffsetRect(&image, cell.left, cell.top);
    IntersectRect(&image, &image, &cell);
    const CRectTracker* kept = GetZoomTracker();
    const BOOL existed = kept && m_zoomPane == index;
    const RECT before = existed ? kept->m_rect : RECT {};
    if (!PtInRect(&image, point)) {
        RemoveZoomTracker();
        return TRUE;
    }
    auto tracker = std::make_unique<CBoundedTracker>(image);
    if (tracker->TrackRubberBand(this, point, TRUE)) {
        // Drawn backwards or upwards, it is the same rectangle.
        RECT& drawn = tracker->m_rect;
        if (drawn.left > drawn.right)
            std::swap(drawn.left, drawn.right);
        if (drawn.top > drawn.bottom)
            std::swap(drawn.top, drawn.bottom);
        RemoveZoomTracker();
        m_zoomTracker = std::move(tracker);
        m_zoomPane = index;
        m_zoomVersion = pane->GetVersion();
        const RECT show = GetShowRect();
        ::InvalidateRect(m_hWnd, &show, FALSE);
        return TRUE;
    }
    // A click: the rectangle goes, and a click inside it zooms to it first.
    RemoveZoomTracker();
    if (!existed)
        return FALSE;
    if (PtInRect(&before, point)) {
        RECT inCell = before;
        OffsetRect(&inCell, -cell.left, -cell.top);
        pane->ZoomToRect(inCell, client);
        RepaintCurrentPane();
    }
    return TRUE;
}

void CPresentFrame::PlainClick()
{
    // Where a double click closes the view, a click moves on only when no second click
    // follows it in the double-click time.
    if (g_FSCloseOnDblClk)
        ::SetTimer(m_hWnd, kClickTimer, GetDoubleClickTime(), nullptr);
    else if (m_player.GetPaneCount() == 1)
        m_player.GoNext();
}

void CPresentFrame::OnRightButtonDown(POINT point)
{
    if (m_player.IsSlideshow()) {
        if (m_player.CanGoBack())
            m_player.GoPrevious();
        return;
    }
    RemoveZoomTracker();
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

CPresentFrame::CommandState CPresentFrame::GetCommandState(UINT id) const
{
    CommandState state;
    const auto enable = [&state](BOOL on) {
        state.enables = TRUE;
        state.enabled = on ? TRUE : FALSE;
    };
    const auto check = [&state](BOOL on) {
        state.checks = TRUE;
        state.checked = on ? TRUE : FALSE;
    };
    const CImageItem* item = m_player.GetCurrentItem();
    const CPaneImage* pane = m_player.GetCurrentPaneImage();
    const int zoom = pane ? pane->GetZoomSetting() : 0;
    const BOOL slideshow = m_player.IsSlideshow();
    const CSlideShowProfile& profile = m_player.GetProfile();
    switch (id) {
    case ID_PRESENT_NEXT:
    case ID_PRESENT_NEXT_SCREEN:
        enable(m_player.CanGoNext());
        break;
    case ID_PRESENT_PREVIOUS:
    case ID_PRESENT_PREVIOUS_SCREEN:
        enable(m_player.CanGoBack());
        break;
    case ID_PRESENT_NEXT_PAGE:
        enable(m_player.HasNextPage());
        break;
    case ID_PRESENT_PREVIOUS_PAGE:
        enable(m_player.HasPreviousPage());
        break;
    case ID_PRESENT_IMAGE_SHIFT:
        enable(m_player.GetPaneCount() > 1);
        check(!m_player.IsImageShift());
        break;
    case ID_PRESENT_ZOOM_BEST_FIT:
        check(zoom == CImageZoom::kBestFit);
        break;
    case ID_PRESENT_ZOOM_CUSTOM: {
        BOOL listed = zoom == CImageZoom::kBestFit;
        for (const ZoomCommand& command : kZoomCommands)
            listed = listed || zoom == command.zoom;
        check(!listed);
        break;
    }
    case ID_PRESENT_ZOOM_IN:
        enable(zoom != CPaneImage::kMaxZoom);
        break;
    case ID_PRESENT_ZOOM_OUT:
        enable(zoom != 1);
        break;
    case ID_PRESENT_ROTATE_RIGHT:
    case ID_PRESENT_ROTATE_LEFT:
    case ID_PRESENT_ROTATE_180:
        enable(item
            && (CheckRotateInPlace(&item->m_fileInfo, nullptr) == 0
                || item->m_fileInfo.format == 0));
        break;
    case ID_PRESENT_USE_EFFECTS:
        check(m_player.ImageAdjustmentsOn());
        break;
    case ID_PRESENT_FS_FILE_INFO:
        check(g_FullScreenFileInfo != 0);
        break;
    case ID_PRESENT_ATTACHED_DATA:
        check(profile.settings.showCaptions != 0);
        break;
    case ID_PRESENT_RESAMPLING:
        check(g_ResampleInFullScreen != 0);
        break;
    case ID_PRESENT_PLAY_SOUND: {
        // A playing sound can always be stopped.
        const BOOL sounding = m_player.IsItemSoundPlaying();
        enable(sounding || m_player.HasItemSound());
        check(sounding);
        break;
    }
    case ID_PRESENT_PLAY_MOVIE:
        enable(m_player.IsMovie());
        check(m_player.IsMovieOn());
        break;
    case ID_PRESENT_BOOKMARK:
        check(item && item->m_bookmark != 0);
        break;
    // The slideshow pad's.
    case ID_PRESENT_PAUSE:
        enable(slideshow);
        check(slideshow && m_player.IsPaused());
        break;
    case ID_PRESENT_BEGIN:
        enable(slideshow && m_player.CanGoBack());
        break;
    case ID_PRESENT_END:
        enable(slideshow && profile.sequentialOrder && m_player.CanGoNext());
        break;
    case ID_PRESENT_SOUND:
        enable(slideshow);
        check(m_player.SoundOn());
        break;
    case ID_PRESENT_FILE_INFO:
        check(m_player.FileInfoOn());
        break;
    case ID_PRESENT_CAPTIONS:
        // A show without captions has none to switch on.
        enable(profile.settings.showCaptions != 0);
        check(profile.settings.showCaptions && m_player.CaptionsOn());
        break;
    default:
        for (const ZoomCommand& command : kZoomCommands)
            if (id == command.id)
                check(zoom == command.zoom);
        break;
    }
    return state;
}

BOOL CPresentFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra && !pHandlerInfo) {
        auto* update = static_cast<CCmdUI*>(pExtra);
        const CommandState state = GetCommandState(nID);
        update->Enable(state.enabled);
        update->SetCheck(state.checked ? 1 : 0);
        return TRUE;
    }
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CPresentFrame::ShowContextMenu(POINT point)
{
    CImageItem* item = m_player.GetCurrentItem();
    HMENU menu = LoadViewMenu();
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    if (!popup || !item) {
        if (menu)
            ::DestroyMenu(menu);
        return FALSE;
    }
    // The menu is headed by the file's name; the entries show the commands' states.
    const int slash = item->m_path.ReverseFind('/');
    const CString name = slash >= 0 ? item->m_path.Mid(slash + 1) : item->m_path;
    ::ModifyMenu(popup, 57601, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 57601, name);
    for (const UINT id : kStatefulCommands) {
        const CommandState state = GetCommandState(id);
        if (state.enables)
            ::EnableMenuItem(popup, id, MF_BYCOMMAND | (state.enabled ? MF_ENABLED : MF_GRAYED));
        if (state.checks)
            ::CheckMenuItem(popup, id, MF_BYCOMMAND | (state.checked ? MF_CHECKED : MF_UNCHECKED));
    }
    FillTransferMenus(popup);
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    ::TrackPopupMenu(
        popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
    return TRUE;
}

void CPresentFrame::PointerMoved(POINT screen, BOOL press, BOOL overSlides)
{
    const POINT last = m_player.GetLastCursorPos();
    if (!press && screen.x == last.x && screen.y == last.y)
        return;
    m_player.SetLastCursorPos(screen);
    m_player.ShowMouseCursor(TRUE);
    if (overSlides)
        m_player.TrackMouseHover(m_hWnd);
}

BOOL CPresentFrame::OnSetCursor(HWND window, UINT hit, UINT mouseMessage)
{
    // The pad's band has no slides to rest over, but a mouse moved there is seen all the same.
    if (window != m_hWnd && mouseMessage == WM_MOUSEMOVE) {
        POINT at {};
        ::GetCursorPos(&at);
        PointerMoved(at, FALSE, FALSE);
    }
    if (window != m_hWnd || hit != HTCLIENT)
        return FALSE;
    if (m_panning) {
        ::SetCursor(LibraryCursor(kCursorHand));
        return TRUE;
    }
    if (const CRectTracker* tracker = GetZoomTracker()) {
        POINT at {};
        ::GetCursorPos(&at);
        ::ScreenToClient(m_hWnd, &at);
        if (PtInRect(&tracker->m_rect, at)) {
            ::SetCursor(LibraryCursor(kCursorZoom));
            return TRUE;
        }
    }
    // While the pointer is gone no cursor is chosen for it.
    return m_player.KeepsCursorHidden();
}

void CPresentFrame::OnMouseMove(POINT point)
{
    if (!m_panning) {
        CheckPadHover(point);
        return;
    }
    CPaneImage* pane = m_player.GetCurrentPaneImage();
    if (!pane)
        return;
    const RECT cell = GetPaneRect(m_player.GetCurrentPane());
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    // The picture follows the cursor.
    if (pane->Scroll(m_panFrom.x - point.x, m_panFrom.y - point.y, client)) {
        m_panMoved = TRUE;
        RepaintCurrentPane();
    }
    m_panFrom = point;
}

void CPresentFrame::OnLeftButtonUp()
{
    if (!m_panning)
        return;
    EndPanning();
    if (!m_panMoved)
        PlainClick();
}

void CPresentFrame::EndPanning()
{
    if (!m_panning)
        return;
    m_panning = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The hand goes with the button, not with the next move.
    ::SendMessage(
        m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void CPresentFrame::OnWheel(WPARAM wParam)
{
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    const WORD keys = LOWORD(wParam);
    CPaneImage* pane = m_player.GetCurrentPaneImage();
    if (m_player.IsSlideshow() || !pane || !pane->GetDisplayBitmap()) {
        m_player.OnMouseWheel(delta);
        return;
    }
    const RECT cell = GetPaneRect(m_player.GetCurrentPane());
    const RECT client { 0, 0, cell.right - cell.left, cell.bottom - cell.top };
    if (keys & MK_CONTROL) {
        // Toward the user enlarges.
        pane->ZoomStep(delta < 0, client);
        RepaintCurrentPane();
    } else if (keys & MK_SHIFT) {
        if (delta < 0)
            m_player.NextScreen();
        else
            m_player.PreviousScreen();
    } else if (pane->Exceeds(client)) {
        // A picture larger than its pane keeps the wheel: it scrolls.
        if (pane->Scroll(0, -delta, client))
            RepaintCurrentPane();
    } else {
        m_player.OnMouseWheel(delta);
    }
}

void CPresentFrame::RotateImageFile(int angle)
{
    CImageItem* item = m_player.GetCurrentItem();
    if (!m_player.GetDocument() || !item)
        return;
    const CString path = ResolveShowPath(m_player.GetDocument(), item);
    // An item that was never described is described now: the check needs the format.
    if (item->m_fileInfo.format == 0 && GetImageFileInfo(path, &item->m_fileInfo) <= 0)
        return;
    if (CheckRotateInPlace(&item->m_fileInfo, nullptr) != 0)
        return;
    if (::RotateImageFile(m_hWnd, path, angle, &item->m_fileInfo) != 0)
        return;
    // The file changed under the item: its description and picture are read again.
    item->m_fileInfo.Clear();
    GetImageFileInfo(path, &item->m_fileInfo);
    m_player.ReloadCurrent();
}

void CPresentFrame::ToggleBookmark()
{
    CImageItem* item = m_player.GetCurrentItem();
    CCorvaDoc* document = m_player.GetDocument();
    if (!document || !item)
        return;
    item->m_bookmark = item->m_bookmark ? 0 : 1;
    // The document's own item takes the mark and keeps it.
    document->UpdateItem(item, nullptr, kUpdateFields);
    RepaintCurrentPane();
}

void CPresentFrame::DeleteCurrentFile()
{
    CImageItem* item = m_player.GetCurrentItem();
    CCorvaDoc* document = m_player.GetDocument();
    if (!document || !item)
        return;
    const CString path = ResolveShowPath(document, item);
    // A file the shell was told to keep stays in the show (RemoveItem looks).
    if (m_player.DeleteCurrentFile(path))
        m_player.RemoveItem(path, document->IsAlbum() ? document->GetPathName() : CString());
}

void CPresentFrame::FillTransferMenus(HMENU popup)
{
    FillRecentMenu(kRecentCopyFolders, ::GetSubMenu(popup, kPresentCopyToPosition));
    FillRecentMenu(kRecentMoveFolders, ::GetSubMenu(popup, kPresentMoveToPosition));
    FillLinkToAlbumMenu(::GetSubMenu(popup, kPresentLinkToPosition), m_linkCommands);
}

void CPresentFrame::ShowTransferPopup(int position)
{
    if (!m_player.GetCurrentItem() || !m_player.GetDocument())
        return;
    HMENU menu = LoadViewMenu();
    if (!menu)
        return;
    if (HMENU popup = ::GetSubMenu(menu, 0)) {
        FillTransferMenus(popup);
        POINT cursor {};
        ::GetCursorPos(&cursor);
        if (HMENU submenu = ::GetSubMenu(popup, position))
            ::TrackPopupMenu(
                submenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    }
    ::DestroyMenu(menu);
}

void CPresentFrame::ShowDropDownMenu(UINT id)
{
    CWinApp* app = AfxGetApp();
    const HINSTANCE module = app ? app->m_hInstance : nullptr;
    HMENU menu = nullptr, popup = nullptr;
    if (id == ID_PRESENT_ROTATE_RIGHT) {
        // The three turns of the file.
        RegisterFrameMenus(module);
        menu = ::LoadMenu(module, MAKEINTRESOURCE(IDR_ROTATE_DROPDOWN_MENU));
        popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    } else if (id == ID_PRESENT_ZOOM_OUT) {
        // The zoom steps, as the image window offers them.
        RegisterImageViewMenus(module);
        menu = ::LoadMenu(module, MAKEINTRESOURCE(IDR_IMAGE_VIEW_SINGLE));
        popup = FindPopupByText(menu ? ::GetSubMenu(menu, 0) : nullptr, "&Zoom");
    }
    if (popup) {
        POINT cursor {};
        ::GetCursorPos(&cursor);
        ::TrackPopupMenu(
            popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    }
    if (menu)
        ::DestroyMenu(menu);
}

void CPresentFrame::TransferCurrentItem(UINT id)
{
    CImageItem* item = m_player.GetCurrentItem();
    CCorvaDoc* document = m_player.GetDocument();
    if (!document || !item)
        return;
    m_player.CloseItemSound();
    const CString path = ResolveShowPath(document, item);
    CPtrArray items;
    items.Add(ComPtr<CImageItem>(item).Detach()); // the list's reference
    if (id >= ID_COPY_TO_FIRST && id <= ID_COPY_TO_BROWSE) {
        CopyItemsToRecentFolder(m_hWnd, items, document, id);
    } else if (id >= ID_MOVE_TO_FIRST && id <= ID_MOVE_TO_BROWSE) {
        // The item leaves the show with its file; a move refused or cancelled keeps both.
        if (!MoveItemsToRecentFolder(m_hWnd, items, document, id)
            && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
            m_player.RemoveItem(path, nullptr);
    } else {
        LinkDocumentItemsToAlbum(m_hWnd, document, m_linkCommands, items, id);
        ReleaseItems(items);
    }
}

void CPresentFrame::OnCommandId(UINT id)
{
    const BOOL transfer = (id >= ID_COPY_TO_FIRST && id <= ID_COPY_TO_BROWSE)
        || (id >= ID_MOVE_TO_FIRST && id <= ID_MOVE_TO_BROWSE)
        || (id >= ID_LINK_TO_FIRST && id <= ID_LINK_TO_LAST) || id == ID_LINK_TO_PARKING;
    if (transfer) {
        TransferCurrentItem(id);
        if (m_pad)
            m_pad->UpdateInfo();
        return;
    }
    switch (id) {
    case ID_PRESENT_NEXT:
        WithPadHidden([this] { m_player.GoNext(); });
        break;
    case ID_PRESENT_NEXT_PAGE:
        WithPadHidden([this] { m_player.NextPage(); });
        break;
    case ID_PRESENT_PREVIOUS_PAGE:
        WithPadHidden([this] { m_player.PreviousPage(); });
        break;
    case ID_PRESENT_NEXT_SCREEN:
        m_player.NextScreen();
        break;
    case ID_PRESENT_PREVIOUS_SCREEN:
        m_player.PreviousScreen();
        break;
    case ID_PRESENT_IMAGE_SHIFT:
        m_player.ToggleImageShift();
        break;
    case ID_PRESENT_USE_EFFECTS:
        m_player.ToggleImageAdjustments();
        break;
    case ID_PRESENT_ZOOM_BEST_FIT:
    case ID_PRESENT_ZOOM_ACTUAL:
    case ID_PRESENT_ZOOM_100:
    case ID_PRESENT_ZOOM_FIT_WIDTH:
    case ID_PRESENT_ZOOM_FIT_HEIGHT:
    case ID_PRESENT_ZOOM_25:
    case ID_PRESENT_ZOOM_50:
    case ID_PRESENT_ZOOM_75:
    case ID_PRESENT_ZOOM_200:
    case ID_PRESENT_ZOOM_400:
    case ID_PRESENT_ZOOM_800:
    case ID_PRESENT_ZOOM_IN:
    case ID_PRESENT_ZOOM_OUT:
    case ID_PRESENT_ZOOM_CUSTOM:
        OnZoomCommand(id);
        break;
    case ID_PRESENT_ROTATE_RIGHT:
        WithPadHidden([this] { RotateImageFile(90); });
        break;
    case ID_PRESENT_ROTATE_LEFT:
        WithPadHidden([this] { RotateImageFile(-90); });
        break;
    case ID_PRESENT_ROTATE_180:
        WithPadHidden([this] { RotateImageFile(180); });
        break;
    case ID_PRESENT_BOOKMARK:
        WithPadHidden([this] { ToggleBookmark(); });
        break;
    case ID_PRESENT_DELETE_FILE:
        DeleteCurrentFile();
        break;
    case ID_PRESENT_EFFECTS:
        if (m_player.GetDocument())
            WithPadHidden([this] { m_player.EditEffects(); });
        break;
    case ID_PRESENT_PROPERTIES:
        WithPadHidden([this] { m_player.ShowProperties(); }, FALSE);
        break;
    case ID_PRESENT_ATTACHED_DATA:
    case ID_PRESENT_RESAMPLING:
    case ID_PRESENT_FS_FILE_INFO:
        WithPadHidden([this, id] {
            if (id == ID_PRESENT_ATTACHED_DATA)
                m_player.ToggleAttachedData();
            else if (id == ID_PRESENT_RESAMPLING)
                m_player.ToggleResampling();
            else
                m_player.ToggleFullScreenFileInfo();
            // Every pane is composed again with the new setting.
            m_painter.Forget();
        });
        break;
    case ID_PRESENT_PLAY_SOUND:
        if (m_player.GetDocument())
            m_player.PlaySoundCommand();
        break;
    case ID_PRESENT_PLAY_MOVIE:
        // A screen brought on whole has no pane of its own to play a movie in.
        if (!m_player.IsWholeScreen())
            WithPadHidden([this] { m_player.ToggleMovie(GetPaneRect(m_player.GetCurrentPane())); });
        break;
    case ID_PRESENT_PAD_COPY_TO:
        ShowTransferPopup(kPresentCopyToPosition);
        break;
    case ID_PRESENT_PAD_MOVE_TO:
        ShowTransferPopup(kPresentMoveToPosition);
        break;
    case ID_PRESENT_PAD_LINK_TO:
        ShowTransferPopup(kPresentLinkToPosition);
        break;
    case ID_PRESENT_PREVIOUS:
        WithPadHidden([this] { m_player.GoPrevious(); });
        break;
    case ID_PRESENT_PAUSE:
        m_player.PauseCommand();
        break;
    case ID_PRESENT_EXIT:
        m_player.Stop(FALSE);
        break;
    case ID_PRESENT_BEGIN:
        m_player.GoToFirst();
        break;
    case ID_PRESENT_END:
        m_player.GoToLast();
        break;
    case ID_PRESENT_SOUND:
        m_player.ToggleSound();
        break;
    case ID_PRESENT_CAPTIONS:
    case ID_PRESENT_FILE_INFO:
        if (id == ID_PRESENT_CAPTIONS)
            m_player.ToggleCaptions();
        else
            m_player.ToggleFileInfo();
        // Every pane shows the change.
        m_painter.Forget();
        ::PostMessage(m_hWnd, SlideshowPaintEffectMessage(), kPaintAllPanes, 0);
        break;
    default:
        return;
    }
    if (m_pad)
        m_pad->UpdateInfo();
}

LRESULT CPresentFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SlideshowPaintEffectMessage()) {
        OnPaintEffect(wParam);
        return 0;
    }
    if (message == SlideshowImageChangedMessage()) {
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
    if (message == SlideshowPlayMovieMessage()) {
        OnCommandId(ID_PRESENT_PLAY_MOVIE);
        return 0;
    }
    if (message == WM_CORVA_MP_PLAYSTATECHANGE) {
        m_player.OnMoviePlayState(static_cast<long>(lParam));
        if (m_pad)
            m_pad->UpdateButtons();
        return 0;
    }
    if (message == WM_CORVA_MP_KEYDOWN) {
        // A key pressed in the movie is the show's.
        m_player.OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    }
    if (message == MM_MCINOTIFY || message == slideshow_sound::KdxDsSoundMessage()) {
        m_player.OnSoundNotify(message, wParam, lParam);
        if (m_pad)
            m_pad->UpdateButtons(); // a sound that ended is no longer checked
        return 0;
    }
    if (message == WM_IDLEUPDATECMDUI) {
        if (m_pad)
            m_pad->UpdateButtons();
        return 0;
    }
    // On a screen saver's window, input is the saver's: it ends the saver.
    if (m_inSaver
        && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_LBUTTONDOWN
            || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_MOUSEMOVE
            || message == WM_MOUSEWHEEL || message == WM_COMMAND))
        return CWnd::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps {};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (dc) {
            m_painter.PaintPlain(dc, GetShowRect());
            DrawSelection(dc);
            if (const CRectTracker* tracker = GetZoomTracker())
                tracker->Draw(dc);
        }
        ::EndPaint(m_hWnd, &ps);
        RedrawPadOver(ps.rcPaint);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kClickTimer) {
            ::KillTimer(m_hWnd, kClickTimer);
            m_player.GoNext();
            return 0;
        }
        m_player.OnTimer(wParam);
        return 0;
    case WM_KEYDOWN:
        // Ctrl+S plays the current item's sound in the slideshow and the view alike.
        if (wParam == 'S' && ControlHeld())
            OnCommandId(ID_PRESENT_PLAY_SOUND);
        else if (wParam == VK_PAUSE || m_player.IsSlideshow()
            || !OnViewKey(static_cast<UINT>(wParam)))
            m_player.OnKeyDown(static_cast<UINT>(wParam));
        if (m_pad)
            m_pad->UpdateInfo();
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+Enter ends the show wherever the focus is: here, on the panes, as on the pad.
        if (wParam == VK_RETURN) {
            StopActiveShow();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE: {
        const POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        POINT screen = point;
        ::ClientToScreen(m_hWnd, &screen);
        PointerMoved(screen, message != WM_MOUSEMOVE, TRUE);
        if (message == WM_LBUTTONDOWN)
            OnLeftButtonDown(point);
        else if (message == WM_RBUTTONDOWN)
            OnRightButtonDown(point);
        else
            OnMouseMove(point);
        return 0;
    }
    case WM_MOUSEHOVER:
        m_player.ShowMouseCursor(FALSE);
        return 0;
    case WM_MOUSELEAVE:
        m_player.ShowMouseCursor(TRUE);
        return 0;
    case WM_SETCURSOR:
        if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam)))
            return TRUE;
        break;
    case WM_LBUTTONUP:
        OnLeftButtonUp();
        return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        EndPanning();
        break;
    case WM_KEYUP:
        if (wParam == 'C' || wParam == 'E')
            HideOverlay();
        return 0;
    case WM_MBUTTONDOWN:
        ShowOverlay((wParam & MK_SHIFT) != 0);
        return 0;
    case WM_MBUTTONUP:
        HideOverlay();
        return 0;
    case WM_LBUTTONDBLCLK:
        // Several panes give way to the current one and come back; one item ends the view.
        ::KillTimer(m_hWnd, kClickTimer);
        if (!m_player.IsSlideshow())
            m_player.SinglePaneToggle();
        return 0;
    case WM_MOUSEWHEEL:
        OnWheel(wParam);
        if (m_pad)
            m_pad->UpdateInfo();
        return 0;
    case WM_COMMAND:
        OnCommandId(LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        if (m_inSaver)
            break; // the saver's own window procedure decides
        DestroyWindow();
        return 0;
    case WM_DESTROY:
        m_player.Stop(TRUE);
        if (m_inSaver)
            break;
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
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
