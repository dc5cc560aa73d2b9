// platform/display/x11/x11_display.cpp
//
// The X11 display's opening, its thread, the commands of the window layer and activation; the
// server's events are x11_display_events.cpp's. How the display works, and where its other parts
// are, is told in internal/x11_display_parts.h.

#include "platform/display/x11/x11_display.h"

#include "platform/display/x11/internal/x11_display_parts.h"

#include <fcntl.h>
#include <unistd.h>

namespace glimmora::display {

namespace x11 {

namespace {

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

// A command about a rectangle of a window (its restore place, a changed part of its surface).
Command RectCommand(
    Command::Kind kind, std::uint32_t windowId, int left, int top, int right, int bottom)
{
    Command c;
    c.kind = kind;
    c.windowId = windowId;
    c.x = left;
    c.y = top;
    c.right = right;
    c.bottom = bottom;
    return c;
}

void OnIoErrorExit(::Display*, void*)
{
    // Returning (instead of exiting, Xlib's default) leaves the program to end by its own
    // path once its windows are asked to close.
}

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

} // namespace

X11Display::X11Display(::Display* dpy, int wakeRead, int wakeWrite)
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
    m_netWmOpacity = XInternAtom(dpy, "_NET_WM_WINDOW_OPACITY", False);
    m_traySelection = XInternAtom(
        dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy))).c_str(), False);
    m_trayOpcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    m_trayMessageData = XInternAtom(dpy, "_NET_SYSTEM_TRAY_MESSAGE_DATA", False);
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
    m_netStateSkipTaskbar = XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False);
    m_netWmWindowType = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    m_netTypeNormal = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    m_netTypeDialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    m_netTypeToolbar = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_TOOLBAR", False);
    m_wmState = XInternAtom(dpy, "WM_STATE", False);
    m_netWorkArea = XInternAtom(dpy, "_NET_WORKAREA", False);
    m_netCurrentDesktop = XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False);
    m_netFrameExtents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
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
    AskFrameInsets();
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

std::vector<Monitor> X11Display::Monitors() const
{
    std::lock_guard<std::mutex> lock(m_monitorMutex);
    return m_monitors;
}

FrameInsets X11Display::WindowFrameInsets() const
{
    std::lock_guard<std::mutex> lock(m_monitorMutex);
    return m_frameInsets;
}

void X11Display::ClipboardOffered(std::shared_ptr<const ClipboardContent> content)
{
    // Ours from now on, even before the display thread takes the selection.
    m_foreignClipboard = 0;
    Command c;
    c.kind = Command::Kind::Clipboard;
    c.clip = std::move(content);
    Post(std::move(c));
}

std::uint64_t X11Display::ForeignClipboard() const
{
    if (m_fixesEvent < 0) {
        // Without word of owner changes, every look may find another program's.
        return m_foreignClipboard ? ++m_foreignCount : 0;
    }
    return m_foreignClipboard;
}

bool X11Display::ReadForeignClipboard(ClipboardContent* out)
{
    return ReadClipboardSelection(m_displayName, out);
}

bool X11Display::DragOutOver(int x, int y, const std::vector<std::string>& files, bool move)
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

void X11Display::DragOutLeave()
{
    Command c;
    c.kind = Command::Kind::DragOutLeave;
    Post(std::move(c));
}

bool X11Display::DragOutDrop()
{
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_outResult = -1;
    }
    Command c;
    c.kind = Command::Kind::DragOutDrop;
    Post(std::move(c));
    std::unique_lock<std::mutex> lock(m_outMutex);
    const bool answered = m_outCv.wait_for(lock, kDragOutTime, [this] { return m_outResult >= 0; });
    const bool taken = answered && m_outResult == 1;
    lock.unlock();
    if (!answered)
        DragOutLeave(); // a program that never finished is let go of
    return taken;
}

void X11Display::CursorChanged(unsigned cursorId)
{
    Command c;
    c.kind = Command::Kind::Cursor;
    c.x = static_cast<int>(cursorId);
    Post(std::move(c));
}

