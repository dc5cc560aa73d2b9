// player/windows/player_frame.cpp
//
// The player's frame window (see player_frame.h).
#include "player/windows/player_frame.h"

#include "player/windows/about_dialog.h"
#include "player/windows/option_pages.h"
#include "player/windows/player_bar_pictures.h"
#include "player/windows/player_master.h"

#include "player/engine/packaged_show.h"

#include "platform/ole/com_runtime.h"
#include "platform/win32/comctl/comctl.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// The status text of a slide: its place in the show, its file and its picture.
const char kStatusTemplate[]
    = "[<List.Current> of <List.Count>]  File: <Entity.File.Name> <Entity.File.SizeFmt> "
      "<Entity.File.ModifiedDate>  Image: <Entity.Image.FormatShort>, "
      "<Entity.Image.Width>x<Entity.Image.Height>, <Entity.Image.Bpp> bpp";

const UINT kStatusBarId = 0xE801;
const UINT kToolBarId = 0xE800;
const UINT kInfoLineId = 0xE802;
// How far beyond the bars' own height the mouse may go from the edge before on-demand bars
// leave.
const int kOnDemandMargin = 20;
// The information line's least width, and its gap from the screen's edge.
const int kInfoLineMinWidth = 100;
const int kInfoLineInset = 4;
// How long the cursor rests over a full-screen show before it hides.
const DWORD kCursorRestMs = 4000;
// SetFullScreen trades these bits for WS_POPUP and back as one group. Both directions must use the
// same set, or the window would come back with a different frame.
const DWORD kWindowedStyle
    = WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

} // namespace

// Failures are not reported here: a player or sound side that could not be made stays null, and
// Open refuses to run without them. The menu's commands are registered for state updates now; the
// tool bar's are added in CreateToolBar.
CPlayerFrame::CPlayerFrame()
{
    // GetWindowPlacement and SetWindowPlacement fail unless the length is filled in.
    m_placement.length = sizeof m_placement;
    CShowPlayer::Create(m_player.GetAddressOf());
    m_sound = CPlayerSoundSide::Create();
    CreateTokenRegistry(m_tokens.GetAddressOf());
    if (m_tokens && m_player)
        m_tokens->AddProvider(m_player.Get());
    for (size_t i = 0; i < kPlayerMenuCount; ++i)
        if (kPlayerMenu[i].id)
            UIAddCommand(kPlayerMenu[i].id, UPDUI_MENUPOPUP);
}

const IID IID_IFrameThread
    = { 0x00A51032, 0xB592, 0x4637, { 0x85, 0x82, 0x07, 0xF9, 0xA0, 0xFA, 0x9A, 0xD0 } };

// S_OK means only that the object was allocated. A frame whose player or sound side is missing is
// found out later, when Open returns FALSE.
HRESULT CreatePlayerFrame(CPlayerFrame** frame)
{
    if (!frame)
        return E_INVALIDARG;
    *frame = new (std::nothrow) CPlayerFrame();
    return *frame ? S_OK : E_OUTOFMEMORY;
}

// Covers a frame that was opened directly as well as one that had its own thread. What
// ReleaseThreadObjects, OnDestroy or WaitForThread already gave back is null by now and is
// skipped.
CPlayerFrame::~CPlayerFrame()
{
    if (IsWindow())
        DestroyWindow();
    if (m_tokens)
        m_tokens->Clear();
    if (m_accelerators)
        DestroyAcceleratorTable(m_accelerators);
    if (m_thread)
        CloseHandle(m_thread);
}

// Runs as the last step of RunThread, on the frame's own thread and before ThreadRoutine calls
// CoUninitialize, so the objects are released while COM is still up there. The accelerator table
// is set to null so that the destructor does not destroy it a second time.
void CPlayerFrame::ReleaseThreadObjects()
{
    // The views and the sound side keep plain pointers to the show player: they let go first.
    m_view.Attach(nullptr, nullptr);
    m_list.Attach(nullptr);
    if (m_sound)
        m_sound->Detach();
    if (m_tokens)
        m_tokens->Clear();
    m_tokens.Reset();
    m_sound.Reset();
    m_player.Reset();
    m_source.Reset();
    if (m_accelerators)
        DestroyAcceleratorTable(m_accelerators);
    m_accelerators = nullptr;
}

// Gives the frame a thread of its own, on which its window is created and its messages are
// handled. A frame starts once: m_started stays set even when the thread cannot be resumed, and a
// later call gets E_FAIL. The return value tells of the thread only; a window that fails is
// reported to the master by RunThread.
HRESULT CPlayerFrame::Start(IShowSource* source, BOOL fullScreen)
{
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_threadLock);
        if (m_started || m_hWnd)
            return E_FAIL;
        m_source = ComPtr<IShowSource>(source);
        m_startFullScreen = fullScreen;
        m_underMaster = TRUE;
        // Created suspended so that the handle and id are stored, and the master knows the frame,
        // before any of the thread's code can run.
        m_thread = CreateThread(nullptr, 0, &ThreadRoutine, this, CREATE_SUSPENDED, &m_threadId);
        if (!m_thread) {
            m_threadId = 0;
            return E_FAIL;
        }
        m_started = TRUE;
        // A copy taken under the lock, so that resuming does not read m_thread unguarded.
        thread = m_thread;
    }
    // In the set before the thread runs: however soon it ends, its end finds it there.
    GetPlayerMaster()->AddFrame(this);
    if (ResumeThread(thread) != static_cast<DWORD>(-1))
        return S_OK;
    // Read at once, because CloseHandle and RemoveFrame below could overwrite the thread's last
    // error.
    const DWORD error = GetLastError();
    {
        // The thread never runs: without a handle the master's join lets the frame go at once.
        std::lock_guard<std::mutex> hold(m_threadLock);
        CloseHandle(m_thread);
        m_thread = nullptr;
        m_threadId = 0;
    }
    GetPlayerMaster()->RemoveFrame(this);
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

