// platform/win32/user/internal/window_table.h
//
// The process's windows, private to the layer: window classes, the window records, the
// table that maps handles to them, and the helpers that walk parent, child and owner links.
// The state lock, State::mutex, guards the table itself, every window record, class, hot key
// and hook owner; each thread's queue has a lock of its own (thread_queue.h, which also gives
// the order of the locks).
#pragma once

#include "platform/display/display.h"
#include "platform/display/surface.h"
#include "platform/win32/user/user.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace glimmora::user {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    WNDCLASSEX wc {}; // lpszClassName and lpszMenuName point into name and menuName
    std::string menuName;
    int liveWindows = 0;
};

struct ThreadQueue;

struct Window {
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    std::weak_ptr<ThreadQueue> queue;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    HICON bigIcon = nullptr; // WM_SETICON's; the caller keeps them alive
    HICON smallIcon = nullptr;
    HWND parent = nullptr; // children only
    HWND owner = nullptr; // top-level windows only
    bool messageOnly = false; // parent HWND_MESSAGE: never top-level in lookups
    std::vector<HWND> children; // Z order, top first (creation order)
    RECT rect {}; // parent client coordinates (screen for top-level windows)
    RECT normal {}; // restored rectangle, kept while minimised or maximised
    // The non-client insets (caption, borders, menu bar, scroll bars) WM_NCCALCSIZE last
    // gave: the client area is rect less these on each side.
    RECT nc {};
    bool ncDirty = true; // the frame must be drawn again (WM_NCPAINT before the next paint)
    // ShowScrollBar gave the window the scroll bars of its own frame. A top-level window's
    // frame shows them by its style alone; a child shows them only so, since the controls
    // that draw their own bars inside their client area (the list box) carry the same style.
    bool frameBars = false;
    int menuHot = -1; // the menu-bar item the menu loop has selected
    POINT minPos { -1, -1 };
    POINT maxPos { -1, -1 };
    UINT placementFlags = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<BYTE> extra;
    bool destroying = false; // DestroyWindow has begun: no second destruction
    bool gone = false; // left the table; written with the state lock and its queue's lock
                       // held, so a poster that found the window checks it under the latter
    bool updatePending = false;
    bool internalPaint = false;
    RECT update {}; // client coordinates
    bool erase = false;
    std::shared_ptr<display::Surface> surface; // top-level windows only, made on first need
    // A top-level window with layered children: what its windows other than those paint.
    // surface is then this with each layered child's pixels blended over it (layered.cpp).
    std::shared_ptr<display::Surface> base;
    // SetLayeredWindowAttributes: the window is shown with alpha (LWA_ALPHA) and without the
    // pixels of colour key (LWA_COLORKEY) while it has WS_EX_LAYERED.
    bool layered = false;
    DWORD layerFlags = 0;
    BYTE layerAlpha = 255;
    COLORREF layerKey = 0;
    // A layered child's pixels, its whole window, where it and its descendants paint.
    std::shared_ptr<display::Surface> layer;
    std::map<std::string, HANDLE> props;
    HMENU menu = nullptr; // a top-level window's menu bar (SetMenu), destroyed with it
    // SB_HORZ and SB_VERT: the window's own bars (SetScrollInfo), 0 to 100 at first.
    SCROLLINFO scroll[2] { { sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0 },
        { sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0 } };
};

struct HotKey {
    HWND hwnd = nullptr;
    int id = 0;
    UINT modifiers = 0;
    UINT vk = 0;
    DWORD threadId = 0;
    int lockFd = -1; // holds the combination among the processes of the user
};

struct State {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<Window>> windows;
    std::vector<HWND> topLevel; // this process's top-level windows, Z order, top first
    std::map<std::string, std::shared_ptr<WindowClass>> classes; // by lower-case name
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues; // by thread id
    std::vector<HotKey> hotKeys;
    DWORD nextLocal = 1; // low word of the next window handle
    ATOM nextAtom = 0xC000;
    HWND foreground = nullptr;
    std::uint64_t foregroundChanges = 0; // counts the program's own changes of foreground
    std::vector<std::pair<HHOOK, DWORD>> hookOwners; // hook handle -> thread
    DWORD nextHook = 0x10;
};

