// player/windows/player_frame.h
//
// CPlayerFrame: the player's main window ("KdxPlayerBrowser") around one show: the menu bar
// with the player's one pop-up, the keyboard table, the image view above the film strip of
// thumbnails (shown on request) and the status bar (which shows the current slide's file
// and picture), full-screen mode, and the show player
// with the frame as its site and a sound side over the show's sound players. It routes
// the commands (keys, menu, context menu, mouse wheel) to the show player, keeps their
// enabled and checked states on idle, and hands the media layer's notices that reach its
// window to the sound side.
//
// Life: Open (window, views, show) -> Run (the thread's loop until the window is closed:
// Escape, Exit, Alt+F4, the show's end rule) -> the window's end stops and closes the show.
// Everything runs on the thread that calls Open.
//
// In the player program the frame runs on a user-interface thread of its own: Start (on the
// main thread) registers the frame with the master (player_master.h) and lets the thread run
// Open and Run; when the loop ends the thread stops the show source, lets go of everything
// that lives on it (the show player, the sound side, the token registry), and hands the
// frame back to the master, which joins the thread and releases the frame. The master is
// then the image loader's notification window, not the frame's view.
//
//   created --Start--> thread running (in the master's frame set) --window closed-->
//   thread ending (handed back) --master's join--> joined --last Release--> destroyed
//
// Full screen: the caption, borders and menu bar go, the window becomes a top-most pop-up
// over the whole screen (the display's full-screen state where it has one); leaving it gives
// back the style, menu and placement it had.
#pragma once

#include "player/windows/frame_thread.h"
#include "player/windows/password_dialog.h"
#include "player/windows/player_commands.h"
#include "player/windows/player_image_view.h"
#include "player/windows/player_list_view.h"
#include "player/windows/player_sound_side.h"

#include "player/engine/show_source.h"

#include "platform/ole/ref_counted.h"
#include "platform/win32/comctl/comctl.h"

#include <mutex>
#include <string>

class CPlayerFrame final : public CRefCounted<Implements<IFrameThread, IID_IFrameThread>>,
                           public CWindowImpl<CPlayerFrame>,
                           public IPlayerSite,
                           public IPlayerImageViewSite,
                           public CMessageFilter,
                           public CIdleHandler,
                           public CUpdateUIBase {
public:
    DECLARE_WND_CLASS_EX("KdxPlayerBrowser", 0, COLOR_WINDOW + 1)

    CPlayerFrame();
    ~CPlayerFrame() override;

    // Starts the frame's user-interface thread, which opens source's show (full screen when
    // asked) and runs until the window is closed. E_FAIL when the frame was started before
    // or its thread cannot be made. The frame is in the master's frame set before its
    // thread runs.
    HRESULT Start(IShowSource* source, BOOL fullScreen);
    // IFrameThread (the master's thread)
    STDMETHODIMP_(DWORD) WaitForThread(DWORD milliseconds) override;

    // Creates the window (at rect, or the display's default place) and plays the show at
    // path from source (a packaged show plays whatever the path). FALSE when the window could
    // not be made; a show that cannot be opened leaves the window without a show, its reason
    // told in a message box.
    BOOL Open(IShowSource* source, LPCSTR path, BOOL fullScreen, const RECT* rect = nullptr);
    // The thread's loop until the window has closed; its exit code.
    int Run();
    CMessageLoop& Loop() { return m_loop; }

    CShowPlayer* Player() const { return m_player.Get(); }
    CPlayerImageView& View() { return m_view; }
    CPlayerListView& List() { return m_list; }
    CPlayerSoundSide* Sound() const { return m_sound.Get(); }
    HWND StatusBar() const { return m_status; }
    HWND ToolBar() const { return m_toolBar; }
    // The information line: the slide's description beside the tool bar in full screen,
    // where the status bar is gone; hidden in a window.
    HWND InfoLine() const { return m_info; }

    BOOL IsFullScreen() const { return m_fullScreen; }
    void SetFullScreen(BOOL fullScreen);
    // Where the tool bar and the information line go in full screen: 1 top, 2 bottom, 3 at
    // the top or the bottom edge only while the mouse is near that edge; alpha is kept for a
    // display that can blend windows. With apply, a frame in full screen lays itself out
    // again at once.
    void SetToolbarMode(DWORD mode, BYTE alpha, BOOL apply);
    DWORD GetToolbarMode() const { return m_toolbarMode; }
    // In mode 3: shows the bars at the top or the bottom edge while the cursor is within their
    // height and 20 pixels of it, hides them once it leaves that strip.
    void UpdateFullScreenToolbar();
    void UpdateStatusText();
    void SetStatusText(LPCSTR text);
    // Runs the idle update now (tests and menus want fresh states).
    void UpdateCommandStates();

    // IPlayerSite
    void SetTitle(LPCSTR title) override;
    void CloseFrame() override;
    void Beep() override;
    void ShowError(LPCSTR text) override;
    BOOL AskYesNo(LPCSTR text) override;
    void SetSlideTimer(DWORD milliseconds) override;
    void KillSlideTimer() override;
    void OnSlideShown(LONG index) override;
    BOOL IsShiftDown() override;
    IPasswordPrompt* GetPasswordPrompt() override { return &m_password; }

    // IPlayerImageViewSite
    void OnPictureChanged(BOOL hasPicture) override;
    void OnViewMouse(UINT message) override;

    // FALSE while the cursor is hidden over a full-screen show.
    BOOL IsCursorShown() const { return m_cursorShown; }

    // CMessageFilter: the keyboard table, for the whole thread.
    BOOL PreTranslateMessage(MSG* msg) override;
    // CIdleHandler
    BOOL OnIdle() override;

    BEGIN_MSG_MAP(CPlayerFrame)
    // The media layer's notices come first: they are the sound players', whatever they are.
    if (m_sound && uMsg >= WM_USER && m_sound->OnMessage(uMsg, wParam, lParam)) {
        lResult = 0;
        return TRUE;
    }
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_COMMAND, OnAcceleratorCommand)
    COMMAND_ID_HANDLER(ID_APP_EXIT, OnExit)
    COMMAND_ID_HANDLER(ID_PLAYER_FULLSCREEN, OnFullScreen)
    COMMAND_ID_HANDLER(ID_PLAYER_ABOUT, OnAbout)
    COMMAND_ID_HANDLER(ID_PLAYER_OPEN, OnOpen)
    COMMAND_ID_HANDLER(ID_PLAYER_SETUP, OnSetup)
    COMMAND_RANGE_HANDLER(ID_PLAYER_NEXT, ID_PLAYER_CAPTIONS, OnPlayerCommand)
    MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
    MESSAGE_HANDLER(WM_MENUSELECT, OnMenuSelect)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
    MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
    MESSAGE_HANDLER(WM_QUERYENDSESSION, OnQueryEndSession)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

