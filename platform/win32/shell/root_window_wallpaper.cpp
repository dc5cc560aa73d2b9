// platform/win32/shell/root_window_wallpaper.cpp
//
// The wallpaper of X11 desktops that keep no settings of their own: the picture (a BMP file) is
// laid out at the screen's size in a pixmap that becomes the root window's background, and is
// published through _XROOTPMAP_ID / ESETROOT_PMAP_ID so that compositors, terminals and panels
// that draw the desktop behind them find it. The pixmap is kept by the X server after this
// connection closes (RetainPermanent); the previous setter's is freed the way such setters
// agree on, by killing its retained client.
#include "platform/win32/shell/desktop_wallpaper.h"

#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// Last: X's macros (None, Bool, Status) would otherwise replace names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace glimmora::shell {

namespace {

// The root window property naming the pixmap this backend set and its picture's path
// ("<pixmap id>\n<path>"), so that a later read tells whether the desktop still shows it.
constexpr const char* kPictureProperty = "_GLIMMORA_DESKTOP_WALLPAPER";

// Larger pictures are refused before any allocation follows their header.
constexpr int64_t kMaxPicturePixels = int64_t { 1 } << 28;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, rows top-down
};

// Reads an uncompressed BMP (1, 4, 8, 24 or 32 bits a pixel). Returns 0 or the Win32 error:
// ERROR_FILE_NOT_FOUND when it can't be read, ERROR_INVALID_DATA when it is no such picture.
DWORD ReadBmp(const std::string& path, Picture& picture)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ERROR_FILE_NOT_FOUND;
    std::vector<unsigned char> file(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M')
        return ERROR_INVALID_DATA;
    const unsigned char* info = file.data() + 14;
    const uint32_t offBits = byte_order::LoadLE32(file.data() + 10);
    const uint32_t infoSize = byte_order::LoadLE32(info);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    uint32_t colours = 0;
    if (infoSize == 12) {
        width = byte_order::LoadLE16(info + 4);
        height = byte_order::LoadLE16(info + 6);
        bits = byte_order::LoadLE16(info + 10);
    } else if (infoSize >= 40 && infoSize <= file.size() - 14) {
        width = static_cast<int32_t>(byte_order::LoadLE32(info + 4));
        height = static_cast<int32_t>(byte_order::LoadLE32(info + 8));
        bits = byte_order::LoadLE16(info + 14);
        compression = byte_order::LoadLE32(info + 16);
        colours = byte_order::LoadLE32(info + 32);
    } else {
        return ERROR_INVALID_DATA;
    }
    const bool bottomUp = height > 0;
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels || compression != 0)
        return ERROR_INVALID_DATA;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return ERROR_INVALID_DATA;

    std::vector<uint32_t> palette;
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        if (colours == 0 || colours > most)
            colours = most;
        const size_t entry = infoSize == 12 ? 3 : 4;
        const size_t start = 14 + infoSize;
        if (start + colours * entry > file.size())
            return ERROR_INVALID_DATA;
        for (uint32_t i = 0; i < colours; ++i) {
            const unsigned char* c = file.data() + start + i * entry;
            palette.push_back((c[2] << 16) | (c[1] << 8) | c[0]);
        }
    }
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    if (offBits > file.size() || stride * height > file.size() - offBits)
        return ERROR_INVALID_DATA;

    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rgb.assign(static_cast<size_t>(width * height), 0);
    for (int64_t y = 0; y < height; ++y) {
        const unsigned char* row
            = file.data() + offBits + stride * static_cast<uint64_t>(bottomUp ? height - 1 - y : y);
        uint32_t* out = picture.rgb.data() + y * width;
        for (int64_t x = 0; x < width; ++x) {
            if (bits >= 24) {
                const unsigned char* p = row + x * (bits / 8);
                out[x] = (p[2] << 16) | (p[1] << 8) | p[0];
                continue;
            }
            const uint64_t bit = static_cast<uint64_t>(x) * bits;
            const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            if (index >= palette.size())
                return ERROR_INVALID_DATA;
            out[x] = palette[index];
        }
    }
    return 0;
}