State& UserState();
std::unique_lock<std::mutex> Lock();

// The desktop: a fixed handle outside every process's range, parent of the top-level windows.
inline const HWND kDesktop = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xFFF0));

// Drops every h from a list of handles.
void RemoveFrom(std::vector<HWND>& list, HWND h);

// Lock held for all of these.
std::shared_ptr<Window> FindLocked(HWND hwnd);
// FindLocked, with ERROR_INVALID_WINDOW_HANDLE set when the window is not there.
std::shared_ptr<Window> FindOrFailLocked(HWND hwnd);
bool IsVisibleLocked(const Window& w);
bool IsEnabledLocked(const Window& w);
// Whether hwnd is a descendant of parent (IsChild with the lock held).
bool IsChildLocked(HWND parent, HWND hwnd);
// The top-level window at the root of w's parent chain.
std::shared_ptr<Window> RootLocked(const std::shared_ptr<Window>& w);
// w's client origin in its root's coordinates (its offset on the root's surface).
POINT OffsetInRootLocked(const Window& w);
// w's client area size (its rectangle less the non-client insets).
SIZE ClientSizeLocked(const Window& w);
// --- Where the mouse is (window_position.cpp) -------------------------------------------------
// The child of parent the mouse at client point p of parent is over (unlocked): the topmost
// visible child holding the point that does not answer WM_NCHITTEST with HTTRANSPARENT (a
// group box, a static without SS_NOTIFY, a tab control away from its tabs); null for none.
HWND ChildUnderMouse(HWND parent, POINT p);
// --- Pop-up menus (menu_popup.cpp) ----------------------------------------------------------
// Shows menu for owner and runs the menu loop (unlocked); the chosen command or 0.
UINT TrackPopupMenuLoop(HMENU menu, UINT flags, int x, int y, HWND owner);
// The item texts of a pop-up menu window the calling thread shows ("" for a separator).
std::vector<std::string> PopupMenuItemTexts(HWND popup);
// The menu a pop-up menu window of the calling thread shows, or null.
HMENU PopupMenuOf(HWND popup);
// Runs the menu bar of a top-level window (unlocked): from its item `index` (-1: none
// selected yet), with that item's pop-up open when `open`; `key` a character whose item
// opens at once (0: none). Posts the chosen command as WM_COMMAND.
void MenuBarLoop(HWND owner, int index, bool open, char key);
// The window's system menu at its caption's corner; the choice is sent as WM_SYSCOMMAND.
void SystemMenuLoop(HWND owner);
// The screen rectangle of a menu-bar item; false when there is none.
bool MenuBarItemScreenRect(HWND hwnd, int index, RECT* r);
// The menu-bar item under a screen point, or -1.
int MenuBarItemAt(HWND hwnd, POINT screen);
// Marks a menu-bar item selected (-1: none) and draws the bar again.
void SetMenuBarHot(HWND hwnd, int index);
// --- The non-client area (nonclient.cpp) -------------------------------------------------
// Asks the window for its client area (WM_NCCALCSIZE) and keeps the insets (unlocked).
void RecalcNonClient(HWND hwnd);
// After a change of what the frame holds (the menu bar): asks for the client area again,
// sends WM_SIZE when it changed from clientBefore and paints the window again (unlocked).
void RedrawFrame(HWND hwnd, SIZE clientBefore);
// DefWindowProc's part for the frame messages: true when msg was one of them.
bool DefNonClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// A point on a top-level window's surface made a client point; false when it lies in the
// frame, whose hit-test code and screen point then go to *hit and *screen.
bool SurfaceToClient(HWND root, POINT* p, LRESULT* hit, POINT* screen);
// Adds to w's update area (client coordinates; null: all) and to its children's.
void InvalidateLocked(Window& w, const RECT* rect, bool erase);
// A new handle value for this process (high word: the process slot).
HWND NewWindowHandleLocked();