DWORD WINAPI CPlayerFrame::ThreadRoutine(LPVOID parameter)
{
    auto* frame = static_cast<CPlayerFrame*>(parameter);
    const HRESULT com = CoInitialize(nullptr);
    frame->RunThread();
    // The master's reference keeps the frame until it has joined this thread; nothing of the
    // frame is touched after this.
    GetPlayerMaster()->RemoveFrame(frame);
    // S_FALSE passes this test too and needs its matching call; a failed CoInitialize must not be
    // balanced.
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

// The whole life of a frame's thread: open the window, pump messages until it is destroyed, then
// let the objects go. Open returns TRUE even when the show itself could not be opened, so such a
// frame runs on without a show; only a missing window goes to OnFrameWindowFailed.
void CPlayerFrame::RunThread()
{
    CString path;
    if (m_source)
        m_source->GetPath(path);
    if (Open(m_source.Get(), path, m_startFullScreen))
        Run();
    else
        GetPlayerMaster()->OnFrameWindowFailed();
    // After a normal run OnDestroy has already stopped and dropped the source. This serves a frame
    // that never got as far as a window.
    if (m_source)
        m_source->Stop();
    ReleaseThreadObjects();
}

// Waits on a copy of the handle with the lock released, so that others can take the lock during a
// long wait. The handle is closed whatever the wait returned, a timeout included, so a frame can
// be waited for once; later calls get WAIT_FAILED, as does a frame without a thread.
DWORD CPlayerFrame::WaitForThread(DWORD milliseconds)
{
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_threadLock);
        thread = m_thread;
    }
    if (!thread)
        return WAIT_FAILED;
    const DWORD result = WaitForSingleObject(thread, milliseconds);
    std::lock_guard<std::mutex> hold(m_threadLock);
    // Another caller may have closed the handle during the wait; only the one that still finds it
    // closes it.
    if (m_thread == thread) {
        CloseHandle(m_thread);
        m_thread = nullptr;
        m_threadId = 0;
    }
    return result;
}

// Sets the frame up in dependency order: the window with its children (OnCreate), then the
// player's links to view, frame and sound, then the show. Returns FALSE only when there is no
// window to run; whether the show opened is seen from ShowOpen. The caller must go on to Run on
// the same thread, because window messages go to the thread that created the window.
BOOL CPlayerFrame::Open(IShowSource* source, LPCSTR path, BOOL fullScreen, const RECT* rect)
{
    if (!m_player || !m_sound || m_hWnd)
        return FALSE;
    m_source = ComPtr<IShowSource>(source);
    m_menu = CreatePlayerMenu();
    m_accelerators = CreatePlayerAccelerators();
    if (!Create(nullptr, rect, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
            WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, reinterpret_cast<UINT_PTR>(m_menu))) {
        // No window took the menu over, so it is destroyed here. Where OnDestroy has already run,
        // m_menu is null and nothing is destroyed twice.
        if (m_menu)
            DestroyMenu(m_menu);
        m_menu = nullptr;
        return FALSE;
    }
    m_loop.AddMessageFilter(this);
    m_loop.AddIdleHandler(this);
    // Done before the first ShowWindow, so the window does not appear with its caption first.
    // SetFullScreen also notes that a window not yet visible has no position to return to.
    if (fullScreen)
        SetFullScreen(TRUE);
    ShowWindow(SW_SHOWNORMAL);
    SetForegroundWindow(m_hWnd);
    m_view.SetFocus();
    m_player->SetSides(&m_view, this, m_sound.Get());
    m_player->SetSource(source);
    m_sound->Attach(m_player.Get(), m_hWnd);
    // Must come before OpenShowAt, as opening a protected show can bring up the password dialog.
    m_password.SetOwner(m_view.m_hWnd);
    OpenShowAt(path);
    return TRUE;
}

// Opens the show and then fits the frame to its settings: the bars' mode, the thumbnail size and
// list, the music and the cursor's rest timer. On failure none of that is touched, but the command
// states are refreshed either way, since they depend on whether a show runs.
BOOL CPlayerFrame::OpenShowAt(LPCSTR path)
{
    const BOOL opened = m_player->OpenShow(path);
    if (opened) {
        const ShowSettings& settings = m_player->GetSettings();
        SetToolbarMode(settings.ToolbarFS, settings.ToolbarFSTrans, TRUE);
        // The size goes in before ShowThumbnails, which asks the list for its preferred height and
        // keeps it hidden when that is 0.
        m_list.SetThumbnailSize(
            SIZE { static_cast<LONG>(settings.thumbcx), static_cast<LONG>(settings.thumbcy) });
        ShowThumbnails((settings.options.show & kShowThumbnails) != 0);
        m_list.SetCurrent(m_player->GetShownItem());
        m_sound->StartMusic();
        TrackHover();
    }
    UpdateCommandStates();
    return opened;
}