// The picture laid out on a screen of width x height per the placement; black where it leaves
// the screen uncovered.
std::vector<uint32_t> LayOut(
    const Picture& picture, const DesktopWallpaper& placement, int width, int height)
{
    std::vector<uint32_t> screen(static_cast<size_t>(width) * height, 0);
    const int64_t pw = picture.width;
    const int64_t ph = picture.height;
    if (placement.tile) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                screen[static_cast<size_t>(y) * width + x] = picture.rgb[(y % ph) * pw + x % pw];
        return screen;
    }
    // The rectangle the whole picture covers, which may reach beyond the screen.
    int64_t dw = pw;
    int64_t dh = ph;
    switch (placement.style) {
    case 2: // stretched
        dw = width;
        dh = height;
        break;
    case 6: // fitted: the whole picture, its proportions kept
    case 10: // filled: the whole screen, its proportions kept
    case 22: { // spanned: one screen is filled
        // Fitted takes the screen's height when the picture is the narrower of the two,
        // filled when it is the wider.
        const bool fitted = placement.style == 6;
        if (fitted ? pw * height <= ph * width : pw * height >= ph * width) {
            dh = height;
            dw = std::max<int64_t>(1, pw * height / ph);
        } else {
            dw = width;
            dh = std::max<int64_t>(1, ph * width / pw);
        }
        break;
    }
    default: // centred at its own size
        break;
    }
    const int64_t left = (width - dw) / 2;
    const int64_t top = (height - dh) / 2;
    for (int y = 0; y < height; ++y) {
        const int64_t sy = y - top;
        if (sy < 0 || sy >= dh)
            continue;
        const int64_t py = sy * ph / dh;
        for (int x = 0; x < width; ++x) {
            const int64_t sx = x - left;
            if (sx < 0 || sx >= dw)
                continue;
            screen[static_cast<size_t>(y) * width + x] = picture.rgb[py * pw + sx * pw / dw];
        }
    }
    return screen;
}

// A colour's channel placed in the visual's mask.
unsigned long Channel(uint32_t value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long top = mask >> shift;
    return ((static_cast<unsigned long>(value) * top + 127) / 255) << shift;
}

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

// Reads a one-pixmap property of the root window; 0 when absent.
Pixmap RootPixmap(Display* display, Window root, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = 0;
    if (XGetWindowProperty(display, root, property, 0, 1, False, AnyPropertyType, &type, &format,
            &count, &after, &data)
            == Success
        && data && type == XA_PIXMAP && format == 32 && count == 1)
        pixmap = *reinterpret_cast<Pixmap*>(data);
    if (data)
        XFree(data);
    return pixmap;
}

class RootWindowWallpaperBackend final : public DesktopWallpaperBackend {
public:
    explicit RootWindowWallpaperBackend(std::string display)
        : m_display(std::move(display))
    {
    }
    const char* Name() const override { return "root-window"; }