private:
    static constexpr UINT_PTR kSlideTimer = 1;

    static DWORD WINAPI ThreadRoutine(LPVOID parameter);
    // The thread's whole life but its hand-back to the master.
    void RunThread();
    // What was made for the frame's thread goes on that thread.
    void ReleaseThreadObjects();

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAcceleratorCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnExit(WORD, WORD, HWND, BOOL&);
    LRESULT OnFullScreen(WORD, WORD, HWND, BOOL&);
    LRESULT OnAbout(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpen(WORD, WORD, HWND, BOOL&);
    // The setup sheet over the show's settings (only the player-wide pages without a show).
    LRESULT OnSetup(WORD, WORD, HWND, BOOL&);
    // Opens the show at path in the frame's player and sets the frame up for it.
    BOOL OpenShowAt(LPCSTR path);
    LRESULT OnPlayerCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL&);
    // The highlighted menu item's prompt in the status bar; the slide's text when the menu
    // closes.
    LRESULT OnMenuSelect(UINT, WPARAM, LPARAM, BOOL&);
    // The tool tips of the bar's buttons.
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
    void ShowStatusBarText(const std::string& text);
    LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnContextMenu(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSysCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

    void Layout();
    void CreateToolBar();
    // The cursor hides over a full-screen show that asks for it after resting a while.
    BOOL CursorHides() const;
    void TrackHover();
    void ShowPointer();
    int ToolBarHeight() const;
    BOOL ShowOpen() const;
    // The film strip below the view, when the show has thumbnails and asks for them.
    void ShowThumbnails(BOOL show);

    CMessageLoop m_loop;
    ComPtr<CShowPlayer> m_player;
    ComPtr<IShowSource> m_source;
    ComPtr<CPlayerSoundSide> m_sound;
    ComPtr<ITokenRegistry> m_tokens;
    CPlayerImageView m_view;
    CPlayerListView m_list;
    HWND m_status = nullptr;
    HWND m_toolBar = nullptr;
    HIMAGELIST m_toolBarImages = nullptr; // the bar's pictures
    BOOL m_showingPrompt = FALSE; // a menu item's prompt is in the status bar
    std::string m_statusText; // the slide's, shown when no prompt is
    std::string m_statusBarText; // what the status bar shows
    DWORD m_toolbarMode = 2;
    BYTE m_toolbarAlpha = 255;
    HWND m_info = nullptr;
    BOOL m_toolbarOnDemandShown = FALSE; // mode 3: the cursor is near an edge
    BOOL m_toolbarOnDemandBottom = FALSE; // ... the bottom one
    BOOL m_cursorShown = TRUE; // our own count: the display's changes by one at most
    POINT m_hiddenAt {}; // where the cursor rested when it was hidden
    HMENU m_menu = nullptr; // the menu bar; kept while full screen takes it off the window
    HACCEL m_accelerators = nullptr;
    CPasswordDialog m_password;
    BOOL m_fullScreen = FALSE;
    int m_lastSetupPage = 0; // where the setup sheet opens next
    WINDOWPLACEMENT m_placement {};

    // Written by Start before the thread runs, read by the thread after.
    BOOL m_underMaster = FALSE; // started by Start: the master serves the image loader
    BOOL m_startFullScreen = FALSE;
    std::mutex m_threadLock; // guards the three fields below
    BOOL m_started = FALSE;
    HANDLE m_thread = nullptr; // until the master has waited for it
    DWORD m_threadId = 0;
};

// A new frame with one reference; E_INVALIDARG for a null out pointer.
HRESULT CreatePlayerFrame(CPlayerFrame** frame);
