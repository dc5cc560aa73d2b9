// tests/companions/corvascr/saver_program_test.cpp
//
// The album screen saver program as the desktop runs it, on a private X server with the main
// library beside it: it plays an album over the screen until the mouse moves, draws its
// preview inside a window the test made (read back from that window's pixels) and ends with
// that window, finds the pictures of a read-only album whose disc is now mounted elsewhere,
// refuses a window that is not there, and meets an album that cannot be opened or holds only
// unreadable pictures with a message or a blank show, never a crash. Its own
// program: the albums are made here with the album layer, whose settings functions the
// saver's own library has too.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/document_settings.h"
#include "album/item_records.h"
#include "core/album_list.h"
#include "core/path_functions.h"
#include "core/settings.h"

#include "platform/imaging/kit.h"

#include "tests/support/build_folders.h"
#include "tests/support/private_xvfb.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WaitUntil;

namespace {

constexpr const char* kSection = "ScreenSaver";

// ---- the program on a private X server ----------------------------------------------------

constexpr COLORREF kPictureColour = RGB(40, 160, 60);

void MakePicture(const std::string& path, COLORREF colour)
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 320, 240, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, colour);
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
        KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// The path as it was recorded when the album's root was mounted at recordedRoot.
CString RecordedUnder(
    const std::string& path, const CString& currentRoot, const CString& recordedRoot)
{
    size_t skip = static_cast<size_t>(currentRoot.GetLength());
    while (skip < path.size() && path[skip] == '/')
        ++skip;
    return recordedRoot + "/" + path.substr(skip).c_str();
}

// An album of the pictures, listed among the known albums and chosen as the saver's source.
// With recordedRoot, the pictures were recorded while the album's root was mounted there (a
// disc read in another drive now).
void MakeSaverAlbum(const std::string& album, const std::vector<std::string>& pictures,
    const CString& recordedRoot = CString())
{
    ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    auto* storage = new CAlbumStorage; // its first reference comes with the open
    ASSERT_TRUE(storage->Open(album.c_str(), TRUE, FALSE, FALSE));
    const CString currentRoot = GetPathRoot(album.c_str());
    if (!recordedRoot.IsEmpty()) {
        DocumentSettings settings(1);
        storage->LoadSettings(settings);
        settings.itemRoot = recordedRoot;
        EXPECT_TRUE(storage->SaveSettings(settings));
    }
    CDWordArray order;
    DWORD position = 0;
    for (const std::string& path : pictures) {
        const auto item = ComPtr<CImageItem>::Adopt(CAlbumDoc::NewItemForFile(path.c_str(), TRUE));
        ASSERT_TRUE(item);
        if (!recordedRoot.IsEmpty())
            item->m_path = RecordedUnder(path, currentRoot, recordedRoot);
        item->m_orderPosition = position++;
        EXPECT_TRUE(storage->StoreItem(item.Get()));
        order.Add(item->m_id);
    }
    EXPECT_TRUE(storage->SaveItemIds(order));
    CString released;
    storage->Release(released);
    ASSERT_TRUE(AddAlbumToList(album.c_str()));
    WriteSettingDword(kSection, "Type", 1);
    WriteSettingString(kSection, "CurrentAlbum", album.c_str());
}

bool Near(unsigned long pixel, COLORREF colour)
{
    const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    return std::abs(r - GetRValue(colour)) < 30 && std::abs(g - GetGValue(colour)) < 30
        && std::abs(b - GetBValue(colour)) < 30;
}

// The program as a child on the test's X server; its error stream goes to a file.
class SaverProcess : public glimmora::test::ProgramOnDisplay {
public:
    SaverProcess(const std::string& display, const std::vector<std::string>& args)
        : ProgramOnDisplay(
            glimmora::test::BuiltFile("CorvaScr"), display, args, HomePath("saver.err"))
    {
    }
};

