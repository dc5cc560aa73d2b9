// tests/platform/win32/shell/root_window_wallpaper_test.cpp
//
// The root window wallpaper under a private Xvfb server: SystemParametersInfo puts the picture,
// laid out per the placement, in a pixmap of the screen's size named by _XROOTPMAP_ID, frees
// the one it replaces, reads back only its own picture, and turns a bad file away untouched.
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"
#include "tests/support/private_xvfb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// After the test framework, whose names X's macros (None) would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Sets the desktop wallpaper on a private X server and checks the result from the outside, over a
// second look at the root window's properties and pixels. The fixture starts the server, installs
// the root window backend for it and writes a four-colour picture; tests then choose a placement
// in the registry, set the picture and read the pixmap named on the root window. Placement must be
// written before the picture is set, as it is applied then. The screen is wider than it is high,
// so that fitting and filling a square picture give different results.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;

// A 24-bit bottom-up BMP of width x height; colours top-down, 0xRRGGBB.
void WriteBmp(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb)
{
    // Rows of a BMP are padded to a multiple of four bytes: a width of 2 takes 6 bytes and is
    // stored in 8, a width of 1 takes 3 and is stored in 4.
    const int stride = (width * 3 + 3) & ~3;
    // The file header takes 14 bytes and the info header 40. Starting from zeros leaves the
    // padding and the unset fields right, among them the compression field, where zero means plain
    // pixels. A 2 x 2 picture comes to 54 + 2 * 8 = 70 bytes.
    std::vector<unsigned char> file(54 + static_cast<size_t>(stride) * height, 0);
    // BMP fields are stored low byte first, whatever the byte order of the machine.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    // One plane and 24 bits per pixel; both fields are two bytes wide and their high bytes stay
    // zero.
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb[static_cast<size_t>(y) * width + x];
            // The last stored row is the top one. In a 2 x 2 picture row 0 starts at 54 + 8 = 62
            // and row 1 at 54. Each pixel is stored blue, green, red.
            unsigned char* p
                = file.data() + 54 + static_cast<size_t>(height - 1 - y) * stride + x * 3;
            p[0] = c & 0xff;
            p[1] = (c >> 8) & 0xff;
            p[2] = (c >> 16) & 0xff;
        }
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // caller uses it.
    std::ofstream(path, std::ios::binary)
        .write(
            reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Returns void because ASSERT_EQ leaves the function with a plain return.
void SetPlacement(UINT tile, UINT style)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    for (auto [name, value] :
        { std::pair { "TileWallpaper", tile }, { "WallpaperStyle", style } }) {
        // Both settings are stored as decimal text, and the size given for a REG_SZ value counts
        // the closing zero.
        const std::string text = std::to_string(value);
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
            static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(key);
}

bool SetWallpaper(const std::string& path)
{
    // SystemParametersInfo takes a writable pointer, hence the copy of the const path.
    std::string text = path;
    return SystemParametersInfo(SPI_SETDESKWALLPAPER, 0, text.data(), 0);
}

// Gives the pixmap named by a root window property, or 0 when the property is absent, has another
// type or is empty. Xlib returns 32-bit format items as longs, the same size as a Pixmap, so the
// data can be read as one directly.
Pixmap RootPixmap(Display* display, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
            0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data)
            == Success
        && data && count == 1)
        pixmap = *reinterpret_cast<Pixmap*>(data);
    if (data)
        XFree(data);
    return pixmap;
}

int g_xErrors = 0;
// Xlib's default handler ends the process on a protocol error; this one only counts, so that
// asking about a freed pixmap becomes an ordinary answer.
int CountXError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

// Whether pixmap still exists on the server.
bool PixmapExists(Display* display, Pixmap pixmap)
{
    // Errors of earlier requests are drained before the counter is reset and the handler
    // exchanged, so they cannot be taken for an answer about this pixmap.
    XSync(display, False);
    g_xErrors = 0;
    auto* previous = XSetErrorHandler(&CountXError);
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const Status ok
        = XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth);
    // Waits for any error still on its way while the counting handler is in place.
    XSync(display, False);
    XSetErrorHandler(previous);
    return ok && g_xErrors == 0;
}

