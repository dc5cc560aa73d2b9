// slideshow/presentation/present_frame.h
//
// CPresentFrame: the full-screen window in which the main library runs its slideshows and
// its full-screen view. It creates the slideshow player and drives it: the player's
// registered messages, its delay timer and sound notices arrive here; keys, clicks, the
// wheel and the pad's buttons become the player's commands; the slide painter paints each
// new slide with its effect. The show rectangle is divided into the cells of the player's
// panes (one to nine); in the full-screen view a click makes a pane the current one, and
// the zoom, panning, rotation and file commands act on it. The pad (present_pad.h) is the
// control strip at the bottom or the top edge; a slideshow's pad stays on screen beside the
// slides; the full-screen view's pad (unless "PadAlways") lies over the pictures and the
// frame shows it only while the cursor is over its band.
//
// The frame answers its messages through its message map, one handler a message. It keeps
// the show's geometry, the painting, the pad and the overlay itself; the mouse's gestures are
// its CPresentPointer's (present_pointer.h), the commands on the current file its
// CPresentFileActions' (present_file_actions.h), and its commands and their states are in
// present_frame_commands.cpp.
//
// At most one presentation runs per process; the static operations refuse a second. The
// frame lives on the thread that started it (the window's thread of the grid or image
// window that asked) and deletes itself when its window is gone.
#pragma once

#include "slideshow/presentation/present_file_actions.h"
#include "slideshow/presentation/present_pad.h"
#include "slideshow/presentation/present_pointer.h"
#include "slideshow/presentation/slide_painter.h"
#include "slideshow/presentation/slideshow_player.h"

#include "core/album_list.h"

#include "platform/afx/tool_bar.h"
#include "platform/afx/wnd.h"

#include <functional>
#include <memory>
#include <vector>

class CPresentFrame : public CWnd {
public:
    // Starts a slideshow (profile->fullScreenView 0) or a full-screen view of items over the
    // whole screen. The items are the caller's (the player takes its own references); profile
    // null takes the default profile. FALSE when a presentation runs already or the window
    // cannot be made.
    // selection (full-screen view): the caller's chosen items; two or more open one pane
    // each. startPage: the start item's page of a multi-page file.
    static BOOL StartShow(HWND owner, BOOL isAlbum, const CPtrArray& items,
        const CStringArray* music, const CSlideShowProfile* profile, int start, CCorvaDoc* document,
        const std::vector<int>* selection = nullptr, int startPage = 1);
    // The same items browsed by hand: a profile of the full-screen view from the library's
    // options ("NumberOfFrames" panes, "ColorBkgnd"), no timer, no music. When it ends, a
    // grid's document learns the row shown last, with param.
    static BOOL StartFullScreen(HWND owner, BOOL isAlbum, const CPtrArray& items, int start,
        CCorvaDoc* document, DWORD param = 0, const std::vector<int>* selection = nullptr,
        int startPage = 1);
    // A show inside a screen saver's window: the frame subclasses the window (the window stays
    // its owner's), the show loops and has no pad, and the process's one place for a
    // presentation is left free. *holder is cleared when the frame goes with its window.
    // Null when the window cannot be subclassed.
    static CPresentFrame* StartInWindow(HWND window, BOOL isAlbum, const CPtrArray& items,
        const CStringArray* music, const CSlideShowProfile* profile, CCorvaDoc* document,
        CPresentFrame** holder);
    // Stops a show started by StartInWindow; the frame stays on the window until it is
    // destroyed and then deletes itself.
    void StopInWindow();
    // Asks the running presentation, if any, to end.
    static void StopActiveShow();
    // The window of the running presentation, or null.
    static HWND GetActiveWindow();