void X11Display::CustomCursorChanged(unsigned key, const IconImage& picture, int hotX, int hotY)
{
    Command c;
    c.kind = Command::Kind::CustomCursor;
    c.x = static_cast<int>(key);
    c.y = hotX;
    c.right = hotY;
    c.icon.push_back(picture);
    Post(std::move(c));
}

void X11Display::WindowState(std::uint32_t windowId, unsigned state)
{
    Command c;
    c.kind = Command::Kind::State;
    c.windowId = windowId;
    c.x = static_cast<int>(state);
    Post(std::move(c));
}

void X11Display::WindowNormalPlace(std::uint32_t windowId, int left, int top, int right, int bottom)
{
    Post(RectCommand(Command::Kind::Normal, windowId, left, top, right, bottom));
}

void X11Display::WindowShown(
    std::uint32_t windowId, const std::shared_ptr<Surface>& surface, int x, int y, bool visible)
{
    Command c;
    c.kind = Command::Kind::Show;
    c.windowId = windowId;
    c.surface = surface;
    c.x = x;
    c.y = y;
    // The size goes with the place as they are now: the window layer resizes the same surface
    // for its next place, maybe before the display thread carries this out, and the old place
    // at the new size would be asked of the server as a place the program wants.
    if (surface) {
        auto lock = surface->Lock();
        c.right = x + surface->Width();
        c.bottom = y + surface->Height();
    }
    c.visible = visible;
    Post(std::move(c));
}

void X11Display::WindowGone(std::uint32_t windowId)
{
    Command c;
    c.kind = Command::Kind::Gone;
    c.windowId = windowId;
    Post(std::move(c));
}

void X11Display::SurfaceChanged(std::uint32_t windowId, int left, int top, int right, int bottom)
{
    Post(RectCommand(Command::Kind::Changed, windowId, left, top, right, bottom));
}

void X11Display::WindowTitle(std::uint32_t windowId, const std::string& utf8)
{
    Command c;
    c.kind = Command::Kind::Title;
    c.windowId = windowId;
    c.text = utf8;
    Post(std::move(c));
}

void X11Display::WindowOpacity(std::uint32_t windowId, unsigned alpha)
{
    Command c;
    c.kind = Command::Kind::Opacity;
    c.windowId = windowId;
    c.x = static_cast<int>(std::min(alpha, 255u));
    Post(std::move(c));
}

bool X11Display::TrayIconShown(
    std::uint32_t ownerId, unsigned id, const IconImage& image, const std::string& tip)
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

bool X11Display::ForeignWindowSize(std::uint64_t foreignId, int* width, int* height)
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

std::vector<std::uint8_t> X11Display::ScreenColorProfile()
{
    // A connection of its own, as above: the display thread's is busy with events, and the
    // profile is asked for once by the imaging kit.
    std::vector<std::uint8_t> profile;
    ::Display* dpy = XOpenDisplay(m_displayName.c_str());
    if (!dpy)
        return profile;
    // A profile is a few kilobytes; a matrix-shaper one rarely passes 4 KB, lookup-table ones
    // reach a few hundred. Anything beyond 16 MB is not a profile.
    constexpr long kMostLongs = 4 * 1024 * 1024;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(dpy, "_ICC_PROFILE", True);
    if (property != None
        && XGetWindowProperty(dpy, DefaultRootWindow(dpy), property, 0, kMostLongs, False,
               AnyPropertyType, &actual, &format, &count, &after, &data)
            == Success
        && data && format == 8 && after == 0)
        profile.assign(data, data + count);
    if (data)
        XFree(data);
    XCloseDisplay(dpy);
    return profile;
}

bool X11Display::ScreenPixel(int x, int y, std::uint32_t* rgb)
{
    return ScreenArea(x, y, 1, 1, rgb);
}

