// platform/display/x11/internal/x11_display_parts.h
//
// The X11 display. Only the display thread touches Xlib (so Xlib needs no locking of its
// own): the Display calls of window threads queue commands under a lock and write one byte
// to a wake pipe; the thread sleeps in poll() on that pipe and the X connection together.
//
// Each visible top-level window is an X window of its surface's size. Paints are gathered
// per window into one dirty rectangle and put with XPutImage after the queued commands and
// events of a round are handled. Input becomes reports to the installed sink, in client
// coordinates of the top-level window.
//
// Places and sizes travel both ways, so each window keeps the geometries it reported to the
// user layer and has not seen answered: an announcement that repeats one of them is the user
// layer catching up, not a request to move the X window back (which would fight a user
// dragging or sizing it). Likewise it keeps the geometries it asked the server for: their
// configure events, which may come after a later request, are echoes, not the user's doing.
//
// The display is one class whose parts live in files of one job each: x11_display.cpp (the
// thread, commands and activation), x11_display_events.cpp (the server's events, keys and
// buttons), x11_display_states.cpp (show states and monitors), x11_display_transfer.cpp
// (drops, the clipboard and files dragged out), x11_display_chrome.cpp (cursors, hot keys,
// notification-area icons) and x11_display_paint.cpp (painting and shared memory).
#pragma once

#include "platform/display/display.h"
#include "platform/display/input_sink_store.h"
#include "platform/display/x11/x11_clipboard.h"
#include "platform/display/x11/x11_foreign_windows.h"
#include "platform/display/x11/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace glimmora::display::x11 {

// The MOD_* bits of hot keys.
constexpr unsigned kModAlt = 0x0001;
constexpr unsigned kModControl = 0x0002;
constexpr unsigned kModShift = 0x0004;
constexpr unsigned kModWin = 0x0008;

// Recent geometries reported to the user layer, per window; a few are enough since the user
// layer answers each report promptly.
constexpr size_t kReportedHistory = 8;
// How long a show state asked of the window manager waits for its answer. Generous: a busy
// machine answers late, and a late answer taken for the manager's own doing undoes what the
// program asked; a state the manager sets itself meanwhile and that equals the request is the
// same state either way.
constexpr auto kAnswerTime = std::chrono::seconds(6);

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

struct Command {
    enum class Kind {
        Show,
        Gone,
        Changed,
        Title,
        Opacity, // x: the alpha (255 opaque)
        Role,
        Float, // visible: whether the window floats
        TakeInput, // visible: whether the window takes the screen's mouse and keys
        HotKey,
        Activate,
        State,
        Normal, // x, y, right, bottom: where a minimised or maximised window is restored to
        Clipboard,
        Cursor,
        CustomCursor, // x: the key; y, right: the hot spot; icon[0]: the picture
        Icon,
        Tray,
        TrayBalloon, // windowId, x: the icon; text: the notice
        Inside, // foreign: the other program's window
        DragOut, // x, y; visible: a move; clip: the files
        DragOutLeave,
        DragOutDrop,
        Grab, // windowId: the window that takes the mouse
        Ungrab
    } kind
        = Kind::Show;
    std::uint32_t windowId = 0;
    std::shared_ptr<Surface> surface;
    int x = 0;
    int y = 0;
    int right = 0;
    int bottom = 0;
    bool visible = false;
    bool framed = true;
    unsigned frame = kFrameAll; // kFrame* bits of a framed window
    std::uint32_t owner = 0;
    std::string text;
    std::shared_ptr<const ClipboardContent> clip;
    std::vector<IconImage> icon;
    std::uint64_t foreign = 0;
};

// A segment of memory shared with the server, mapped into this process until the last
// holder lets go: the window's image, and the window's surface while its pixels live there.
struct SharedSegment final : SurfaceMemory {
    void* address = nullptr;
    std::size_t pixels = 0;

    SharedSegment() = default;
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;
    ~SharedSegment() override
    {
        if (address)
            shmdt(address);
    }
    std::uint32_t* Pixels() override { return static_cast<std::uint32_t*>(address); }
    std::size_t Size() const override { return pixels; }
};

// A window's image in memory shared with the server (MIT-SHM): puts send no pixels through
// the socket. A surface of the window's size keeps its pixels in the image's segment, so a
// put copies nothing on our side; another surface is copied into the image, and while the
// server reads it (busy, until its completion event) it is not written: paints wait in the
// dirty rectangle. A surface that lives in the segment is drawn on meanwhile, as a screen is
// drawn on while it is shown; the put that the drawing asks for follows the completion.
struct SharedImage {
    ::Display* dpy = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo info {};
    std::shared_ptr<SharedSegment> segment;
    bool attached = false;
    bool busy = false;

