// platform/display/x11/x11_display_states.cpp
//
// The X11 display's show states (minimised, maximised, full screen, on top) asked of the
// window manager and read back from it, the monitors and work area, and the room the window
// manager's frame takes around a window.

#include "platform/display/x11/internal/x11_display_parts.h"

namespace glimmora::display::x11 {

// --- Show states and monitors ----------------------------------------------------------

// The EWMH state atoms of kState* bits.
std::vector<Atom> X11Display::NetStateAtoms(unsigned state) const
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
void X11Display::WriteNetState(const XWin& w)
{
    auto atoms = NetStateAtoms(w.state);
    XChangeProperty(m_dpy, w.xid, m_netWmState, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// Asks the window manager to add (or remove) one or two states of a mapped window.
void X11Display::SendNetState(const XWin& w, bool add, Atom first, Atom second)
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

void X11Display::SetState(XWin& w, unsigned next)
{
    constexpr unsigned kShown = kStateMinimized | kStateMaximized;
    // The window layer announces its state with every change of the window, also before it
    // has taken up what the manager set, and it announces a state the manager set once it has
    // taken it up, when the manager may have set another already. Neither is a request:
    // asked of the manager, the older state would undo the newer one.
    const unsigned shown = next & kShown;
    if (w.AnswersStateReport(shown)) {
        w.layerShown = shown;
        next = (next & ~kShown) | (w.state & kShown);
    } else if (!w.reportedStates.empty() && shown == w.layerShown) {
        next = (next & ~kShown) | (w.state & kShown);
    } else {
        w.reportedStates.clear(); // the program's own request overtakes what it was told
        w.layerShown = shown;
    }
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
void X11Display::Unmapped(XWin& w)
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
unsigned X11Display::ReadState(const XWin& w)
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
void X11Display::StateChanged(XWin& w, std::uint32_t id)
{
    if (!w.mapped)
        return; // withdrawn: the manager clears its states, which says nothing
    unsigned seen = ReadState(w);
    unsigned mine = w.state & (kStateMinimized | kStateMaximized);
    // An answer clears the requests up to it, also when the state is already ours.
    bool answered = w.AnswersRequest(seen);
    if (answered || seen == mine)
        return;
    // A request still on its way: the notice is older than the manager's answer to it (the
    // state it wrote when it took the window in, say), not a change of its own. Taken for
    // one, it would restore a window just maximised, whose normal place would then become
    // the maximised size.
    if (!w.askedStates.empty())
        return;
    // The manager's own doing: what was asked before it is over (it may have been read
    // already as part of this state, whose events are still on the way).
    w.askedStates.clear();
    w.state = (w.state & ~(kStateMinimized | kStateMaximized)) | seen;
    w.reportedStates.push_back(seen);
    if (w.reportedStates.size() > kReportedHistory)
        w.reportedStates.pop_front();
    auto sink = InstalledInputSink();
    if (sink->stateChanged)
        sink->stateChanged(id, seen);
}

// A property of 32-bit items (longs, as Xlib gives them); empty when absent.
std::vector<long> X11Display::ReadLongs(::Window xid, Atom property, Atom type)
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
void X11Display::ReadMonitors()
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

// What a window manager that follows the desktop conventions says its frame takes: asked for
// a window that is never shown, so that the first window of the program is already placed
// with its title bar in view. The answer comes at once or not at all (a manager without the
// request); the wait is bounded, and without a manager nothing is asked.
void X11Display::AskFrameInsets()
{
    if (!HasWindowManager())
        return;
    XSetWindowAttributes a {};
    a.event_mask = PropertyChangeMask;
    const ::Window probe = XCreateWindow(m_dpy, m_root, 0, 0, 100, 100, 0, CopyFromParent,
        InputOutput, CopyFromParent, CWEventMask, &a);
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = XInternAtom(m_dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(m_dpy, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(m_dpy);
    // A manager answers within a few milliseconds; one that does not know the request never.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < until) {
        XEvent ev {};
        while (XCheckTypedWindowEvent(m_dpy, probe, PropertyNotify, &ev))
            answered = answered || ev.xproperty.atom == m_netFrameExtents;
        if (answered)
            break;
        pollfd fd { ConnectionNumber(m_dpy), POLLIN, 0 };
        poll(&fd, 1, 20);
        XEventsQueued(m_dpy, QueuedAfterReading);
    }
    TakeFrameInsets(probe);
    XDestroyWindow(m_dpy, probe);
}

void X11Display::TakeFrameInsets(::Window xid)
{
    const auto sides = ReadLongs(xid, m_netFrameExtents, XA_CARDINAL);
    if (sides.size() < 4)
        return;
    // A side of a frame is no wider than a small part of the screen; anything else is noise.
    auto side = [](long v) { return static_cast<int>(std::clamp<long>(v, 0, 200)); };
    std::lock_guard<std::mutex> lock(m_monitorMutex);
    m_frameInsets.left = std::max(m_frameInsets.left, side(sides[0]));
    m_frameInsets.right = std::max(m_frameInsets.right, side(sides[1]));
    m_frameInsets.top = std::max(m_frameInsets.top, side(sides[2]));
    m_frameInsets.bottom = std::max(m_frameInsets.bottom, side(sides[3]));
}

} // namespace glimmora::display::x11
