// platform/display/x11/x11_display_paint.cpp
//
// The X11 display's painting: dirty rectangles put to the windows, through memory shared
// with the server (MIT-SHM) where it can reach ours.

#include "platform/display/x11/internal/x11_display_parts.h"

namespace glimmora::display::x11 {

// --- Painting --------------------------------------------------------------------------

void X11Display::FlushPaints()
{
    for (auto& [id, w] : m_windows) {
        // A window that cannot be painted now keeps its dirty mark, so the paint is made up for
        // once it is mapped.
        if (!w.dirty || !w.xid || !w.mapped)
            continue;
        // Cleared before Put, because PutShared may mark the window dirty again while the server
        // is busy; clearing afterwards would lose that paint.
        w.dirty = false;
        // The dirty area may reach past the window, for example after it shrank: -5 to 900 in a
        // window 800 wide becomes 0 to 800. Put and PutShared index rows with these values and do
        // not check them.
        int l = std::max(w.dirtyLeft, 0);
        int t = std::max(w.dirtyTop, 0);
        int r = std::min(w.dirtyRight, w.geometry.width);
        int b = std::min(w.dirtyBottom, w.geometry.height);
        if (r > l && b > t)
            Put(w, l, t, r, b);
    }
}

// --- Shared memory ---------------------------------------------------------------------

std::unique_ptr<SharedImage> X11Display::MakeSharedImage(int width, int height)
{
    auto shared = std::make_unique<SharedImage>();
    shared->dpy = m_dpy;
    shared->image = XShmCreateImage(m_dpy, m_visual, static_cast<unsigned>(m_depth), ZPixmap,
        nullptr, &shared->info, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // PutShared writes 32-bit pixels without converting them, so any other layout is refused here
    // and goes through the plain path.
    if (!shared->image || shared->image->bits_per_pixel != 32
        || shared->image->byte_order != LSBFirst)
        return nullptr;
    // The row length comes from Xlib, since rows may be padded beyond width * 4.
    size_t bytes = static_cast<size_t>(shared->image->bytes_per_line) * height;
    shared->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared->info.shmid < 0)
        return nullptr;
    void* memory = shmat(shared->info.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        // A System V segment outlives the process unless it is removed, so a failed attach has to
        // remove it by hand.
        shmctl(shared->info.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    // Shared ownership, because PutShared offers the segment to the window's surface as well, to
    // draw in directly.
    shared->segment = std::make_shared<SharedSegment>();
    shared->segment->address = memory;
    shared->segment->pixels = bytes / 4;
    shared->info.shmaddr = shared->image->data = static_cast<char*>(memory);
    shared->info.readOnly = False;
    // XShmAttach only queues the request, and a refusal comes back later as an X error. The XSync
    // waits for the server, so g_shmFailed is settled before it is read and the segment is not
    // removed too early.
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

// Finding the extension is not enough: a server on another machine can offer it and still be
// unable to attach our memory. A trial image of one pixel settles it.
bool X11Display::ProbeSharedMemory()
{
    int major = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!XQueryExtension(m_dpy, "MIT-SHM", &major, &firstEvent, &firstError)
        || !XShmQueryExtension(m_dpy))
        return false;
    // X errors name the failed request by its major opcode, so this is stored before the trial
    // attach.
    g_shmMajor = major;
    m_shmCompletion = XShmGetEventBase(m_dpy) + ShmCompletion;
    return MakeSharedImage(1, 1) != nullptr;
}

// Puts through shared memory; false when it cannot (the caller puts plainly).
bool X11Display::PutShared(XWin& w, int l, int t, int r, int b)
{
    // The server may still be reading the image. The area is marked dirty for a later FlushPaints,
    // and true tells Put that the paint is taken care of, not that it has been shown.
    if (w.shared && w.shared->busy) {
        w.AddDirty(l, t, r, b); // after the server's completion
        return true;
    }
    int width = w.geometry.width;
    int height = w.geometry.height;
    // The image has the size of the whole window, so any change of size needs a new one.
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
        // sw and sh are the edges up to which the surface has pixels, cut to the area being put.
        sw = std::min(w.surface->Width(), r);
        sh = std::min(w.surface->Height(), b);
        // A surface of the window's size moves into the image's segment once and stays
        // there: the server reads the window's pixels where they are drawn. A full-screen
        // step of a transition was copied here (8 MB) before every put.
        const bool inSegment = w.surface->Width() == width && w.surface->Height() == height
            && image->bytes_per_line == width * 4
            && (w.surface->OutsideMemory() == w.shared->segment.get()
                || w.surface->UseMemory(w.shared->segment));
        // Copying is needed only when the surface does not draw in the segment itself. With a
        // surface 100 wide and an area from 20 to 150, sw is 100 and 80 pixels are copied per row.
        for (int y = t; y < sh && sw > l && !inSegment; ++y)
            std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line + l * 4,
                w.surface->Row(y) + l, static_cast<size_t>(sw - l) * 4);
    }
    for (int y = t; y < b; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(
            image->data + static_cast<size_t>(y) * image->bytes_per_line);
        // Rows the surface reaches are filled from its right edge, rows below it from l. With sw
        // 100 and an area from 20 to 150, that is pixels 100 to 149. If the surface covers the
        // area, nothing is filled.
        int from = y < sh ? std::max(sw, l) : l;
        std::fill(row + from, row + r, 0x00FFFFFFu);
    }
    // The final True asks for a completion event, which is what lets Handle clear busy; without it
    // the window would wait forever for its next paint.
    XShmPutImage(m_dpy, w.xid, m_gc, image, l, t, l, t, static_cast<unsigned>(r - l),
        static_cast<unsigned>(b - t), True);
    w.shared->busy = true;
    return true;
}

// Puts [l, r) x [t, b) of the surface on the window; what lies beyond the surface (the
// window was sized and the surface has not followed yet) is white.
void X11Display::Put(XWin& w, int l, int t, int r, int b)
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
            // The pixels are copied out under the surface's lock, so that converting and sending
            // them happens after it is released.
            pixels.resize(static_cast<size_t>(sw - l) * (sh - t));
            for (int y = t; y < sh; ++y)
                std::memcpy(&pixels[static_cast<size_t>(y - t) * (sw - l)], w.surface->Row(y) + l,
                    static_cast<size_t>(sw - l) * 4);
        }
    }
    if (!pixels.empty()) {
        int width = sw - l;
        int height = sh - t;
        XImage* image = XCreateImage(m_dpy, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
            nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (image) {
            // The buffer can be sent as it is only when the image has the same layout: 32 bits, no
            // padding and the low byte first. Otherwise XPutPixel places each converted pixel.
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
                        XPutPixel(image, x, y, PixelOf(pixels[static_cast<size_t>(y) * width + x]));
                }
            }
            XPutImage(m_dpy, w.xid, m_gc, image, 0, 0, l, t, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
            image->data = nullptr; // ours, not Xlib's to free
            XDestroyImage(image);
        }
    }
    XSetForeground(m_dpy, m_gc, m_white);
    // White goes down in two rectangles that do not overlap. For an area of 200 x 100 at the
    // origin and a surface of 150 x 80, they are 150 to 200 at full height, then 0 to 150 from row
    // 80 down. Without a surface the first covers everything and the second is skipped.
    int covered = std::max(sw, l);
    if (covered < r)
        XFillRectangle(m_dpy, w.xid, m_gc, covered, t, static_cast<unsigned>(r - covered),
            static_cast<unsigned>(b - t));
    int coveredDown = std::max(sh, t);
    if (coveredDown < b && covered > l)
        XFillRectangle(m_dpy, w.xid, m_gc, l, coveredDown, static_cast<unsigned>(covered - l),
            static_cast<unsigned>(b - coveredDown));
}

unsigned long X11Display::PixelOf(std::uint32_t rgb) const
{
    auto channel = [](unsigned value, unsigned long mask) -> unsigned long {
        // The search for the lowest set bit below would not end on an empty mask.
        if (!mask)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        int bits = 0;
        while ((mask >> (shift + bits)) & 1)
            ++bits;
        // Scales eight bits to the width of the mask. With a red mask of 0xF800 the shift is 11
        // and the width 5, so 0xFF becomes 31 and then 0xF800. A 10-bit channel is shifted up
        // instead, 255 becoming 1020.
        unsigned long v = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
        return (v << shift) & mask;
    };
    return channel((rgb >> 16) & 0xFF, m_visual->red_mask)
        | channel((rgb >> 8) & 0xFF, m_visual->green_mask)
        | channel(rgb & 0xFF, m_visual->blue_mask);
}

} // namespace glimmora::display::x11
