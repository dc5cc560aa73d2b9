// platform/display/x11/x11_clipboard.cpp
//
// Clipboard forms between X programs and reading another program's CLIPBOARD selection. The
// reading runs on the asking thread through a short connection of its own, so the display
// thread (which serves our own selection) never waits for another program.
#include "platform/display/x11/x11_clipboard.h"

#include "platform/win32/kernel/byte_order.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>

namespace glimmora::display {

namespace {

// Pictures and lists larger than this are not taken from another program.
constexpr size_t kMaxTransfer = 256u << 20;
constexpr int kMaxSide = 32768;
// How long one reading of another program's clipboard may take in all: a window thread waits
// for it, and an owner that does not answer must not freeze it for long.
constexpr auto kReadingTime = std::chrono::seconds(3);

// A channel of a bit-field pixel, scaled to 8 bits.
unsigned Channel(std::uint32_t pixel, std::uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    std::uint32_t max = mask >> shift;
    return static_cast<unsigned>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255) / max);
}

} // namespace

std::vector<std::uint8_t> PngFromDib(const std::vector<std::uint8_t>& dib)
{
    const size_t size = dib.size();
    const std::uint8_t* d = dib.data();
    if (size < 40)
        return {};
    const std::uint32_t headerSize = byte_order::LoadLE32(d);
    const auto width = static_cast<std::int32_t>(byte_order::LoadLE32(d + 4));
    const auto rawHeight = static_cast<std::int32_t>(byte_order::LoadLE32(d + 8));
    const unsigned bits = byte_order::LoadLE16(d + 14);
    const std::uint32_t compression = byte_order::LoadLE32(d + 16);
    const std::uint32_t used = byte_order::LoadLE32(d + 32);
    if (headerSize < 40 || headerSize > size || width <= 0 || width > kMaxSide || rawHeight == 0
        || rawHeight < -kMaxSide || rawHeight > kMaxSide)
        return {};
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    std::uint32_t masks[3] = { 0x00FF0000u, 0x0000FF00u, 0x000000FFu };
    size_t at = headerSize;
    if (compression == 3 && bits == 32) { // bit fields
        // The masks follow a plain header, or are its own fields in the longer ones.
        if (40 + 12 > size)
            return {};
        for (int i = 0; i < 3; ++i)
            masks[i] = byte_order::LoadLE32(d + 40 + 4 * i);
        if (headerSize == 40)
            at += 12;
    } else if (compression != 0) {
        return {};
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return {};
    std::vector<std::uint32_t> palette;
    if (bits <= 8) {
        size_t colours = used ? used : (1u << bits);
        if (colours > 256 || at + colours * 4 > size)
            return {};
        for (size_t i = 0; i < colours; ++i)
            palette.push_back(byte_order::LoadLE32(d + at + i * 4));
        at += colours * 4;
    }
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if (at > size || (size - at) / stride < static_cast<size_t>(height))
        return {};
    std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = d + at + stride * (topDown ? y : height - 1 - y);
        std::uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, out += 3) {
            std::uint32_t c = 0; // 0x00RRGGBB
            if (bits == 24) {
                c = (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
            } else if (bits == 32) {
                std::uint32_t p = byte_order::LoadLE32(row + x * 4);
                c = (Channel(p, masks[0]) << 16) | (Channel(p, masks[1]) << 8)
                    | Channel(p, masks[2]);
            } else {
                unsigned perByte = 8 / bits;
                unsigned byte = row[x / perByte];
                unsigned shift = (perByte - 1 - x % perByte) * bits;
                unsigned index = (byte >> shift) & ((1u << bits) - 1);
                c = index < palette.size() ? (palette[index] & 0xFFFFFFu) : 0;
            }
            out[0] = static_cast<std::uint8_t>(c >> 16);
            out[1] = static_cast<std::uint8_t>(c >> 8);
            out[2] = static_cast<std::uint8_t>(c);
        }
    }
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, rgb.data(), 0, nullptr))
        return {};
    std::vector<std::uint8_t> png(bytes);
    if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, rgb.data(), 0, nullptr))
        return {};
    png.resize(bytes);
    return png;
}