bool X11Display::ScreenArea(int x, int y, int width, int height, std::uint32_t* rgb)
{
    // A connection of its own, as above: a colour picker or the magnifier waits for the answer.
    if (!rgb || width <= 0 || height <= 0)
        return false;
    ::Display* dpy = XOpenDisplay(m_displayName.c_str());
    if (!dpy)
        return false;
    const int screen = DefaultScreen(dpy);
    bool read = false;
    if (x >= 0 && y >= 0 && x + width <= DisplayWidth(dpy, screen)
        && y + height <= DisplayHeight(dpy, screen)) {
        if (XImage* image = XGetImage(dpy, RootWindow(dpy, screen), x, y,
                static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
            // The visual's masks say where each channel sits in the pixel value.
            struct Channel {
                unsigned long mask;
                int shift;
                unsigned long most;
            };
            auto channelOf = [](unsigned long mask) {
                Channel c { mask, 0, 0 };
                while (mask && !((mask >> c.shift) & 1))
                    ++c.shift;
                c.most = mask >> c.shift;
                return c;
            };
            const Channel red = channelOf(image->red_mask), green = channelOf(image->green_mask),
                          blue = channelOf(image->blue_mask);
            auto value = [](unsigned long pixel, const Channel& c) -> std::uint32_t {
                return c.most
                    ? static_cast<std::uint32_t>(((pixel & c.mask) >> c.shift) * 255 / c.most)
                    : 0;
            };
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column) {
                    const unsigned long pixel = XGetPixel(image, column, row);
                    rgb[static_cast<size_t>(row) * static_cast<size_t>(width) + column]
                        = value(pixel, red) << 16 | value(pixel, green) << 8 | value(pixel, blue);
                }
            XDestroyImage(image);
            read = true;
        }
    }
    XCloseDisplay(dpy);
    return read;
}

bool X11Display::WindowInside(std::uint32_t windowId, std::uint64_t foreignId)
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

bool X11Display::TrayIconBalloon(
    std::uint32_t ownerId, unsigned id, const std::string& title, const std::string& text)
{
    Command c;
    c.kind = Command::Kind::TrayBalloon;
    c.windowId = ownerId;
    c.x = static_cast<int>(id);
    // The protocol carries one text: the title is its first line.
    c.text = text.empty() || title.empty() ? text : title + "\n" + text;
    Post(std::move(c));
    return m_trayPresent.load();
}

void X11Display::TrayIconGone(std::uint32_t ownerId, unsigned id)
{
    Command c;
    c.kind = Command::Kind::Tray;
    c.windowId = ownerId;
    c.x = static_cast<int>(id);
    c.visible = false;
    Post(std::move(c));
}

void X11Display::WindowIcon(std::uint32_t windowId, const std::vector<IconImage>& sizes)
{
    Command c;
    c.kind = Command::Kind::Icon;
    c.windowId = windowId;
    c.icon = sizes;
    Post(std::move(c));
}

void X11Display::WindowKind(
    std::uint32_t windowId, bool framed, unsigned frame, std::uint32_t ownerId)
{
    Command c;
    c.kind = Command::Kind::Role;
    c.windowId = windowId;
    c.framed = framed;
    c.frame = frame;
    c.owner = ownerId;
    Post(std::move(c));
}

void X11Display::WindowFloats(std::uint32_t windowId, bool floats)
{
    Command c;
    c.kind = Command::Kind::Float;
    c.windowId = windowId;
    c.visible = floats;
    Post(std::move(c));
}

void X11Display::WindowTakesInput(std::uint32_t windowId, bool takes)
{
    Command c;
    c.kind = Command::Kind::TakeInput;
    c.windowId = windowId;
    c.visible = takes;
    Post(std::move(c));
}

void X11Display::WindowActivated(std::uint32_t windowId)
{
    Command c;
    c.kind = Command::Kind::Activate;
    c.windowId = windowId;
    Post(std::move(c));
}

void X11Display::HotKeyChanged(unsigned modifiers, unsigned virtualKey, bool registered)
{
    Command c;
    c.kind = Command::Kind::HotKey;
    c.x = static_cast<int>(modifiers);
    c.y = static_cast<int>(virtualKey);
    c.visible = registered;
    Post(std::move(c));
}

void X11Display::Post(Command c)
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