    SharedImage() = default;
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
    ~SharedImage()
    {
        if (attached)
            XShmDetach(dpy, &info);
        if (image) {
            image->data = nullptr; // the segment's, not Xlib's to free
            XDestroyImage(image);
        }
    }
};

// A notification-area icon: its window (0 while no tray shows it) and what it shows.
struct TrayWin {
    ::Window xid = 0;
    IconImage image;
    std::string tip;
    ::Time lastPress = 0; // of the first click of a possible double click
    long balloon = 0; // the id of the notice the tray shows by it, 0 for none
};

constexpr unsigned kTraySide = 22; // until the tray sizes the window
constexpr ::Time kDoubleClickMs = 500;

struct XWin {
    ::Window xid = 0;
    std::shared_ptr<Surface> surface;
    Geometry geometry; // what the X window has (as last asked or reported)
    std::deque<Geometry> reported;
    std::optional<Geometry> answered; // the report the user layer took last, until a request
    std::deque<Geometry> asked; // geometries asked of the server whose events have not come
    bool mapped = false; // asked to be on the screen (an iconified window under a manager too)
    bool takesInput = false; // holds the mouse and keys while it is on the screen
    unsigned state = 0; // kState* bits as last asked or reported
    // Where the window layer restores it while it is minimised or maximised (empty: not told):
    // the size and place the X window is made with when it is first shown in such a state.
    Geometry normal;
    bool reparented = false; // in a window manager's frame
    struct AskedState {
        unsigned state; // minimised/maximised bits
        std::chrono::steady_clock::time_point when;
    };
    std::deque<AskedState> askedStates; // asked of the window manager and not yet seen
    // Minimised/maximised states the manager set and the window layer was told of, in order,
    // that it has not announced back yet; and those bits as the window layer last announced
    // them (what it holds until it takes up the reports).
    std::deque<unsigned> reportedStates;
    unsigned layerShown = 0;
    // An iconify asked of the window manager whose unmap has not come yet (none: the epoch),
    // and whether the window was brought back from its icon meanwhile: the map that asked it
    // back reached the server while the window was still mapped, so it did nothing, and the
    // manager's unmap is still to come. The window is mapped again once it comes.
    std::chrono::steady_clock::time_point iconifyAsked {};
    bool mapAfterIconify = false;
    std::string title;
    bool titleKnown = false;
    unsigned opacity = 255; // _NET_WM_WINDOW_OPACITY's, for a compositor; 255: none set
    std::vector<IconImage> icon;
    bool framed = true;
    unsigned frame = kFrameAll; // kFrame* bits of a framed window
    bool floats = false; // override-redirect: no window manager frames, places or focuses it
    ::Window inside = 0; // another program's window this one is a child of; 0: the root
    std::uint32_t owner = 0;
    XIC xic = nullptr;
    bool dirty = false;
    int dirtyLeft = 0;
    int dirtyTop = 0;
    int dirtyRight = 0;
    int dirtyBottom = 0;
    std::set<unsigned> keysDown; // key codes down, to tell repeats
    unsigned buttons = 0; // kMouse* button bits down
    std::unique_ptr<SharedImage> shared;

    void AddDirty(int l, int t, int r, int b)
    {
        if (r <= l || b <= t)
            return;
        if (!dirty) {
            dirty = true;
            dirtyLeft = l;
            dirtyTop = t;
            dirtyRight = r;
            dirtyBottom = b;
            return;
        }
        dirtyLeft = std::min(dirtyLeft, l);
        dirtyTop = std::min(dirtyTop, t);
        dirtyRight = std::max(dirtyRight, r);
        dirtyBottom = std::max(dirtyBottom, b);
    }

    // True when the window manager's state is one we asked for: it answers that request and
    // those before it.
    bool AnswersRequest(unsigned s)
    {
        // A manager answers at once; one that let a request pass will not answer it later.
        auto now = std::chrono::steady_clock::now();
        while (!askedStates.empty() && now - askedStates.front().when > kAnswerTime)
            askedStates.pop_front();
        auto it = std::find_if(askedStates.begin(), askedStates.end(),
            [s](const AskedState& a) { return a.state == s; });
        if (it == askedStates.end())
            return false;
        askedStates.erase(askedStates.begin(), it + 1);
        return true;
    }