// Gives each test a server, a connection, a folder and a picture of its own. TearDown also runs
// after a skipped or failed SetUp, so it checks what was really opened or made.
class RootWindowWallpaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_server.Running())
            GTEST_SKIP() << m_server.Why();
        m_display = XOpenDisplay(m_server.Name().c_str());
        ASSERT_NE(m_display, nullptr);
        glimmora::shell::UseDesktopWallpaperBackend(
            glimmora::shell::MakeRootWindowWallpaperBackend(m_server.Name().c_str()));
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/glimmora-rootwp-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        // Top-down: red, green / blue, white.
        m_picture = m_folder + "/picture.bmp";
        WriteBmp(m_picture, 2, 2, { 0xff0000, 0x00ff00, 0x0000ff, 0xffffff });
    }

    void TearDown() override
    {
        glimmora::user::SetDeskWallpaperHandler(nullptr);
        if (m_display)
            XCloseDisplay(m_display);
        if (!m_folder.empty())
            std::system(("rm -rf '" + m_folder + "'").c_str());
    }

    // The root pixmap's colour at (x, y) as 0xRRGGBB.
    uint32_t RootColour(int x, int y)
    {
        const Pixmap pixmap = RootPixmap(m_display, "_XROOTPMAP_ID");
        XImage* image = XGetImage(m_display, pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
        // The value is above 0xffffff, so a failed read can never match an expected colour.
        if (!image)
            return 0xdeadbeef;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<uint32_t>(pixel & 0xffffff); // the 24-bit TrueColor screen is RGB
    }

    glimmora::test::PrivateXvfb m_server { kScreenWidth, kScreenHeight };
    Display* m_display = nullptr;
    std::string m_folder;
    std::string m_picture;
};

} // namespace