    CSlideShowPlayer& GetPlayer() { return m_player; }
    CSlidePainter& GetPainter() { return m_painter; }
    // The area the slides take: the client area less the pad's band.
    RECT GetShowRect() const;
    // Pane i's cell in the window (empty outside the layout).
    RECT GetPaneRect(int pane) const;
    // The pane under a point of the client area, or -1.
    int PaneFromPoint(POINT point) const;
    // Full-screen view: the layout of panes (1, 2, 4, 6 or 9) with the pictures refilled.
    void SetPaneCount(int panes);
    void OnCommandId(UINT id);
    // A command's state as the pad's buttons and the context menu show it.
    struct CommandState {
        BOOL enables = FALSE; // whether the state below says anything; else always enabled
        BOOL enabled = TRUE;
        BOOL checks = FALSE;
        BOOL checked = FALSE;
    };
    CommandState GetCommandState(UINT id) const;
    // The pad's buttons ask here whether their commands are enabled and checked.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    // The menu of a pad button's drop-down arrow at the cursor: the turns of the file for
    // Rotate, the zoom steps for Zoom Out; its commands come back here.
    void ShowDropDownMenu(UINT id);
    // Shows the current pane again after its zoom, position or picture changed.
    void RepaintCurrentPane();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    CPresentFrame();
    ~CPresentFrame() override;
    void OnPaintEffect(WPARAM pane);
    // The full-screen view's information over the current pane while C or the middle button
    // is held: the file information and the caption, each unless the view shows it already.
    // extended (E, or Shift with the middle button): the file information and then the
    // item's extended data box under it.
    void ShowOverlay(BOOL extended = FALSE);
    void HideOverlay();
    // The full-screen view's frame around the current pane, when there are several.
    void DrawSelection(HDC dc);
    // A pad that comes and goes with the cursor: shown while point (client coordinates) is
    // in its band, hidden when the cursor is elsewhere.
    void CheckPadHover(POINT point);
    BOOL IsPadShown() const;
    // The pad's rectangle in client coordinates (empty without a pad).
    RECT GetPadBand() const;
    // A pad over the pictures is hidden while action paints the screen, and shown again
    // afterwards (unless showAfter is FALSE) when it was on screen before.
    void WithPadHidden(const std::function<void()>& action, BOOL showAfter = TRUE);
    // The frame painted area (client coordinates): a pad shown over it draws itself again.
    void RedrawPadOver(const RECT& area);
    // The full-screen view's keys; FALSE for a key that is the player's.
    BOOL OnViewKey(UINT key);
    void OnZoomCommand(UINT id);
    void OnRightButtonDown(POINT point);
    // The full-screen view's context menu at a point of the client area; FALSE when none
    // could be shown.
    BOOL ShowContextMenu(POINT point);
    // Between effect steps: shows the step, then the interruption test (a key, a click or a
    // command waiting ends the effect).
    int EffectStatus();
    // A mouse message's point in the client area; the pointer is told of it first (press: a
    // button went down).
    POINT MouseAt(LPARAM lParam, BOOL press);
    void OnSoundNotify(UINT message, WPARAM wParam, LPARAM lParam);