// The running show is closed before the file dialog opens, so cancelling the dialog does not bring
// it back. The music stops first, then the show, and the view is cleared last so that no old
// picture stays behind.
LRESULT CPlayerFrame::OnOpen(WORD, WORD, HWND, BOOL&)
{
    // A player copy plays the show it carries and nothing else.
    if (GetPackagedShowInfo(nullptr) || !m_source)
        return 0;
    m_sound->StopMusic();
    m_player->StopShow();
    m_player->CloseShow();
    m_view.Clear();
    ShowThumbnails(FALSE);
    SetTitle(nullptr);
    // The buffer must start empty: GetOpenFileName takes its content as the file name to begin
    // with.
    char file[MAX_PATH] = {};
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_view.m_hWnd;
    ofn.lpstrFilter = "Glimmora Slideshow Files (*.kds)\0*.kds\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER;
    if (!GetOpenFileName(&ofn)) {
        UpdateCommandStates();
        return 0; // the player stays without a show
    }
    m_source->SetPath(file);
    // The path is read back from the source, so the player opens what the source reports, just as
    // RunThread does for the first show.
    CString path;
    m_source->GetPath(path);
    OpenShowAt(path);
    return 0;
}

int CPlayerFrame::Run()
{
    if (!m_hWnd)
        return 0;
    return m_loop.Run();
}

// Returning -1 makes the window's creation fail. That is kept for the image view and the thumbnail
// list; the status bar, the tool bar and the information line may be missing, and the code that
// uses them tests for null.
LRESULT CPlayerFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // A placeholder size: Layout at the end gives every child its real place.
    const RECT tiny { 0, 0, 1, 1 };
    InitCommonControls();
    m_status = CreateWindowEx(0, STATUSCLASSNAME, "",
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SBARS_SIZEGRIP | CCS_BOTTOM, 0,
        0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kStatusBarId)), nullptr,
        nullptr);
    CreateToolBar();
    // Created without WS_VISIBLE, because Layout shows this line only in full screen.
    m_info = CreateWindowEx(0, "STATIC", "",
        WS_CHILD | WS_CLIPSIBLINGS | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_ENDELLIPSIS, 0, 0, 0,
        0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kInfoLineId)), nullptr, nullptr);
    m_view.Attach(m_player.Get(), this);
    if (!m_view.Create(
            m_hWnd, &tiny, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS))
        return -1;
    // The mixer tells the view of changes to the speakers' switch, made here or elsewhere;
    // the image loader tells it of the pictures the player has decoded ahead of time.
    m_player->OpenMixer(m_view.m_hWnd);
    // Under the master the loader is shared by several frames, so a single frame must not claim
    // its notifications.
    if (!m_underMaster)
        GetImageLoader()->SetNotifyWindow(m_view.m_hWnd);
    m_list.Attach(m_player.Get());
    if (!m_list.Create(m_hWnd, &tiny, nullptr, WS_CHILD | WS_CLIPSIBLINGS))
        return -1;
    Layout();
    SetTitle(nullptr);
    return 0;
}

// A missing tool bar is not an error: the frame runs without it and ToolBarHeight returns 0. The
// image list stays the frame's property and is destroyed in OnDestroy.
void CPlayerFrame::CreateToolBar()
{
    m_toolBar = CreateWindowEx(0, TOOLBARCLASSNAME, "",
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | CCS_NODIVIDER | CCS_NORESIZE
            | CCS_NOPARENTALIGN | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT,
        0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kToolBarId)), nullptr,
        nullptr);
    if (!m_toolBar)
        return;
    ::SendMessage(m_toolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    const std::vector<DWORD> pictures = MakePlayerBarPictures();
    // The strip holds count pictures of 20 x 20 pixels: nine buttons give 3600 values, and 3600 /
    // 400 = 9.
    const int count = static_cast<int>(pictures.size() / (kPlayerBarPicture * kPlayerBarPicture));
    HBITMAP strip
        = CreateBitmap(kPlayerBarPicture * count, kPlayerBarPicture, 1, 32, pictures.data());
    m_toolBarImages
        = ImageList_Create(kPlayerBarPicture, kPlayerBarPicture, ILC_COLOR32 | ILC_MASK, count, 0);
    // Magenta pixels become the transparent mask. The list copies the pixels, so the strip can be
    // deleted right after.
    if (strip && m_toolBarImages)
        ImageList_AddMasked(m_toolBarImages, strip, RGB(255, 0, 255));
    if (strip)
        DeleteObject(strip);
    ::SendMessage(m_toolBar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_toolBarImages));
    ::SendMessage(m_toolBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(kPlayerBarPicture, kPlayerBarPicture));
    ::SendMessage(
        m_toolBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(kPlayerBarPicture + 7, kPlayerBarPicture + 7));
    // Pictures only: what a button does is in its tool tip (OnNotify).
    int image = 0;
    for (size_t i = 0; i < kPlayerToolBarCount; ++i) {
        const PlayerCommand& command = kPlayerToolBar[i];
        TBBUTTON button {};
        // Separators have no picture, so the image number advances for real buttons only. The
        // captions button is entry 5 of the table but uses picture 4, because the separator before
        // it is not counted.
        button.iBitmap = command.id ? image++ : 0;
        button.idCommand = static_cast<int>(command.id);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = static_cast<BYTE>(command.id ? BTNS_BUTTON : BTNS_SEP);
        ::SendMessage(m_toolBar, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&button));
        if (command.id)
            UIAddCommand(command.id, UPDUI_TOOLBAR);
    }
    // OnIdle's UIUpdateToolBar reaches the bar through this registration.
    UIAddToolBar(m_toolBar);
}

// Answers only the tool tips' request for text; other notifications are passed on as unhandled.
// For a tool bar button idFrom is the command id, which picks the text.
LRESULT CPlayerFrame::OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || header->code != TTN_GETDISPINFO) {
        handled = FALSE;
        return 0;
    }
    auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
    const std::string tip = PlayerCommandTip(static_cast<UINT>(header->idFrom));
    // The text is copied into the structure's own buffer, cut to fit, because tip is gone when
    // this handler returns.
    std::snprintf(info->szText, sizeof info->szText, "%s", tip.c_str());
    info->lpszText = info->szText;
    return 0;
}

