// tests/support/desktop_frames.h
//
// What the window manager of a DesktopSession made of a window, read from the X server: where
// the frame it drew around the window lies on the screen (title bar and borders included), and
// the stacking order of the windows it manages. A unit that includes this links X11.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace glimmora::test {

struct ScreenFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class DesktopFrames {
public:
    explicit DesktopFrames(const std::string& display)
        : m_dpy(XOpenDisplay(display.c_str()))
    {
    }
    ~DesktopFrames()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    DesktopFrames(const DesktopFrames&) = delete;
    DesktopFrames& operator=(const DesktopFrames&) = delete;

    // The frame around the X window xid: its client area on the screen grown by the sides the
    // manager says its frame takes (_NET_FRAME_EXTENTS). False when the window is gone or the
    // manager has not framed it yet.
    bool FrameOf(unsigned long xid, ScreenFrame* out) const
    {
        if (!m_dpy)
            return false;
        XWindowAttributes a {};
        if (!XGetWindowAttributes(m_dpy, xid, &a))
            return false;
        int x = 0;
        int y = 0;
        ::Window child = 0;
        if (!XTranslateCoordinates(m_dpy, xid, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child))
            return false;
        const std::vector<long> sides = Longs(xid, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (sides.size() < 4)
            return false;
        *out = ScreenFrame { x - static_cast<int>(sides[0]), y - static_cast<int>(sides[2]),
            x + a.width + static_cast<int>(sides[1]), y + a.height + static_cast<int>(sides[3]) };
        return true;
    }

    // The managed windows bottom first, as the manager stacks them (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> Stacking() const
    {
        std::vector<unsigned long> out;
        if (!m_dpy)
            return out;
        for (long w : Longs(DefaultRootWindow(m_dpy), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
            out.push_back(static_cast<unsigned long>(w));
        return out;
    }

private:
    std::vector<long> Longs(::Window w, const char* name, Atom type) const
    {
        std::vector<long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_dpy, w, XInternAtom(m_dpy, name, False), 0, 1024, False, type,
                &actual, &format, &count, &after, &data)
                == Success
            && data && format == 32) {
            const long* values = reinterpret_cast<const long*>(data);
            out.assign(values, values + count);
        }
        if (data)
            XFree(data);
        return out;
    }

    ::Display* m_dpy;
};

} // namespace glimmora::test