    // The message map's handlers, one for each message the frame answers.
    LRESULT OnPaintEffectMessage(WPARAM pane, LPARAM);
    LRESULT OnImageChanged(WPARAM, LPARAM);
    LRESULT OnPlayMovie(WPARAM, LPARAM);
    LRESULT OnMoviePlayState(WPARAM, LPARAM state);
    LRESULT OnMovieKey(WPARAM key, LPARAM);
    LRESULT OnMciNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnDsSoundNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    LRESULT OnEraseBackground(WPARAM, LPARAM);
    LRESULT OnPaintWindow(WPARAM, LPARAM);
    LRESULT OnTimerMessage(WPARAM timer, LPARAM);
    LRESULT OnKeyDownMessage(WPARAM key, LPARAM);
    LRESULT OnSysKeyDownMessage(WPARAM key, LPARAM lParam);
    LRESULT OnKeyUpMessage(WPARAM key, LPARAM);
    LRESULT OnLeftButtonDownMessage(WPARAM, LPARAM lParam);
    LRESULT OnRightButtonDownMessage(WPARAM, LPARAM lParam);
    LRESULT OnMouseMoveMessage(WPARAM, LPARAM lParam);
    LRESULT OnMouseHover(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnSetCursorMessage(WPARAM window, LPARAM lParam);
    LRESULT OnLeftButtonUpMessage(WPARAM, LPARAM);
    LRESULT OnCancelMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnMiddleButtonDown(WPARAM keys, LPARAM);
    LRESULT OnMiddleButtonUp(WPARAM, LPARAM);
    LRESULT OnLeftButtonDoubleClick(WPARAM, LPARAM);
    LRESULT OnMouseWheelMessage(WPARAM wParam, LPARAM);
    LRESULT OnCloseMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroyMessage(WPARAM wParam, LPARAM lParam);

    CSlideShowPlayer m_player;
    CSlidePainter m_painter { m_player };
    CPresentPad* m_pad = nullptr;
    BOOL m_padPermanent = TRUE; // beside the slides for the whole show, else over them on hover
    HWND m_owner = nullptr;
    BOOL m_reserved = TRUE; // holds the process's one place for a presentation
    DWORD m_returnParam = 0; // full-screen view: handed back to the grid at the end
    BOOL m_inSaver = FALSE; // on a screen saver's window, which its owner closes
    CPresentFrame** m_holder = nullptr; // cleared when the frame goes
    BOOL m_firstEffect = TRUE; // no slide painted yet: the first one hides the pointer
    BOOL m_overlay = FALSE; // the information is drawn over the current pane until let go
    CPresentPointer m_pointer { *this }; // the mouse: drags, the zoom rectangle, the wheel
    CPresentFileActions m_fileActions { *this }; // the current file turned, marked, moved

    DECLARE_MESSAGE_MAP()
};

// The frame's commands of the full-screen view.
inline constexpr UINT ID_PRESENT_ZOOM_BEST_FIT = 36546;
inline constexpr UINT ID_PRESENT_ZOOM_ACTUAL = 36547;
inline constexpr UINT ID_PRESENT_ZOOM_FIT_WIDTH = 36548;
inline constexpr UINT ID_PRESENT_ZOOM_FIT_HEIGHT = 36549;
inline constexpr UINT ID_PRESENT_ZOOM_75 = 36550;
inline constexpr UINT ID_PRESENT_ZOOM_50 = 36551;
inline constexpr UINT ID_PRESENT_ZOOM_25 = 36552;
inline constexpr UINT ID_PRESENT_ZOOM_100 = 36554;
inline constexpr UINT ID_PRESENT_ZOOM_200 = 36555;
inline constexpr UINT ID_PRESENT_ZOOM_400 = 36556;
inline constexpr UINT ID_PRESENT_ZOOM_800 = 36557;
inline constexpr UINT ID_PRESENT_ZOOM_CUSTOM = 36553;
inline constexpr UINT ID_PRESENT_ZOOM_IN = 33418;
inline constexpr UINT ID_PRESENT_ZOOM_OUT = 33419;
inline constexpr UINT ID_PRESENT_ROTATE_RIGHT = 36769;
inline constexpr UINT ID_PRESENT_ROTATE_LEFT = 36772;
inline constexpr UINT ID_PRESENT_ROTATE_180 = 36775;
inline constexpr UINT ID_PRESENT_BOOKMARK = 32837;
inline constexpr UINT ID_PRESENT_DELETE_FILE = 32783;
inline constexpr UINT ID_PRESENT_EFFECTS = 32910;
inline constexpr UINT ID_PRESENT_PROPERTIES = 33416;
// The pad's buttons that open the context menu's Copy To, Move To and Link To.
inline constexpr UINT ID_PRESENT_PAD_COPY_TO = 36895;
inline constexpr UINT ID_PRESENT_PAD_MOVE_TO = 36896;
inline constexpr UINT ID_PRESENT_PAD_LINK_TO = 36897;