TEST_F(RootWindowWallpaperTest, ThePictureFillsAScreenSizedRootPixmapPerPlacement)
{
    const int right = kScreenWidth - 1;
    const int bottom = kScreenHeight - 1;
    // The top left corner of the 2 x 2 picture when centred: (320 - 2) / 2 = 159 across and (200 -
    // 2) / 2 = 99 down.
    const int cx = (kScreenWidth - 2) / 2;
    const int cy = (kScreenHeight - 2) / 2;
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    // Tiled, even and odd coordinates choose the pixel: (3, 0) is odd and even, so green, and (4,
    // 7) is even and odd, so blue. Fitted, the picture becomes 200 x 200 from x = 60 to 259, and
    // the probes at 110 and 210 fall in its left and right halves. Filled, it becomes 320 x 320
    // and loses 60 rows at the top and the bottom, which leaves red and white in the corners
    // probed.
    struct Case {
        UINT tile, style;
        std::vector<Probe> probes;
    } cases[] = {
        { 0, 2,
            { { 0, 0, 0xff0000 }, { right, 0, 0x00ff00 }, { 0, bottom, 0x0000ff },
                { right, bottom, 0xffffff } } },
        { 1, 0,
            { { 0, 0, 0xff0000 }, { 3, 0, 0x00ff00 }, { 4, 7, 0x0000ff },
                { 101, 101, 0xffffff } } },
        { 0, 0,
            { { 0, 0, 0 }, { cx, cy, 0xff0000 }, { cx + 1, cy + 1, 0xffffff },
                { right, bottom, 0 } } },
        // fitted on a wide screen: a square in the middle, black bars either side
        { 0, 6,
            { { 0, 0, 0 }, { right, 0, 0 }, { kScreenWidth / 2 - 50, 0, 0xff0000 },
                { kScreenWidth / 2 + 50, bottom, 0xffffff } } },
        // filled: the whole screen, the square's middle rows
        { 0, 10, { { 0, 0, 0xff0000 }, { right, bottom, 0xffffff } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("tile " + std::to_string(c.tile) + " style " + std::to_string(c.style));
        SetPlacement(c.tile, c.style);
        ASSERT_TRUE(SetWallpaper(m_picture)) << GetLastError();
        const Pixmap pixmap = RootPixmap(m_display, "_XROOTPMAP_ID");
        ASSERT_NE(pixmap, 0u);
        // Both property names have to lead to the same pixmap, as programs may look for either.
        EXPECT_EQ(RootPixmap(m_display, "ESETROOT_PMAP_ID"), pixmap);
        Window root = 0;
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned border = 0;
        unsigned depth = 0;
        ASSERT_TRUE(
            XGetGeometry(m_display, pixmap, &root, &x, &y, &width, &height, &border, &depth));
        EXPECT_EQ(width, static_cast<unsigned>(kScreenWidth));
        EXPECT_EQ(height, static_cast<unsigned>(kScreenHeight));
        for (const auto& probe : c.probes)
            EXPECT_EQ(RootColour(probe.x, probe.y), probe.colour)
                << "at " << probe.x << "," << probe.y;
    }
}

TEST_F(RootWindowWallpaperTest, ANewPictureFreesTheOldPixmapAndReadsBackUntilReplacedElsewhere)
{
    SetPlacement(0, 2);
    ASSERT_TRUE(SetWallpaper(m_picture));
    const Pixmap first = RootPixmap(m_display, "_XROOTPMAP_ID");
    const std::string second = m_folder + "/second.bmp";
    // A single pixel stretched over the screen gives the same colour everywhere, so any point will
    // do for the probe below.
    WriteBmp(second, 1, 1, { 0x123456 });
    ASSERT_TRUE(SetWallpaper(second));
    EXPECT_NE(RootPixmap(m_display, "_XROOTPMAP_ID"), first);
    EXPECT_FALSE(PixmapExists(m_display, first)); // its retained client was ended
    EXPECT_EQ(RootColour(5, 5), 0x123456u);

    char text[MAX_PATH] = {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETDESKWALLPAPER, MAX_PATH, text, 0));
    EXPECT_EQ(std::string(text), second);

    // Another program's picture: what was there is no longer known.
    const Pixmap theirs = XCreatePixmap(m_display, DefaultRootWindow(m_display), 4, 4, 24);
    // For format 32 Xlib expects an array of longs, which a Pixmap matches. After this the
    // property names a pixmap that the backend did not make.
    XChangeProperty(m_display, DefaultRootWindow(m_display),
        XInternAtom(m_display, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&theirs), 1);
    // Makes sure the server has handled the change before the wallpaper is asked for again.
    XSync(m_display, False);
    EXPECT_FALSE(SystemParametersInfo(SPI_GETDESKWALLPAPER, MAX_PATH, text, 0));
}

TEST_F(RootWindowWallpaperTest, AMissingOrDamagedPictureIsAClearErrorAndChangesNothing)
{
    SetPlacement(0, 2);
    ASSERT_TRUE(SetWallpaper(m_picture));
    const Pixmap shown = RootPixmap(m_display, "_XROOTPMAP_ID");

    std::string whole;
    {
        std::ifstream in(m_picture, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string hugeHeader = whole;
    // Bytes 18 to 21 hold the width, low byte first. Setting three of them turns 2 into 0x7f7f7f,
    // or 8355711 pixels a row, while the file still has only 16 bytes of pixels.
    hugeHeader[18] = hugeHeader[19] = hugeHeader[20] = 0x7f; // width far beyond the pixels
    // The whole file has 70 bytes. Cut at 60 it keeps its headers but only 6 of the 16 pixel
    // bytes; cut at 20 it ends inside the info header.
    struct Case {
        const char* name;
        std::string bytes;
        DWORD error;
    } cases[] = {
        { "truncated.bmp", whole.substr(0, 60), ERROR_INVALID_DATA },
        { "header.bmp", whole.substr(0, 20), ERROR_INVALID_DATA },
        { "huge.bmp", hugeHeader, ERROR_INVALID_DATA },
        { "text.bmp", "not a picture at all", ERROR_INVALID_DATA },
        { "empty.bmp", "", ERROR_INVALID_DATA },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Cleared so that the code checked below must come from this call and not from an earlier
        // row.
        SetLastError(0);
        EXPECT_FALSE(SetWallpaper(path));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(RootPixmap(m_display, "_XROOTPMAP_ID"), shown);
    }
    SetLastError(0);
    // A file that is not there has an error of its own, apart from the one for unreadable
    // contents.
    EXPECT_FALSE(SetWallpaper(m_folder + "/no such picture.bmp"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RootPixmap(m_display, "_XROOTPMAP_ID"), shown);
    // The property alone could still name a pixmap already freed, so the pixmap itself is looked
    // up too.
    EXPECT_TRUE(PixmapExists(m_display, shown));
}