void X11Display::Run()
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

// --- Commands from the window layer ----------------------------------------------------

void X11Display::Apply(Command& c)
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
            if (m_grabbed == it->second.xid)
                m_grabbed = 0; // the server ends a grab whose window goes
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
        if (w.framed == c.framed && w.frame == c.frame && w.owner == c.owner)
            break;
        const bool wasDialog = IsDialog(w);
        w.framed = c.framed;
        w.frame = c.frame;
        w.owner = c.owner;
        if (w.xid) {
            SetKind(w);
            SetSizeHints(w, w.geometry);
            if (IsDialog(w) != wasDialog) {
                if (w.mapped && HasWindowManager())
                    SendNetState(w, IsDialog(w), m_netStateSkipTaskbar, 0);
                else
                    WriteNetState(w);
            }
        }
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
    case Command::Kind::TakeInput: {
        // With owner_events, what happens over the program's own windows still goes to them;
        // the rest comes to this one. The server ends the grabs itself when it is unmapped.
        // Asked before the window is shown, the grabs follow its map at once, so that no press
        // comes between the two.
        if (!c.visible) {
            if (const auto it = m_windows.find(c.windowId); it != m_windows.end())
                it->second.takesInput = false;
            XUngrabPointer(m_dpy, CurrentTime);
            XUngrabKeyboard(m_dpy, CurrentTime);
        } else {
            XWin& w = m_windows[c.windowId];
            w.takesInput = true;
            TakeInput(w);
        }
        break;
    }
    case Command::Kind::Activate:
        Activate(c.windowId);
        break;
    case Command::Kind::State:
        SetState(m_windows[c.windowId], static_cast<unsigned>(c.x));
        break;
    case Command::Kind::Normal:
        m_windows[c.windowId].normal
            = Geometry { std::clamp(c.x, -32768, 32767), std::clamp(c.y, -32768, 32767),
                  std::clamp(c.right - c.x, 0, 32767), std::clamp(c.bottom - c.y, 0, 32767) };
        break;
    case Command::Kind::Cursor:
        m_cursorId = static_cast<unsigned>(c.x);
        ShowCursor();
        break;
    case Command::Kind::CustomCursor: {
        const unsigned id = kCustomCursor | static_cast<unsigned>(c.x);
        if (!m_cursors.count(id) && !c.icon.empty())
            MakeCustomCursor(id, c.icon[0], c.y, c.right);
        m_cursorId = m_cursors.count(id) ? id : kArrowCursor;
        ShowCursor();
        break;
    }
    case Command::Kind::Grab: {
        const bool held = GrabPointer(c.windowId);
        std::lock_guard<std::mutex> lock(m_grabMutex);
        m_grabResult = held ? 1 : 0;
        m_grabCv.notify_all();
        break;
    }
    case Command::Kind::Ungrab:
        UngrabPointer();
        break;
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
    case Command::Kind::TrayBalloon:
        TrayBalloon(c);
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
    case Command::Kind::Opacity: {
        XWin& w = m_windows[c.windowId];
        w.opacity = static_cast<unsigned>(c.x);
        if (w.xid)
            SetOpacity(w);
        break;
    }
    }
}

void X11Display::Show(const Command& c)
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
    if (c.surface) {
        g.width = std::max(c.right - c.x, 1);
        g.height = std::max(c.bottom - c.y, 1);
    } else if (w.surface) {
        auto lock = w.surface->Lock();
        g.width = std::max(w.surface->Width(), 1);
        g.height = std::max(w.surface->Height(), 1);
    }
    if (!w.xid) {
        Create(w, c.windowId, FirstGeometry(w, g));
    } else if (!w.AnswersReport(g) && !(g == w.geometry)) {
        bool moved = g.x != w.geometry.x || g.y != w.geometry.y;
        bool sized = g.width != w.geometry.width || g.height != w.geometry.height;
        // A window without a sizing border holds its size hints to its size: they move first,
        // or the window manager keeps the old size.
        if (sized && FixedSize(w))
            SetSizeHints(w, g);
        w.answered.reset(); // the program's own place: a later repeat of the old one is a request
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
        TakeInput(w);
    }
    w.AddDirty(0, 0, g.width, g.height);
}

