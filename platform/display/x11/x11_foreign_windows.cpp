// platform/display/x11/x11_foreign_windows.cpp
//
// Other programs' windows through the window manager's conventions (EWMH): the client list in
// stacking order, the frame extents that make a client's place the place a person sees, the
// icon property, and the client messages that move a window and bring it forward. A window
// manager that does not follow the conventions lists nothing; a display without one is moved
// and focused directly.
#include "platform/display/x11/x11_foreign_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace glimmora::display {

namespace {

// The longest property read: an icon of 256 x 256 pixels and a few smaller sizes.
constexpr long kMaxPropertyLongs = 256 * 256 * 2;

struct Connection {
    explicit Connection(const std::string& name)
        : dpy(XOpenDisplay(name.c_str()))
    {
    }
    ~Connection()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Atom AtomOf(const char* name) { return XInternAtom(dpy, name, False); }
    ::Window Root() { return DefaultRootWindow(dpy); }
    ::Display* dpy;
};

// A property of 32-bit items (longs on the client side); empty when it is missing or of
// another type.
std::vector<unsigned long> LongProperty(Connection& c, ::Window w, Atom property, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(c.dpy, w, property, 0, kMaxPropertyLongs, False, type, &actual, &format,
            &count, &after, &data)
            == Success
        && data && format == 32 && (type == AnyPropertyType || actual == type)) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return out;
}

std::string TextProperty(Connection& c, ::Window w, Atom property, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(
            c.dpy, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data)
            == Success
        && data && format == 8 && actual == type)
        out.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return out;
}

// _NET_WM_NAME, else WM_NAME in whatever encoding it comes, as UTF-8.
std::string TitleOf(Connection& c, ::Window w)
{
    std::string title = TextProperty(c, w, c.AtomOf("_NET_WM_NAME"), c.AtomOf("UTF8_STRING"));
    if (!title.empty())
        return title;
    XTextProperty text {};
    if (!XGetWMName(c.dpy, w, &text) || !text.value)
        return title;
    char** list = nullptr;
    int n = 0;
    if (Xutf8TextPropertyToTextList(c.dpy, &text, &list, &n) >= Success && list && n > 0)
        title = list[0];
    if (list)
        XFreeStringList(list);
    XFree(text.value);
    return title;
}

bool IsOurs(Connection& c, ::Window w)
{
    XClassHint hint {};
    if (!XGetClassHint(c.dpy, w, &hint))
        return false;
    const bool ours = hint.res_class && std::strcmp(hint.res_class, "Glimmora") == 0;
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return ours;
}

// The desktop's own windows: its background and its panels are not programs' windows.
bool IsDesktopPart(Connection& c, ::Window w)
{
    const Atom desktop = c.AtomOf("_NET_WM_WINDOW_TYPE_DESKTOP");
    const Atom dock = c.AtomOf("_NET_WM_WINDOW_TYPE_DOCK");
    for (unsigned long type : LongProperty(c, w, c.AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM))
        if (type == desktop || type == dock)
            return true;
    return false;
}