// A class by name or MAKEINTATOM atom (lock held).
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name);

// Removes everything of a window that is gone (lock held): from the table, its parent's
// list, timers, hot keys, queued messages, focus.
void ForgetWindowLocked(const std::shared_ptr<Window>& w);

// Timers and hot keys of a window that goes away (lock held).
void KillWindowTimersLocked(HWND hwnd);
void DropWindowHotKeysLocked(HWND hwnd);
// A window's notification-area icons go with it (the icon table's lock is a leaf).
void DropWindowNotifyIcons(HWND owner);
// A click the display reports on a notification-area icon, to its window.
void NotifyIconClicked(
    std::uint32_t ownerId, unsigned id, display::MouseButton button, bool down, bool twice);

// Moves and sizes a window with the platform's messages (unlocked). flags are SWP_*.
BOOL SetWindowPosImpl(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
// Makes sure a top-level window has its surface at its size (lock held).
void EnsureSurfaceLocked(Window& root);
// The visible part of w's client area on its root's surface: its rectangle cut by every
// ancestor's (lock held).
RECT VisibleInRootLocked(const std::shared_ptr<Window>& w);

// --- Layered windows (layered.cpp) ------------------------------------------------------------
// A layered child paints into pixels of its own (Window::layer), never clips what lies under
// it, and is blended over its root's base surface into the surface the display shows and
// automation reads, whenever it or what lies under it has painted.

// The layered child that w paints into (w itself or its outermost layered ancestor that is
// not the root), or null (lock held).
std::shared_ptr<Window> LayerOfLocked(const std::shared_ptr<Window>& w);
// Lays root's base and its visible layered children into its surface over rect (root
// coordinates) and tells the display (unlocked).
void ComposeLayers(HWND root, RECT rect);
// A layered child moved, was sized, shown, hidden or destroyed: what it covered and covers
// now is composed again without anything painting (unlocked). rect: root coordinates.
void LayerAreaChanged(HWND root, RECT rect);
// For a layered child: its root and its whole rectangle there; false for any other window
// (lock held).
bool LayerPlaceLocked(const std::shared_ptr<Window>& w, HWND* root, RECT* rect);
// A layered child's pixels follow its size (lock held).
void ResizeLayerLocked(Window& w);

// Runs the CBT hooks of the calling thread (unlocked).
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);

// The display and the input sink, set up once per process (with the fork handlers).
void EnsureDisplay();

// --- The display's input (display_input.cpp) ----------------------------------------------

// Posted by the display's reports to the top-level window they concern and carried out by
// DispatchMessage on the owning thread, never reaching the window procedure.
constexpr UINT kDisplayReportMessage = 0x03F2;
// Fills in the sink's members that turn display reports into messages.
void InstallDisplayInput(display::InputSink& sink);
LRESULT DispatchDisplayReport(const MSG& msg);
// Tells the display a top-level window's title (lock held).
void AnnounceTitleLocked(const Window& w);
// Tells the display a top-level window's icons: WM_SETICON's, else its class's (lock held).
void AnnounceIconLocked(const Window& w);
// The window manager minimised, maximised or restored a top-level window (kState* bits of
// the display): its style follows and it gets WM_SIZE, without moving it (unlocked).
void ShowStateFromDisplay(HWND root, unsigned state);

// --- Monitors (system_metrics.cpp) ----------------------------------------------------------

// A dropped-file list (CF_HDROP) of UTF-8 names with the drop point, as the shell layer
// makes them; null when out of memory (clipboard.cpp).
HANDLE MakeDropBlock(const std::vector<std::string>& paths, POINT pt, BOOL nonClient);

// The monitor that holds most of the rectangle (screen coordinates), or the nearest one.
display::Monitor MonitorOfRect(const RECT& r);

} // namespace glimmora::user