void X11Display::TakeInput(const XWin& w)
{
    if (!w.takesInput || !w.xid || !w.mapped)
        return;
    XGrabPointer(m_dpy, w.xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
        GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(m_dpy, w.xid, True, GrabModeAsync, GrabModeAsync, CurrentTime);
}

Geometry X11Display::FirstGeometry(const XWin& w, const Geometry& g)
{
    // A window manager keeps the place and size a window was mapped with as the ones its
    // restore gives back; a window made at its maximised size would stay that size when the
    // person restores it with the manager's own button. The manager maximises (or iconifies)
    // it itself, from the state the window is mapped with. Without a manager nobody would:
    // the window is made as it stands.
    if (!(w.state & (kStateMaximized | kStateMinimized)) || w.normal.width <= 0
        || w.normal.height <= 0 || !w.framed || w.floats || w.inside || !HasWindowManager())
        return g;
    return w.normal;
}

void X11Display::Create(XWin& w, std::uint32_t windowId, const Geometry& g)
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
        InputOutput, CopyFromParent, CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect,
        &a);
    w.geometry = g;
    m_byXid[w.xid] = windowId;

    Atom protocols[] = { m_wmDelete, m_netWmPing };
    XSetWMProtocols(m_dpy, w.xid, protocols, 2);
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = (w.state & kStateMinimized) ? IconicState : NormalState;
    XClassHint* cls = XAllocClassHint();
    char resName[] = "glimmora";
    char resClass[] = "Glimmora";
    cls->res_name = resName;
    cls->res_class = resClass;
    XSetWMProperties(m_dpy, w.xid, nullptr, nullptr, nullptr, 0, nullptr, hints, cls);
    XFree(hints);
    XFree(cls);
    long pid = static_cast<long>(getpid());
    XChangeProperty(m_dpy, w.xid, m_netWmPid, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&pid), 1);
    if (w.titleKnown)
        SetTitle(w);
    if (w.opacity < 255)
        SetOpacity(w);
    if (!w.icon.empty())
        SetIcon(w);
    SetKind(w);
    SetSizeHints(w, g);
    WriteNetState(w);
    // Windows it owns that were made first are transient for it from now on.
    for (auto& [id, owned] : m_windows)
        if (owned.owner == windowId && owned.xid)
            SetKind(owned);
    // Other programs may drop files here (the window layer finds who takes them).
    long version = kXdndVersion;
    XChangeProperty(m_dpy, w.xid, m_xdndAware, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&version), 1);
    if (m_im) {
        w.xic = XCreateIC(m_im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
            w.xid, XNFocusWindow, w.xid, nullptr);
    }
}

// --- Activation ------------------------------------------------------------------------

// A window manager that follows the desktop conventions is asked to activate the window
// (it may refuse: focus stealing prevention); without one the focus is set directly.
void X11Display::Activate(std::uint32_t windowId)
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

bool X11Display::HasWindowManager()
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(m_dpy, m_root, m_netSupportingWmCheck, 0, 1, False, XA_WINDOW,
                     &type, &format, &count, &after, &data)
            == Success
        && data && count == 1;
    if (data)
        XFree(data);
    return found;
}

} // namespace x11

std::unique_ptr<Display> OpenX11Display(std::string* why)
{
    XSetIOErrorHandler(x11::OnIoError);
    XSetErrorHandler(x11::OnProtocolError);
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        if (why)
            *why = "the X server does not answer";
        return nullptr;
    }
    XSetIOErrorExitHandler(dpy, x11::OnIoErrorExit, nullptr);
    x11::g_connection = dpy;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (why)
            *why = std::string("no wake pipe: ") + std::strerror(errno);
        XCloseDisplay(dpy);
        return nullptr;
    }
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    return std::make_unique<x11::X11Display>(dpy, fds[0], fds[1]);
}

} // namespace glimmora::display