// Shows the highlighted item's help in the status bar. While m_showingPrompt is set, SetStatusText
// only remembers a new slide's text, and the menu's closing (flags 0xFFFF and no menu handle)
// brings the remembered text up.
LRESULT CPlayerFrame::OnMenuSelect(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const UINT flags = HIWORD(wParam);
    if (flags == 0xFFFF && !lParam) {
        // The menu has closed: the slide's own text comes back.
        m_showingPrompt = FALSE;
        ShowStatusBarText(m_statusText);
        return 0;
    }
    m_showingPrompt = TRUE;
    // For an item that opens a pop-up the low word is a position and not a command id, so such
    // items and separators just clear the text.
    ShowStatusBarText(
        flags & (MF_POPUP | MF_SEPARATOR) ? std::string() : PlayerCommandPrompt(LOWORD(wParam)));
    return 0;
}

void CPlayerFrame::ShowStatusBarText(const std::string& text)
{
    // The menu loop tells the highlighted item again after every message it handles: setting
    // the same text again would paint the bar again, and that paint is one more message.
    if (!m_status || text == m_statusBarText)
        return;
    m_statusBarText = text;
    ::SendMessage(m_status, SB_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The bar's height follows from its buttons, with 4 pixels added: buttons 27 high make a bar of
// 31. Layout and the mouse test in UpdateFullScreenToolbar both use this value and so agree on it.
int CPlayerFrame::ToolBarHeight() const
{
    if (!m_toolBar)
        return 0;
    const DWORD size = static_cast<DWORD>(::SendMessage(m_toolBar, TB_GETBUTTONSIZE, 0, 0));
    return static_cast<int>(HIWORD(size)) + 4;
}

// A new mode starts with the on-demand bars hidden. Windowed there is nothing to lay out again,
// because the mode counts only in full screen and SetFullScreen calls Layout itself.
void CPlayerFrame::SetToolbarMode(DWORD mode, BYTE alpha, BOOL apply)
{
    m_toolbarMode = mode;
    m_toolbarAlpha = alpha;
    m_toolbarOnDemandShown = FALSE;
    m_toolbarOnDemandBottom = FALSE;
    if (apply && m_fullScreen)
        Layout();
}

// Decides in mode 3 whether the mouse is near enough to an edge for the bars to show. With a bar
// 31 high the reach is 51: on a screen from 0 to 1080 the bars come at the top for y up to 51 and
// at the bottom from 1029. A jump from one edge to the other first hides them; the next move
// brings them up at the new edge.
void CPlayerFrame::UpdateFullScreenToolbar()
{
    if (!m_fullScreen || m_toolbarMode != 3 || !m_toolBar)
        return;
    POINT cursor {};
    if (!GetCursorPos(&cursor))
        return;
    RECT window {};
    GetWindowRect(&window);
    const int reach = ToolBarHeight() + kOnDemandMargin;
    BOOL shown = m_toolbarOnDemandShown, bottom = m_toolbarOnDemandBottom;
    if (!shown) {
        if (cursor.y <= window.top + reach)
            shown = TRUE, bottom = FALSE;
        else if (cursor.y >= window.bottom - reach)
            shown = TRUE, bottom = TRUE;
    } else if (bottom ? cursor.y < window.bottom - reach : cursor.y > window.top + reach) {
        shown = FALSE;
    }
    // Called for each mouse move, so the layout is redone only when something changed.
    if (shown == m_toolbarOnDemandShown && bottom == m_toolbarOnDemandBottom)
        return;
    m_toolbarOnDemandShown = shown;
    m_toolbarOnDemandBottom = bottom;
    Layout();
}

// The cursor may hide only in full screen, over a running show, and when the show's settings ask
// for it.
BOOL CPlayerFrame::CursorHides() const
{
    return m_fullScreen && ShowOpen() && (m_player->GetSettings().options.show & kShowHideCursor);
}

// Asks for one WM_MOUSEHOVER after the rest time, or a WM_MOUSELEAVE. Such a request is used up
// when its message comes, so OnViewMouse asks again after it has shown the cursor.
void CPlayerFrame::TrackHover()
{
    if (!CursorHides() || !m_view.m_hWnd)
        return;
    TRACKMOUSEEVENT track {};
    track.cbSize = sizeof track;
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = m_view.m_hWnd;
    track.dwHoverTime = kCursorRestMs;
    TrackMouseEvent(&track);
}

// ShowCursor counts its calls, so each hide needs exactly one show. m_cursorShown keeps the two
// paired, which lets this be called at any time.
void CPlayerFrame::ShowPointer()
{
    if (m_cursorShown)
        return;
    m_cursorShown = TRUE;
    ShowCursor(TRUE);
}

// Gets the view's mouse messages and hides or shows the cursor: a hover hides it, leaving the view
// or a real move shows it. The on-demand bars are served first, since they must follow the mouse
// even in a show that keeps its cursor.
void CPlayerFrame::OnViewMouse(UINT message)
{
    if (message == WM_MOUSEMOVE)
        UpdateFullScreenToolbar();
    if (!CursorHides()) {
        ShowPointer();
        return;
    }
    if (message == WM_MOUSEHOVER) {
        if (m_cursorShown) {
            // The place is remembered so that a move reported at the same spot does not bring the
            // cursor back.
            GetCursorPos(&m_hiddenAt);
            m_cursorShown = FALSE;
            ShowCursor(FALSE);
        }
        return;
    }
    if (message == WM_MOUSELEAVE) {
        ShowPointer();
        return;
    }
    if (message == WM_MOUSEMOVE && !m_cursorShown) {
        // Hiding the cursor can make the display report a move where it rests.
        POINT at {};
        GetCursorPos(&at);
        if (at.x == m_hiddenAt.x && at.y == m_hiddenAt.y)
            return;
    }
    // A move with the cursor visible needs nothing, as the hover request still runs. A move that
    // ends the hiding, or another message such as a click, shows the cursor and starts the rest
    // time anew.
    if (!m_cursorShown || message != WM_MOUSEMOVE) {
        ShowPointer();
        TrackHover();
    }
}

// Shares out the client area by cutting it down piece by piece: first the tool bar's strip, then
// the status bar, then the thumbnails at the bottom, and the view gets what is left. The order
// matters, since each step places its window by the edges the earlier ones left. It must be called
// after any change to the mode, full screen or the thumbnails' visibility.
void CPlayerFrame::Layout()
{
    if (!m_hWnd)
        return;
    RECT client {};
    GetClientRect(&client);
    if (m_toolBar) {
        // Windowed, the bar sits under the menu and the status bar tells of the slide; in
        // full screen the information line takes the status bar's place, left of the bar's
        // buttons, both where the mode puts them, and in mode 3 over the picture only while
        // the mouse asks for them.
        const int height = ToolBarHeight();
        const BOOL onDemand = m_fullScreen && m_toolbarMode == 3;
        const BOOL shown = !onDemand || m_toolbarOnDemandShown;
        const BOOL bottom
            = m_fullScreen && (m_toolbarMode == 2 || (onDemand && m_toolbarOnDemandBottom));
        const BOOL info = shown && m_fullScreen && m_info;
        if (shown) {
            const int top
                = bottom ? static_cast<int>(client.bottom) - height : static_cast<int>(client.top);
            int barLeft = client.left;
            if (info) {
                SIZE ideal {};
                ::SendMessage(m_toolBar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
                const int width = client.right - client.left;
                // The buttons get their ideal width at the right and the information line the
                // rest, but at least 100 pixels. With buttons 300 wide, a width of 1920 starts the
                // bar at 1620; a width of 350 starts it at 100 and leaves it 250. A client
                // narrower than 100 leaves the bar no width.
                barLeft += std::min(width, std::max(kInfoLineMinWidth, width - int(ideal.cx)));
                ::SetWindowPos(m_info, HWND_TOP, client.left + kInfoLineInset, top,
                    std::max(0, barLeft - client.left - kInfoLineInset), height,
                    SWP_NOACTIVATE | SWP_SHOWWINDOW);
            }
            ::SetWindowPos(m_toolBar, HWND_TOP, barLeft, top, client.right - barLeft, height,
                SWP_NOACTIVATE | SWP_SHOWWINDOW);
            // On-demand bars lie over the picture and take no room from it, so the picture does
            // not change size as they come and go.
            if (!onDemand) {
                if (bottom)
                    client.bottom -= height;
                else
                    client.top += height;
            }
        } else {
            ::ShowWindow(m_toolBar, SW_HIDE);
        }
        if (m_info && !info)
            ::ShowWindow(m_info, SW_HIDE);
    }
    // The bar's own style: the frame itself may not be shown yet.
    if (m_status && (::GetWindowLong(m_status, GWL_STYLE) & WS_VISIBLE)) {
        ::SendMessage(m_status, WM_SIZE, 0, 0);
        // Measured after WM_SIZE, which makes the status bar place and size itself at the frame's
        // bottom.
        RECT bar {};
        ::GetWindowRect(m_status, &bar);
        client.bottom -= bar.bottom - bar.top;
    }
    if (m_list.m_hWnd && (m_list.GetStyle() & WS_VISIBLE)) {
        // In a low window the list gets only the height that is left, so the view's height does
        // not go below 0.
        const int height
            = std::min(m_list.GetPreferredHeight(), static_cast<int>(client.bottom - client.top));
        client.bottom -= height;
        m_list.SetWindowPos(nullptr, client.left, client.bottom, client.right - client.left, height,
            SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_view.m_hWnd)
        m_view.SetWindowPos(nullptr, client.left, client.top, client.right - client.left,
            client.bottom > client.top ? client.bottom - client.top : 0,
            SWP_NOZORDER | SWP_NOACTIVATE);
}

// Changes only the window; the show's kShowThumbnails option is the callers' business. A list with
// no preferred height stays hidden even when asked for.
void CPlayerFrame::ShowThumbnails(BOOL show)
{
    if (!m_list.m_hWnd)
        return;
    show = show && m_list.GetPreferredHeight() > 0;
    m_list.ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    Layout();
}

LRESULT CPlayerFrame::OnSize(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // A minimized frame has no useful client area, so the children keep their places until it is
    // restored.
    if (wParam != SIZE_MINIMIZED)
        Layout();
    handled = FALSE;
    return 1;
}

void CPlayerFrame::SetTitle(LPCSTR title)
{
    if (m_hWnd)
        SetWindowText(title ? title : kPlayerTitle);
}

void CPlayerFrame::CloseFrame()
{
    // Posted rather than sent: the caller's work finishes before OnClose destroys the window and
    // OnDestroy detaches the player.
    if (m_hWnd)
        PostMessage(WM_CLOSE);
}

void CPlayerFrame::Beep()
{
    MessageBeep(MB_OK);
}

void CPlayerFrame::ShowError(LPCSTR text)
{
    MessageBox(m_hWnd, text ? text : "", kPlayerTitle, MB_OK | MB_ICONERROR);
}

BOOL CPlayerFrame::AskYesNo(LPCSTR text)
{
    return MessageBox(m_hWnd, text ? text : "", kPlayerTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Setting the timer again under the same id replaces the pending one, so at most one slide change
// is waiting. OnTimer kills it at its first tick.
void CPlayerFrame::SetSlideTimer(DWORD milliseconds)
{
    if (m_hWnd)
        ::SetTimer(m_hWnd, kSlideTimer, milliseconds, nullptr);
}

void CPlayerFrame::KillSlideTimer()
{
    if (m_hWnd)
        ::KillTimer(m_hWnd, kSlideTimer);
}

void CPlayerFrame::OnSlideShown(LONG index)
{
    m_list.SetCurrent(index);
}

BOOL CPlayerFrame::IsShiftDown()
{
    // The high bit tells that the key is down, which makes the returned short negative.
    return GetKeyState(VK_SHIFT) < 0;
}

void CPlayerFrame::OnPictureChanged(BOOL hasPicture)
{
    if (hasPicture)
        UpdateStatusText();
    else
        SetStatusText("");
}

// The placeholders are filled in through the token registry, to which the constructor added the
// player as a provider.
void CPlayerFrame::UpdateStatusText()
{
    CString text;
    ExpandTemplate(m_tokens.Get(), kStatusTemplate, text);
    SetStatusText(text);
}

void CPlayerFrame::SetStatusText(LPCSTR text)
{
    // A slide shown while a menu is open waits for the menu's end (OnMenuSelect).
    m_statusText = text ? text : "";
    if (!m_showingPrompt)
        ShowStatusBarText(m_statusText);
    // The information line shows no menu prompts, so it takes the new text at once even while a
    // menu is open.
    if (m_info)
        ::SetWindowText(m_info, text ? text : "");
}

LRESULT CPlayerFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != kSlideTimer) {
        handled = FALSE;
        return 0;
    }
    ::KillTimer(m_hWnd, kSlideTimer); // one shot
    // The timer is killed before this call, not after it: the player may set the next slide's
    // timer in here, and a later kill would cancel that one.
    if (m_player)
        m_player->OnTimer();
    return 0;
}

// Only keyboard messages for the frame or its children are tried against the table; keys typed
// into another window, such as a dialog, go on untouched.
BOOL CPlayerFrame::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd || !m_accelerators || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    // The keys are the frame's wherever the focus is in it.
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    return TranslateAccelerator(m_hWnd, m_accelerators, msg) != 0;
}

// Sees commands ahead of their own handlers. A high word of 1 marks a command that came from a
// key; setting handled swallows it, and leaving it FALSE lets the command go on to its handler.
LRESULT CPlayerFrame::OnAcceleratorCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // A key of a command that is off does nothing, as its greyed menu item would.
    handled = FALSE;
    if (HIWORD(wParam) == 1) {
        // The states are refreshed first, because a key can arrive before OnIdle has caught up
        // with the last change.
        UpdateCommandStates();
        if (!UIIsEnabled(LOWORD(wParam)))
            handled = TRUE;
    }
    return 0;
}

LRESULT CPlayerFrame::OnExit(WORD, WORD, HWND, BOOL&)
{
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CPlayerFrame::OnFullScreen(WORD, WORD, HWND, BOOL&)
{
    SetFullScreen(!m_fullScreen);
    return 0;
}

LRESULT CPlayerFrame::OnAbout(WORD, WORD, HWND, BOOL&)
{
    // The dialog gets the show's settings only while a show runs, otherwise null.
    CAboutDlg about(ShowOpen() ? &m_player->GetSettings() : nullptr);
    about.DoModal(m_view.m_hWnd ? m_view.m_hWnd : m_hWnd);
    return 0;
}

// The sheet edits a copy, so leaving it without OK changes nothing in the player. After OK the
// player takes the copy, and then the bars, the playlist and the running sounds are brought into
// line with it.
LRESULT CPlayerFrame::OnSetup(WORD, WORD, HWND, BOOL&)
{
    if (!m_player)
        return 0;
    const BOOL open = ShowOpen();
    ShowSettings edited = m_player->GetSettings();
    if (ShowSetupSheet(m_view.m_hWnd ? m_view.m_hWnd : m_hWnd, edited, open, m_lastSetupPage)
        != IDOK)
        return 0;
    m_player->ApplyChangedOptions(edited);
    // Read again from the player, so the frame follows the settings as the player now holds them.
    const ShowSettings& settings = m_player->GetSettings();
    SetToolbarMode(settings.ToolbarFS, settings.ToolbarFSTrans, TRUE);
    if (open && m_sound) {
        // Sounds switched off stop now; music switched on waits for the next opening.
        const DWORD audio = settings.options.audio;
        CSoundPlaylist& playlist = m_sound->Players().Playlist();
        // Only the repeat and random bits are replaced; the playlist's other mode bits are kept.
        playlist.SetMode((playlist.GetMode() & ~(SOUNDPLAYLIST_REPEAT | SOUNDPLAYLIST_RANDOM))
            | (audio & kAudioLoop ? SOUNDPLAYLIST_REPEAT : 0u)
            | (audio & kAudioRandom ? SOUNDPLAYLIST_RANDOM : 0u));
        if (!(settings.options.audio & kAudioMusic))
            m_sound->StopMusic();
        if (!(settings.options.audio & kAudioAnnotations))
            m_sound->Stop();
    }
    UpdateCommandStates();
    return 0;
}

BOOL CPlayerFrame::ShowOpen() const
{
    return m_player && m_player->IsRunning();
}

// Carries out the commands that act on the player. Mute comes before the test for a show because
// it works without one. Commands this switch does not know are handed on with handled set to
// FALSE.
LRESULT CPlayerFrame::OnPlayerCommand(WORD, WORD id, HWND, BOOL& handled)
{
    CShowPlayer* player = m_player.Get();
    if (player && id == ID_PLAYER_MUTE) { // the speakers, with or without a show
        player->ToggleMute();
        UpdateCommandStates();
        return 0;
    }
    if (!player || !ShowOpen()) {
        return 0; // a command without a show does nothing
    }
    // A reference to the player's own settings: the caption and thumbnail toggles below change the
    // running show directly.
    ShowSettings& settings = player->GetSettings();
    switch (id) {
    case ID_PLAYER_NEXT:
        player->GoNext(FALSE);
        break;
    case ID_PLAYER_PREVIOUS:
        player->GoPrevious();
        break;
    case ID_PLAYER_PAUSE:
        player->TogglePause();
        break;
    case ID_PLAYER_RESTART:
        player->Restart();
        break;
    case ID_PLAYER_CAPTIONS:
        settings.options.show ^= kShowCaptions;
        m_view.ApplyDisplay(settings);
        break;
    case ID_PLAYER_THUMBNAILS:
        // A show with a thumbnail width of 0 has no thumbnails to list; UpdateCommandStates greys
        // the command by the same test.
        if (settings.thumbcx == 0)
            break;
        settings.options.show ^= kShowThumbnails;
        ShowThumbnails((settings.options.show & kShowThumbnails) != 0);
        break;
    case ID_PLAYER_NEXTTRACK:
        if (m_sound)
            m_sound->NextTrack();
        break;
    default:
        handled = FALSE; // commands this frame does not carry
        return 0;
    }
    UpdateCommandStates();
    return 0;
}

// Works out every command's state afresh from the player, so it can be called at any time and
// needs no record of what changed. It only notes the states; OnIdle and OnInitMenuPopup put them
// on the tool bar and the menu.
void CPlayerFrame::UpdateCommandStates()
{
    CShowPlayer* player = m_player.Get();
    const BOOL running = player && player->IsRunning();
    const DWORD show = player ? player->GetSettings().options.show : 0;
    const BOOL manual = (show & kShowManual) != 0;
    const BOOL random = (show & kShowRandom) != 0;
    // The index counts from 0: in a show of 10 the last slide is 9, and 9 + 1 < 10 fails, so Next
    // is off there. The test of running comes first because player may be null.
    UIEnable(ID_PLAYER_NEXT, running && player->GetCurrentIndex() + 1 < player->GetCount());
    UIEnable(ID_PLAYER_PAUSE, running && !manual);
    UISetCheck(ID_PLAYER_PAUSE, running && player->IsPaused() ? 1 : 0);
    // Previous is off at the first slide and throughout a show in random order.
    UIEnable(ID_PLAYER_PREVIOUS, running && player->GetCurrentIndex() != 0 && !random);
    UIEnable(ID_PLAYER_RESTART, running);
    UIEnable(ID_PLAYER_CAPTIONS, running);
    UISetCheck(ID_PLAYER_CAPTIONS, (show & kShowCaptions) ? 1 : 0);
    UIEnable(ID_PLAYER_NEXTTRACK, running && m_sound && m_sound->IsMusicOn());
    UIEnable(ID_PLAYER_THUMBNAILS, running && player->GetSettings().thumbcx != 0);
    UISetCheck(ID_PLAYER_THUMBNAILS, (show & kShowThumbnails) ? 1 : 0);
    UISetCheck(ID_PLAYER_FULLSCREEN, m_fullScreen ? 1 : 0);
    // Not carried by this frame yet: kept off rather than doing nothing when chosen.
    UIEnable(ID_PLAYER_OPEN, !GetPackagedShowInfo(nullptr));
    UIEnable(ID_PLAYER_MUTE, player != nullptr);
    UISetCheck(ID_PLAYER_MUTE, player && player->IsMuted() ? 1 : 0);
    UIEnable(ID_PLAYER_SETUP, player != nullptr);
}

// Refreshes the states and only then pushes them to the buttons; the other way round the bar would
// show the last round's states. FALSE says that no more idle work is wanted.
BOOL CPlayerFrame::OnIdle()
{
    UpdateCommandStates();
    UIUpdateToolBar();
    return FALSE;
}

// The menu is brought up to date just before it opens, as OnIdle updates only the tool bar.
// Leaving handled FALSE lets the default handling go on.
LRESULT CPlayerFrame::OnInitMenuPopup(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    UpdateCommandStates();
    UIUpdateMenu(reinterpret_cast<HMENU>(wParam));
    handled = FALSE;
    return 0;
}

LRESULT CPlayerFrame::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!ShowOpen())
        return 0;
    // Towards the user goes on, away goes back.
    const short delta = static_cast<short>(HIWORD(wParam));
    if (delta >= 0)
        m_player->GoPrevious();
    else
        m_player->GoNext(FALSE);
    return 1;
}

// Builds a menu of its own for each click, since in full screen the frame's menu is off the
// window. The choice comes back to the frame as an ordinary WM_COMMAND.
LRESULT CPlayerFrame::OnContextMenu(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    HMENU bar = CreatePlayerMenu();
    if (!bar)
        return 0;
    HMENU popup = GetSubMenu(bar, 0);
    UpdateCommandStates();
    UIUpdateMenu(popup);
    // Screen positions are signed: a monitor left of or above the main one has negative ones.
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    TrackPopupMenu(popup, 0, x, y, 0, m_hWnd, nullptr);
    // The pop-up belongs to the bar and is destroyed with it.
    DestroyMenu(bar);
    return 0;
}

LRESULT CPlayerFrame::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // No screen saver starts over a show that plays.
    handled = (wParam & 0xFFF0u) == SC_SCREENSAVE && ShowOpen();
    return 0;
}

