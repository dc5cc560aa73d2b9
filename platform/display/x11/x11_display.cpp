// platform/display/x11/x11_display.cpp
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
#include "platform/display/x11/x11_display.h"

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
#include <poll.h>
#include <set>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace glimmora::display {

namespace {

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
        Role,
        Float, // visible: whether the window floats
        HotKey,
        Activate,
        State,
        Clipboard,
        Cursor,
        CustomCursor, // x: the key; y, right: the hot spot; icon[0]: the picture
        Icon,
        Tray,
        Inside, // foreign: the other program's window
        DragOut, // x, y; visible: a move; clip: the files
        DragOutLeave,
        DragOutDrop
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
    std::uint32_t owner = 0;
    std::string text;
    std::shared_ptr<const ClipboardContent> clip;
    std::vector<IconImage> icon;
    std::uint64_t foreign = 0;
};

// A window's image in memory shared with the server (MIT-SHM): puts send no pixels through
// the socket. While the server reads it (busy, until its completion event) it is not
// written; paints wait in the dirty rectangle.
struct SharedImage {
    ::Display* dpy = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo info {};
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
        if (info.shmaddr)
            shmdt(info.shmaddr);
    }
};

// A notification-area icon: its window (0 while no tray shows it) and what it shows.
struct TrayWin {
    ::Window xid = 0;
    IconImage image;
    std::string tip;
    ::Time lastPress = 0; // of the first click of a possible double click
};

constexpr unsigned kTraySide = 22; // until the tray sizes the window
constexpr ::Time kDoubleClickMs = 500;

struct XWin {
    ::Window xid = 0;
    std::shared_ptr<Surface> surface;
    Geometry geometry; // what the X window has (as last asked or reported)
    std::deque<Geometry> reported;
    std::deque<Geometry> asked; // geometries asked of the server whose events have not come
    bool mapped = false; // asked to be on the screen (an iconified window under a manager too)
    unsigned state = 0; // kState* bits as last asked or reported
    bool reparented = false; // in a window manager's frame
    struct AskedState {
        unsigned state; // minimised/maximised bits
        std::chrono::steady_clock::time_point when;
    };
    std::deque<AskedState> askedStates; // asked of the window manager and not yet seen
    // An iconify asked of the window manager whose unmap has not come yet (none: the epoch),
    // and whether the window was brought back from its icon meanwhile: the map that asked it
    // back reached the server while the window was still mapped, so it did nothing, and the
    // manager's unmap is still to come. The window is mapped again once it comes.
    std::chrono::steady_clock::time_point iconifyAsked {};
    bool mapAfterIconify = false;
    std::string title;
    bool titleKnown = false;
    std::vector<IconImage> icon;
    bool framed = true;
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

    // True when g is the user layer answering one of the reports: that report and the ones
    // before it are answered and forgotten.
    bool AnswersReport(const Geometry& g)
    {
        auto it = std::find(reported.begin(), reported.end(), g);
        if (it == reported.end())
            return false;
        reported.erase(reported.begin(), it + 1);
        return true;
    }
};

// The display thread's connection, and whether it failed. Xlib's error handlers are the
// process's; other connections (a library's own) only get a line on stderr.
std::atomic<::Display*> g_connection { nullptr };
std::atomic<bool> g_connectionLost { false };

int OnIoError(::Display* dpy)
{
    if (dpy != g_connection) {
        std::fprintf(stderr, "glimmora: an X connection was lost\n");
        return 0;
    }
    if (!g_connectionLost.exchange(true))
        std::fprintf(
            stderr, "glimmora: lost the connection to the X display; closing the windows\n");
    return 0;
}

void OnIoErrorExit(::Display*, void*)
{
    // Returning (instead of exiting, Xlib's default) leaves the program to end by its own
    // path once its windows are asked to close.
}

// The MIT-SHM requests' major code, and whether one failed (the server cannot reach our
// memory: another machine or another IPC namespace).
std::atomic<int> g_shmMajor { -1 };
std::atomic<bool> g_shmFailed { false };

int OnProtocolError(::Display* dpy, XErrorEvent* e)
{
    if (e->request_code == g_shmMajor) {
        g_shmFailed = true;
        return 0;
    }
    // A request racing a window's end (BadWindow) is harmless; anything else is worth a line.
    if (e->error_code == BadWindow)
        return 0;
    char text[256] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "glimmora: X error: %s (request %d)\n", text, e->request_code);
    return 0;
}

int DotsPerInchOf(::Display* dpy)
{
    // The desktop's font resolution setting, as desktop toolkits read it; physical sizes the
    // server reports are often invented.
    int dpi = 96;
    XrmInitialize();
    if (const char* resources = XResourceManagerString(dpy)) {
        XrmDatabase db = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value {};
        if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
            int v = std::atoi(value.addr);
            if (v >= 48 && v <= 480)
                dpi = v;
        }
        if (db)
            XrmDestroyDatabase(db);
    }
    return dpi;
}