    // True when s (minimised/maximised bits) is the window layer taking up a state the manager
    // set: that report and the ones before it are answered and forgotten.
    bool AnswersStateReport(unsigned s)
    {
        auto it = std::find(reportedStates.begin(), reportedStates.end(), s);
        if (it == reportedStates.end())
            return false;
        reportedStates.erase(reportedStates.begin(), it + 1);
        return true;
    }

    // True when g is the user layer answering one of the reports: that report and the ones
    // before it are answered and forgotten. The layer announces its place with every change
    // of its window, so it repeats the report it took last (taking up a state the manager set,
    // say) also after the manager has moved the window on: that stays an answer until the
    // program asks for a place of its own.
    bool AnswersReport(const Geometry& g)
    {
        auto it = std::find(reported.begin(), reported.end(), g);
        if (it == reported.end())
            return answered && *answered == g;
        reported.erase(reported.begin(), it + 1);
        answered = g;
        return true;
    }
};

// The display thread's connection, and whether it failed. Xlib's error handlers are the
// process's; other connections (a library's own) only get a line on stderr.
inline std::atomic<::Display*> g_connection { nullptr };
inline std::atomic<bool> g_connectionLost { false };

// The MIT-SHM requests' major code, and whether one failed (the server cannot reach our
// memory: another machine or another IPC namespace).
inline std::atomic<int> g_shmMajor { -1 };
inline std::atomic<bool> g_shmFailed { false };

class X11Display final : public Display {
public:
    X11Display(::Display* dpy, int wakeRead, int wakeWrite);

    const char* Name() const override { return "x11"; }
    bool FramesWindows() const override { return true; }
    int ScreenWidth() const override { return m_width; }
    int ScreenHeight() const override { return m_height; }
    int DotsPerInch() const override { return m_dpi; }

    std::vector<Monitor> Monitors() const override;
    FrameInsets WindowFrameInsets() const override;

    bool SharesClipboard() const override { return true; }

    void ClipboardOffered(std::shared_ptr<const ClipboardContent> content) override;

    std::uint64_t ForeignClipboard() const override;

    bool ReadForeignClipboard(ClipboardContent* out) override;

    bool DragOutOver(int x, int y, const std::vector<std::string>& files, bool move) override;

    void DragOutLeave() override;

    bool DragOutDrop() override;

    void CursorChanged(unsigned cursorId) override;

    void CustomCursorChanged(unsigned key, const IconImage& picture, int hotX, int hotY) override;

    void WindowState(std::uint32_t windowId, unsigned state) override;

    void WindowNormalPlace(
        std::uint32_t windowId, int left, int top, int right, int bottom) override;

    void WindowShown(std::uint32_t windowId, const std::shared_ptr<Surface>& surface, int x, int y,
        bool visible) override;

    void WindowGone(std::uint32_t windowId) override;

    void SurfaceChanged(std::uint32_t windowId, int left, int top, int right, int bottom) override;

    void WindowTitle(std::uint32_t windowId, const std::string& utf8) override;
    void WindowOpacity(std::uint32_t windowId, unsigned alpha) override;

    bool TrayIconShown(std::uint32_t ownerId, unsigned id, const IconImage& image,
        const std::string& tip) override;
    bool TrayIconBalloon(std::uint32_t ownerId, unsigned id, const std::string& title,
        const std::string& text) override;

    bool ForeignWindowSize(std::uint64_t foreignId, int* width, int* height) override;
    bool ScreenPixel(int x, int y, std::uint32_t* rgb) override;
    bool ScreenArea(int x, int y, int width, int height, std::uint32_t* rgb) override;
    std::vector<std::uint8_t> ScreenColorProfile() override;
    bool PointerGrabbed(std::uint32_t windowId) override;
    void PointerReleased() override;
    std::vector<std::uint64_t> ForeignWindows() override
    {
        if (g_connectionLost)
            return {};
        return ListForeignX11Windows(m_displayName);
    }
    bool ForeignWindowInfo(std::uint64_t foreignId, ForeignWindow* out) override
    {
        return !g_connectionLost && ReadForeignX11Window(m_displayName, foreignId, out);
    }
    bool MoveForeignWindow(std::uint64_t foreignId, int x, int y, int width, int height) override
    {
        return !g_connectionLost
            && MoveForeignX11Window(m_displayName, foreignId, x, y, width, height);
    }
    bool ActivateForeignWindow(std::uint64_t foreignId) override
    {
        return !g_connectionLost && ActivateForeignX11Window(m_displayName, foreignId);
    }