    bool Read(std::string& picture) override
    {
        Display* display = Open();
        if (!display)
            return false;
        const Window root = DefaultRootWindow(display);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string stored;
        if (XGetWindowProperty(display, root, XInternAtom(display, kPictureProperty, False), 0,
                1 << 16, False, AnyPropertyType, &type, &format, &count, &after, &data)
                == Success
            && data && format == 8)
            stored.assign(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
        const Pixmap shown
            = RootPixmap(display, root, XInternAtom(display, "_XROOTPMAP_ID", False));
        XCloseDisplay(display);
        // Someone else's picture since, or never one of ours: what the desktop shows is unknown.
        const size_t newline = stored.find('\n');
        if (newline == std::string::npos
            || std::strtoul(stored.substr(0, newline).c_str(), nullptr, 16) != shown) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        picture = stored.substr(newline + 1);
        return true;
    }

    bool Write(const DesktopWallpaper& wallpaper) override
    {
        // The picture is read whole before the desktop is touched: a bad file changes nothing.
        Picture picture;
        if (!wallpaper.picture.empty()) {
            if (const DWORD error = ReadBmp(wallpaper.picture, picture)) {
                SetLastError(error);
                return false;
            }
        }
        Display* display = Open();
        if (!display) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        const int screen = DefaultScreen(display);
        const Window root = RootWindow(display, screen);
        const Atom rootPmap = XInternAtom(display, "_XROOTPMAP_ID", False);
        const Atom esetrootPmap = XInternAtom(display, "ESETROOT_PMAP_ID", False);

        XSync(display, False);
        g_xErrors = 0;
        auto* previousHandler = XSetErrorHandler(&CountXError);

        Pixmap pixmap = 0;
        if (!wallpaper.picture.empty()) {
            const int width = DisplayWidth(display, screen);
            const int height = DisplayHeight(display, screen);
            const int depth = DefaultDepth(display, screen);
            Visual* visual = DefaultVisual(display, screen);
            const std::vector<uint32_t> laid = LayOut(picture, wallpaper, width, height);
            XImage* image
                = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
            if (image) {
                image->data = static_cast<char*>(
                    std::malloc(static_cast<size_t>(image->bytes_per_line) * height));
                if (!image->data) {
                    XDestroyImage(image);
                    image = nullptr;
                }
            }
            if (image) {
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const uint32_t c = laid[static_cast<size_t>(y) * width + x];
                        XPutPixel(image, x, y,
                            Channel((c >> 16) & 0xff, visual->red_mask)
                                | Channel((c >> 8) & 0xff, visual->green_mask)
                                | Channel(c & 0xff, visual->blue_mask));
                    }
                pixmap = XCreatePixmap(display, root, width, height, depth);
                GC gc = XCreateGC(display, pixmap, 0, nullptr);
                XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
                XFreeGC(display, gc);
                XDestroyImage(image);
            }
            XSync(display, False);
            if (!image || g_xErrors) {
                XSetErrorHandler(previousHandler);
                XCloseDisplay(display); // frees what was made: the mode is still DestroyAll
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
        }

        // The previous setter's pixmap lives on in its retained client; ending that client
        // frees it. Only when both properties agree is it known to be such a client's.
        const Pixmap old = RootPixmap(display, root, esetrootPmap);
        if (old && old == RootPixmap(display, root, rootPmap))
            XKillClient(display, old);

        const std::string stored = FormatPixmap(pixmap) + "\n" + wallpaper.picture;
        XChangeProperty(display, root, XInternAtom(display, kPictureProperty, False),
            XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(stored.data()), static_cast<int>(stored.size()));
        if (pixmap) {
            XChangeProperty(display, root, rootPmap, XA_PIXMAP, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(&pixmap), 1);
            XChangeProperty(display, root, esetrootPmap, XA_PIXMAP, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(&pixmap), 1);
            XSetWindowBackgroundPixmap(display, root, pixmap);
            XSetCloseDownMode(display, RetainPermanent);
        } else {
            XDeleteProperty(display, root, rootPmap);
            XDeleteProperty(display, root, esetrootPmap);
            XSetWindowBackground(display, root, BlackPixel(display, screen));
        }
        XClearWindow(display, root);
        XSync(display, False);
        const bool ok = g_xErrors == 0;
        XSetErrorHandler(previousHandler);
        XCloseDisplay(display);
        if (!ok)
            SetLastError(ERROR_NOT_SUPPORTED);
        return ok;
    }

private:
    Display* Open() const { return XOpenDisplay(m_display.empty() ? nullptr : m_display.c_str()); }

    static std::string FormatPixmap(Pixmap pixmap)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(pixmap));
        return text;
    }

    std::string m_display;
};

} // namespace

std::unique_ptr<DesktopWallpaperBackend> MakeRootWindowWallpaperBackend(const char* display)
{
    const char* name = display ? display : std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    return std::make_unique<RootWindowWallpaperBackend>(name);
}

} // namespace glimmora::shell