class X11Display final : public Display {
public:
    X11Display(::Display* dpy, int wakeRead, int wakeWrite)
        : m_dpy(dpy)
        , m_wakeRead(wakeRead)
        , m_wakeWrite(wakeWrite)
    {
        m_screen = DefaultScreen(dpy);
        m_root = RootWindow(dpy, m_screen);
        m_width = DisplayWidth(dpy, m_screen);
        m_height = DisplayHeight(dpy, m_screen);
        m_dpi = DotsPerInchOf(dpy);
        m_visual = DefaultVisual(dpy, m_screen);
        m_depth = DefaultDepth(dpy, m_screen);
        m_gc = DefaultGC(dpy, m_screen);
        m_white = WhitePixel(dpy, m_screen);
        m_wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
        m_wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        m_netWmPing = XInternAtom(dpy, "_NET_WM_PING", False);
        m_netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
        m_netWmIconName = XInternAtom(dpy, "_NET_WM_ICON_NAME", False);
        m_netWmIcon = XInternAtom(dpy, "_NET_WM_ICON", False);
        m_traySelection = XInternAtom(
            dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy))).c_str(), False);
        m_trayOpcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
        m_xembedInfo = XInternAtom(dpy, "_XEMBED_INFO", False);
        m_trayPresent = XGetSelectionOwner(dpy, m_traySelection) != None;
        m_netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
        m_utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        m_motifHints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
        m_netActiveWindow = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        m_netSupportingWmCheck = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        m_netWmState = XInternAtom(dpy, "_NET_WM_STATE", False);
        m_netStateMaxVert = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        m_netStateMaxHorz = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        m_netStateFullScreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
        m_netStateAbove = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
        m_netStateModal = XInternAtom(dpy, "_NET_WM_STATE_MODAL", False);
        m_netStateHidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
        m_wmState = XInternAtom(dpy, "WM_STATE", False);
        m_netWorkArea = XInternAtom(dpy, "_NET_WORKAREA", False);
        m_netCurrentDesktop = XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False);
        // The work area and the monitors are read again when the desktop changes them.
        XSelectInput(dpy, m_root, PropertyChangeMask);
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        if (XRRQueryExtension(dpy, &eventBase, &errorBase) && XRRQueryVersion(dpy, &major, &minor)
            && (major > 1 || (major == 1 && minor >= 5))) {
            m_randrEvent = eventBase;
            XRRSelectInput(dpy, m_root, RRScreenChangeNotifyMask);
        }
        ReadMonitors();
        m_displayName = DisplayString(dpy);
        // Our side of the clipboard: a window that is never shown owns the selection.
        m_clipWindow = XCreateSimpleWindow(dpy, m_root, -10, -10, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(dpy, "CLIPBOARD", False);
        m_targets = XInternAtom(dpy, "TARGETS", False);
        m_text = XInternAtom(dpy, "TEXT", False);
        m_textPlainUtf8 = XInternAtom(dpy, "text/plain;charset=utf-8", False);
        m_png = XInternAtom(dpy, "image/png", False);
        m_uriList = XInternAtom(dpy, "text/uri-list", False);
        m_incr = XInternAtom(dpy, "INCR", False);
        m_xdndAware = XInternAtom(dpy, "XdndAware", False);
        m_xdndEnter = XInternAtom(dpy, "XdndEnter", False);
        m_xdndPosition = XInternAtom(dpy, "XdndPosition", False);
        m_xdndStatus = XInternAtom(dpy, "XdndStatus", False);
        m_xdndLeave = XInternAtom(dpy, "XdndLeave", False);
        m_xdndDrop = XInternAtom(dpy, "XdndDrop", False);
        m_xdndFinished = XInternAtom(dpy, "XdndFinished", False);
        m_xdndSelection = XInternAtom(dpy, "XdndSelection", False);
        m_xdndTypeList = XInternAtom(dpy, "XdndTypeList", False);
        m_xdndActionCopy = XInternAtom(dpy, "XdndActionCopy", False);
        m_xdndActionMove = XInternAtom(dpy, "XdndActionMove", False);
        m_xdndData = XInternAtom(dpy, "GLIMMORA_XDND", False);
        int fixesError = 0;
        if (XFixesQueryExtension(dpy, &m_fixesEvent, &fixesError)) {
            XFixesSelectSelectionInput(dpy, m_clipWindow, m_clipboard,
                XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                    | XFixesSelectionClientCloseNotifyMask);
        } else {
            m_fixesEvent = -1;
        }
        if (XGetSelectionOwner(dpy, m_clipboard) != 0)
            m_foreignClipboard = ++m_foreignCount;
        // Held keys repeat as presses alone, so a repeat is told from a new press.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(dpy, True, &supported);
        XSetLocaleModifiers("");
        m_im = XOpenIM(dpy, nullptr, nullptr, nullptr);
        m_fastPixels = m_visual->c_class == TrueColor && m_visual->red_mask == 0xFF0000
            && m_visual->green_mask == 0x00FF00 && m_visual->blue_mask == 0x0000FF
            && (m_depth == 24 || m_depth == 32);
        m_shm = m_fastPixels && ProbeSharedMemory();
        std::thread([this] {
            // A write to a server that has just gone raises SIGPIPE in the writing thread,
            // which would end the program before it could close its windows: blocked here, the
            // write fails and Xlib reports the loss.
            BlockPipeSignals();
            Run();
        }).detach();
    }

    const char* Name() const override { return "x11"; }
    bool FramesWindows() const override { return true; }
    int ScreenWidth() const override { return m_width; }
    int ScreenHeight() const override { return m_height; }
    int DotsPerInch() const override { return m_dpi; }

    std::vector<Monitor> Monitors() const override
    {
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        return m_monitors;
    }

    bool SharesClipboard() const override { return true; }

    void ClipboardOffered(std::shared_ptr<const ClipboardContent> content) override
    {
        // Ours from now on, even before the display thread takes the selection.
        m_foreignClipboard = 0;
        Command c;
        c.kind = Command::Kind::Clipboard;
        c.clip = std::move(content);
        Post(std::move(c));
    }

    std::uint64_t ForeignClipboard() const override
    {
        if (m_fixesEvent < 0) {
            // Without word of owner changes, every look may find another program's.
            return m_foreignClipboard ? ++m_foreignCount : 0;
        }
        return m_foreignClipboard;
    }

    bool ReadForeignClipboard(ClipboardContent* out) override
    {
        return ReadClipboardSelection(m_displayName, out);
    }

    bool DragOutOver(int x, int y, const std::vector<std::string>& files, bool move) override
    {
        auto content = std::make_shared<ClipboardContent>();
        content->files = files;
        Command c;
        c.kind = Command::Kind::DragOut;
        c.x = x;
        c.y = y;
        c.visible = move;
        c.clip = std::move(content);
        Post(std::move(c));
        std::lock_guard<std::mutex> lock(m_outMutex);
        return m_outAccepted;
    }

    void DragOutLeave() override
    {
        Command c;
        c.kind = Command::Kind::DragOutLeave;
        Post(std::move(c));
    }

    bool DragOutDrop() override
    {
        {
            std::lock_guard<std::mutex> lock(m_outMutex);
            m_outResult = -1;
        }
        Command c;
        c.kind = Command::Kind::DragOutDrop;
        Post(std::move(c));
        std::unique_lock<std::mutex> lock(m_outMutex);
        const bool answered
            = m_outCv.wait_for(lock, kDragOutTime, [this] { return m_outResult >= 0; });
        const bool taken = answered && m_outResult == 1;
        lock.unlock();
        if (!answered)
            DragOutLeave(); // a program that never finished is let go of
        return taken;
    }

    void CursorChanged(unsigned cursorId) override
    {
        Command c;
        c.kind = Command::Kind::Cursor;
        c.x = static_cast<int>(cursorId);
        Post(std::move(c));
    }

    void CustomCursorChanged(unsigned key, const IconImage& picture, int hotX, int hotY) override
    {
        Command c;
        c.kind = Command::Kind::CustomCursor;
        c.x = static_cast<int>(key);
        c.y = hotX;
        c.right = hotY;
        c.icon.push_back(picture);
        Post(std::move(c));
    }

    void WindowState(std::uint32_t windowId, unsigned state) override
    {
        Command c;
        c.kind = Command::Kind::State;
        c.windowId = windowId;
        c.x = static_cast<int>(state);
        Post(std::move(c));
    }

    void WindowShown(std::uint32_t windowId, const std::shared_ptr<Surface>& surface, int x, int y,
        bool visible) override
    {
        Command c;
        c.kind = Command::Kind::Show;
        c.windowId = windowId;
        c.surface = surface;
        c.x = x;
        c.y = y;
        c.visible = visible;
        Post(std::move(c));
    }

    void WindowGone(std::uint32_t windowId) override
    {
        Command c;
        c.kind = Command::Kind::Gone;
        c.windowId = windowId;
        Post(std::move(c));
    }

    void SurfaceChanged(std::uint32_t windowId, int left, int top, int right, int bottom) override
    {
        Command c;
        c.kind = Command::Kind::Changed;
        c.windowId = windowId;
        c.x = left;
        c.y = top;
        c.right = right;
        c.bottom = bottom;
        Post(std::move(c));
    }

    void WindowTitle(std::uint32_t windowId, const std::string& utf8) override
    {
        Command c;
        c.kind = Command::Kind::Title;
        c.windowId = windowId;
        c.text = utf8;
        Post(std::move(c));
    }

    bool TrayIconShown(
        std::uint32_t ownerId, unsigned id, const IconImage& image, const std::string& tip) override
    {
        Command c;
        c.kind = Command::Kind::Tray;
        c.windowId = ownerId;
        c.x = static_cast<int>(id);
        c.visible = true;
        c.icon = { image };
        c.text = tip;
        Post(std::move(c));
        return m_trayPresent.load();
    }

    bool ForeignWindowSize(std::uint64_t foreignId, int* width, int* height) override
    {
        // A connection of its own: the answer is needed now, not in the display thread's turn.
        // A window that is not there answers BadWindow, which the error handler passes over.
        if (foreignId == 0 || foreignId > 0xFFFFFFFFull)
            return false;
        ::Display* dpy = XOpenDisplay(m_displayName.c_str());
        if (!dpy)
            return false;
        XWindowAttributes a {};
        const bool found = XGetWindowAttributes(dpy, static_cast<::Window>(foreignId), &a) != 0;
        XCloseDisplay(dpy);
        if (!found)
            return false;
        if (width)
            *width = a.width;
        if (height)
            *height = a.height;
        return true;
    }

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

    bool WindowInside(std::uint32_t windowId, std::uint64_t foreignId) override
    {
        if (!ForeignWindowSize(foreignId, nullptr, nullptr))
            return false;
        Command c;
        c.kind = Command::Kind::Inside;
        c.windowId = windowId;
        c.foreign = foreignId;
        Post(std::move(c));
        return true;
    }

    void TrayIconGone(std::uint32_t ownerId, unsigned id) override
    {
        Command c;
        c.kind = Command::Kind::Tray;
        c.windowId = ownerId;
        c.x = static_cast<int>(id);
        c.visible = false;
        Post(std::move(c));
    }

    void WindowIcon(std::uint32_t windowId, const std::vector<IconImage>& sizes) override
    {
        Command c;
        c.kind = Command::Kind::Icon;
        c.windowId = windowId;
        c.icon = sizes;
        Post(std::move(c));
    }

    void WindowKind(std::uint32_t windowId, bool framed, std::uint32_t ownerId) override
    {
        Command c;
        c.kind = Command::Kind::Role;
        c.windowId = windowId;
        c.framed = framed;
        c.owner = ownerId;
        Post(std::move(c));
    }

    void WindowFloats(std::uint32_t windowId, bool floats) override
    {
        Command c;
        c.kind = Command::Kind::Float;
        c.windowId = windowId;
        c.visible = floats;
        Post(std::move(c));
    }

    void WindowActivated(std::uint32_t windowId) override
    {
        Command c;
        c.kind = Command::Kind::Activate;
        c.windowId = windowId;
        Post(std::move(c));
    }

    void HotKeyChanged(unsigned modifiers, unsigned virtualKey, bool registered) override
    {
        Command c;
        c.kind = Command::Kind::HotKey;
        c.x = static_cast<int>(modifiers);
        c.y = static_cast<int>(virtualKey);
        c.visible = registered;
        Post(std::move(c));
    }

    void SetInputSink(InputSink sink) override { StoreInputSink(std::move(sink)); }