class SaverOnScreen : public ::testing::Test {
protected:
    // One server for the suite: each test's windows and saver are gone when it ends, and a
    // server's start is dearer than most of these tests' checks.
    static void SetUpTestSuite()
    {
        s_xvfb = std::make_unique<glimmora::test::PrivateXvfb>(640, 480);
    }
    static void TearDownTestSuite() { s_xvfb.reset(); }
    void SetUp() override
    {
        if (!m_xvfb.Running())
            GTEST_SKIP() << m_xvfb.Why();
        m_dpy = XOpenDisplay(m_xvfb.Name().c_str());
        ASSERT_NE(m_dpy, nullptr);
    }
    void TearDown() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    // The pixel at the middle of window (the screen for the root window).
    unsigned long MiddlePixel(Window window)
    {
        XWindowAttributes a {};
        if (!XGetWindowAttributes(m_dpy, window, &a) || a.map_state != IsViewable)
            return ~0ul;
        XImage* image
            = XGetImage(m_dpy, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }
    // A window of the test's own, as the desktop's settings would offer for a preview.
    Window MakeHostWindow()
    {
        XSetWindowAttributes a {};
        a.background_pixel = WhitePixel(m_dpy, DefaultScreen(m_dpy));
        Window window = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), 20, 20, 200, 150, 0,
            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
        XMapWindow(m_dpy, window);
        XSync(m_dpy, False);
        return window;
    }
    // The first child window of window (the saver's, once it is inside), or 0.
    Window ChildOf(Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(m_dpy, window, &root, &parent, &children, &count) && count > 0)
            found = children[0];
        if (children)
            XFree(children);
        return found;
    }

    static inline std::unique_ptr<glimmora::test::PrivateXvfb> s_xvfb;
    glimmora::test::PrivateXvfb& m_xvfb = *s_xvfb;
    Display* m_dpy = nullptr;
};

TEST_F(SaverOnScreen, PlaysTheAlbumOverTheScreenUntilTheMouseMoves)
{
    const std::string picture = HomePath("meadow.jpg");
    MakePicture(picture, kPictureColour);
    MakeSaverAlbum(HomePath("meadow.kda"), { picture });

    SaverProcess saver(m_xvfb.Name(), { "/s" });
    const Window root = DefaultRootWindow(m_dpy);
    ASSERT_TRUE(WaitUntil([&] { return saver.Ended() || Near(MiddlePixel(root), kPictureColour); }))
        << saver.Errors();
    ASSERT_FALSE(saver.Ended()) << saver.Errors();

    // The first move only says where the mouse rests; the next one, further away, ends it.
    int step = 0;
    ASSERT_TRUE(WaitUntil([&] {
        XWarpPointer(m_dpy, None, root, 0, 0, 0, 0, 100 + 40 * (step % 2), 100);
        XFlush(m_dpy);
        ++step;
        return WaitUntil([&] { return saver.Ended(); }, 200);
    }));
    EXPECT_EQ(saver.Code(), 0) << saver.Errors();
}

TEST_F(SaverOnScreen, PreviewDrawsInsideTheGivenWindowAndEndsWithIt)
{
    const std::string picture = HomePath("meadow.jpg");
    MakePicture(picture, kPictureColour);
    MakeSaverAlbum(HomePath("meadow.kda"), { picture });
    const Window host = MakeHostWindow();

    SaverProcess saver(m_xvfb.Name(), { "/p", std::to_string(host) });
    ASSERT_TRUE(WaitUntil([&] { return saver.Ended() || Near(MiddlePixel(host), kPictureColour); }))
        << saver.Errors();
    // The picture is the saver's window's, a child of the test's window filling it.
    const Window child = ChildOf(host);
    ASSERT_NE(child, 0u);
    XWindowAttributes a {};
    ASSERT_TRUE(XGetWindowAttributes(m_dpy, child, &a));
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 150);

    // Input does not end a preview; the host window going does.
    XWarpPointer(m_dpy, None, host, 0, 0, 0, 0, 10, 10);
    XWarpPointer(m_dpy, None, host, 0, 0, 0, 0, 150, 100);
    XSync(m_dpy, False);
    EXPECT_FALSE(WaitUntil([&] { return saver.Ended(); }, 300));
    XDestroyWindow(m_dpy, host);
    XSync(m_dpy, False);
    ASSERT_TRUE(WaitUntil([&] { return saver.Ended(); })) << saver.Errors();
    EXPECT_EQ(saver.Code(), 0) << saver.Errors();
}