    bool WindowInside(std::uint32_t windowId, std::uint64_t foreignId) override;

    void TrayIconGone(std::uint32_t ownerId, unsigned id) override;

    void WindowIcon(std::uint32_t windowId, const std::vector<IconImage>& sizes) override;

    void WindowKind(
        std::uint32_t windowId, bool framed, unsigned frame, std::uint32_t ownerId) override;

    void WindowFloats(std::uint32_t windowId, bool floats) override;
    void WindowTakesInput(std::uint32_t windowId, bool takes) override;

    void WindowActivated(std::uint32_t windowId) override;

    void HotKeyChanged(unsigned modifiers, unsigned virtualKey, bool registered) override;

    void SetInputSink(InputSink sink) override { StoreInputSink(std::move(sink)); }

private:
    void Post(Command c);

    void Run();

    // --- Commands from the window layer --------------------------------------------------------

    void Apply(Command& c);

    void Show(const Command& c);

    void Create(XWin& w, std::uint32_t windowId, const Geometry& g);

    // Where a window shown for the first time is made: its normal place when it comes up
    // maximised or minimised under a window manager, else g (its surface where it stands).
    Geometry FirstGeometry(const XWin& w, const Geometry& g);
    // The grabs of a window that takes the input, once it is on the screen.
    void TakeInput(const XWin& w);

    // --- Activation ----------------------------------------------------------------------------

    void Activate(std::uint32_t windowId);

    bool HasWindowManager();

    // --- Show states and monitors ---------------------------------------------------------

    std::vector<Atom> NetStateAtoms(unsigned state) const;

    void WriteNetState(const XWin& w);

    void SendNetState(const XWin& w, bool add, Atom first, Atom second);

    void SetState(XWin& w, unsigned next);

    void Unmapped(XWin& w);

    unsigned ReadState(const XWin& w);

    void StateChanged(XWin& w, std::uint32_t id);

    std::vector<long> ReadLongs(::Window xid, Atom property, Atom type);

    void ReadMonitors();

    // The window manager's frame around a window, asked before any window of ours is shown
    // (_NET_REQUEST_FRAME_EXTENTS) and taken again from every framed window it frames.
    void AskFrameInsets();
    void TakeFrameInsets(::Window xid);

    // --- Drops from other programs (XDND) ---------------------------------------------------

    void SendDnd(::Window to, Atom type, long l1, long l2, long l3, long l4, ::Window from);

    bool Dnd(XWin& w, const XClientMessageEvent& m);

    void DropDataArrived(XWin& w, std::uint32_t id, const XSelectionEvent& e);

    // --- Cursors -----------------------------------------------------------------------------

    // Takes the pointer for the window (m_grabbed) or gives it back.
    bool GrabPointer(std::uint32_t windowId);
    void UngrabPointer();
    // The cursor the program shows changed: the window's, and the grab's while there is one.
    void ShowCursor();

    void MakeCustomCursor(unsigned id, const IconImage& picture, int hotX, int hotY);

    ::Cursor CursorOf(unsigned id);

    // --- Clipboard ---------------------------------------------------------------------------

    // Another program asks for our clipboard in some form; answered from what the program
    // offered (a form it lacks is refused). Large answers go in parts (the INCR protocol):
    // the requestor deletes each part to ask for the next.
    // --- Files dragged out to another program (XDND source) ---------------------------------
    //
    //   none --over a window of another program that is XDND-aware--> offered (Enter, Position)
    //   offered --Status--> answered (accepted or not); --Position again--> waiting for Status
    //   drop: answered and accepted --> Drop sent, waiting for Finished --> done (taken or not)
    //         waiting for Status --> the drop goes when the Status comes
    //         otherwise --> Leave, done (not taken)
    // The selection XdndSelection is ours while files are offered; its window is the clipboard
    // window, which also hears the other program's answers.

    ::Window ForeignDropWindow(int x, int y, long* version);

    void SetOutAccepted(bool accepted);

    void FinishOut(bool taken);

    void OfferOut(int x, int y, std::shared_ptr<const ClipboardContent> files, bool move);

    void LeaveOut();

    void DropOut();

    void OutAnswer(const XClientMessageEvent& m);

    void AnswerSelection(const XSelectionRequestEvent& r);

    void StartTransfer(::Window requestor, Atom property, Atom type, const void* data, size_t size);

    bool ContinueTransfer(const XPropertyEvent& e);

    void ClipboardOwnerChanged(::Window owner);

