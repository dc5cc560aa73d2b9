// platform/display/x11/x11_display_chrome.cpp
//
// The X11 display's cursors, hot keys and notification-area icons, and the icons, titles
// and kinds of the top-level windows.

#include "platform/display/x11/internal/x11_display_parts.h"

namespace glimmora::display::x11 {

// --- Cursors ---------------------------------------------------------------------------

// The pointer events a grab reports: owner_events is False, so each comes to the grabbing
// window at a point of its own, wherever on the screen the pointer is.
constexpr unsigned kGrabEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

bool X11Display::PointerGrabbed(std::uint32_t windowId)
{
    if (g_connectionLost)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_grabMutex);
        m_grabResult = -1;
    }
    Command c;
    c.kind = Command::Kind::Grab;
    c.windowId = windowId;
    Post(std::move(c));
    std::unique_lock<std::mutex> lock(m_grabMutex);
    return m_grabCv.wait_for(lock, kGrabTime, [this] { return m_grabResult >= 0; })
        && m_grabResult == 1;
}

void X11Display::PointerReleased()
{
    Command c;
    c.kind = Command::Kind::Ungrab;
    Post(std::move(c));
}

bool X11Display::GrabPointer(std::uint32_t windowId)
{
    auto it = m_windows.find(windowId);
    if (it == m_windows.end() || !it->second.xid || !it->second.mapped)
        return false;
    const ::Cursor cursor = m_cursorId == kNoCursorYet ? 0 : CursorOf(m_cursorId);
    const int rc = XGrabPointer(m_dpy, it->second.xid, False, kGrabEvents, GrabModeAsync,
        GrabModeAsync, 0, cursor, CurrentTime);
    if (rc != GrabSuccess) {
        std::fprintf(stderr, "glimmora: the X server would not give the mouse (%d)\n", rc);
        return false;
    }
    m_grabbed = it->second.xid;
    return true;
}

void X11Display::UngrabPointer()
{
    if (!m_grabbed)
        return;
    XUngrabPointer(m_dpy, CurrentTime);
    m_grabbed = 0;
}

void X11Display::ShowCursor()
{
    const ::Cursor cursor = CursorOf(m_cursorId);
    if (m_pointerWindow)
        XDefineCursor(m_dpy, m_pointerWindow, cursor);
    // A grab shows its own cursor over every window of the screen.
    if (m_grabbed)
        XChangeActivePointerGrab(m_dpy, kGrabEvents, cursor, CurrentTime);
}

// A cursor of the program's own from its picture: an ARGB cursor (premultiplied, as the
// X cursor extension takes it), named "glimmora-" and its key so others can tell it.
void X11Display::MakeCustomCursor(unsigned id, const IconImage& picture, int hotX, int hotY)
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
        image->pixels[i] = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8)
            | pre(p & 0xFF);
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
::Cursor X11Display::CursorOf(unsigned id)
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
        { 32642, { "bottom_right_corner", "nwse-resize", "size_fdiag" }, XC_bottom_right_corner },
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

// --- Hot keys --------------------------------------------------------------------------

// Hot keys are grabbed on the root window, so their presses come to us whichever window
// has the focus (and not to a window of ours as plain keys). Lock keys must not stop them:
// each is grabbed with and without Caps Lock and Num Lock.
void X11Display::GrabHotKey(unsigned modifiers, unsigned vk, bool grab)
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
    for (unsigned locks : { 0u, static_cast<unsigned>(LockMask), static_cast<unsigned>(Mod2Mask),
             static_cast<unsigned>(LockMask | Mod2Mask) }) {
        if (grab)
            XGrabKey(m_dpy, code, mask | locks, m_root, False, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(m_dpy, code, mask | locks, m_root);
    }
}

void X11Display::HotKeyPressed(XKeyEvent& e)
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