std::vector<std::uint8_t> DibFromPng(const std::uint8_t* data, size_t size)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!data || !png_image_begin_read_from_memory(&image, data, size))
        return {};
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide
        || image.height > kMaxSide) {
        png_image_free(&image);
        return {};
    }
    image.format = PNG_FORMAT_BGR; // the DIB's byte order; transparency over white
    const size_t width = image.width;
    const size_t height = image.height;
    const size_t stride = ((width * 24 + 31) / 32) * 4;
    if (stride * height > kMaxTransfer) {
        png_image_free(&image);
        return {};
    }
    std::vector<std::uint8_t> dib(40 + stride * height);
    png_color white { 255, 255, 255 };
    // A negative row stride writes the rows bottom-up, as the DIB keeps them (the buffer is
    // still the lowest address; the stride counts samples, bytes in this format).
    if (!png_image_finish_read(
            &image, &white, dib.data() + 40, -static_cast<png_int_32>(stride), nullptr))
        return {};
    std::uint8_t* h = dib.data();
    byte_order::StoreLE32(h, 40);
    byte_order::StoreLE32(h + 4, static_cast<std::uint32_t>(width));
    byte_order::StoreLE32(h + 8, static_cast<std::uint32_t>(height));
    h[12] = 1; // planes
    h[14] = 24; // bits
    byte_order::StoreLE32(h + 20, static_cast<std::uint32_t>(stride * height));
    byte_order::StoreLE32(h + 24, 3780); // 96 dots per inch
    byte_order::StoreLE32(h + 28, 3780);
    return dib;
}

std::string UriListFromPaths(const std::vector<std::string>& paths)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (const std::string& path : paths) {
        if (path.empty() || path[0] != '/')
            continue;
        out += "file://";
        for (unsigned char c : path) {
            if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> PathsFromUriList(const std::string& list)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<std::string> out;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.compare(0, 5, "file:") != 0)
            continue;
        std::string rest = line.substr(5);
        if (rest.compare(0, 2, "//") == 0) {
            // An authority: empty or this machine's name; others are not local paths.
            size_t slash = rest.find('/', 2);
            if (slash == std::string::npos)
                continue;
            std::string host = rest.substr(2, slash - 2);
            if (!host.empty() && host != "localhost")
                continue;
            rest = rest.substr(slash);
        }
        if (rest.empty() || rest[0] != '/')
            continue;
        std::string path;
        bool bad = false;
        for (size_t i = 0; i < rest.size() && !bad; ++i) {
            if (rest[i] != '%') {
                path += rest[i];
                continue;
            }
            int hi = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
            int lo = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
                bad = true; // a cut escape, or a NUL no path can hold
                break;
            }
            path += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (!bad)
            out.push_back(std::move(path));
    }
    return out;
}