bool HasWindowManager(Connection& c)
{
    return !LongProperty(c, c.Root(), c.AtomOf("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW).empty();
}

void SendToRoot(Connection& c, ::Window w, Atom type, const long (&data)[5])
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        e.xclient.data.l[i] = data[i];
    XSendEvent(c.dpy, c.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool Exists(Connection& c, ::Window w, XWindowAttributes* attributes)
{
    XWindowAttributes ignored {};
    return XGetWindowAttributes(c.dpy, w, attributes ? attributes : &ignored) != 0;
}

bool ValidId(std::uint64_t id)
{
    return id != 0 && id <= 0xFFFFFFFFull;
}

} // namespace

IconImage PickSmallIcon(const unsigned long* values, size_t count)
{
    IconImage best;
    long bestScore = LONG_MAX;
    size_t at = 0;
    while (at + 2 <= count) {
        const unsigned long w = values[at];
        const unsigned long h = values[at + 1];
        if (w == 0 || h == 0 || w > 1024 || h > 1024 || w * h > count - at - 2)
            break; // the rest is not whole
        // Sizes below 16 only when there is nothing larger.
        const long score
            = w >= 16 ? static_cast<long>(w) - 16 : 100000 + (16 - static_cast<long>(w));
        if (score < bestScore) {
            bestScore = score;
            best.width = static_cast<int>(w);
            best.height = static_cast<int>(h);
            // One pixel a long: the upper half of a 64-bit long is padding.
            best.argb.assign(values + at + 2, values + at + 2 + w * h);
        }
        at += 2 + w * h;
    }
    return best;
}

std::vector<std::uint64_t> ListForeignX11Windows(const std::string& displayName)
{
    std::vector<std::uint64_t> out;
    Connection c(displayName);
    if (!c.dpy)
        return out;
    std::vector<unsigned long> clients
        = LongProperty(c, c.Root(), c.AtomOf("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    if (clients.empty())
        clients = LongProperty(c, c.Root(), c.AtomOf("_NET_CLIENT_LIST"), XA_WINDOW);
    // Stacking order is bottom first; the window layer lists the topmost first.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        const ::Window w = static_cast<::Window>(*it);
        if (Exists(c, w, nullptr) && !IsOurs(c, w) && !IsDesktopPart(c, w))
            out.push_back(*it);
    }
    return out;
}

bool ReadForeignX11Window(const std::string& displayName, std::uint64_t id, ForeignWindow* out)
{
    if (!ValidId(id) || !out)
        return false;
    Connection c(displayName);
    const ::Window w = static_cast<::Window>(id);
    XWindowAttributes a {};
    if (!c.dpy || !Exists(c, w, &a))
        return false;
    ForeignWindow info;
    info.id = id;
    info.title = TitleOf(c, w);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(c.dpy, w, c.Root(), 0, 0, &x, &y, &child);
    // left, right, top, bottom
    std::vector<unsigned long> frame
        = LongProperty(c, w, c.AtomOf("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    frame.resize(4, 0);
    info.left = x - static_cast<int>(frame[0]);
    info.top = y - static_cast<int>(frame[2]);
    info.right = x + a.width + static_cast<int>(frame[1]);
    info.bottom = y + a.height + static_cast<int>(frame[3]);
    info.visible = a.map_state == IsViewable;
    const Atom hidden = c.AtomOf("_NET_WM_STATE_HIDDEN");
    for (unsigned long state : LongProperty(c, w, c.AtomOf("_NET_WM_STATE"), XA_ATOM))
        if (state == hidden)
            info.visible = false;
    const std::vector<unsigned long> icon
        = LongProperty(c, w, c.AtomOf("_NET_WM_ICON"), XA_CARDINAL);
    info.icon = PickSmallIcon(icon.data(), icon.size());
    *out = std::move(info);
    return true;
}

bool MoveForeignX11Window(
    const std::string& displayName, std::uint64_t id, int x, int y, int width, int height)
{
    if (!ValidId(id) || width <= 0 || height <= 0)
        return false;
    Connection c(displayName);
    const ::Window w = static_cast<::Window>(id);
    if (!c.dpy || !Exists(c, w, nullptr))
        return false;
    std::vector<unsigned long> frame
        = LongProperty(c, w, c.AtomOf("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    frame.resize(4, 0);
    const int inner = std::max(1, width - static_cast<int>(frame[0] + frame[1]));
    const int innerHeight = std::max(1, height - static_cast<int>(frame[2] + frame[3]));
    if (HasWindowManager(c)) {
        // A maximised window keeps its size whatever is asked: it is restored first.
        const long restore[5]
            = { 0 /* remove */, static_cast<long>(c.AtomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                  static_cast<long>(c.AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ")), 2, 0 };
        SendToRoot(c, w, c.AtomOf("_NET_WM_STATE"), restore);
        // North-west gravity: the point is the frame's top left corner; x, y, width and
        // height given; asked for by a pager-like tool, which window managers obey.
        const long move[5] = { 1 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12), x, y,
            inner, innerHeight };
        SendToRoot(c, w, c.AtomOf("_NET_MOVERESIZE_WINDOW"), move);
    } else {
        XMoveResizeWindow(
            c.dpy, w, x, y, static_cast<unsigned>(inner), static_cast<unsigned>(innerHeight));
    }
    XSync(c.dpy, False);
    return true;
}

bool ActivateForeignX11Window(const std::string& displayName, std::uint64_t id)
{
    if (!ValidId(id))
        return false;
    Connection c(displayName);
    const ::Window w = static_cast<::Window>(id);
    if (!c.dpy || !Exists(c, w, nullptr))
        return false;
    if (HasWindowManager(c)) {
        const long activate[5] = { 2 /* a pager-like tool */, CurrentTime, 0, 0, 0 };
        SendToRoot(c, w, c.AtomOf("_NET_ACTIVE_WINDOW"), activate);
    } else {
        XRaiseWindow(c.dpy, w);
        XSetInputFocus(c.dpy, w, RevertToPointerRoot, CurrentTime);
    }
    XSync(c.dpy, False);
    return true;
}

} // namespace glimmora::display