// Refuses only a log-off, and only while a show runs; a shutdown without the log-off flag is let
// through.
LRESULT CPlayerFrame::OnQueryEndSession(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    return (static_cast<DWORD>(lParam) & ENDSESSION_LOGOFF) && ShowOpen() ? FALSE : TRUE;
}

LRESULT CPlayerFrame::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    DestroyWindow();
    return 0;
}

// Takes the frame apart while its window handle is still valid: the timer and cursor first, then
// the player, then the sound, the views and the message loop, which hold plain pointers to the
// player or the frame. PostQuitMessage at the end makes Run return.
LRESULT CPlayerFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    ::KillTimer(m_hWnd, kSlideTimer);
    ShowPointer();
    if (m_player) {
        m_player->StopAndDetach();
        // Ends the mixer's messages to the view, whose window is about to go.
        m_player->OpenMixer(nullptr);
    }
    // A frame of its own: the preloads for this view end with it, nothing else of the
    // loader's is in use here. Under the master the loader serves every frame, and the
    // master's end cancels its work.
    if (!m_underMaster) {
        GetImageLoader()->SetNotifyWindow(nullptr);
        GetImageLoader()->CancelAll();
    }
    if (m_sound)
        m_sound->Detach();
    m_view.Attach(nullptr, nullptr);
    m_list.Attach(nullptr);
    m_loop.RemoveMessageFilter(this);
    m_loop.RemoveIdleHandler(this);
    if (m_source)
        m_source->Stop();
    m_source.Reset();
    if (m_toolBarImages) {
        // The bar keeps no list of its own: it goes with the window, the list with us.
        ::SendMessage(m_toolBar, TB_SETIMAGELIST, 0, 0);
        ImageList_Destroy(m_toolBarImages);
        m_toolBarImages = nullptr;
    }
    // The window destroys the menu bar it carries; full screen had taken it off.
    if (m_fullScreen && m_menu)
        DestroyMenu(m_menu);
    m_menu = nullptr;
    PostQuitMessage(0);
    handled = FALSE;
    return 0;
}