    // --- Hot keys ----------------------------------------------------------------------------

    void GrabHotKey(unsigned modifiers, unsigned vk, bool grab);

    void HotKeyPressed(XKeyEvent& e);

    void SetKind(const XWin& w);
    // Framed without a sizing border: the window manager is to keep its size.
    static bool FixedSize(const XWin& w);
    static bool IsDialog(const XWin& w);
    // Whether the window manager keeps the minimise and maximise buttons of every dialog,
    // whatever its Motif hints say (openbox: it reads only their move and resize functions).
    bool ManagerKeepsDialogButtons();
    // WM_NORMAL_HINTS for geometry g: the place, the size and, for a fixed size, its bounds.
    void SetSizeHints(const XWin& w, const Geometry& g);

    // --- Notification-area icons ----------------------------------------------------------------

    void Tray(const Command& c);
    void TrayBalloon(const Command& c);

    void PaintTray(const TrayWin& t);

    bool TrayEvent(XEvent& ev);

    void SetIcon(const XWin& w);

    void SetTitle(const XWin& w);
    void SetOpacity(const XWin& w);

    // --- Painting ------------------------------------------------------------------------------

    void FlushPaints();

    // --- Shared memory ---------------------------------------------------------------------

    std::unique_ptr<SharedImage> MakeSharedImage(int width, int height);

    bool ProbeSharedMemory();

    bool PutShared(XWin& w, int l, int t, int r, int b);

    void Put(XWin& w, int l, int t, int r, int b);

    unsigned long PixelOf(std::uint32_t rgb) const;

    // --- Events --------------------------------------------------------------------------------

    XWin* Find(::Window xid, std::uint32_t* windowId);

    static unsigned KeyStateOf(unsigned state);

    void Handle(XEvent& ev);

    void Key(XWin& w, std::uint32_t id, XKeyEvent& e, const InputSink& sink);

    void Button(XWin& w, std::uint32_t id, XButtonEvent& e, const InputSink& sink);

