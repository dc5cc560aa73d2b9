// slideshow/presentation/present_frame.cpp
//
// The presentation's window and its pad (present_frame.h).
#include "slideshow/presentation/present_frame.h"

#include "slideshow/player/sound_player.h"

#include "album/mosaic_document.h"
#include "core/options.h"
#include "mosaic/mosaic_commands.h"

#include "platform/media/media.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

// The running presentation; guarded by g_activeLock, which a start holds from its check to
// the window's creation so that two threads never start two shows.
std::mutex g_activeLock;
CPresentFrame* g_active = nullptr;

struct PadButton {
    UINT id;
    const char* text;
};
// The slideshow pad: file information, captions, sound; begin, previous, pause, next, end;
// exit. The full-screen view has no pause, begin or end.
constexpr PadButton kSlideshowButtons[] = { { ID_PRESENT_FILE_INFO, "Info" },
    { ID_PRESENT_CAPTIONS, "Captions" }, { ID_PRESENT_SOUND, "Sound" }, { ID_PRESENT_BEGIN, "|<" },
    { ID_PRESENT_PREVIOUS, "<" }, { ID_PRESENT_PAUSE, "Pause" }, { ID_PRESENT_NEXT, ">" },
    { ID_PRESENT_END, ">|" }, { ID_PRESENT_EXIT, "Exit" } };
constexpr PadButton kViewButtons[] = { { ID_PRESENT_FILE_INFO, "Info" },
    { ID_PRESENT_PREVIOUS, "<" }, { ID_PRESENT_NEXT, ">" }, { ID_PRESENT_EXIT, "Exit" } };
constexpr LONG kButtonWidth = 64;

} // namespace

// ---- CPresentPad -------------------------------------------------------------------------------

BOOL CPresentPad::CreatePad(HWND parent, const RECT& rect, BOOL slideshow)
{
    LPCTSTR windowClass = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW),
        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    if (!CreateEx(0, windowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, parent, nullptr)) {
        return FALSE;
    }
    const PadButton* buttons = slideshow ? kSlideshowButtons : kViewButtons;
    const size_t count = slideshow ? std::size(kSlideshowButtons) : std::size(kViewButtons);
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    LONG x = width - static_cast<LONG>(count) * (kButtonWidth + 2) - 4;
    m_info = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 8, 4,
        std::max<LONG>(x - 16, 40), height - 8, m_hWnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PAD_INFO)), nullptr, nullptr);
    for (size_t i = 0; i < count; ++i) {
        HWND button = CreateWindowEx(0, "BUTTON", buttons[i].text,
            WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 4, kButtonWidth, height - 8, m_hWnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].id)), nullptr, nullptr);
        if (buttons[i].id == ID_PRESENT_PAUSE)
            m_pause = button;
        x += kButtonWidth + 2;
    }
    UpdateInfo();
    return TRUE;
}

void CPresentPad::UpdateInfo()
{
    if (!m_hWnd)
        return;
    const CSlideShowPlayer& player = m_frame.GetPlayer();
    if (m_info)
        ::SetWindowText(m_info, player.GetInfoText());
    if (m_pause)
        ::SetWindowText(m_pause, player.IsPaused() ? "Resume" : "Pause");
}

LRESULT CPresentPad::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The buttons' commands are the frame's; the keys go back to it too.
        m_frame.OnCommandId(LOWORD(wParam));
        if (m_frame.m_hWnd && ::IsWindow(m_frame.m_hWnd))
            ::SetFocus(m_frame.m_hWnd);
        return 0;
    case WM_KEYDOWN:
        return ::SendMessage(m_frame.m_hWnd, message, wParam, lParam);
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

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
    const CStringArray* music, const CSlideShowProfile* profile, int start, CCorvaDoc* document)
{
    (void)isAlbum;
    CSlideShowProfile copy(FALSE);
    if (profile)
        copy = *profile;
    else
        copy.Reset(TRUE);
    copy.padAtBottom = g_PadPosition;
    copy.padAlways = copy.fullScreenView ? g_PadAlways : 1;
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
    frame->m_player.Init(frame->m_hWnd, items, music, &copy, start, document);
    if (copy.controlPad || copy.fullScreenView) {
        const LONG padHeight = CPresentPad::Height();
        const RECT padRect = copy.padAtBottom == 1 ? RECT { 0, height - padHeight, width, height }
                                                   : RECT { 0, 0, width, padHeight };
        auto* pad = new CPresentPad(*frame);
        if (pad->CreatePad(frame->m_hWnd, padRect, frame->m_player.IsSlideshow()))
            frame->m_pad = pad;
        else
            delete pad;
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
    if (!frame->SubclassWindow(window)) {
        delete frame;
        return nullptr;
    }
    frame->m_holder = holder;
    if (holder)
        *holder = frame;
    frame->m_player.Init(window, items, music, &copy, 0, document);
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

BOOL CPresentFrame::StartFullScreen(
    HWND owner, BOOL isAlbum, const CPtrArray& items, int start, CCorvaDoc* document, DWORD param)
{
    CSlideShowProfile profile(TRUE);
    profile.fullScreenView = 1;
    profile.sequentialOrder = 1;
    profile.loop = 0;
    profile.playMusic = 0;
    profile.playItemSounds = 0;
    profile.settings.showCaptions = 0;
    if (!StartShow(owner, isAlbum, items, nullptr, &profile, start, document))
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
    if (m_pad && m_pad->m_hWnd) {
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

void CPresentFrame::OnPaintEffect()
{
    if (m_player.IsStopped() || !m_hWnd)
        return;
    const RECT rect = GetShowRect();
    HDC dc = ::GetDC(m_hWnd);
    m_painter.PaintSlide(dc, rect, [this] { return EffectStatus(); });
    ::ReleaseDC(m_hWnd, dc);
    if (m_pad)
        m_pad->UpdateInfo();
    m_player.StartDelayTimer();
}

void CPresentFrame::OnCommandId(UINT id)
{
    switch (id) {
    case ID_PRESENT_NEXT:
        m_player.GoNext();
        break;
    case ID_PRESENT_PREVIOUS:
        m_player.GoPrevious();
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
        m_player.ToggleCaptions();
        ::PostMessage(m_hWnd, SlideshowPaintEffectMessage(), 0, 0);
        break;
    case ID_PRESENT_FILE_INFO:
        m_player.ToggleFileInfo();
        ::PostMessage(m_hWnd, SlideshowPaintEffectMessage(), 0, 0);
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
        OnPaintEffect();
        return 0;
    }
    if (message == SlideshowImageChangedMessage()) {
        if (m_pad)
            m_pad->UpdateInfo();
        return 0;
    }
    if (message == MM_MCINOTIFY || message == slideshow_sound::KdxDsSoundMessage()) {
        m_player.OnSoundNotify(message, wParam, lParam);
        return 0;
    }
    // On a screen saver's window, input is the saver's: it ends the saver.
    if (m_inSaver
        && (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN
            || message == WM_MOUSEWHEEL || message == WM_COMMAND))
        return CWnd::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps {};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (dc)
            m_painter.PaintPlain(dc, GetShowRect());
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_TIMER:
        m_player.OnTimer(wParam);
        return 0;
    case WM_KEYDOWN:
        m_player.OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        m_player.GoNext();
        return 0;
    case WM_RBUTTONDOWN:
        m_player.GoPrevious();
        return 0;
    case WM_MOUSEWHEEL:
        m_player.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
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