// Switches between the framed window and a topmost one that covers the screen. The placement saved
// on the way in is what the way out restores. Asking for the state the frame is already in does
// nothing, so a second call cannot overwrite the saved placement with the full-screen one.
void CPlayerFrame::SetFullScreen(BOOL fullScreen)
{
    // Any nonzero value becomes TRUE, as it is compared with the stored flag below.
    fullScreen = fullScreen ? TRUE : FALSE;
    if (!m_hWnd || fullScreen == m_fullScreen)
        return;
    if (fullScreen) {
        // Saved before the style and size change, while it still describes the ordinary window.
        GetWindowPlacement(m_hWnd, &m_placement);
        // A window that was never shown has no place of its own to go back to.
        if (!IsWindowVisible())
            m_placement.rcNormalPosition = RECT {};
        // The flag changes before the window does, because the resizing below can send WM_SIZE and
        // Layout reads the flag.
        m_fullScreen = TRUE;
        ::SetMenu(m_hWnd, nullptr);
        if (m_status)
            ::ShowWindow(m_status, SW_HIDE);
        ModifyStyle(kWindowedStyle, WS_POPUP);
        const int cx = GetSystemMetrics(SM_CXSCREEN);
        const int cy = GetSystemMetrics(SM_CYSCREEN);
        // SWP_FRAMECHANGED makes the new style bits take effect; without it the old caption and
        // border could remain.
        SetWindowPos(HWND_TOPMOST, 0, 0, cx, cy, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        m_fullScreen = FALSE;
        m_toolbarOnDemandShown = FALSE;
        m_toolbarOnDemandBottom = FALSE;
        ModifyStyle(WS_POPUP, kWindowedStyle);
        RECT& normal = m_placement.rcNormalPosition;
        if (normal.right <= normal.left || normal.bottom <= normal.top) {
            // Three quarters of the screen, in its middle.
            RECT screen {};
            SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0);
            const LONG w = screen.right - screen.left, h = screen.bottom - screen.top;
            // With a work area of 1920 x 1040 at 0,0 this gives left 240 and right 1680, top 130
            // and bottom 910.
            normal.left = screen.left + w / 8;
            normal.right = normal.left + 6 * w / 8;
            normal.top = screen.top + h / 8;
            normal.bottom = normal.top + 6 * h / 8;
            m_placement.showCmd = SW_SHOWNORMAL;
        }
        ::SetMenu(m_hWnd, m_menu);
        if (m_status)
            ::ShowWindow(m_status, SW_SHOW);
        // Takes the window out of the topmost group and applies the restored frame without moving
        // it; the position comes from SetWindowPlacement next.
        SetWindowPos(HWND_NOTOPMOST, 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOACTIVATE);
        SetWindowPlacement(m_hWnd, &m_placement);
    }
    Layout();
    UpdateCommandStates();
    // Full screen starts the cursor's rest time at once, even if the mouse does not move; leaving
    // it must bring a hidden cursor back.
    if (m_fullScreen)
        TrackHover();
    else
        ShowPointer();
}