    ::Display* m_dpy;
    int m_wakeRead;
    int m_wakeWrite;
    int m_screen = 0;
    ::Window m_root = 0;
    std::atomic<int> m_width { 0 };
    std::atomic<int> m_height { 0 };
    int m_dpi = 96;
    Visual* m_visual = nullptr;
    int m_depth = 24;
    GC m_gc = nullptr;
    unsigned long m_white = 0;
    bool m_fastPixels = false; // surface words are the visual's pixels
    bool m_shm = false; // puts go through shared memory
    int m_shmCompletion = -1;
    XIM m_im = nullptr;
    Atom m_wmProtocols = 0;
    Atom m_wmDelete = 0;
    Atom m_netWmPing = 0;
    Atom m_netWmName = 0;
    Atom m_netWmIconName = 0;
    Atom m_netWmIcon = 0;
    Atom m_netWmOpacity = 0;
    Atom m_traySelection = 0;
    Atom m_trayOpcode = 0;
    Atom m_trayMessageData = 0;
    long m_trayBalloonId = 0; // the id of the last balloon asked for
    Atom m_xembedInfo = 0;
    std::atomic<bool> m_trayPresent { false }; // a tray's owner was there when last looked
    std::map<std::pair<std::uint32_t, unsigned>, TrayWin> m_trays;
    std::map<::Window, std::pair<std::uint32_t, unsigned>> m_trayByXid;
    Atom m_netWmPid = 0;
    Atom m_utf8 = 0;
    Atom m_motifHints = 0;
    Atom m_netActiveWindow = 0;
    Atom m_netSupportingWmCheck = 0;
    Atom m_netWmState = 0;
    Atom m_netStateMaxVert = 0;
    Atom m_netStateMaxHorz = 0;
    Atom m_netStateFullScreen = 0;
    Atom m_netStateAbove = 0;
    Atom m_netStateModal = 0;
    Atom m_netStateHidden = 0;
    Atom m_netStateSkipTaskbar = 0;
    Atom m_netWmWindowType = 0;
    Atom m_netTypeNormal = 0;
    Atom m_netTypeDialog = 0;
    Atom m_netTypeToolbar = 0;
    Atom m_wmState = 0;
    Atom m_netWorkArea = 0;
    Atom m_netCurrentDesktop = 0;
    Atom m_netFrameExtents = 0;
    int m_randrEvent = -1; // RandR's first event; -1 without RandR 1.5 (one monitor)
    std::string m_displayName;
    ::Window m_clipWindow = 0;
    Atom m_clipboard = 0;
    Atom m_targets = 0;
    Atom m_text = 0;
    Atom m_textPlainUtf8 = 0;
    Atom m_png = 0;
    Atom m_uriList = 0;
    int m_fixesEvent = -1; // XFixes' first event; -1 without XFixes
    static constexpr long kXdndVersion = 5;
    Atom m_xdndAware = 0;
    Atom m_xdndEnter = 0;
    Atom m_xdndPosition = 0;
    Atom m_xdndStatus = 0;
    Atom m_xdndLeave = 0;
    Atom m_xdndDrop = 0;
    Atom m_xdndFinished = 0;
    Atom m_xdndSelection = 0;
    Atom m_xdndTypeList = 0;
    Atom m_xdndActionCopy = 0;
    Atom m_xdndActionMove = 0;
    Atom m_xdndData = 0;
    // Files dragged out to another program (the display thread's).
    struct OutDrag {
        ::Window target = 0; // the other program's window
        long version = 5;
        std::shared_ptr<const ClipboardContent> files;
        Atom action = 0;
        bool waiting = false; // for the Status of the last Position
        bool accepted = false; // the last Status
        bool dropWanted = false; // the drop waits for that Status
        bool dropped = false; // Drop sent, Finished awaited
    } m_out;
    static constexpr std::chrono::seconds kDragOutTime { 5 };
    // What callers of DragOutOver and DragOutDrop read; m_outMutex guards both.
    std::mutex m_outMutex;
    std::condition_variable m_outCv;
    bool m_outAccepted = false;
    int m_outResult = -1; // -1 pending, 0 not taken, 1 taken
    // The drag over one of our windows, if any (the display thread's).
    struct Drag {
        ::Window source = 0;
        ::Window target = 0;
        bool files = false; // it offers a file list
        bool dropped = false; // the list is asked for
        int x = 0; // last position on the target's surface
        int y = 0;
        Time time = CurrentTime;
    } m_drag;
    static constexpr unsigned kNoCursorYet = ~0u;
    static constexpr unsigned kArrowCursor = 32512;
    // Marks the program's own cursors among the numbers m_cursors keeps.
    static constexpr unsigned kCustomCursor = 0x40000000u;
    unsigned m_cursorId = kNoCursorYet; // the system cursor the program shows (0: hidden)
    ::Window m_pointerWindow = 0; // the window of ours the mouse last entered
    // The window of ours that holds the pointer of the whole screen (0: none); the display
    // thread's. Callers wait for the server's answer to a grab (guarded by m_grabMutex).
    ::Window m_grabbed = 0;
    static constexpr auto kGrabTime = std::chrono::seconds(5);
    std::mutex m_grabMutex;
    std::condition_variable m_grabCv;
    int m_grabResult = -1; // -1 pending, 0 refused, 1 held
    std::map<unsigned, ::Cursor> m_cursors;
    // Another program's clipboard (0: ours or none); counts up per owner change.
    mutable std::atomic<std::uint64_t> m_foreignClipboard { 0 };
    mutable std::atomic<std::uint64_t> m_foreignCount { 0 };
    // The display thread's: what the program offers, and its PNG once made.
    std::shared_ptr<const ClipboardContent> m_clip;
    std::vector<std::uint8_t> m_clipPng;
    bool m_clipPngMade = false;
    Atom m_incr = 0;
    // Answers larger than one part go in parts of this size, and a transfer that waits this
    // long for its requestor is given up.
    static constexpr size_t kTransferPart = 256 * 1024;
    static constexpr auto kTransferTime = std::chrono::seconds(60);
    struct Transfer {
        ::Window requestor = 0;
        Atom property = 0;
        Atom type = 0;
        std::vector<std::uint8_t> data;
        size_t sent = 0;
        std::chrono::steady_clock::time_point started;
    };
    std::vector<Transfer> m_transfers;
    ::Window m_focused = 0; // the window of ours with the screen's focus, as last told

    mutable std::mutex m_monitorMutex; // guards m_monitors, m_frameInsets
    std::vector<Monitor> m_monitors;
    FrameInsets m_frameInsets; // each side the largest seen

    std::mutex m_mutex; // guards m_commands, m_wakePending, m_stopped
    std::deque<Command> m_commands;
    bool m_wakePending = false;
    bool m_stopped = false; // the thread ended: commands are dropped

    // The display thread's own.
    std::map<std::uint32_t, XWin> m_windows;
    std::map<::Window, std::uint32_t> m_byXid;
};

} // namespace glimmora::display::x11