void X11Display::SetKind(const XWin& w)
{
    if (w.framed && (w.frame & kFrameAll) == kFrameAll) {
        XDeleteProperty(m_dpy, w.xid, m_motifHints);
    } else if (w.framed) {
        // The Motif hints also say which of its frame's functions and decorations a framed
        // window has: flags (functions and decorations given), functions, decorations.
        long functions = 4; // move
        long decorations = 2 | 8; // border, title
        if (w.frame & kFrameResize) {
            functions |= 2;
            decorations |= 4;
        }
        if (w.frame & kFrameMinimize) {
            functions |= 8;
            decorations |= 32;
        }
        if (w.frame & kFrameMaximize) {
            functions |= 16;
            decorations |= 64;
        }
        if (w.frame & kFrameClose) {
            functions |= 32;
            decorations |= 16;
        }
        long hints[5] = { 1 | 2, functions, decorations, 0, 0 };
        XChangeProperty(m_dpy, w.xid, m_motifHints, m_motifHints, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(hints), 5);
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
    // Typed, not left for the manager to guess from the transient hint: a dialog stays above
    // its owner and out of the task bar, and window managers that read only the type (or
    // an owner made after it) still treat it so.
    std::vector<Atom> types { IsDialog(w) ? m_netTypeDialog : m_netTypeNormal };
    // A manager that gives every dialog minimise and maximise whatever the Motif hints say
    // takes them away only from the kinds it never minimises: a dialog without either is
    // named one of those first (managers use the first type of the list they know) and a
    // dialog after it, for whoever reads on. Only for such a manager: others draw a window
    // of that kind without its title bar.
    if (IsDialog(w) && !(w.frame & kFrameMinimize) && ManagerKeepsDialogButtons())
        types.insert(types.begin(), m_netTypeToolbar);
    XChangeProperty(m_dpy, w.xid, m_netWmWindowType, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(types.data()), static_cast<int>(types.size()));
}

bool X11Display::ManagerKeepsDialogButtons()
{
    // The manager names itself on the window its check property points at.
    const std::vector<long> check = ReadLongs(m_root, m_netSupportingWmCheck, XA_WINDOW);
    if (check.size() != 1 || check[0] == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(m_dpy, static_cast<::Window>(check[0]), m_netWmName, 0, 64, False,
            m_utf8, &type, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        name.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return name == "Openbox";
}

bool X11Display::IsDialog(const XWin& w)
{
    // An owned window with a frame that cannot be maximised: a dialog or message box (an
    // owned window that maximises keeps the manager's maximise button).
    return w.framed && w.owner != 0 && !(w.frame & kFrameMaximize);
}

bool X11Display::FixedSize(const XWin& w)
{
    return w.framed && !(w.frame & kFrameResize);
}

void X11Display::SetSizeHints(const XWin& w, const Geometry& g)
{
    // The window layer places its windows itself; window managers should keep the place. The
    // place asked for is the window's own top left, as the place reported back is, not the
    // frame's: with the frame's, a window would come back from its stored place shifted by
    // the window manager's border and title. A window without a sizing border gets its size
    // as least and greatest: window managers then offer neither its border nor maximising it.
    XSizeHints* size = XAllocSizeHints();
    if (!size)
        return;
    size->flags = USPosition | PPosition | PSize | PWinGravity;
    size->x = g.x;
    size->y = g.y;
    size->width = g.width;
    size->height = g.height;
    size->win_gravity = StaticGravity;
    if (FixedSize(w)) {
        size->flags |= PMinSize | PMaxSize;
        size->min_width = size->max_width = g.width;
        size->min_height = size->max_height = g.height;
    }
    XSetWMNormalHints(m_dpy, w.xid, size);
    XFree(size);
}

// --- Notification-area icons -----------------------------------------------------------

// The system tray protocol: an icon is a small window of ours that the tray's owner (the
// owner of the _NET_SYSTEM_TRAY_S<screen> selection) is asked to embed; it paints the
// icon itself and reports its clicks. Without a tray the icon is kept and not shown.
void X11Display::Tray(const Command& c)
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
    t.xid = XCreateWindow(m_dpy, m_root, 0, 0, kTraySide, kTraySide, 0, CopyFromParent, InputOutput,
        CopyFromParent, CWBackPixmap | CWEventMask, &a);
    m_trayByXid[t.xid] = key;
    // A tray that embeds through a GTK socket asks the icon's size from its size hints and
    // gives a window without them one pixel of width.
    XSizeHints hints {};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = static_cast<int>(kTraySide);
    hints.min_height = hints.base_height = static_cast<int>(kTraySide);
    XSetWMNormalHints(m_dpy, t.xid, &hints);
    long info[2] = { 0, 1 }; // XEmbed version 0, mapped
    XChangeProperty(m_dpy, t.xid, m_xembedInfo, m_xembedInfo, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(info), 2);
    const auto* tip = reinterpret_cast<const unsigned char*>(t.tip.data());
    XChangeProperty(
        m_dpy, t.xid, m_netWmName, m_utf8, 8, PropModeReplace, tip, static_cast<int>(t.tip.size()));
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

// A notice by an embedded icon, as the tray's owner shows them (the system tray protocol's
// balloon messages): the opcode message names its length and id, the text follows in pieces
// of 20 bytes. An empty text cancels the one shown. Nothing without a tray or its icon.
void X11Display::TrayBalloon(const Command& c)
{
    const auto it = m_trays.find({ c.windowId, static_cast<unsigned>(c.x) });
    const ::Window owner = XGetSelectionOwner(m_dpy, m_traySelection);
    if (it == m_trays.end() || !it->second.xid || owner == None)
        return;
    TrayWin& t = it->second;
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = t.xid;
    e.xclient.message_type = m_trayOpcode;
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    if (c.text.empty()) {
        if (!t.balloon)
            return;
        e.xclient.data.l[1] = 2; // SYSTEM_TRAY_CANCEL_MESSAGE
        e.xclient.data.l[2] = t.balloon;
        t.balloon = 0;
        XSendEvent(m_dpy, owner, False, NoEventMask, &e);
        return;
    }
    t.balloon = ++m_trayBalloonId;
    e.xclient.data.l[1] = 1; // SYSTEM_TRAY_BEGIN_MESSAGE
    e.xclient.data.l[2] = 0; // shown until the person closes it
    e.xclient.data.l[3] = static_cast<long>(c.text.size());
    e.xclient.data.l[4] = t.balloon;
    XSendEvent(m_dpy, owner, False, NoEventMask, &e);
    for (size_t at = 0; at < c.text.size(); at += 20) {
        XEvent piece {};
        piece.xclient.type = ClientMessage;
        piece.xclient.window = t.xid;
        piece.xclient.message_type = m_trayMessageData;
        piece.xclient.format = 8;
        c.text.copy(piece.xclient.data.b, 20, at);
        XSendEvent(m_dpy, owner, False, NoEventMask, &piece);
    }
}

// The icon scaled to the window's size; its transparent pixels are cut out of the window's
// shape so that the tray shows through.
void X11Display::PaintTray(const TrayWin& t)
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(m_dpy, t.xid, &root, &x, &y, &width, &height, &border, &depth) || width == 0
        || height == 0 || t.image.width <= 0 || t.image.height <= 0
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
    Pixmap shape = XCreateBitmapFromData(m_dpy, t.xid, reinterpret_cast<const char*>(mask.data()),
        static_cast<unsigned>(w), static_cast<unsigned>(h));
    XShapeCombineMask(m_dpy, t.xid, ShapeBounding, 0, 0, shape, ShapeSet);
    XFreePixmap(m_dpy, shape);
    XPutImage(
        m_dpy, t.xid, m_gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XDestroyImage(image); // frees the data too
}

// A tray icon's own events: painting and clicks.
bool X11Display::TrayEvent(XEvent& ev)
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
    } else if ((ev.type == ButtonPress || ev.type == ButtonRelease) && ev.xbutton.button >= Button1
        && ev.xbutton.button <= Button3) {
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
            sink->trayClicked(found->second.first, found->second.second, button, down, twice,
                ev.xbutton.x_root, ev.xbutton.y_root);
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
void X11Display::SetIcon(const XWin& w)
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

void X11Display::SetTitle(const XWin& w)
{
    const auto* text = reinterpret_cast<const unsigned char*>(w.title.data());
    int n = static_cast<int>(w.title.size());
    for (Atom a : { m_netWmName, m_netWmIconName, XA_WM_NAME, XA_WM_ICON_NAME })
        XChangeProperty(m_dpy, w.xid, a, m_utf8, 8, PropModeReplace, text, n);
}

void X11Display::SetOpacity(const XWin& w)
{
    // A compositor scales 0xFFFFFFFF (opaque) down to what the window lets through; an opaque
    // window carries no property at all.
    if (w.opacity >= 255) {
        XDeleteProperty(m_dpy, w.xid, m_netWmOpacity);
        return;
    }
    unsigned long value = static_cast<unsigned long>(w.opacity) * 0xFFFFFFFFul / 255ul;
    XChangeProperty(m_dpy, w.xid, m_netWmOpacity, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&value), 1);
}

} // namespace glimmora::display::x11