namespace {

void KeepRunning(::Display*, void*)
{
    // A connection lost while reading ends only the reading (Xlib's default would exit).
}

sigset_t PipeSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// While it lives, a write to a server that went away fails instead of ending the program;
// the signal such a write raised in this thread is taken away before the old mask returns.
class PipeSignalsHeld {
public:
    PipeSignalsHeld()
    {
        sigset_t set = PipeSignal();
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~PipeSignalsHeld()
    {
        sigset_t set = PipeSignal();
        if (!sigismember(&m_old, SIGPIPE)) {
            timespec now {};
            while (sigtimedwait(&set, nullptr, &now) > 0) { }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    PipeSignalsHeld(const PipeSignalsHeld&) = delete;
    PipeSignalsHeld& operator=(const PipeSignalsHeld&) = delete;

private:
    sigset_t m_old;
};

// One conversion of the CLIPBOARD selection on a private connection.
class SelectionReader {
public:
    explicit SelectionReader(const std::string& name)
        : m_deadline(std::chrono::steady_clock::now() + kReadingTime)
    {
        m_dpy = XOpenDisplay(name.c_str());
        if (!m_dpy)
            return;
        XSetIOErrorExitHandler(m_dpy, KeepRunning, nullptr);
        XSetWindowAttributes a {};
        a.event_mask = PropertyChangeMask;
        m_window = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), -10, -10, 1, 1, 0, 0, InputOnly,
            CopyFromParent, CWEventMask, &a);
        m_clipboard = XInternAtom(m_dpy, "CLIPBOARD", False);
        m_property = XInternAtom(m_dpy, "GLIMMORA_CLIPBOARD", False);
        m_incr = XInternAtom(m_dpy, "INCR", False);
    }
    ~SelectionReader()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    bool Usable() const { return m_dpy && XGetSelectionOwner(m_dpy, m_clipboard) != 0; }
    Atom Intern(const char* name) { return XInternAtom(m_dpy, name, False); }
    std::string AtomName(Atom a)
    {
        char* n = XGetAtomName(m_dpy, a);
        std::string out = n ? n : "";
        if (n)
            XFree(n);
        return out;
    }

    // The selection in the form `target`; false when refused or not answered in time.
    bool Convert(Atom target, std::vector<std::uint8_t>* bytes, Atom* type)
    {
        XDeleteProperty(m_dpy, m_window, m_property);
        XConvertSelection(m_dpy, m_clipboard, target, m_property, m_window, CurrentTime);
        XEvent e;
        if (!WaitFor(SelectionNotify, &e))
            return false;
        if (e.xselection.property == 0)
            return false; // refused
        int format = 0;
        if (!Take(bytes, type, &format))
            return false;
        if (*type != m_incr)
            return true;
        // Sent in parts: each new value of the property is the next part, the empty one ends.
        bytes->clear();
        for (;;) {
            if (!WaitFor(PropertyNotify, &e, PropertyNewValue))
                return false;
            std::vector<std::uint8_t> part;
            if (!Take(&part, type, &format))
                return false;
            if (part.empty())
                return true;
            if (bytes->size() + part.size() > kMaxTransfer)
                return false;
            bytes->insert(bytes->end(), part.begin(), part.end());
        }
    }

private:
    // Waits for an event of the type on our window (a property event in the given state).
    bool WaitFor(int type, XEvent* e, int propertyState = -1)
    {
        for (;;) {
            while (XPending(m_dpy) > 0) {
                XNextEvent(m_dpy, e);
                if (e->type != type || e->xany.window != m_window)
                    continue;
                if (type == PropertyNotify
                    && (e->xproperty.atom != m_property || e->xproperty.state != propertyState))
                    continue;
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0)
                return false;
            pollfd fd { ConnectionNumber(m_dpy), POLLIN, 0 };
            if (poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR)
                return false;
            if (fd.revents & (POLLHUP | POLLERR))
                return false;
        }
    }

    // Reads the property whole and deletes it (which asks an incremental sender for more).
    bool Take(std::vector<std::uint8_t>* bytes, Atom* type, int* format)
    {
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bytes->clear();
        if (XGetWindowProperty(m_dpy, m_window, m_property, 0, static_cast<long>(kMaxTransfer / 4),
                True, AnyPropertyType, type, format, &count, &after, &data)
            != Success)
            return false;
        size_t unit = *format == 32 ? sizeof(long) : *format == 16 ? 2 : 1;
        if (data) {
            bytes->assign(data, data + count * unit);
            XFree(data);
        }
        return after == 0;
    }

    const std::chrono::steady_clock::time_point m_deadline;
    ::Display* m_dpy = nullptr;
    ::Window m_window = 0;
    Atom m_clipboard = 0;
    Atom m_property = 0;
    Atom m_incr = 0;
};

} // namespace

void BlockPipeSignals()
{
    sigset_t set = PipeSignal();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool ReadClipboardSelection(const std::string& displayName, ClipboardContent* out)
{
    PipeSignalsHeld held;
    SelectionReader reader(displayName);
    if (!out || !reader.Usable())
        return false;
    std::vector<std::uint8_t> bytes;
    Atom type = 0;
    if (!reader.Convert(reader.Intern("TARGETS"), &bytes, &type) || type != XA_ATOM)
        return false;
    std::vector<std::string> targets;
    for (size_t i = 0; i + sizeof(long) <= bytes.size(); i += sizeof(long)) {
        long a = 0;
        std::memcpy(&a, bytes.data() + i, sizeof a);
        targets.push_back(reader.AtomName(static_cast<Atom>(a)));
    }
    auto offers = [&](const char* name) {
        return std::find(targets.begin(), targets.end(), name) != targets.end();
    };
    *out = ClipboardContent {};
    if (offers("text/uri-list") && reader.Convert(reader.Intern("text/uri-list"), &bytes, &type))
        out->files = PathsFromUriList(std::string(bytes.begin(), bytes.end()));
    if (offers("image/png") && reader.Convert(reader.Intern("image/png"), &bytes, &type))
        out->dib = DibFromPng(bytes.data(), bytes.size());
    for (const char* form : { "UTF8_STRING", "text/plain;charset=utf-8", "STRING" }) {
        if (!offers(form) || !reader.Convert(reader.Intern(form), &bytes, &type))
            continue;
        std::string text(bytes.begin(), bytes.end());
        if (std::strcmp(form, "STRING") == 0) {
            // Latin-1 by the convention of the selection.
            std::string utf8;
            for (unsigned char c : text) {
                if (c < 0x80) {
                    utf8 += static_cast<char>(c);
                } else {
                    utf8 += static_cast<char>(0xC0 | (c >> 6));
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                }
            }
            text = utf8;
        }
        out->text = text.substr(0, text.find('\0'));
        out->hasText = true;
        break;
    }
    return out->hasText || !out->dib.empty() || !out->files.empty();
}

} // namespace glimmora::display