private:
    void Post(Command c)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        if (c.kind == Command::Kind::Changed && (c.right <= c.x || c.bottom <= c.y))
            return; // nothing changed
        // Paints of one window in a row become one rectangle.
        if (c.kind == Command::Kind::Changed && !m_commands.empty()) {
            Command& last = m_commands.back();
            if (last.kind == Command::Kind::Changed && last.windowId == c.windowId) {
                last.x = std::min(last.x, c.x);
                last.y = std::min(last.y, c.y);
                last.right = std::max(last.right, c.right);
                last.bottom = std::max(last.bottom, c.bottom);
                return;
            }
        }
        m_commands.push_back(std::move(c));
        if (!m_wakePending) {
            m_wakePending = true;
            char b = 1;
            // The pipe is non-blocking and one byte wakes the thread; a full pipe wakes it too.
            ssize_t n = write(m_wakeWrite, &b, 1);
            (void)n;
        }
    }

    void Run()
    {
        const int xfd = ConnectionNumber(m_dpy);
        while (!g_connectionLost) {
            std::deque<Command> commands;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                commands.swap(m_commands);
                if (m_wakePending) {
                    char buf[64];
                    while (read(m_wakeRead, buf, sizeof buf) > 0) { }
                    m_wakePending = false;
                }
            }
            for (Command& c : commands)
                Apply(c);
            while (!g_connectionLost && XPending(m_dpy) > 0) {
                XEvent ev;
                XNextEvent(m_dpy, &ev);
                if (XFilterEvent(&ev, None))
                    continue;
                Handle(ev);
            }
            if (g_connectionLost)
                break;
            FlushPaints();
            XFlush(m_dpy);
            if (XEventsQueued(m_dpy, QueuedAlready) > 0)
                continue;
            pollfd fds[2] = { { xfd, POLLIN, 0 }, { m_wakeRead, POLLIN, 0 } };
            int r = poll(fds, 2, -1);
            if (r < 0 && errno != EINTR)
                break;
            if (fds[0].revents & (POLLHUP | POLLERR)) {
                // XPending on the next round meets the broken connection and says so.
                XPending(m_dpy);
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
            m_commands.clear();
        }
        auto sink = InstalledInputSink();
        if (sink->displayLost)
            sink->displayLost();
    }

    // --- Commands from the window layer --------------------------------------------------------

    void Apply(Command& c)
    {
        switch (c.kind) {
        case Command::Kind::Show:
            Show(c);
            break;
        case Command::Kind::Gone: {
            auto it = m_windows.find(c.windowId);
            if (it == m_windows.end())
                break;
            if (it->second.xic)
                XDestroyIC(it->second.xic);
            if (it->second.xid) {
                if (m_focused == it->second.xid)
                    m_focused = 0;
                if (m_pointerWindow == it->second.xid)
                    m_pointerWindow = 0;
                m_byXid.erase(it->second.xid);
                XDestroyWindow(m_dpy, it->second.xid);
            }
            m_windows.erase(it);
            break;
        }
        case Command::Kind::Changed: {
            auto it = m_windows.find(c.windowId);
            if (it != m_windows.end() && it->second.xid)
                it->second.AddDirty(c.x, c.y, c.right, c.bottom);
            break;
        }
        case Command::Kind::Role: {
            XWin& w = m_windows[c.windowId];
            if (w.framed == c.framed && w.owner == c.owner)
                break;
            w.framed = c.framed;
            w.owner = c.owner;
            if (w.xid)
                SetKind(w);
            break;
        }
        case Command::Kind::Float: {
            XWin& w = m_windows[c.windowId];
            if (w.floats == c.visible)
                break;
            w.floats = c.visible;
            // The server takes the change only while the window is off the screen.
            if (w.xid && !w.mapped) {
                XSetWindowAttributes a {};
                a.override_redirect = w.floats ? True : False;
                XChangeWindowAttributes(m_dpy, w.xid, CWOverrideRedirect, &a);
            }
            break;
        }
        case Command::Kind::Activate:
            Activate(c.windowId);
            break;
        case Command::Kind::State:
            SetState(m_windows[c.windowId], static_cast<unsigned>(c.x));
            break;
        case Command::Kind::Cursor:
            m_cursorId = static_cast<unsigned>(c.x);
            if (m_pointerWindow)
                XDefineCursor(m_dpy, m_pointerWindow, CursorOf(m_cursorId));
            break;
        case Command::Kind::CustomCursor: {
            const unsigned id = kCustomCursor | static_cast<unsigned>(c.x);
            if (!m_cursors.count(id) && !c.icon.empty())
                MakeCustomCursor(id, c.icon[0], c.y, c.right);
            m_cursorId = m_cursors.count(id) ? id : kArrowCursor;
            if (m_pointerWindow)
                XDefineCursor(m_dpy, m_pointerWindow, CursorOf(m_cursorId));
            break;
        }
        case Command::Kind::Clipboard:
            m_clip = c.clip;
            m_clipPng.clear();
            m_clipPngMade = false;
            XSetSelectionOwner(m_dpy, m_clipboard, m_clipWindow, CurrentTime);
            break;
        case Command::Kind::DragOut:
            OfferOut(c.x, c.y, c.clip, c.visible);
            break;
        case Command::Kind::DragOutLeave:
            LeaveOut();
            break;
        case Command::Kind::DragOutDrop:
            DropOut();
            break;
        case Command::Kind::HotKey:
            GrabHotKey(static_cast<unsigned>(c.x), static_cast<unsigned>(c.y), c.visible);
            break;
        case Command::Kind::Tray:
            Tray(c);
            break;
        case Command::Kind::Inside:
            m_windows[c.windowId].inside = static_cast<::Window>(c.foreign);
            break;
        case Command::Kind::Icon: {
            XWin& w = m_windows[c.windowId];
            w.icon = c.icon;
            if (w.xid)
                SetIcon(w);
            break;
        }
        case Command::Kind::Title: {
            XWin& w = m_windows[c.windowId];
            w.title = c.text;
            w.titleKnown = true;
            if (w.xid)
                SetTitle(w);
            break;
        }
        }
    }

    void Show(const Command& c)
    {
        XWin& w = m_windows[c.windowId];
        if (c.surface)
            w.surface = c.surface;
        if (!c.visible) {
            if (w.xid && w.mapped)
                XWithdrawWindow(m_dpy, w.xid, m_screen);
            w.mapped = false;
            return;
        }
        // Places beyond the 16 bits the protocol carries would wrap around: clipped.
        Geometry g { std::clamp(c.x, -32768, 32767), std::clamp(c.y, -32768, 32767), 1, 1 };
        if (w.surface) {
            auto lock = w.surface->Lock();
            g.width = std::max(w.surface->Width(), 1);
            g.height = std::max(w.surface->Height(), 1);
        }
        if (!w.xid) {
            Create(w, c.windowId, g);
        } else if (!w.AnswersReport(g) && !(g == w.geometry)) {
            bool moved = g.x != w.geometry.x || g.y != w.geometry.y;
            bool sized = g.width != w.geometry.width || g.height != w.geometry.height;
            if (moved && sized)
                XMoveResizeWindow(m_dpy, w.xid, g.x, g.y, g.width, g.height);
            else if (moved)
                XMoveWindow(m_dpy, w.xid, g.x, g.y);
            else if (sized)
                XResizeWindow(m_dpy, w.xid, g.width, g.height);
            w.geometry = g;
            w.asked.push_back(g);
            if (w.asked.size() > kReportedHistory)
                w.asked.pop_front();
        }
        // A minimised window stays off the screen where no window manager keeps its icon.
        if (!w.mapped && !(w.state & kStateMinimized && !HasWindowManager())) {
            WriteNetState(w);
            XMapWindow(m_dpy, w.xid);
            w.mapped = true;
        }
        w.AddDirty(0, 0, g.width, g.height);
    }

    void Create(XWin& w, std::uint32_t windowId, const Geometry& g)
    {
        XSetWindowAttributes a {};
        a.background_pixmap = None; // the surface paints every pixel; no flash of background
        a.bit_gravity = NorthWestGravity;
        a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask
            | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask
            | PropertyChangeMask | EnterWindowMask;
        a.override_redirect = w.floats || w.inside ? True : False;
        if (w.inside)
            a.event_mask |= StructureNotifyMask;
        w.xid = XCreateWindow(m_dpy, w.inside ? w.inside : m_root, g.x, g.y,
            static_cast<unsigned>(g.width), static_cast<unsigned>(g.height), 0, CopyFromParent,
            InputOutput, CopyFromParent,
            CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect, &a);
        w.geometry = g;
        m_byXid[w.xid] = windowId;

        Atom protocols[] = { m_wmDelete, m_netWmPing };
        XSetWMProtocols(m_dpy, w.xid, protocols, 2);
        // The window layer places its windows itself; window managers should keep the place.
        XSizeHints* size = XAllocSizeHints();
        size->flags = USPosition | PPosition | PSize;
        size->x = g.x;
        size->y = g.y;
        size->width = g.width;
        size->height = g.height;
        XWMHints* hints = XAllocWMHints();
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = (w.state & kStateMinimized) ? IconicState : NormalState;
        XClassHint* cls = XAllocClassHint();
        char resName[] = "glimmora";
        char resClass[] = "Glimmora";
        cls->res_name = resName;
        cls->res_class = resClass;
        XSetWMProperties(m_dpy, w.xid, nullptr, nullptr, nullptr, 0, size, hints, cls);
        XFree(size);
        XFree(hints);
        XFree(cls);
        long pid = static_cast<long>(getpid());
        XChangeProperty(m_dpy, w.xid, m_netWmPid, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&pid), 1);
        if (w.titleKnown)
            SetTitle(w);
        if (!w.icon.empty())
            SetIcon(w);
        SetKind(w);
        WriteNetState(w);
        // Other programs may drop files here (the window layer finds who takes them).
        long version = kXdndVersion;
        XChangeProperty(m_dpy, w.xid, m_xdndAware, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&version), 1);
        if (m_im) {
            w.xic = XCreateIC(m_im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                XNClientWindow, w.xid, XNFocusWindow, w.xid, nullptr);
        }
    }

    // --- Activation ----------------------------------------------------------------------------

    // A window manager that follows the desktop conventions is asked to activate the window
    // (it may refuse: focus stealing prevention); without one the focus is set directly.
    void Activate(std::uint32_t windowId)
    {
        auto it = m_windows.find(windowId);
        if (it == m_windows.end() || !it->second.xid || !it->second.mapped
            || it->second.xid == m_focused || it->second.floats)
            return; // the focus coming in is what made the window layer activate it
        ::Window xid = it->second.xid;
        if (HasWindowManager()) {
            XEvent e {};
            e.xclient.type = ClientMessage;
            e.xclient.window = xid;
            e.xclient.message_type = m_netActiveWindow;
            e.xclient.format = 32;
            e.xclient.data.l[0] = 1; // asked by an application
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(m_dpy, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            return;
        }
        XRaiseWindow(m_dpy, xid);
        XSetInputFocus(m_dpy, xid, RevertToPointerRoot, CurrentTime);
    }

    bool HasWindowManager()
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(m_dpy, m_root, m_netSupportingWmCheck, 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && data && count == 1;
        if (data)
            XFree(data);
        return found;
    }

    // --- Show states and monitors ---------------------------------------------------------

    // The EWMH state atoms of kState* bits.
    std::vector<Atom> NetStateAtoms(unsigned state) const
    {
        std::vector<Atom> atoms;
        if (state & kStateMaximized) {
            atoms.push_back(m_netStateMaxVert);
            atoms.push_back(m_netStateMaxHorz);
        }
        if (state & kStateFullScreen)
            atoms.push_back(m_netStateFullScreen);
        if (state & kStateTopMost)
            atoms.push_back(m_netStateAbove);
        if (state & kStateModal)
            atoms.push_back(m_netStateModal);
        if (state & kStateMinimized)
            atoms.push_back(m_netStateHidden);
        return atoms;
    }

    // Before a window is mapped, and where no window manager keeps it, the client writes its
    // states itself.
    void WriteNetState(const XWin& w)
    {
        auto atoms = NetStateAtoms(w.state);
        XChangeProperty(m_dpy, w.xid, m_netWmState, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    }

    // Asks the window manager to add (or remove) one or two states of a mapped window.
    void SendNetState(const XWin& w, bool add, Atom first, Atom second)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w.xid;
        e.xclient.message_type = m_netWmState;
        e.xclient.format = 32;
        e.xclient.data.l[0] = add ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        e.xclient.data.l[1] = static_cast<long>(first);
        e.xclient.data.l[2] = static_cast<long>(second);
        e.xclient.data.l[3] = 1; // asked by an application
        XSendEvent(m_dpy, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }

    void SetState(XWin& w, unsigned next)
    {
        const unsigned old = w.state;
        if (old == next)
            return;
        w.state = next;
        if (!w.xid)
            return; // written when the window is made
        const unsigned changed = old ^ next;
        const bool managed = HasWindowManager();
        if ((changed & (kStateMinimized | kStateMaximized)) && managed && w.mapped) {
            w.askedStates.push_back(XWin::AskedState {
                next & (kStateMinimized | kStateMaximized), std::chrono::steady_clock::now() });
            if (w.askedStates.size() > kReportedHistory)
                w.askedStates.pop_front();
        }
        if (!managed || !w.mapped) {
            WriteNetState(w);
        } else {
            if (changed & kStateMaximized)
                SendNetState(w, next & kStateMaximized, m_netStateMaxVert, m_netStateMaxHorz);
            if (changed & kStateFullScreen)
                SendNetState(w, next & kStateFullScreen, m_netStateFullScreen, 0);
            if (changed & kStateTopMost)
                SendNetState(w, next & kStateTopMost, m_netStateAbove, 0);
            if (changed & kStateModal)
                SendNetState(w, next & kStateModal, m_netStateModal, 0);
        }
        if ((changed & kStateTopMost) && (next & kStateTopMost) && !managed && w.mapped)
            XRaiseWindow(m_dpy, w.xid);
        if (!(changed & kStateMinimized))
            return;
        if (next & kStateMinimized) {
            if (managed && w.mapped) {
                XIconifyWindow(m_dpy, w.xid, m_screen);
                w.iconifyAsked = std::chrono::steady_clock::now();
                w.mapAfterIconify = false;
            } else if (w.mapped) {
                XUnmapWindow(m_dpy, w.xid);
                w.mapped = false;
            }
        } else if (managed && w.mapped) {
            XMapWindow(m_dpy, w.xid); // back from its icon
            w.mapAfterIconify = w.iconifyAsked != std::chrono::steady_clock::time_point {};
        }
        // Without a manager, the window layer's show that follows maps it again.
    }

    // The window was unmapped: an iconify asked of the manager is carried out. When the
    // program brought the window back before that, it is mapped again now.
    void Unmapped(XWin& w)
    {
        const auto asked = w.iconifyAsked;
        const bool mapAgain = w.mapAfterIconify;
        w.iconifyAsked = {};
        w.mapAfterIconify = false;
        if (asked == std::chrono::steady_clock::time_point {} || !mapAgain || !w.mapped
            || (w.state & kStateMinimized))
            return;
        // A manager answers at once; an unmap long after is its own doing or the user's.
        if (std::chrono::steady_clock::now() - asked > kAnswerTime)
            return;
        XMapWindow(m_dpy, w.xid);
    }

    // The window manager's idea of a window's minimised and maximised states.
    unsigned ReadState(const XWin& w)
    {
        unsigned state = 0;
        bool vert = false;
        bool horz = false;
        for (long a : ReadLongs(w.xid, m_netWmState, XA_ATOM)) {
            Atom atom = static_cast<Atom>(a);
            if (atom == m_netStateHidden)
                state |= kStateMinimized;
            vert |= atom == m_netStateMaxVert;
            horz |= atom == m_netStateMaxHorz;
        }
        if (vert && horz)
            state |= kStateMaximized;
        auto wmState = ReadLongs(w.xid, m_wmState, m_wmState);
        if (!wmState.empty() && wmState[0] == IconicState)
            state |= kStateMinimized;
        return state;
    }

    // A state property of the window changed: what the window manager did that nobody here
    // asked for goes to the window layer.
    void StateChanged(XWin& w, std::uint32_t id)
    {
        if (!w.mapped)
            return; // withdrawn: the manager clears its states, which says nothing
        unsigned seen = ReadState(w);
        unsigned mine = w.state & (kStateMinimized | kStateMaximized);
        // An answer clears the requests up to it, also when the state is already ours.
        bool answered = w.AnswersRequest(seen);
        if (answered || seen == mine)
            return;
        // The manager's own doing: what was asked before it is over (it may have been read
        // already as part of this state, whose events are still on the way).
        w.askedStates.clear();
        w.state = (w.state & ~(kStateMinimized | kStateMaximized)) | seen;
        auto sink = InstalledInputSink();
        if (sink->stateChanged)
            sink->stateChanged(id, seen);
    }

    // A property of 32-bit items (longs, as Xlib gives them); empty when absent.
    std::vector<long> ReadLongs(::Window xid, Atom property, Atom type)
    {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<long> out;
        if (XGetWindowProperty(
                m_dpy, xid, property, 0, 4096, False, type, &actual, &format, &count, &after, &data)
                == Success
            && data && format == 32) {
            const long* items = reinterpret_cast<const long*>(data);
            out.assign(items, items + count);
        }
        if (data)
            XFree(data);
        return out;
    }

    // The monitors through RandR and their work areas from the desktop's _NET_WORKAREA (one
    // rectangle for the whole screen, so each monitor gets its part of it).
    void ReadMonitors()
    {
        std::vector<Monitor> list;
        int width = DisplayWidth(m_dpy, m_screen);
        int height = DisplayHeight(m_dpy, m_screen);
        if (m_randrEvent >= 0) {
            int n = 0;
            if (XRRMonitorInfo* info = XRRGetMonitors(m_dpy, m_root, True, &n)) {
                for (int i = 0; i < n; ++i) {
                    if (info[i].width <= 0 || info[i].height <= 0)
                        continue;
                    Monitor m;
                    m.left = info[i].x;
                    m.top = info[i].y;
                    m.right = info[i].x + info[i].width;
                    m.bottom = info[i].y + info[i].height;
                    m.primary = info[i].primary != 0;
                    list.push_back(m);
                }
                XRRFreeMonitors(info);
            }
        }
        if (list.empty()) {
            Monitor m;
            m.right = width;
            m.bottom = height;
            list.push_back(m);
        }
        std::stable_partition(list.begin(), list.end(), [](const Monitor& m) { return m.primary; });
        list.front().primary = true;
        for (size_t i = 1; i < list.size(); ++i)
            list[i].primary = false;
        auto area = ReadLongs(m_root, m_netWorkArea, XA_CARDINAL);
        auto desktop = ReadLongs(m_root, m_netCurrentDesktop, XA_CARDINAL);
        size_t at = desktop.empty() ? 0 : static_cast<size_t>(desktop[0]) * 4;
        if (at + 4 > area.size())
            at = 0;
        for (Monitor& m : list) {
            m.workLeft = m.left;
            m.workTop = m.top;
            m.workRight = m.right;
            m.workBottom = m.bottom;
            if (area.size() < at + 4)
                continue;
            long l = std::max<long>(m.left, area[at]);
            long t = std::max<long>(m.top, area[at + 1]);
            long r = std::min<long>(m.right, area[at] + area[at + 2]);
            long b = std::min<long>(m.bottom, area[at + 1] + area[at + 3]);
            if (r > l && b > t) {
                m.workLeft = static_cast<int>(l);
                m.workTop = static_cast<int>(t);
                m.workRight = static_cast<int>(r);
                m.workBottom = static_cast<int>(b);
            }
        }
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        m_monitors = std::move(list);
        m_width = width;
        m_height = height;
    }

    // --- Drops from other programs (XDND) ---------------------------------------------------

    void SendDnd(::Window to, Atom type, long l1, long l2, long l3, long l4, ::Window from)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(from);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(m_dpy, to, False, NoEventMask, &e);
    }

    // An XDND message to one of our windows; false when it is none. A drag is taken when it
    // offers a file list; the list is asked for at the drop and reported when it comes.
    bool Dnd(XWin& w, const XClientMessageEvent& m)
    {
        if (m.format != 32)
            return false;
        const auto source = static_cast<::Window>(m.data.l[0]);
        if (m.message_type == m_xdndEnter) {
            m_drag = Drag {};
            m_drag.source = source;
            m_drag.target = w.xid;
            std::vector<Atom> types;
            if (m.data.l[1] & 1) {
                for (long a : ReadLongs(source, m_xdndTypeList, XA_ATOM))
                    types.push_back(static_cast<Atom>(a));
            } else {
                for (int i = 2; i <= 4; ++i)
                    types.push_back(static_cast<Atom>(m.data.l[i]));
            }
            m_drag.files = std::find(types.begin(), types.end(), m_uriList) != types.end();
            return true;
        }
        if (m.message_type == m_xdndPosition) {
            if (source != m_drag.source || w.xid != m_drag.target)
                return true;
            m_drag.x = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF) - w.geometry.x;
            m_drag.y = static_cast<int>(m.data.l[2] & 0xFFFF) - w.geometry.y;
            m_drag.time = static_cast<Time>(m.data.l[3]);
            // Bit 1: send positions everywhere (the empty rectangle); only copies are taken.
            SendDnd(source, m_xdndStatus, m_drag.files ? 3 : 2, 0, 0,
                m_drag.files ? static_cast<long>(m_xdndActionCopy) : 0, w.xid);
            return true;
        }
        if (m.message_type == m_xdndLeave) {
            if (source == m_drag.source)
                m_drag = Drag {};
            return true;
        }
        if (m.message_type == m_xdndDrop) {
            if (source != m_drag.source || w.xid != m_drag.target || !m_drag.files) {
                SendDnd(source, m_xdndFinished, 0, 0, 0, 0, w.xid);
                m_drag = Drag {};
                return true;
            }
            m_drag.dropped = true;
            Time time = m.data.l[2] ? static_cast<Time>(m.data.l[2]) : m_drag.time;
            XConvertSelection(m_dpy, m_xdndSelection, m_uriList, m_xdndData, w.xid, time);
            return true;
        }
        return false;
    }

    // The dropped file list came (or was refused): reported, and the source told.
    void DropDataArrived(XWin& w, std::uint32_t id, const XSelectionEvent& e)
    {
        if (!m_drag.dropped || w.xid != m_drag.target)
            return;
        std::vector<std::string> paths;
        if (e.property) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_dpy, w.xid, m_xdndData, 0, 1 << 20, True, AnyPropertyType,
                    &type, &format, &count, &after, &data)
                    == Success
                && data && format == 8)
                paths = PathsFromUriList(std::string(reinterpret_cast<char*>(data), count));
            if (data)
                XFree(data);
        }
        SendDnd(m_drag.source, m_xdndFinished, paths.empty() ? 0 : 1,
            paths.empty() ? 0 : static_cast<long>(m_xdndActionCopy), 0, 0, w.xid);
        auto sink = InstalledInputSink();
        if (!paths.empty() && sink->filesDropped)
            sink->filesDropped(id, m_drag.x, m_drag.y, paths);
        m_drag = Drag {};
    }

    // --- Cursors -----------------------------------------------------------------------------

    // A cursor of the program's own from its picture: an ARGB cursor (premultiplied, as the
    // X cursor extension takes it), named "glimmora-" and its key so others can tell it.
    void MakeCustomCursor(unsigned id, const IconImage& picture, int hotX, int hotY)
    {
        if (picture.width <= 0 || picture.height <= 0 || picture.width > 256 || picture.height > 256
            || picture.argb.size()
                != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height))
            return;
        XcursorImage* image = XcursorImageCreate(picture.width, picture.height);
        if (!image)
            return;
        image->xhot = static_cast<XcursorDim>(std::clamp(hotX, 0, picture.width - 1));
        image->yhot = static_cast<XcursorDim>(std::clamp(hotY, 0, picture.height - 1));
        for (size_t i = 0; i < picture.argb.size(); ++i) {
            const std::uint32_t p = picture.argb[i];
            const std::uint32_t a = p >> 24;
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            image->pixels[i] = (a << 24) | (pre((p >> 16) & 0xFF) << 16)
                | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
        }
        ::Cursor cursor = XcursorImageLoadCursor(m_dpy, image);
        XcursorImageDestroy(image);
        if (!cursor)
            return;
        const std::string name = "glimmora-" + std::to_string(id & ~kCustomCursor);
        if (m_fixesEvent >= 0)
            XFixesSetCursorName(m_dpy, cursor, name.c_str());
        m_cursors[id] = cursor;
    }

    // The X cursor of a system cursor number: from the desktop's cursor theme by the names
    // themes use, else from the core cursor font; 0 (none) is an empty cursor. Kept once made.
    ::Cursor CursorOf(unsigned id)
    {
        if (auto it = m_cursors.find(id); it != m_cursors.end())
            return it->second;
        struct Shape {
            unsigned id;
            const char* names[3];
            unsigned font;
        };
        static const Shape kShapes[] = {
            { 32512, { "left_ptr", "default", nullptr }, XC_left_ptr },
            { 32513, { "xterm", "text", nullptr }, XC_xterm },
            { 32514, { "watch", "wait", nullptr }, XC_watch },
            { 32515, { "crosshair", "cross", nullptr }, XC_crosshair },
            { 32516, { "sb_up_arrow", "up-arrow", nullptr }, XC_sb_up_arrow },
            { 32642, { "bottom_right_corner", "nwse-resize", "size_fdiag" },
                XC_bottom_right_corner },
            { 32643, { "bottom_left_corner", "nesw-resize", "size_bdiag" }, XC_bottom_left_corner },
            { 32644, { "sb_h_double_arrow", "ew-resize", "size_hor" }, XC_sb_h_double_arrow },
            { 32645, { "sb_v_double_arrow", "ns-resize", "size_ver" }, XC_sb_v_double_arrow },
            { 32646, { "fleur", "move", "size_all" }, XC_fleur },
            { 32648, { "crossed_circle", "not-allowed", "forbidden" }, XC_X_cursor },
            { 32649, { "hand2", "pointer", "hand1" }, XC_hand2 },
            { 32650, { "left_ptr_watch", "progress", nullptr }, XC_watch },
            { 32651, { "question_arrow", "help", nullptr }, XC_question_arrow },
        };
        ::Cursor cursor = 0;
        const char* named = "none";
        if (id == 0) {
            // An empty cursor: a 1x1 bitmap whose mask shows nothing.
            char bit = 0;
            Pixmap empty = XCreateBitmapFromData(m_dpy, m_root, &bit, 1, 1);
            XColor black {};
            cursor = XCreatePixmapCursor(m_dpy, empty, empty, &black, &black, 0, 0);
            XFreePixmap(m_dpy, empty);
        } else {
            const Shape* shape = &kShapes[0];
            for (const Shape& s : kShapes) {
                if (s.id == id)
                    shape = &s;
            }
            for (const char* name : shape->names) {
                if (name && (cursor = XcursorLibraryLoadCursor(m_dpy, name)) != 0) {
                    named = name;
                    break;
                }
            }
            if (!cursor) {
                cursor = XCreateFontCursor(m_dpy, shape->font);
                named = shape->names[0];
            }
        }
        // Named as the theme names it, so that others (and tests) can tell which it is.
        if (cursor && m_fixesEvent >= 0)
            XFixesSetCursorName(m_dpy, cursor, named);
        m_cursors[id] = cursor;
        return cursor;
    }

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

    // The XDND-aware window of another program under a point of the screen, or 0.
    ::Window ForeignDropWindow(int x, int y, long* version)
    {
        ::Window at = m_root;
        for (int depth = 0; depth < 16; ++depth) {
            int cx = 0, cy = 0;
            ::Window child = 0;
            if (!XTranslateCoordinates(m_dpy, m_root, at, x, y, &cx, &cy, &child) || !child)
                return 0;
            at = child;
            std::uint32_t id = 0;
            if (Find(at, &id) || at == m_clipWindow)
                return 0; // one of ours
            const std::vector<long> aware = ReadLongs(at, m_xdndAware, XA_ATOM);
            if (!aware.empty()) {
                *version = std::min(aware[0], kXdndVersion);
                return aware[0] >= 3 ? at : 0;
            }
        }
        return 0;
    }

    void SetOutAccepted(bool accepted)
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_outAccepted = accepted;
    }

    void FinishOut(bool taken)
    {
        m_out = OutDrag {};
        SetOutAccepted(false);
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_outResult = taken ? 1 : 0;
        m_outCv.notify_all();
    }

    void OfferOut(int x, int y, std::shared_ptr<const ClipboardContent> files, bool move)
    {
        long version = 0;
        const ::Window target = ForeignDropWindow(x, y, &version);
        if (target != m_out.target) {
            LeaveOut();
            if (!target)
                return;
            m_out.target = target;
            m_out.version = version;
            XSetSelectionOwner(m_dpy, m_xdndSelection, m_clipWindow, CurrentTime);
            SendDnd(target, m_xdndEnter, version << 24, static_cast<long>(m_uriList), 0, 0,
                m_clipWindow);
        }
        if (!target)
            return;
        m_out.files = std::move(files);
        m_out.action = move ? m_xdndActionMove : m_xdndActionCopy;
        m_out.waiting = true;
        SendDnd(target, m_xdndPosition, 0,
            (static_cast<long>(x & 0xFFFF) << 16) | static_cast<long>(y & 0xFFFF), CurrentTime,
            static_cast<long>(m_out.action), m_clipWindow);
    }

    void LeaveOut()
    {
        if (m_out.target)
            SendDnd(m_out.target, m_xdndLeave, 0, 0, 0, 0, m_clipWindow);
        const bool dropping = m_out.dropWanted || m_out.dropped;
        m_out = OutDrag {};
        SetOutAccepted(false);
        if (dropping)
            FinishOut(false);
    }

    void DropOut()
    {
        if (!m_out.target) {
            FinishOut(false);
            return;
        }
        if (m_out.waiting) {
            m_out.dropWanted = true; // when the answer to the last position comes
            return;
        }
        if (!m_out.accepted) {
            LeaveOut();
            FinishOut(false);
            return;
        }
        m_out.dropped = true;
        SendDnd(m_out.target, m_xdndDrop, 0, CurrentTime, 0, 0, m_clipWindow);
    }

    // The other program's Status or Finished, sent to the clipboard window.
    void OutAnswer(const XClientMessageEvent& m)
    {
        if (m.format != 32 || !m_out.target || static_cast<::Window>(m.data.l[0]) != m_out.target)
            return;
        if (m.message_type == m_xdndStatus) {
            m_out.waiting = false;
            m_out.accepted = (m.data.l[1] & 1) != 0;
            SetOutAccepted(m_out.accepted);
            if (m_out.dropWanted) {
                m_out.dropWanted = false;
                DropOut();
            }
        } else if (m.message_type == m_xdndFinished && m_out.dropped) {
            // Before version 5 a finish says nothing more: the drop was taken.
            FinishOut(m.data.l[1] & 1 || m_out.version < 5);
        }
    }

    void AnswerSelection(const XSelectionRequestEvent& r)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = 0;
        const Atom property = r.property ? r.property : r.target; // obsolete clients give none
        const ClipboardContent* clip
            = r.selection == m_xdndSelection ? m_out.files.get() : m_clip.get();
        auto put = [&](Atom type, int format, const void* data, size_t count) {
            if (format == 8 && count > kTransferPart) {
                StartTransfer(r.requestor, property, type, data, count);
            } else {
                XChangeProperty(m_dpy, r.requestor, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), static_cast<int>(count));
            }
            reply.xselection.property = property;
        };
        if ((r.selection == m_clipboard || r.selection == m_xdndSelection)
            && r.owner == m_clipWindow && clip) {
            if (r.target == m_targets) {
                std::vector<Atom> targets { m_targets };
                if (clip->hasText)
                    targets.insert(targets.end(), { m_utf8, m_textPlainUtf8, XA_STRING, m_text });
                if (!clip->dib.empty())
                    targets.push_back(m_png);
                if (!clip->files.empty())
                    targets.push_back(m_uriList);
                put(XA_ATOM, 32, targets.data(), targets.size());
            } else if (clip->hasText
                && (r.target == m_utf8 || r.target == m_textPlainUtf8 || r.target == m_text)) {
                put(r.target == m_textPlainUtf8 ? m_textPlainUtf8 : m_utf8, 8, clip->text.data(),
                    clip->text.size());
            } else if (clip->hasText && r.target == XA_STRING) {
                std::string latin1;
                ForEachCodePoint(clip->text.data(), static_cast<int>(clip->text.size()),
                    [&](std::uint32_t cp) { latin1 += cp < 0x100 ? static_cast<char>(cp) : '?'; });
                put(XA_STRING, 8, latin1.data(), latin1.size());
            } else if (!clip->dib.empty() && r.target == m_png) {
                if (!m_clipPngMade) {
                    m_clipPng = PngFromDib(clip->dib);
                    m_clipPngMade = true;
                }
                if (!m_clipPng.empty())
                    put(m_png, 8, m_clipPng.data(), m_clipPng.size());
            } else if (!clip->files.empty() && r.target == m_uriList) {
                std::string list = UriListFromPaths(clip->files);
                put(m_uriList, 8, list.data(), list.size());
            }
        }
        XSendEvent(m_dpy, r.requestor, False, NoEventMask, &reply);
    }

    // A transfer in parts: its size first, as the protocol has it.
    void StartTransfer(::Window requestor, Atom property, Atom type, const void* data, size_t size)
    {
        auto now = std::chrono::steady_clock::now();
        // Requestors that went away without asking for the rest are forgotten after a while.
        std::erase_if(
            m_transfers, [&](const Transfer& t) { return now - t.started > kTransferTime; });
        Transfer t;
        t.requestor = requestor;
        t.property = property;
        t.type = type;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        t.data.assign(bytes, bytes + size);
        t.started = now;
        XSelectInput(m_dpy, requestor, PropertyChangeMask);
        long total = static_cast<long>(size);
        XChangeProperty(m_dpy, requestor, property, m_incr, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&total), 1);
        m_transfers.push_back(std::move(t));
    }

    // A property of a requestor was deleted: the next part (the empty one ends it).
    bool ContinueTransfer(const XPropertyEvent& e)
    {
        if (e.state != PropertyDelete)
            return false;
        auto it = std::find_if(m_transfers.begin(), m_transfers.end(),
            [&](const Transfer& t) { return t.requestor == e.window && t.property == e.atom; });
        if (it == m_transfers.end())
            return false;
        size_t part = std::min(kTransferPart, it->data.size() - it->sent);
        XChangeProperty(m_dpy, it->requestor, it->property, it->type, 8, PropModeReplace,
            it->data.data() + it->sent, static_cast<int>(part));
        it->sent += part;
        if (part == 0) {
            XSelectInput(m_dpy, it->requestor, NoEventMask);
            m_transfers.erase(it);
        }
        return true;
    }

    // Who owns the clipboard now: another program's is told by a new number.
    void ClipboardOwnerChanged(::Window owner)
    {
        if (owner == m_clipWindow || owner == 0) {
            m_foreignClipboard = 0;
        } else {
            m_foreignClipboard = ++m_foreignCount;
            m_clip.reset(); // the selection was taken from us
            m_clipPng.clear();
        }
    }

    // --- Hot keys ----------------------------------------------------------------------------

    // Hot keys are grabbed on the root window, so their presses come to us whichever window
    // has the focus (and not to a window of ours as plain keys). Lock keys must not stop them:
    // each is grabbed with and without Caps Lock and Num Lock.
    void GrabHotKey(unsigned modifiers, unsigned vk, bool grab)
    {
        KeySym sym = KeysymFromVirtualKey(vk);
        KeyCode code = sym ? XKeysymToKeycode(m_dpy, sym) : 0;
        if (!code) {
            if (grab)
                std::fprintf(stderr, "glimmora: hot key 0x%02X has no key on this keyboard\n", vk);
            return;
        }
        unsigned mask = 0;
        if (modifiers & kModAlt)
            mask |= Mod1Mask;
        if (modifiers & kModControl)
            mask |= ControlMask;
        if (modifiers & kModShift)
            mask |= ShiftMask;
        if (modifiers & kModWin)
            mask |= Mod4Mask;
        for (unsigned locks : { 0u, static_cast<unsigned>(LockMask),
                 static_cast<unsigned>(Mod2Mask), static_cast<unsigned>(LockMask | Mod2Mask) }) {
            if (grab)
                XGrabKey(m_dpy, code, mask | locks, m_root, False, GrabModeAsync, GrabModeAsync);
            else
                XUngrabKey(m_dpy, code, mask | locks, m_root);
        }
    }

    void HotKeyPressed(XKeyEvent& e)
    {
        unsigned vk = VirtualKeyFromKeysym(XLookupKeysym(&e, 0));
        unsigned modifiers = 0;
        if (e.state & Mod1Mask)
            modifiers |= kModAlt;
        if (e.state & ControlMask)
            modifiers |= kModControl;
        if (e.state & ShiftMask)
            modifiers |= kModShift;
        if (e.state & Mod4Mask)
            modifiers |= kModWin;
        auto sink = InstalledInputSink();
        if (vk && sink->keyPressed)
            sink->keyPressed(modifiers, vk);
    }

    void SetKind(const XWin& w)
    {
        if (w.framed) {
            XDeleteProperty(m_dpy, w.xid, m_motifHints);
        } else {
            // The Motif hints are what window managers read to leave a window unframed:
            // flags (decorations given), functions, decorations (none), input mode, status.
            long hints[5] = { 2, 0, 0, 0, 0 };
            XChangeProperty(m_dpy, w.xid, m_motifHints, m_motifHints, 32, PropModeReplace,
                reinterpret_cast<unsigned char*>(hints), 5);
        }
        auto owner = m_windows.find(w.owner);
        if (owner != m_windows.end() && owner->second.xid)
            XSetTransientForHint(m_dpy, w.xid, owner->second.xid);
        else
            XDeleteProperty(m_dpy, w.xid, XA_WM_TRANSIENT_FOR);
    }

    // --- Notification-area icons ----------------------------------------------------------------

    // The system tray protocol: an icon is a small window of ours that the tray's owner (the
    // owner of the _NET_SYSTEM_TRAY_S<screen> selection) is asked to embed; it paints the
    // icon itself and reports its clicks. Without a tray the icon is kept and not shown.
    void Tray(const Command& c)
    {
        const std::pair<std::uint32_t, unsigned> key { c.windowId, static_cast<unsigned>(c.x) };
        auto it = m_trays.find(key);
        if (!c.visible) {
            if (it != m_trays.end()) {
                if (it->second.xid) {
                    m_trayByXid.erase(it->second.xid);
                    XDestroyWindow(m_dpy, it->second.xid);
                }
                m_trays.erase(it);
            }
            return;
        }
        TrayWin& t = m_trays[key];
        if (!c.icon.empty())
            t.image = c.icon.front();
        t.tip = c.text;
        const ::Window owner = XGetSelectionOwner(m_dpy, m_traySelection);
        m_trayPresent = owner != None;
        if (t.xid) {
            PaintTray(t);
            return;
        }
        if (owner == None)
            return;
        XSetWindowAttributes a {};
        a.background_pixmap = ParentRelative;
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
        t.xid = XCreateWindow(m_dpy, m_root, 0, 0, kTraySide, kTraySide, 0, CopyFromParent,
            InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &a);
        m_trayByXid[t.xid] = key;
        long info[2] = { 0, 1 }; // XEmbed version 0, mapped
        XChangeProperty(m_dpy, t.xid, m_xembedInfo, m_xembedInfo, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(info), 2);
        const auto* tip = reinterpret_cast<const unsigned char*>(t.tip.data());
        XChangeProperty(m_dpy, t.xid, m_netWmName, m_utf8, 8, PropModeReplace, tip,
            static_cast<int>(t.tip.size()));
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = owner;
        e.xclient.message_type = m_trayOpcode;
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 0; // SYSTEM_TRAY_REQUEST_DOCK
        e.xclient.data.l[2] = static_cast<long>(t.xid);
        XSendEvent(m_dpy, owner, False, NoEventMask, &e);
        PaintTray(t);
    }

    // The icon scaled to the window's size; its transparent pixels are cut out of the window's
    // shape so that the tray shows through.
    void PaintTray(const TrayWin& t)
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (!XGetGeometry(m_dpy, t.xid, &root, &x, &y, &width, &height, &border, &depth)
            || width == 0 || height == 0 || t.image.width <= 0 || t.image.height <= 0
            || t.image.argb.size() != static_cast<size_t>(t.image.width) * t.image.height)
            return;
        const int w = static_cast<int>(std::min(width, 256u));
        const int h = static_cast<int>(std::min(height, 256u));
        XImage* image = XCreateImage(m_dpy, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
            nullptr, static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
        if (!image)
            return;
        image->data = static_cast<char*>(
            std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(h)));
        const int stride = (w + 7) / 8;
        std::vector<unsigned char> mask(static_cast<size_t>(stride) * h, 0);
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const std::uint32_t p
                    = t.image.argb[static_cast<size_t>(py * t.image.height / h) * t.image.width
                        + px * t.image.width / w];
                XPutPixel(image, px, py, PixelOf(p & 0xFFFFFF));
                if ((p >> 24) >= 0x80)
                    mask[static_cast<size_t>(py) * stride + px / 8]
                        |= static_cast<unsigned char>(1 << (px % 8));
            }
        Pixmap shape
            = XCreateBitmapFromData(m_dpy, t.xid, reinterpret_cast<const char*>(mask.data()),
                static_cast<unsigned>(w), static_cast<unsigned>(h));
        XShapeCombineMask(m_dpy, t.xid, ShapeBounding, 0, 0, shape, ShapeSet);
        XFreePixmap(m_dpy, shape);
        XPutImage(m_dpy, t.xid, m_gc, image, 0, 0, 0, 0, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
        XDestroyImage(image); // frees the data too
    }

    // A tray icon's own events: painting and clicks.
    bool TrayEvent(XEvent& ev)
    {
        auto found = m_trayByXid.find(ev.xany.window);
        if (found == m_trayByXid.end())
            return false;
        auto it = m_trays.find(found->second);
        if (it == m_trays.end())
            return true;
        TrayWin& t = it->second;
        if (ev.type == Expose && ev.xexpose.count == 0) {
            PaintTray(t);
        } else if (ev.type == ConfigureNotify) {
            PaintTray(t);
        } else if ((ev.type == ButtonPress || ev.type == ButtonRelease)
            && ev.xbutton.button >= Button1 && ev.xbutton.button <= Button3) {
            const MouseButton button = ev.xbutton.button == Button1 ? MouseButton::Left
                : ev.xbutton.button == Button3                      ? MouseButton::Right
                                                                    : MouseButton::Middle;
            const bool down = ev.type == ButtonPress;
            bool twice = false;
            if (down) {
                twice = t.lastPress && ev.xbutton.time - t.lastPress <= kDoubleClickMs;
                t.lastPress = twice ? 0 : ev.xbutton.time;
            }
            auto sink = InstalledInputSink();
            if (sink->trayClicked)
                sink->trayClicked(found->second.first, found->second.second, button, down, twice);
        } else if (ev.type == DestroyNotify) {
            // The tray went away with our window (it was its child): shown again when the
            // program changes the icon next.
            m_trayByXid.erase(found);
            t.xid = 0;
        }
        return true;
    }

    // _NET_WM_ICON: each size as its width, height and pixels, one CARDINAL (a long to
    // Xlib, whatever its width) per value.
    void SetIcon(const XWin& w)
    {
        if (w.icon.empty()) {
            XDeleteProperty(m_dpy, w.xid, m_netWmIcon);
            return;
        }
        std::vector<unsigned long> data;
        for (const IconImage& image : w.icon) {
            if (image.width <= 0 || image.height <= 0
                || image.argb.size() != static_cast<size_t>(image.width) * image.height)
                continue;
            data.push_back(static_cast<unsigned long>(image.width));
            data.push_back(static_cast<unsigned long>(image.height));
            data.insert(data.end(), image.argb.begin(), image.argb.end());
        }
        if (!data.empty())
            XChangeProperty(m_dpy, w.xid, m_netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
    }

    void SetTitle(const XWin& w)
    {
        const auto* text = reinterpret_cast<const unsigned char*>(w.title.data());
        int n = static_cast<int>(w.title.size());
        for (Atom a : { m_netWmName, m_netWmIconName, XA_WM_NAME, XA_WM_ICON_NAME })
            XChangeProperty(m_dpy, w.xid, a, m_utf8, 8, PropModeReplace, text, n);
    }

    // --- Painting ------------------------------------------------------------------------------

    void FlushPaints()
    {
        for (auto& [id, w] : m_windows) {
            if (!w.dirty || !w.xid || !w.mapped)
                continue;
            w.dirty = false;
            int l = std::max(w.dirtyLeft, 0);
            int t = std::max(w.dirtyTop, 0);
            int r = std::min(w.dirtyRight, w.geometry.width);
            int b = std::min(w.dirtyBottom, w.geometry.height);
            if (r > l && b > t)
                Put(w, l, t, r, b);
        }
    }

    // --- Shared memory ---------------------------------------------------------------------

    std::unique_ptr<SharedImage> MakeSharedImage(int width, int height)
    {
        auto shared = std::make_unique<SharedImage>();
        shared->dpy = m_dpy;
        shared->image = XShmCreateImage(m_dpy, m_visual, static_cast<unsigned>(m_depth), ZPixmap,
            nullptr, &shared->info, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!shared->image || shared->image->bits_per_pixel != 32
            || shared->image->byte_order != LSBFirst)
            return nullptr;
        size_t bytes = static_cast<size_t>(shared->image->bytes_per_line) * height;
        shared->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shared->info.shmid < 0)
            return nullptr;
        void* memory = shmat(shared->info.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(shared->info.shmid, IPC_RMID, nullptr);
            return nullptr;
        }
        shared->info.shmaddr = shared->image->data = static_cast<char*>(memory);
        shared->info.readOnly = False;
        shared->attached = XShmAttach(m_dpy, &shared->info);
        XSync(m_dpy, False);
        // Gone once both sides let go; the server has attached (or failed) by now.
        shmctl(shared->info.shmid, IPC_RMID, nullptr);
        if (!shared->attached || g_shmFailed) {
            shared->attached = false;
            return nullptr;
        }
        return shared;
    }

    bool ProbeSharedMemory()
    {
        int major = 0;
        int firstEvent = 0;
        int firstError = 0;
        if (!XQueryExtension(m_dpy, "MIT-SHM", &major, &firstEvent, &firstError)
            || !XShmQueryExtension(m_dpy))
            return false;
        g_shmMajor = major;
        m_shmCompletion = XShmGetEventBase(m_dpy) + ShmCompletion;
        return MakeSharedImage(1, 1) != nullptr;
    }

    // Puts through shared memory; false when it cannot (the caller puts plainly).
    bool PutShared(XWin& w, int l, int t, int r, int b)
    {
        if (w.shared && w.shared->busy) {
            w.AddDirty(l, t, r, b); // after the server's completion
            return true;
        }
        int width = w.geometry.width;
        int height = w.geometry.height;
        if (!w.shared || w.shared->image->width != width || w.shared->image->height != height) {
            w.shared.reset();
            w.shared = MakeSharedImage(width, height);
            if (!w.shared) {
                m_shm = false; // the server cannot reach our memory after all
                return false;
            }
        }
        XImage* image = w.shared->image;
        int sw = 0;
        int sh = 0;
        if (w.surface) {
            auto lock = w.surface->Lock();
            sw = std::min(w.surface->Width(), r);
            sh = std::min(w.surface->Height(), b);
            for (int y = t; y < sh && sw > l; ++y)
                std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line + l * 4,
                    w.surface->Row(y) + l, static_cast<size_t>(sw - l) * 4);
        }
        for (int y = t; y < b; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(
                image->data + static_cast<size_t>(y) * image->bytes_per_line);
            int from = y < sh ? std::max(sw, l) : l;
            std::fill(row + from, row + r, 0x00FFFFFFu);
        }
        XShmPutImage(m_dpy, w.xid, m_gc, image, l, t, l, t, static_cast<unsigned>(r - l),
            static_cast<unsigned>(b - t), True);
        w.shared->busy = true;
        return true;
    }

    // Puts [l, r) x [t, b) of the surface on the window; what lies beyond the surface (the
    // window was sized and the surface has not followed yet) is white.
    void Put(XWin& w, int l, int t, int r, int b)
    {
        if (m_shm && PutShared(w, l, t, r, b))
            return;
        int sw = 0;
        int sh = 0;
        std::vector<std::uint32_t> pixels;
        if (w.surface) {
            auto lock = w.surface->Lock();
            sw = std::min(w.surface->Width(), r);
            sh = std::min(w.surface->Height(), b);
            if (sw > l && sh > t) {
                pixels.resize(static_cast<size_t>(sw - l) * (sh - t));
                for (int y = t; y < sh; ++y)
                    std::memcpy(&pixels[static_cast<size_t>(y - t) * (sw - l)],
                        w.surface->Row(y) + l, static_cast<size_t>(sw - l) * 4);
            }
        }
        if (!pixels.empty()) {
            int width = sw - l;
            int height = sh - t;
            XImage* image = XCreateImage(m_dpy, m_visual, static_cast<unsigned>(m_depth), ZPixmap,
                0, nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
            if (image) {
                bool direct = m_fastPixels && image->bits_per_pixel == 32
                    && image->bytes_per_line == width * 4 && image->byte_order == LSBFirst;
                std::vector<char> converted;
                if (direct) {
                    image->data = reinterpret_cast<char*>(pixels.data());
                } else {
                    converted.resize(static_cast<size_t>(image->bytes_per_line) * height);
                    image->data = converted.data();
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x)
                            XPutPixel(
                                image, x, y, PixelOf(pixels[static_cast<size_t>(y) * width + x]));
                    }
                }
                XPutImage(m_dpy, w.xid, m_gc, image, 0, 0, l, t, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
                image->data = nullptr; // ours, not Xlib's to free
                XDestroyImage(image);
            }
        }
        XSetForeground(m_dpy, m_gc, m_white);
        int covered = std::max(sw, l);
        if (covered < r)
            XFillRectangle(m_dpy, w.xid, m_gc, covered, t, static_cast<unsigned>(r - covered),
                static_cast<unsigned>(b - t));
        int coveredDown = std::max(sh, t);
        if (coveredDown < b && covered > l)
            XFillRectangle(m_dpy, w.xid, m_gc, l, coveredDown, static_cast<unsigned>(covered - l),
                static_cast<unsigned>(b - coveredDown));
    }

    unsigned long PixelOf(std::uint32_t rgb) const
    {
        auto channel = [](unsigned value, unsigned long mask) -> unsigned long {
            if (!mask)
                return 0;
            int shift = 0;
            while (!((mask >> shift) & 1))
                ++shift;
            int bits = 0;
            while ((mask >> (shift + bits)) & 1)
                ++bits;
            unsigned long v = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
            return (v << shift) & mask;
        };
        return channel((rgb >> 16) & 0xFF, m_visual->red_mask)
            | channel((rgb >> 8) & 0xFF, m_visual->green_mask)
            | channel(rgb & 0xFF, m_visual->blue_mask);
    }

    // --- Events --------------------------------------------------------------------------------

    XWin* Find(::Window xid, std::uint32_t* windowId)
    {
        auto it = m_byXid.find(xid);
        if (it == m_byXid.end())
            return nullptr;
        auto w = m_windows.find(it->second);
        if (w == m_windows.end())
            return nullptr;
        *windowId = it->second;
        return &w->second;
    }

    static unsigned KeyStateOf(unsigned state)
    {
        unsigned bits = 0;
        if (state & Button1Mask)
            bits |= kMouseLeft;
        if (state & Button2Mask)
            bits |= kMouseMiddle;
        if (state & Button3Mask)
            bits |= kMouseRight;
        if (state & ShiftMask)
            bits |= kMouseShift;
        if (state & ControlMask)
            bits |= kMouseControl;
        return bits;
    }

    void Handle(XEvent& ev)
    {
        if (ev.type == MappingNotify) {
            XRefreshKeyboardMapping(&ev.xmapping);
            return;
        }
        if (m_shm && ev.type == m_shmCompletion) {
            const auto& done = reinterpret_cast<const XShmCompletionEvent&>(ev);
            std::uint32_t id = 0;
            if (XWin* w = Find(done.drawable, &id);
                w && w->shared && w->shared->info.shmseg == done.shmseg)
                w->shared->busy = false;
            return;
        }
        if (ev.type == KeyPress && ev.xkey.window == m_root) {
            HotKeyPressed(ev.xkey);
            return;
        }
        if (m_randrEvent >= 0 && ev.type == m_randrEvent + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&ev);
            ReadMonitors();
            return;
        }
        if (ev.type == ClientMessage && ev.xclient.window == m_clipWindow) {
            OutAnswer(ev.xclient);
            return;
        }
        if (ev.type == SelectionRequest && ev.xselectionrequest.owner == m_clipWindow) {
            AnswerSelection(ev.xselectionrequest);
            return;
        }
        if (m_fixesEvent >= 0 && ev.type == m_fixesEvent + XFixesSelectionNotify) {
            const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
            if (n.selection == m_clipboard)
                ClipboardOwnerChanged(n.owner);
            return;
        }
        if (ev.type == PropertyNotify && ev.xproperty.window == m_root) {
            if (ev.xproperty.atom == m_netWorkArea || ev.xproperty.atom == m_netCurrentDesktop)
                ReadMonitors();
            return;
        }
        if (ev.type == PropertyNotify && !m_transfers.empty() && ContinueTransfer(ev.xproperty))
            return;
        if (!m_trayByXid.empty() && TrayEvent(ev))
            return;
        std::uint32_t id = 0;
        XWin* w = Find(ev.xany.window, &id);
        if (!w)
            return;
        auto sink = InstalledInputSink();
        switch (ev.type) {
        case Expose:
            w->AddDirty(ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                ev.xexpose.y + ev.xexpose.height);
            break;
        case ConfigureNotify: {
            Geometry g { ev.xconfigure.x, ev.xconfigure.y, ev.xconfigure.width,
                ev.xconfigure.height };
            if (!ev.xconfigure.send_event && w->reparented) {
                // Real events of a reparented window are relative to the frame. (Those of a
                // window on the root are right as they are; asking the server would give
                // where a later request has put it already.)
                ::Window child = 0;
                XTranslateCoordinates(m_dpy, w->xid, m_root, 0, 0, &g.x, &g.y, &child);
            }
            if (auto it = std::find(w->asked.begin(), w->asked.end(), g); it != w->asked.end()) {
                w->asked.erase(w->asked.begin(), it + 1);
                break; // our own request's event; the window has (or will have) the latest
            }
            if (g == w->geometry)
                break;
            if (g.width != w->geometry.width || g.height != w->geometry.height)
                w->AddDirty(0, 0, g.width, g.height);
            w->geometry = g;
            w->reported.push_back(g);
            if (w->reported.size() > kReportedHistory)
                w->reported.pop_front();
            if (sink->configured)
                sink->configured(id, g.x, g.y, g.width, g.height);
            break;
        }
        case SelectionNotify:
            if (ev.xselection.selection == m_xdndSelection)
                DropDataArrived(*w, id, ev.xselection);
            break;
        case ClientMessage:
            if (Dnd(*w, ev.xclient))
                break;
            if (ev.xclient.message_type == m_wmProtocols && ev.xclient.format == 32) {
                Atom what = static_cast<Atom>(ev.xclient.data.l[0]);
                if (what == m_wmDelete) {
                    if (sink->closeRequested)
                        sink->closeRequested(id);
                } else if (what == m_netWmPing) {
                    XEvent reply = ev;
                    reply.xclient.window = m_root;
                    XSendEvent(m_dpy, m_root, False,
                        SubstructureNotifyMask | SubstructureRedirectMask, &reply);
                }
            }
            break;
        case KeyPress:
        case KeyRelease:
            Key(*w, id, ev.xkey, *sink);
            break;
        case ButtonPress:
        case ButtonRelease:
            Button(*w, id, ev.xbutton, *sink);
            break;
        case MotionNotify: {
            // Only the latest place of a run of motions matters.
            XEvent next;
            while (XCheckTypedWindowEvent(m_dpy, w->xid, MotionNotify, &next))
                ev = next;
            if (sink->mouseMove)
                sink->mouseMove(id, ev.xmotion.x, ev.xmotion.y, KeyStateOf(ev.xmotion.state));
            break;
        }
        case EnterNotify:
            // The cursor the program shows goes where the mouse is.
            m_pointerWindow = w->xid;
            if (m_cursorId != kNoCursorYet)
                XDefineCursor(m_dpy, w->xid, CursorOf(m_cursorId));
            break;
        case ReparentNotify:
            w->reparented = ev.xreparent.parent != m_root && ev.xreparent.parent != w->inside;
            break;
        case DestroyNotify:
            // Only a window inside another program's one goes without being asked: with it.
            if (ev.xdestroywindow.window == w->xid && w->inside) {
                m_byXid.erase(w->xid);
                w->xid = 0;
                w->mapped = false;
                if (sink->closeRequested)
                    sink->closeRequested(id);
            }
            break;
        case UnmapNotify:
            if (ev.xunmap.window == w->xid)
                Unmapped(*w);
            break;
        case PropertyNotify:
            if (ev.xproperty.atom == m_netWmState || ev.xproperty.atom == m_wmState)
                StateChanged(*w, id);
            break;
        case FocusIn:
        case FocusOut:
            if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab
                || ev.xfocus.detail == NotifyInferior || ev.xfocus.detail == NotifyPointer)
                break;
            if (w->xic) {
                if (ev.type == FocusIn)
                    XSetICFocus(w->xic);
                else
                    XUnsetICFocus(w->xic);
            }
            if (ev.type == FocusOut) {
                w->keysDown.clear();
                if (m_focused == w->xid)
                    m_focused = 0;
            } else {
                m_focused = w->xid;
            }
            if (sink->focus)
                sink->focus(id, ev.type == FocusIn);
            break;
        default:
            break;
        }
    }

    void Key(XWin& w, std::uint32_t id, XKeyEvent& e, const InputSink& sink)
    {
        bool down = e.type == KeyPress;
        KeySym base = XLookupKeysym(&e, 0);
        unsigned vk = VirtualKeyFromKeysym(base);
        if (!vk) {
            // A key of another layout: its shifted symbol may still name a key we know.
            vk = VirtualKeyFromKeysym(XLookupKeysym(&e, 1));
        }
        bool alt = (e.state & Mod1Mask) != 0 || vk == 0x12;
        bool repeat = false;
        if (down) {
            repeat = !w.keysDown.insert(e.keycode).second;
        } else {
            w.keysDown.erase(e.keycode);
        }
        if (vk && sink.key)
            sink.key(id, vk, ScanCodeFromKeycode(e.keycode), down, repeat, alt);
        if (!down)
            return;
        std::vector<std::uint32_t> chars;
        char buf[64];
        KeySym sym = NoSymbol;
        if (w.xic) {
            Status status = 0;
            std::vector<char> text(sizeof buf);
            int n = Xutf8LookupString(
                w.xic, &e, text.data(), static_cast<int>(text.size()), &sym, &status);
            if (status == XBufferOverflow) {
                text.resize(static_cast<size_t>(n) + 1);
                n = Xutf8LookupString(
                    w.xic, &e, text.data(), static_cast<int>(text.size()), &sym, &status);
            }
            if ((status == XLookupChars || status == XLookupBoth) && n > 0)
                ForEachCodePoint(text.data(), n, [&](std::uint32_t cp) { chars.push_back(cp); });
        } else {
            int n = XLookupString(&e, buf, sizeof buf, &sym, nullptr);
            // Control characters and ASCII come as they are; other symbols by their character.
            if (n == 1 && static_cast<unsigned char>(buf[0]) < 0x80)
                chars.push_back(static_cast<unsigned char>(buf[0]));
            else if (std::uint32_t cp = CodePointFromKeysym(sym))
                chars.push_back(cp);
        }
        if (!sink.character)
            return;
        for (std::uint32_t cp : chars) {
            if (cp == 0x7F)
                continue; // Delete is a key, not a character
            sink.character(id, cp, alt);
        }
    }

    void Button(XWin& w, std::uint32_t id, XButtonEvent& e, const InputSink& sink)
    {
        bool down = e.type == ButtonPress;
        if (e.button == Button4 || e.button == Button5) {
            if (down && sink.wheel)
                sink.wheel(id, e.x, e.y, e.button == Button4 ? 120 : -120, KeyStateOf(e.state));
            return;
        }
        MouseButton which;
        unsigned bit;
        switch (e.button) {
        case Button1:
            which = MouseButton::Left;
            bit = kMouseLeft;
            break;
        case Button2:
            which = MouseButton::Middle;
            bit = kMouseMiddle;
            break;
        case Button3:
            which = MouseButton::Right;
            bit = kMouseRight;
            break;
        default:
            return; // sideways wheel and extra buttons: nothing of ours uses them yet
        }
        unsigned state = KeyStateOf(e.state);
        state = down ? (state | bit) : (state & ~bit);
        if (down)
            w.buttons |= bit;
        else
            w.buttons &= ~bit;
        if (sink.mouseButton)
            sink.mouseButton(id, which, down, e.x, e.y, state, static_cast<std::uint32_t>(e.time));
    }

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
    Atom m_traySelection = 0;
    Atom m_trayOpcode = 0;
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
    Atom m_wmState = 0;
    Atom m_netWorkArea = 0;
    Atom m_netCurrentDesktop = 0;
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

    mutable std::mutex m_monitorMutex; // guards m_monitors
    std::vector<Monitor> m_monitors;

    std::mutex m_mutex; // guards m_commands, m_wakePending, m_stopped
    std::deque<Command> m_commands;
    bool m_wakePending = false;
    bool m_stopped = false; // the thread ended: commands are dropped

    // The display thread's own.
    std::map<std::uint32_t, XWin> m_windows;
    std::map<::Window, std::uint32_t> m_byXid;
};

} // namespace

std::unique_ptr<Display> OpenX11Display(std::string* why)
{
    XSetIOErrorHandler(OnIoError);
    XSetErrorHandler(OnProtocolError);
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        if (why)
            *why = "the X server does not answer";
        return nullptr;
    }
    XSetIOErrorExitHandler(dpy, OnIoErrorExit, nullptr);
    g_connection = dpy;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (why)
            *why = std::string("no wake pipe: ") + std::strerror(errno);
        XCloseDisplay(dpy);
        return nullptr;
    }
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    return std::make_unique<X11Display>(dpy, fds[0], fds[1]);
}

} // namespace glimmora::display
