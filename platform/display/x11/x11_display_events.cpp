// platform/display/x11/x11_display_events.cpp
//
// The X server's events (internal/x11_display_parts.h): each event finds its window and
// becomes the window layer's input, sizes, focus and paints; keys and buttons are turned
// into the layer's key and mouse input here.

#include "platform/display/x11/internal/x11_display_parts.h"

namespace glimmora::display {

namespace x11 {

// --- Events ----------------------------------------------------------------------------

XWin* X11Display::Find(::Window xid, std::uint32_t* windowId)
{
    // The X id leads to the window layer's id, and that id to the XWin. Either step can miss:
    // DestroyNotify below erases the m_byXid entry while m_windows keeps its own. On a miss
    // windowId is left as it was.
    auto it = m_byXid.find(xid);
    if (it == m_byXid.end())
        return nullptr;
    auto w = m_windows.find(it->second);
    if (w == m_windows.end())
        return nullptr;
    *windowId = it->second;
    return &w->second;
}

// X gives the buttons and modifiers as they stood just before the event, so for a button event the
// button itself is still missing on the press and still present on the release; Button() corrects
// that.
unsigned X11Display::KeyStateOf(unsigned state)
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

// Events that belong to no single window are picked off first, and each of those branches returns.
// What is left is looked up by its window and goes through the switch. Extension events have
// numbers known only at run time, so they are compared here and cannot be case labels.
void X11Display::Handle(XEvent& ev)
{
    if (ev.type == MappingNotify) {
        XRefreshKeyboardMapping(&ev.xmapping);
        return;
    }
    if (m_shm && ev.type == m_shmCompletion) {
        const auto& done = reinterpret_cast<const XShmCompletionEvent&>(ev);
        std::uint32_t id = 0;
        // The segment must match too: clearing busy for another image's completion would let
        // PutShared write into pixels the server is still reading.
        if (XWin* w = Find(done.drawable, &id);
            w && w->shared && w->shared->info.shmseg == done.shmseg)
            w->shared->busy = false;
        return;
    }
    if (ev.type == KeyPress && ev.xkey.window == m_root) {
        HotKeyPressed(ev.xkey);
        return;
    }
    // The call to XRRUpdateConfiguration has to come first: it refreshes the screen size Xlib
    // keeps, which ReadMonitors then reads through DisplayWidth and DisplayHeight.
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
    // The work area property holds four numbers for each desktop, so a switch of desktop can
    // change the part that applies as much as a new work area does.
    if (ev.type == PropertyNotify && ev.xproperty.window == m_root) {
        if (ev.xproperty.atom == m_netWorkArea || ev.xproperty.atom == m_netCurrentDesktop)
            ReadMonitors();
        return;
    }
    // A property change that no transfer takes goes on, and may reach the PropertyNotify case
    // below as a window's state or frame.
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
        // Expose gives a place and a size, AddDirty takes edges: x 10 with width 30 becomes 10 to
        // 40. Nothing is drawn here; FlushPaints does that later.
        w->AddDirty(ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
            ev.xexpose.y + ev.xexpose.height);
        break;
    case ConfigureNotify: {
        Geometry g { ev.xconfigure.x, ev.xconfigure.y, ev.xconfigure.width, ev.xconfigure.height };
        // An event sent by the window manager already has root coordinates, as ICCCM asks, so only
        // real ones are translated.
        if (!ev.xconfigure.send_event && w->reparented) {
            // Real events of a reparented window are relative to the frame. (Those of a
            // window on the root are right as they are; asking the server would give
            // where a later request has put it already.)
            ::Window child = 0;
            XTranslateCoordinates(m_dpy, w->xid, m_root, 0, 0, &g.x, &g.y, &child);
        }
        // A match also drops the requests before it: with A, B and C asked, the event for B leaves
        // only C waiting. The window layer is not told, since the change came from this side.
        if (auto it = std::find(w->asked.begin(), w->asked.end(), g); it != w->asked.end()) {
            w->asked.erase(w->asked.begin(), it + 1);
            break; // our own request's event; the window has (or will have) the latest
        }
        if (g == w->geometry)
            break;
        // A plain move needs no repaint; a new size marks the whole window, because its picture no
        // longer fits.
        if (g.width != w->geometry.width || g.height != w->geometry.height)
            w->AddDirty(0, 0, g.width, g.height);
        // Stored before the sink is called, so that code run from the callback finds the new
        // geometry. The history of reported places is cut at kReportedHistory, oldest first.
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
            // This is a request, not a fact: the window stays until the window layer decides to
            // close it.
            if (what == m_wmDelete) {
                if (sink->closeRequested)
                    sink->closeRequested(id);
            } else if (what == m_netWmPing) {
                // The answer to a ping is the same message with only the window changed to the
                // root; the manager recognises it by the data left in place. Without an answer it
                // may take the program for hung.
                XEvent reply = ev;
                reply.xclient.window = m_root;
                XSendEvent(m_dpy, m_root, False, SubstructureNotifyMask | SubstructureRedirectMask,
                    &reply);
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
        // A parent that is neither the root nor the host window is a manager's frame.
        // ConfigureNotify relies on this flag to know whether coordinates need translating.
        w->reparented = ev.xreparent.parent != m_root && ev.xreparent.parent != w->inside;
        break;
    case DestroyNotify:
        // Only a window inside another program's one goes without being asked: with it.
        if (ev.xdestroywindow.window == w->xid && w->inside) {
            // The X window is already gone, so its id must not be used again: Find no longer meets
            // it, and the zero xid makes FlushPaints pass over it. The m_windows entry stays, and
            // the window layer is asked to close.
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
        // ReadState combines both properties, so a change to either one has to be looked at.
        if (ev.xproperty.atom == m_netWmState || ev.xproperty.atom == m_wmState)
            StateChanged(*w, id);
        else if (ev.xproperty.atom == m_netFrameExtents && w->framed)
            TakeFrameInsets(w->xid);
        break;
    case FocusIn:
    case FocusOut:
        // These are not real changes of focus for the window: a keyboard grab starting or ending,
        // focus passing to or from a child, or focus that merely follows the pointer.
        if (ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab
            || ev.xfocus.detail == NotifyInferior || ev.xfocus.detail == NotifyPointer)
            break;
        if (w->xic) {
            if (ev.type == FocusIn)
                XSetICFocus(w->xic);
            else
                XUnsetICFocus(w->xic);
        }
        // Releases that happen while another window has the focus do not arrive here. A key left
        // in keysDown would make its next press look like a repeat. m_focused is cleared only if
        // it still names this window, so another window's newer focus survives.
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

// A press can yield both a key and characters, a release only a key. The key is found from the
// unshifted symbol first, so Shift does not change which key is reported.
void X11Display::Key(XWin& w, std::uint32_t id, XKeyEvent& e, const InputSink& sink)
{
    bool down = e.type == KeyPress;
    KeySym base = XLookupKeysym(&e, 0);
    unsigned vk = VirtualKeyFromKeysym(base);
    if (!vk) {
        // A key of another layout: its shifted symbol may still name a key we know.
        vk = VirtualKeyFromKeysym(XLookupKeysym(&e, 1));
    }
    // The state is from before the event and so lacks a modifier that is just being pressed; the
    // check of the key code covers that press.
    bool alt = (e.state & Mod1Mask) != 0 || vk == 0x12;
    bool repeat = false;
    if (down) {
        // The insert fails when the key code is already in the set, which means a press with no
        // release handled in between.
        repeat = !w.keysDown.insert(e.keycode).second;
    } else {
        w.keysDown.erase(e.keycode);
    }
    // A key without a virtual code is not reported as a key, but its characters are still
    // delivered below.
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
        // On overflow the call returns the size it needs and the text has to be asked for again:
        // 100 bytes do not fit in 64, so the buffer grows to 101.
        if (status == XBufferOverflow) {
            text.resize(static_cast<size_t>(n) + 1);
            n = Xutf8LookupString(
                w.xic, &e, text.data(), static_cast<int>(text.size()), &sym, &status);
        }
        // With any other status there is no text to read, whatever n says.
        if ((status == XLookupChars || status == XLookupBoth) && n > 0)
            ForEachCodePoint(text.data(), n, [&](std::uint32_t cp) { chars.push_back(cp); });
    } else {
        // XLookupString answers in Latin-1, so a byte from 0x80 up is not taken as it is; the
        // symbol gives the code point instead.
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

void X11Display::Button(XWin& w, std::uint32_t id, XButtonEvent& e, const InputSink& sink)
{
    bool down = e.type == ButtonPress;
    // X reports a wheel step as a press and a release of button 4 or 5. Only the press counts, or
    // each step would scroll twice; the release still ends here.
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
    // On a left press the X state has no left bit yet, so it is added; on the release the bit is
    // still there, so it is removed. The sink gets the state after the event.
    state = down ? (state | bit) : (state & ~bit);
    if (down)
        w.buttons |= bit;
    else
        w.buttons &= ~bit;
    if (sink.mouseButton)
        sink.mouseButton(id, which, down, e.x, e.y, state, static_cast<std::uint32_t>(e.time));
}

} // namespace x11

} // namespace glimmora::display