TEST_F(SaverOnScreen, AReadOnlyAlbumOnAnotherRootShowsItsPicturesWhereTheyAreNow)
{
    const std::string picture = HomePath("meadow.jpg");
    MakePicture(picture, kPictureColour);
    const std::string album = HomePath("disc.kda");
    MakeSaverAlbum(album, { picture }, "/media/glimmora-old-disc");
    ASSERT_EQ(chmod(album.c_str(), 0444), 0);
    const Window host = MakeHostWindow();

    SaverProcess saver(m_xvfb.Name(), { "/p", std::to_string(host) });
    ASSERT_TRUE(WaitUntil([&] { return saver.Ended() || Near(MiddlePixel(host), kPictureColour); }))
        << saver.Errors();
    XDestroyWindow(m_dpy, host);
    XSync(m_dpy, False);
    ASSERT_TRUE(WaitUntil([&] { return saver.Ended(); })) << saver.Errors();
    EXPECT_EQ(saver.Code(), 0) << saver.Errors();
}

TEST_F(SaverOnScreen, PreviewOfAWindowThatIsNotThereIsRefused)
{
    // A window id the server never gave out.
    SaverProcess saver(m_xvfb.Name(), { "/p", "0x7ffffff0" });
    ASSERT_TRUE(WaitUntil([&] { return saver.Ended(); }));
    EXPECT_EQ(saver.Code(), 1);
    EXPECT_NE(saver.Errors().find("there is no window 0x7ffffff0 to show the preview in"),
        std::string::npos)
        << saver.Errors();
}

TEST_F(SaverOnScreen, SourcesWithNothingToShowGiveABlankPreview)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* message; // expected on the error stream; empty: none needed
    };
    const Case cases[] = {
        { "an album of unreadable pictures",
            [] {
                const std::string broken = HomePath("broken.jpg");
                glimmora::test::WriteFileBytes(broken, "not a picture at all");
                MakeSaverAlbum(HomePath("broken.kda"), { broken });
            },
            "" },
        { "an album that is not there",
            [] {
                WriteSettingDword(kSection, "Type", 1);
                WriteSettingString(kSection, "CurrentAlbum", HomePath("gone.kda").c_str());
            },
            "Cannot open the album" },
        { "a damaged album file",
            [] {
                glimmora::test::WriteFileBytes(HomePath("damaged.kda"), std::string(4096, 'x'));
                WriteSettingDword(kSection, "Type", 1);
                WriteSettingString(kSection, "CurrentAlbum", HomePath("damaged.kda").c_str());
            },
            "Cannot open the album" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const Window host = MakeHostWindow();
        SaverProcess saver(m_xvfb.Name(), { "/p", std::to_string(host) });
        // The saver's window comes inside and stays black: no picture, no crash.
        ASSERT_TRUE(WaitUntil([&] { return saver.Ended() || ChildOf(host) != 0; }))
            << saver.Errors();
        ASSERT_TRUE(WaitUntil([&] { return saver.Ended() || MiddlePixel(host) == 0; }))
            << saver.Errors();
        EXPECT_FALSE(saver.Ended()) << saver.Errors();
        if (*c.message)
            EXPECT_NE(saver.Errors().find(c.message), std::string::npos) << saver.Errors();
        XDestroyWindow(m_dpy, host);
        XSync(m_dpy, False);
        ASSERT_TRUE(WaitUntil([&] { return saver.Ended(); })) << saver.Errors();
        EXPECT_EQ(saver.Code(), 0) << saver.Errors();
    }
}

} // namespace
