// tests/imagewindow/image_window_test.cpp
//
// The image window driven as a user drives it, headless: an image opened into the document,
// shown at the display modes and zoom steps with the scroll ranges they imply, stepping
// through a folder, an edit with undo and redo, the guarded save, damaged files, a background
// load that is stopped when the window closes or the view moves on, and the window's look.
#include "album/item_records.h"
#include "core/default_actions.h"
#include "core/frame/master_frame.h"
#include "core/frame/ui_threads.h"
#include "core/mail_sending.h"
#include "core/options.h"
#include "core/recent_lists.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "imageedit/image_print.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/exif_writer.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagewindow/effects_sheet.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_function_dialog.h"
#include "imagewindow/image_view.h"
#include "imagewindow/media_player2.h"
#include "imagewindow/parameter_dialog.h"
#include "imagewindow/selection/selection_tracker.h"
#include "imagewindow/target_pad.h"
#include "imagewindow/zoom_custom_dialog.h"
#include "imagewindow/zoom_frame.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/rect_tracker.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/media/media.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/image_file_dialogs.h"
#include "resources/corvan/image_function_dialogs.h"
#include "tests/imageedit/kit_pixels.h"
#include "tests/imagewindow/message_pump.h"
#include "tests/support/build_folders.h"
#include "tests/support/gif_writer.h"
#include "tests/support/picture_compare.h"
#include "tests/support/run_tool.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using glimmora::test::DifferentShare;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

constexpr UINT kInvert = 460; // the Invert image function

// A picture that shows its orientation: four coloured quarters and a diagonal band.
void WritePicture(const std::string& path, LONG width, LONG height, int format = KIT_FMT_PNG,
    DWORD saveFlags = 0, COLORREF topLeft = RGB(200, 40, 40))
{
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    std::string row(static_cast<size_t>(width) * 3, '\0');
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            COLORREF c = x < width / 2 ? (y < height / 2 ? topLeft : RGB(40, 160, 40))
                                       : (y < height / 2 ? RGB(40, 40, 200) : RGB(230, 200, 40));
            if (std::abs(x * height / width - y) < height / 20)
                c = RGB(255, 255, 255);
            row[x * 3] = static_cast<char>(GetBValue(c));
            row[x * 3 + 1] = static_cast<char>(GetGValue(c));
            row[x * 3 + 2] = static_cast<char>(GetRValue(c));
        }
        KitPutBitmapRow(&bitmap, reinterpret_cast<const BYTE*>(row.data()), y, row.size());
    }
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, format, 24, 0, saveFlags, nullptr), KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

class ImageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        // The image format table answers which files of a folder are images.
        RebuildFileTypeTable();
        InstallImageFileServices();
        m_master = CreateMasterFrame(); // lends the folders' storages to the documents
        m_template = new CSingleDocTemplate(
            6, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView));
        glimmora::automation::ClearShownMessageBoxes();
        glimmora::automation::ClearPlayedBeeps();
        glimmora::automation::ClearMessageBoxResponders();
    }
    void TearDown() override
    {
        if (m_frame && IsWindow(m_frame))
            DestroyWindow(m_frame);
        Pump([] { return false; }, 50);
        delete m_template;
        if (m_master && GetMasterFrame() == m_master) {
            ::SendMessage(m_master->m_hWnd, WM_CLOSE, 0, 0);
            Pump([] { return false; }, 100);
        }
        UnregisterMasterClass();
    }

    bool Pump(const std::function<bool()>& done, DWORD guardMs = kPumpGuardMs)
    {
        return PumpUntil(done, guardMs);
    }

    // An image window of the given outer size, showing nothing yet.
    void OpenWindow(int width = 360, int height = 280)
    {
        m_doc = static_cast<CImageDoc*>(m_template->OpenDocumentFile(nullptr));
        ASSERT_NE(m_doc, nullptr);
        POSITION pos = m_doc->GetFirstViewPosition();
        m_view = static_cast<CImageView*>(m_doc->GetNextView(pos));
        ASSERT_NE(m_view, nullptr);
        m_frame = m_view->GetParentFrame()->m_hWnd;
        ::MoveWindow(m_frame, 0, 0, width, height, TRUE);
    }
    // Opens path and waits until its load has ended (the frame has taken the picture's size).
    void Show(const std::string& path)
    {
        m_doc->OpenImage(path.c_str(), nullptr, FALSE);
        ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    }
    void Resize(int width, int height) { ::MoveWindow(m_frame, 0, 0, width, height, TRUE); }
    SIZE Client() const
    {
        RECT r {};
        ::GetClientRect(m_view->m_hWnd, &r);
        return SIZE { r.right - r.left, r.bottom - r.top };
    }
    // The bars' ranges as the user sees them: the last position plus one, 0 without a bar.
    SIZE ScrollRanges() const
    {
        SIZE out {};
        const int bars[] = { SB_HORZ, SB_VERT };
        LONG* sides[] = { &out.cx, &out.cy };
        for (int i = 0; i < 2; ++i) {
            SCROLLINFO info {};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE;
            ::GetScrollInfo(m_view->m_hWnd, bars[i], &info);
            *sides[i] = info.nMax > 0 ? info.nMax + 1 : 0;
        }
        return out;
    }
    COLORREF ShownPixel(LONG x, LONG y) const
    {
        return KitGetPixelColor(m_view->GetDisplayBitmap(), y, x);
    }

    // A key as the keyboard gives it to the view, carried out by the loop.
    void Press(UINT modifiers, UINT key)
    {
        ::SetFocus(m_view->m_hWnd);
        ASSERT_TRUE(glimmora::automation::PressKeys(m_view->m_hWnd, modifiers, key));
        // The keys were posted to this thread: taken in now, a load they start has begun.
        glimmora::test::DispatchQueued(DeliverAsTheWindowThread);
        ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    }
    CImageFrame* Frame() const { return static_cast<CImageFrame*>(m_view->GetParentFrame()); }
    // A 200 x 150 picture shown at 100 % in a window larger than it: where its top left is.
    POINT ShowAtActualSize(const char* name)
    {
        const std::string path = HomePath(name);
        WritePicture(path, 200, 150);
        OpenWindow(420, 330);
        Show(path);
        ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_ACTUAL_SIZE, 0);
        const RECT image = m_view->GetClientImageRect();
        EXPECT_EQ(image.right - image.left, 200);
        return POINT { image.left, image.top };
    }
    // The text of a command's item in the frame's menu bar after the menu was opened on it.
    std::string MenuText(UINT command)
    {
        UpdateMenus(GetMenu(m_frame));
        char text[128] = "";
        GetMenuString(GetMenu(m_frame), command, text, sizeof text, MF_BYCOMMAND);
        return text;
    }
    // As opening each pop-up would: the frame updates its items.
    void UpdateMenus(HMENU menu)
    {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            if (HMENU popup = GetSubMenu(menu, i)) {
                ::SendMessage(m_frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), i);
                UpdateMenus(popup);
            }
        }
    }
    BOOL MenuItemEnabled(UINT command)
    {
        MenuText(command); // updates the pop-up that holds it
        return !(GetMenuState(GetMenu(m_frame), command, MF_BYCOMMAND) & MF_GRAYED);
    }

    CMasterFrame* m_master = nullptr;
    CSingleDocTemplate* m_template = nullptr;
    CImageDoc* m_doc = nullptr;
    CImageView* m_view = nullptr;
    HWND m_frame = nullptr;
};

TEST_F(ImageWindowTest, ShowsAnImageAtEveryModeWithItsScrollRanges)
{
    const std::string path = HomePath("pictures/wide.png");
    mkdir(HomePath("pictures").c_str(), 0755);
    WritePicture(path, 600, 400);
    OpenWindow();
    Show(path);
    Resize(360, 280);
    ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Width, 600);
    EXPECT_EQ(m_doc->GetTitle(), CString("Image - ") + path.c_str());
    const SIZE client = Client();
    ASSERT_GT(client.cx, 0);
    ASSERT_LT(client.cx, 600);

    // Best Fit: the whole picture in the window, no bars.
    m_view->SetDisplayMode(kDisplayBestFit);
    const int fit = m_view->GetZoomPercent();
    EXPECT_LE(600 * fit / 100, client.cx);
    EXPECT_LE(400 * fit / 100, client.cy);
    EXPECT_TRUE(600 * (fit + 2) / 100 > client.cx || 400 * (fit + 2) / 100 > client.cy);
    EXPECT_EQ(ScrollRanges().cx, 0);
    EXPECT_EQ(ScrollRanges().cy, 0);

    struct Case {
        UINT command;
        DWORD mode;
        int percent; // 0: computed from the window below
    };
    const Case cases[] = {
        { ID_VIEW_ACTUAL_SIZE, kDisplayActualSize, 100 },
        { ID_VIEW_ZOOM_200, kDisplayPercent, 200 },
        { ID_VIEW_ZOOM_IN, kDisplayPercent, 400 },
        { ID_VIEW_ZOOM_OUT, kDisplayPercent, 200 },
        { ID_VIEW_ZOOM_25, kDisplayPercent, 25 },
        { ID_VIEW_ZOOM_100, kDisplayActualSize, 100 },
        { ID_VIEW_FIT_WIDTH, kDisplayFitWidth, 0 },
        { ID_VIEW_FIT_HEIGHT, kDisplayFitHeight, 0 },
    };
    for (const Case& c : cases) {
        ::SendMessage(m_view->m_hWnd, WM_COMMAND, c.command, 0);
        EXPECT_EQ(m_view->GetDisplayMode(), c.mode) << c.command;
        int percent = c.percent;
        // A fit that overflows the other dimension fits again beside that dimension's bar.
        if (c.mode == kDisplayFitWidth) {
            percent = 100 * client.cx / 600;
            if (400 * percent / 100 > client.cy)
                percent = 100 * (client.cx - GetSystemMetrics(SM_CXVSCROLL)) / 600;
        }
        if (c.mode == kDisplayFitHeight) {
            percent = 100 * client.cy / 400;
            if (600 * percent / 100 > client.cx)
                percent = 100 * (client.cy - GetSystemMetrics(SM_CYHSCROLL)) / 400;
        }
        EXPECT_EQ(m_view->GetZoomPercent(), percent) << c.command;
        // A dimension scrolls exactly when its zoomed size exceeds the window; fit modes never
        // scroll in their own dimension.
        const LONG w = c.mode == kDisplayFitWidth ? 0 : 600 * percent / 100;
        const LONG h = c.mode == kDisplayFitHeight ? 0 : 400 * percent / 100;
        EXPECT_EQ(ScrollRanges().cx, w > client.cx ? w : 0) << c.command;
        EXPECT_EQ(ScrollRanges().cy, h > client.cy ? h : 0) << c.command;
    }

    // Zooming beyond the limits stops there with a warning beep.
    m_view->SetZoomPercent(4000, FALSE);
    glimmora::automation::ClearPlayedBeeps();
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_ZOOM_IN, 0);
    EXPECT_EQ(m_view->GetZoomPercent(), kZoomMax);
    EXPECT_EQ(glimmora::automation::PlayedBeeps().size(), 1u);
    m_view->SetZoomPercent(0, FALSE); // outside the range: ignored
    EXPECT_EQ(m_view->GetZoomPercent(), kZoomMax);
}

TEST_F(ImageWindowTest, TheWindowTakesThePictureSizeWithinTheWorkArea)
{
    RECT work {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const LONG workW = work.right - work.left;
    const LONG workH = work.bottom - work.top;
    struct Case {
        LONG width, height;
    };
    const Case cases[] = { { 600, 400 }, { 40, 30 }, { workW + 300, workH + 200 } };
    OpenWindow();
    for (const Case& c : cases) {
        const std::string path = HomePath("snap" + std::to_string(c.width) + ".png");
        WritePicture(path, c.width, c.height);
        Show(path);
        RECT frame {};
        ::GetWindowRect(m_frame, &frame);
        const LONG w = frame.right - frame.left;
        const LONG h = frame.bottom - frame.top;
        EXPECT_GE(w, 410) << c.width;
        EXPECT_GE(h, 150) << c.width;
        EXPECT_LE(w, workW) << c.width;
        EXPECT_LE(h, workH) << c.width;
        EXPECT_GE(frame.left, work.left);
        EXPECT_GE(frame.top, work.top);
        const SIZE client = Client();
        if (c.width >= 410 && c.width < workW && c.height < workH) {
            // The picture at 100 % fills the view exactly.
            EXPECT_EQ(client.cx, c.width);
            EXPECT_EQ(client.cy, c.height);
        }
    }
}

TEST_F(ImageWindowTest, CustomZoomTakesAPercentInItsRange)
{
    const std::string path = HomePath("custom.png");
    WritePicture(path, 300, 200);
    OpenWindow();
    Show(path);
    // A value outside 1..6000 is refused and the dialog stays; then 250 is taken.
    glimmora::automation::PushMessageBoxAnswer(IDOK);
    std::string shownAtStart;
    glimmora::automation::PushDialogResponder([&](HWND dialog) {
        HWND edit = glimmora::automation::FindWindowByControlId(dialog, IDC_ZOOM_PERCENT);
        shownAtStart = glimmora::automation::WindowText(edit);
        glimmora::automation::SetText(edit, "7000");
        glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, IDOK));
        Pump([] { return false; }, 100);
        EXPECT_TRUE(IsWindow(dialog));
        glimmora::automation::SetText(edit, "250");
        glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, IDOK));
    });
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_ZOOM_CUSTOM, 0);
    EXPECT_EQ(shownAtStart, "100");
    EXPECT_EQ(glimmora::automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(m_view->GetZoomPercent(), 250);
    EXPECT_EQ(m_view->GetDisplayMode(), kDisplayPercent);
    // Cancel changes nothing.
    glimmora::automation::PushDialogResponder([&](HWND dialog) {
        glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, IDCANCEL));
    });
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_ZOOM_CUSTOM, 0);
    EXPECT_EQ(m_view->GetZoomPercent(), 250);
}

TEST_F(ImageWindowTest, ZoomingKeepsThePictureCentre)
{
    const std::string path = HomePath("big.png");
    WritePicture(path, 800, 600);
    OpenWindow();
    Show(path);
    Resize(360, 280);
    m_view->SetZoomPercent(100, FALSE);
    const SIZE client = Client();
    m_view->ScrollToPosition(POINT { 200, 150 });
    const POINT before = m_view->GetScrollPosition();
    const double cx = before.x + client.cx / 2.0;
    const double cy = before.y + client.cy / 2.0;
    m_view->SetZoomPercent(200, TRUE);
    const POINT after = m_view->GetScrollPosition();
    EXPECT_NEAR(after.x + client.cx / 2.0, cx * 2, 2.0);
    EXPECT_NEAR(after.y + client.cy / 2.0, cy * 2, 2.0);

    // Dragging with the left button moves the picture with the pointer.
    ::SendMessage(m_view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    ::SendMessage(m_view->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 70));
    ::SendMessage(m_view->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(60, 70));
    const POINT panned = m_view->GetScrollPosition();
    EXPECT_EQ(panned.x, after.x + 40);
    EXPECT_EQ(panned.y, after.y + 30);
    ::SendMessage(m_view->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(0, 0)); // the pan has ended
    EXPECT_EQ(m_view->GetScrollPosition().x, panned.x);
}

TEST_F(ImageWindowTest, StepsThroughTheImagesOfTheFolder)
{
    mkdir(HomePath("trip").c_str(), 0755);
    for (const char* name : { "a.png", "b.png", "c.png" })
        WritePicture(HomePath(std::string("trip/") + name), 40, 30);
    OpenWindow();
    Show(HomePath("trip/b.png"));

    struct Step {
        UINT command;
        const char* shown;
    };
    const Step steps[] = {
        { ID_IMAGE_NEXT, "trip/c.png" },
        { ID_IMAGE_NEXT, "trip/c.png" }, // the last image: disabled, nothing moves
        { ID_IMAGE_PREVIOUS, "trip/b.png" },
        { ID_IMAGE_PREVIOUS, "trip/a.png" },
        { ID_IMAGE_PREVIOUS, "trip/a.png" },
        { ID_IMAGE_LAST, "trip/c.png" },
        { ID_IMAGE_FIRST, "trip/a.png" },
    };
    for (const Step& s : steps) {
        glimmora::automation::ClearPlayedBeeps();
        ::SendMessage(m_frame, WM_COMMAND, s.command, 0);
        ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
        EXPECT_EQ(std::string(m_view->GetShownPath()), HomePath(s.shown)) << s.command;
        EXPECT_NE(m_view->GetDisplayBitmap(), nullptr);
    }
    // Asked directly, a step past either end beeps and changes nothing.
    glimmora::automation::ClearPlayedBeeps();
    EXPECT_FALSE(m_doc->ExecuteAction(kActionPrevious));
    EXPECT_EQ(glimmora::automation::PlayedBeeps().size(), 1u);
    EXPECT_EQ(std::string(m_view->GetShownPath()), HomePath("trip/a.png"));
    int index = -1, count = 0;
    m_doc->GetNavigationPosition(&index, &count);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(count, 3);

    // An image of another folder drops the list; the next step builds the new folder's.
    mkdir(HomePath("home").c_str(), 0755);
    WritePicture(HomePath("home/x.png"), 20, 20);
    WritePicture(HomePath("home/y.png"), 20, 20);
    Show(HomePath("home/x.png"));
    EXPECT_FALSE(m_doc->HasImageList());
    ::SendMessage(m_frame, WM_COMMAND, ID_IMAGE_NEXT, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    EXPECT_EQ(std::string(m_view->GetShownPath()), HomePath("home/y.png"));
    m_doc->GetNavigationPosition(&index, &count);
    EXPECT_EQ(count, 2);
}

// A JPEG stored wider than high whose Exif orientation turns it a quarter: the window takes
// the upright shape while the picture is still being decoded (the picture not yet cached), so
// it then shows at 100 %, not shrunk into the stored shape.
TEST_F(ImageWindowTest, SteppingToATurnedJpegSizesTheWindowUpright)
{
    EnableImageCache(FALSE); // the step decodes the file: nothing from the cache
    mkdir(HomePath("turned").c_str(), 0755);
    WritePicture(HomePath("turned/a.png"), 200, 150);
    const std::string jpeg = HomePath("turned/b.jpg");
    WritePicture(jpeg, 450, 300, KIT_FMT_JFIF);
    std::string bytes = ReadFileBytes(jpeg);
    const std::string tiff("MM\0*\0\0\0\x08\0\0\0\0\0\0", 14);
    bytes.insert(2,
        std::string("\xFF\xE1", 2) + char(0) + char(tiff.size() + 8) + std::string("Exif\0\0", 6)
            + tiff);
    WriteFileBytes(jpeg, bytes);
    ASSERT_EQ(WriteExifShortTag(jpeg.c_str(), 274, 6, kExifTargetIfd0, TRUE), S_OK);
    OpenWindow();
    Show(HomePath("turned/a.png"));

    for (UINT command : { ID_IMAGE_NEXT, ID_IMAGE_PREVIOUS, ID_IMAGE_NEXT }) {
        ::SendMessage(m_frame, WM_COMMAND, command, 0);
        ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
        if (command != ID_IMAGE_NEXT)
            continue;
        ASSERT_EQ(std::string(m_view->GetShownPath()), jpeg);
        ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
        EXPECT_EQ(m_view->GetDisplayBitmap()->Width, 300);
        EXPECT_EQ(m_view->GetDisplayBitmap()->Height, 450);
        EXPECT_GE(Client().cy, 450);
        EXPECT_EQ(m_view->GetZoomPercent(), 100);
    }
}

// A phone's HEIC (libheif's heif-enc wrote it) among the pictures of a folder: the window
// steps to it and shows it upright once - the EXIF orientation such files carry beside the
// container's own is not applied again.
TEST_F(ImageWindowTest, SteppingToAPhonesHeicShowsItUpright)
{
    for (const char* tool : { "heif-enc", "exiftool" })
        if (!glimmora::test::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/deps.sh installs it)";
    EnableImageCache(FALSE);
    mkdir(HomePath("phone").c_str(), 0755);
    WritePicture(HomePath("phone/a.png"), 200, 150);
    const std::string source = HomePath("quarters.png");
    WritePicture(source, 240, 160);
    const std::string heic = HomePath("phone/b.heic");
    ASSERT_EQ(glimmora::test::RunTool({ "heif-enc", "-q", "90", "-o", heic, source }), 0);
    ASSERT_EQ(glimmora::test::RunTool(
                  { "exiftool", "-q", "-overwrite_original", "-Orientation#=6", heic }),
        0);
    OpenWindow(420, 330);
    Show(HomePath("phone/a.png"));

    ::SendMessage(m_frame, WM_COMMAND, ID_IMAGE_NEXT, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    ASSERT_EQ(std::string(m_view->GetShownPath()), heic);
    const KitBitmap* shown = m_view->GetDisplayBitmap();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Width, 240);
    EXPECT_EQ(shown->Height, 160);
    // The quarters where the source has them: red top left, blue top right, green below.
    auto near = [](COLORREF c, int r, int g, int b) {
        return std::abs(GetRValue(c) - r) < 30 && std::abs(GetGValue(c) - g) < 30
            && std::abs(GetBValue(c) - b) < 30;
    };
    EXPECT_TRUE(near(ShownPixel(20, 60), 200, 40, 40));
    EXPECT_TRUE(near(ShownPixel(220, 20), 40, 40, 200));
    EXPECT_TRUE(near(ShownPixel(20, 140), 40, 160, 40));
}

// A PNG carries its orientation in an eXIf chunk (exiftool writes one): it stands up as a
// JPEG does.
TEST_F(ImageWindowTest, APngWithAnExifOrientationStandsUpright)
{
    if (!glimmora::test::HaveTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const std::string png = HomePath("turned.png");
    WritePicture(png, 450, 300);
    ASSERT_EQ(
        glimmora::test::RunTool({ "exiftool", "-n", "-overwrite_original", "-Orientation=6", png }),
        0);
    OpenWindow();
    Show(png);
    ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Width, 300);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Height, 450);
    // The stored top left (red) is the top right once turned a quarter clockwise.
    EXPECT_EQ(ShownPixel(250, 40), RGB(200, 40, 40));
}

// Stepping from a PNG to an Exif JPEG whose two resolutions disagree a hundredfold: the JPEG
// shows at its own size, not stretched by the ratio and shrunk to 1 % to fit.
TEST_F(ImageWindowTest, SteppingToAJpegWithUnequalResolutionsShowsItAtItsSize)
{
    mkdir(HomePath("scan").c_str(), 0755);
    WritePicture(HomePath("scan/a.png"), 600, 400);
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 300, 200, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    bitmap.XResolution = 300;
    bitmap.YResolution = 3;
    const std::string jpeg = HomePath("scan/b.jpg");
    ASSERT_EQ(
        KitSaveFile(jpeg.c_str(), &bitmap, KIT_FMT_EXIF_JPEG, 24, 0, 0, nullptr), KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
    OpenWindow();
    Show(HomePath("scan/a.png"));
    ::SendMessage(m_frame, WM_COMMAND, ID_IMAGE_NEXT, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    ASSERT_EQ(std::string(m_view->GetShownPath()), jpeg);
    ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Width, 300);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Height, 200);
    EXPECT_EQ(m_view->GetZoomPercent(), 100);
}

TEST_F(ImageWindowTest, EditsWithUndoAndRedoAndSavesGuarded)
{
    const std::string path = HomePath("edit.png");
    WritePicture(path, 64, 48);
    const std::string original = ReadFileBytes(path);
    OpenWindow();
    Show(path);
    const COLORREF before = ShownPixel(2, 2);

    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->IsEditMode());
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    const COLORREF inverted = ShownPixel(2, 2);
    EXPECT_EQ(
        inverted, RGB(255 - GetRValue(before), 255 - GetGValue(before), 255 - GetBValue(before)));
    EXPECT_TRUE(m_view->IsModified());

    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_UNDO, 0);
    EXPECT_EQ(ShownPixel(2, 2), before);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_REDO, 0);
    EXPECT_EQ(ShownPixel(2, 2), inverted);

    // A save that cannot write its file beside the target keeps the original, says so, and
    // leaves the edit unsaved.
    mkdir((path + ".saving").c_str(), 0755);
    glimmora::automation::PushMessageBoxAnswer(IDOK);
    EXPECT_FALSE(m_view->SaveEdited(path.c_str()));
    EXPECT_EQ(ReadFileBytes(path), original);
    ASSERT_EQ(glimmora::automation::ShownMessageBoxes().size(), 1u);
    EXPECT_NE(glimmora::automation::ShownMessageBoxes()[0].text.find(path), std::string::npos);
    EXPECT_TRUE(m_view->IsModified());
    rmdir((path + ".saving").c_str());

    // Saved: the file holds the edit, nothing is left to undo across it.
    EXPECT_TRUE(m_view->SaveEdited(path.c_str()));
    EXPECT_FALSE(m_view->IsModified());
    KitBitmap reread {};
    ASSERT_EQ(KitLoadBitmap(path.c_str(), &reread, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_EQ(KitGetPixelColor(&reread, 2, 2), inverted);
    KitFreeBitmap(&reread);
    struct stat st { };
    EXPECT_NE(stat((path + ".saving").c_str(), &st), 0) << "no temporary file is left";
}

// An edit its own file's format cannot hold (one bit a pixel in a JPEG) opens the save dialog
// instead of an error: cancelled, nothing changes; saved elsewhere, the window shows what was
// written there, with a history that starts from it, and the JPEG is left as it was.
TEST_F(ImageWindowTest, AnEditItsFormatCannotHoldOpensTheSaveDialog)
{
    const std::string path = HomePath("halftone.jpg");
    WritePicture(path, 64, 48, KIT_FMT_JFIF);
    const std::string original = ReadFileBytes(path);
    OpenWindow();
    Show(path);
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->ApplyImageFunction(1200, TRUE)); // Halftone
    ASSERT_EQ(m_view->GetDisplayBitmap()->BitsPerPixel, 1);

    std::string title;
    glimmora::automation::PushDialogResponder([&](HWND chooser) {
        title = glimmora::automation::WindowText(chooser);
        glimmora::automation::Click(GetDlgItem(chooser, IDCANCEL));
        glimmora::test::DispatchQueued();
    });
    EXPECT_FALSE(m_view->SaveEdited(path.c_str()));
    EXPECT_EQ(title, "Save image file");
    EXPECT_TRUE(glimmora::automation::ShownMessageBoxes().empty());
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_TRUE(m_view->IsModified());

    const std::string png = HomePath("halftone.png");
    glimmora::automation::PushDialogResponder([&](HWND chooser) {
        glimmora::automation::SetText(GetDlgItem(chooser, edt1), png);
        glimmora::automation::Click(GetDlgItem(chooser, IDOK));
        glimmora::test::DispatchQueued();
    });
    EXPECT_TRUE(m_view->SaveEdited(path.c_str()));
    EXPECT_EQ(glimmora::automation::PendingDialogResponders(), 0u);
    EXPECT_FALSE(m_view->IsModified());
    EXPECT_EQ(std::string(m_view->GetShownPath()), png);
    EXPECT_EQ(ReadFileBytes(path), original);
    KitBitmap written {};
    ASSERT_EQ(KitLoadBitmap(png.c_str(), &written, 0, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_EQ(m_view->GetDisplayBitmap()->BitsPerPixel, written.BitsPerPixel)
        << "the window shows the picture as written";
    for (LONG y : { 0L, 23L, 47L })
        for (LONG x : { 0L, 31L, 63L })
            EXPECT_EQ(ShownPixel(x, y), KitGetPixelColor(&written, y, x)) << x << "," << y;
    KitFreeBitmap(&written);
}

TEST_F(ImageWindowTest, LeavingUnsavedEditsAsksFirst)
{
    const std::string path = HomePath("ask.png");
    WritePicture(path, 32, 32);
    OpenWindow();
    Show(path);
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    const COLORREF edited = ShownPixel(1, 1);

    // Cancel keeps the window and the edit.
    glimmora::automation::PushMessageBoxAnswer(IDCANCEL);
    ::SendMessage(m_frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(IsWindow(m_frame));
    EXPECT_EQ(ShownPixel(1, 1), edited);
    // No: the window closes and the file is untouched.
    const std::string original = ReadFileBytes(path);
    glimmora::automation::PushMessageBoxAnswer(IDNO);
    ::SendMessage(m_frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(m_frame));
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(ImageWindowTest, DamagedFilesGiveAClearMessageAndAnEmptyView)
{
    // Not a picture at all, and a picture whose data breaks off after its header.
    const std::string garbage = HomePath("garbage.png");
    WriteFileBytes(garbage, "this is not a picture");
    const std::string whole = HomePath("whole.png");
    WritePicture(whole, 300, 200);
    const std::string truncated = HomePath("truncated.png");
    WriteFileBytes(truncated, ReadFileBytes(whole).substr(0, 120));

    for (const std::string& path : { garbage, truncated }) {
        glimmora::automation::ClearShownMessageBoxes();
        OpenWindow();
        // When the message shows, the view is already empty.
        bool emptyAtMessage = false;
        glimmora::automation::PushMessageBoxResponder(
            [&](const glimmora::automation::MessageBoxRecord&) {
                emptyAtMessage = m_view->GetDisplayBitmap() == nullptr;
                return IDCANCEL;
            });
        m_doc->OpenImage(path.c_str(), nullptr, FALSE);
        ASSERT_TRUE(Pump([&] { return !glimmora::automation::ShownMessageBoxes().empty(); }))
            << path;
        const auto boxes = glimmora::automation::ShownMessageBoxes();
        EXPECT_EQ(boxes[0].text, "Unable to open " + path + "!");
        EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
        EXPECT_TRUE(emptyAtMessage) << path;
        // Cancel closes the window; the failed file is not in the recent images.
        ASSERT_TRUE(Pump([&] { return !IsWindow(m_frame); })) << path;
        CStringArray recent;
        GetRecentList(kRecentImages, recent);
        for (INT_PTR i = 0; i < recent.GetSize(); ++i)
            EXPECT_NE(std::string(recent[i]), path);
    }
}

// A raw fax as netpbm writes it (1728 pixels across, no header) shows as its page: a black
// block where the source had one, white beside it, at the fax's own width and height. Bytes
// named as a fax that are not one give the window's message instead of an empty view.
TEST_F(ImageWindowTest, ARawFaxFromAnotherProgramShowsItsPage)
{
    WriteSettingDword("Image", "ResolutionCorrect", 0);
    std::string pbm = "P4\n64 24\n";
    for (int y = 0; y < 24; ++y)
        for (int b = 0; b < 8; ++b)
            pbm += char(y >= 8 && y < 16 && b >= 2 && b < 4 ? 0xFF : 0x00);
    WriteFileBytes(HomePath("page.pbm"), pbm);
    const std::string fax = HomePath("page.fax");
    ASSERT_EQ(glimmora::test::RunTool(
                  { "sh", "-c", "pbmtog3 \"$0\" > \"$1\"", HomePath("page.pbm"), fax }),
        0);
    OpenWindow();
    Show(fax);
    EXPECT_TRUE(glimmora::automation::ShownMessageBoxes().empty());
    ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Width, 1728);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Height, 24);
    EXPECT_EQ(ShownPixel(20, 12), RGB(0, 0, 0));
    EXPECT_EQ(ShownPixel(5, 12), RGB(255, 255, 255));
    EXPECT_EQ(ShownPixel(40, 12), RGB(255, 255, 255));
    EXPECT_EQ(ShownPixel(20, 4), RGB(255, 255, 255));
    EXPECT_EQ(ShownPixel(1700, 20), RGB(255, 255, 255));
    DestroyWindow(m_frame);
    Pump([] { return false; }, 50);

    const std::string other = HomePath("notes.fax");
    WriteFileBytes(other, "These are notes, not a fax page.\n");
    glimmora::automation::ClearShownMessageBoxes();
    OpenWindow();
    glimmora::automation::PushMessageBoxResponder(
        [](const glimmora::automation::MessageBoxRecord&) { return IDCANCEL; });
    m_doc->OpenImage(other.c_str(), nullptr, FALSE);
    ASSERT_TRUE(Pump([&] { return !glimmora::automation::ShownMessageBoxes().empty(); }));
    EXPECT_EQ(glimmora::automation::ShownMessageBoxes()[0].text, "Unable to open " + other + "!");
}

TEST_F(ImageWindowTest, BackgroundLoadStopsWithTheWindowAndWithAnEmptyShow)
{
    const std::string path = HomePath("large.png");
    WritePicture(path, 2400, 1800);
    EnableImageCache(TRUE);
    CreateImageCache();

    // The view moves on to nothing while the load runs: the stopped load's end is stale.
    OpenWindow();
    m_doc->OpenImage(path.c_str(), nullptr, FALSE);
    EXPECT_TRUE(m_view->IsLoading());
    m_doc->Notify(nullptr, kHintShowItem, 0);
    EXPECT_FALSE(m_view->IsLoading());
    Pump([] { return false; }, 300);
    EXPECT_EQ(m_view->GetHandledLoadEndsForTesting(), 0);
    EXPECT_EQ(m_view->GetDisplayBitmap(), nullptr);

    // The window closes while the load runs: the thread is stopped and joined, the picture
    // never reaches the cache or the recent list.
    m_doc->OpenImage(path.c_str(), nullptr, FALSE);
    EXPECT_TRUE(m_view->IsLoading());
    ::SendMessage(m_frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(m_frame));
    Pump([] { return false; }, 300);
    KitBitmap* cached = nullptr;
    EXPECT_FALSE(GetCachedImage(path.c_str(), &cached));
    CStringArray recent;
    GetRecentList(kRecentImages, recent);
    for (INT_PTR i = 0; i < recent.GetSize(); ++i)
        EXPECT_NE(std::string(recent[i]), path);
    DestroyImageCache();
}

TEST_F(ImageWindowTest, PaintsRowsWhileTheyAreDecoded)
{
    const std::string path = HomePath("rows.png");
    WritePicture(path, 1200, 900);
    OpenWindow();
    Show(path);
    EXPECT_GT(m_view->GetProgressPaintsForTesting(), 0);
    EXPECT_EQ(ShownPixel(1190, 10), RGB(40, 40, 200));

    // Without painting while loading only the finished picture is shown.
    WriteSettingDword("Image", "PaintWhileLoad", 0);
    const int before = m_view->GetProgressPaintsForTesting();
    m_view->Refresh();
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    EXPECT_EQ(m_view->GetProgressPaintsForTesting(), before);
    EXPECT_EQ(ShownPixel(1190, 10), RGB(40, 40, 200));
}

TEST_F(ImageWindowTest, LooksRightAtFitAndWhenZoomedIn)
{
    const std::string path = HomePath("look.png");
    WritePicture(path, 480, 320);
    OpenWindow();
    Show(path);
    // Room for the menu, the Image bar and the status bar around a 320 x 240 view or so.
    Resize(320, 310);
    struct Shot {
        int percent; // 0: Best Fit
        const char* name;
        bool committed; // compared with the picture in tests/data
    };
    const Shot shots[] = {
        { 0, "image_window_fit.png", true },
        { 200, "image_window_200.png", false },
        { 400, "image_window_400.png", true },
    };
    for (const Shot& s : shots) {
        if (s.percent)
            m_view->SetZoomPercent(s.percent, FALSE);
        else
            m_view->SetDisplayMode(kDisplayBestFit);
        m_view->ScrollToPosition(POINT { 0, 0 });
        ::UpdateWindow(m_frame);
        Pump([] { return false; }, 50);
        const std::string shot = HomePath(s.name);
        // The view alone: the frame's title carries the test's temporary path.
        ASSERT_TRUE(glimmora::automation::SaveWindowPng(m_view->m_hWnd, shot));
        auto picture = glimmora::display::LoadPng(shot);
        ASSERT_NE(picture, nullptr);
        if (const char* keep = std::getenv("GLIMMORA_KEEP_IMAGE_WINDOW_PNG"))
            picture->SavePng(std::string(keep) + "/" + s.name); // how tests/data's are made
        // Zoomed in from the top left: the red quarter fills the view's bottom left, above
        // the horizontal bar, and the white band grows with the zoom.
        if (s.percent) {
            EXPECT_LT(Client().cy, static_cast<LONG>(picture->Height()));
            EXPECT_EQ(picture->Pixel(4, Client().cy - 4) & 0xFFFFFF, 0xC82828u);
        }
        if (!s.committed)
            continue;
        auto expected = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/" + s.name);
        ASSERT_NE(expected, nullptr) << "tests/data/" << s.name << " is missing";
        ASSERT_EQ(picture->Width(), expected->Width());
        ASSERT_EQ(picture->Height(), expected->Height());
        EXPECT_LT(DifferentShare(*picture, *expected), 0.01);
    }
}

TEST_F(ImageWindowTest, CaptionsShowOverThePictureWhileSwitchedOn)
{
    const std::string path = HomePath("caption.png");
    WritePicture(path, 480, 320);
    OpenWindow();
    Show(path);
    Resize(320, 310);
    auto shoot = [&](const char* name) {
        ::InvalidateRect(m_view->m_hWnd, nullptr, FALSE);
        ::UpdateWindow(m_frame);
        Pump([] { return false; }, 30);
        const std::string shot = HomePath(name);
        EXPECT_TRUE(glimmora::automation::SaveWindowPng(m_view->m_hWnd, shot));
        return glimmora::display::LoadPng(shot);
    };
    ASSERT_FALSE(CImageView::ShowsCaptions());
    EXPECT_NE(m_view->BuildCaptionText().Find("caption.png"), -1);
    auto plain = shoot("caption_off.png");
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_CAPTIONS, 0);
    EXPECT_TRUE(CImageView::ShowsCaptions());
    auto captioned = shoot("caption_on.png");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(captioned, nullptr);
    // Only the bottom fifth of the view changes.
    int above = 0, within = 0;
    for (int y = 0; y < plain->Height(); ++y)
        for (int x = 0; x < plain->Width(); ++x) {
            const bool changed
                = (plain->Pixel(x, y) & 0xFFFFFF) != (captioned->Pixel(x, y) & 0xFFFFFF);
            (y < plain->Height() * 4 / 5 - 1 ? above : within) += changed;
        }
    EXPECT_EQ(above, 0);
    EXPECT_GT(within, 100);
    // Not in edit mode.
    m_view->SetEditMode(TRUE);
    ASSERT_TRUE(m_view->IsEditMode());
    auto editing = shoot("caption_edit.png");
    ASSERT_NE(editing, nullptr);
    EXPECT_LT(DifferentShare(*editing, *plain), 0.001);
    m_view->SetEditMode(FALSE);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_CAPTIONS, 0);
    EXPECT_FALSE(CImageView::ShowsCaptions());
}

TEST_F(ImageWindowTest, WithoutALoadThreadTheFileIsReadAtOnce)
{
    // The blank canvas of a load that could not start is never taken for the picture: not
    // shown, not cached.
    const std::string path = HomePath("nothread.png");
    WritePicture(path, 64, 48);
    EnableImageCache(TRUE);
    CreateImageCache();
    CImageLoadJob::SetThreadStartFailsForTesting(TRUE);
    OpenWindow();
    m_doc->OpenImage(path.c_str(), nullptr, FALSE);
    CImageLoadJob::SetThreadStartFailsForTesting(FALSE);
    EXPECT_FALSE(m_view->IsLoading());
    ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(ShownPixel(20, 3), RGB(200, 40, 40));
    KitBitmap* cached = nullptr;
    if (GetCachedImage(path.c_str(), &cached)) {
        EXPECT_EQ(KitGetPixelColor(cached, 3, 20), RGB(200, 40, 40));
        FreeBitmap(cached);
    }
    DestroyImageCache();
}

// A photo shown before comes back from the cache as the cache's own pixels: no whole-picture
// copy on the window's thread, neither when a load ends nor when the photo is shown again. An
// edit works on a copy of its own, so the cache keeps the picture as the file has it.
TEST_F(ImageWindowTest, APhotoShownBeforeSharesTheCachedPictureUntilItIsEdited)
{
    mkdir(HomePath("steps").c_str(), 0755);
    const std::string first = HomePath("steps/first.png");
    const std::string second = HomePath("steps/second.png");
    WritePicture(first, 240, 180);
    WritePicture(second, 240, 180, KIT_FMT_PNG, 0, RGB(10, 20, 30));
    EnableImageCache(TRUE);
    CreateImageCache();
    OpenWindow();

    const LONG beforeLoad = KitCopyBitmapCountForTesting();
    Show(first);
    EXPECT_EQ(KitCopyBitmapCountForTesting(), beforeLoad);
    SharedBitmap cached;
    ASSERT_TRUE(GetCachedImage(first.c_str(), &cached));
    EXPECT_EQ(m_view->GetDisplayBitmap(), cached.get());
    ::SendMessage(m_frame, WM_COMMAND, ID_IMAGE_NEXT, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    ASSERT_EQ(std::string(m_view->GetShownPath()), second);
    EXPECT_EQ(cached.use_count(), 2); // the cache's and this test's: the view let it go

    // Back to the photo shown before: its picture comes from the cache.
    const LONG beforeShow = KitCopyBitmapCountForTesting();
    ::SendMessage(m_frame, WM_COMMAND, ID_IMAGE_PREVIOUS, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    EXPECT_EQ(KitCopyBitmapCountForTesting(), beforeShow);
    ASSERT_EQ(std::string(m_view->GetShownPath()), first);
    ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Data, cached->Data);
    EXPECT_TRUE(m_view->ShowsSharedBitmap());
    EXPECT_EQ(ShownPixel(20, 3), RGB(200, 40, 40));

    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->IsEditMode());
    EXPECT_FALSE(m_view->ShowsSharedBitmap());
    EXPECT_NE(m_view->GetDisplayBitmap()->Data, cached->Data);
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    EXPECT_EQ(ShownPixel(20, 3), RGB(255 - 200, 255 - 40, 255 - 40));
    EXPECT_EQ(KitGetPixelColor(cached.get(), 3, 20), RGB(200, 40, 40));
    cached.reset();
    SharedBitmap again;
    ASSERT_TRUE(GetCachedImage(first.c_str(), &again));
    EXPECT_EQ(KitGetPixelColor(again.get(), 3, 20), RGB(200, 40, 40));
    again.reset();
    glimmora::automation::PushMessageBoxAnswer(IDNO); // the edit is not saved
    m_view->SetEditMode(FALSE);
    DestroyImageCache();
}

// The cache drops a picture a view still shows (evicted, cleared or switched off): the view's
// pixels stay valid, and an edit then takes the picture over without copying it.
TEST_F(ImageWindowTest, AShownPictureOutlivesItsCacheEntry)
{
    const std::string path = HomePath("evicted.png");
    WritePicture(path, 240, 180);
    EnableImageCache(TRUE);
    CreateImageCache();
    OpenWindow();
    Show(path);
    SharedBitmap cached;
    ASSERT_TRUE(GetCachedImage(path.c_str(), &cached));
    const BYTE* pixels = cached->Data;
    cached.reset();
    ASSERT_TRUE(m_view->ShowsSharedBitmap());

    DestroyImageCache();
    ::InvalidateRect(m_view->m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_frame);
    EXPECT_EQ(ShownPixel(20, 3), RGB(200, 40, 40));
    EXPECT_EQ(ShownPixel(200, 170), RGB(230, 200, 40));

    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->IsEditMode());
    EXPECT_FALSE(m_view->ShowsSharedBitmap());
    EXPECT_EQ(m_view->GetDisplayBitmap()->Data, pixels);
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    EXPECT_EQ(ShownPixel(20, 3), RGB(255 - 200, 255 - 40, 255 - 40));
    glimmora::automation::PushMessageBoxAnswer(IDNO);
    m_view->SetEditMode(FALSE);
}

// A click on a new photo: the window's thread only describes the full-size canvas, whose
// pixels the load's thread makes, and the picture still shows (row by row where it may).
TEST_F(ImageWindowTest, ANewPhotoGetsNoFullSizeCanvasOnTheWindowsThread)
{
    const LONG width = 2400;
    const LONG height = 1800;
    const ULONGLONG whole = static_cast<ULONGLONG>(width) * height * 3;
    OpenWindow();
    for (const DWORD paintWhileLoad : { 1u, 0u }) {
        WriteSettingDword("Image", "PaintWhileLoad", paintWhileLoad);
        const std::string path = HomePath("new" + std::to_string(paintWhileLoad) + ".png");
        WritePicture(path, width, height);
        const int paints = m_view->GetProgressPaintsForTesting();
        const ULONGLONG before = KitAllocatedBytesForTesting();
        m_doc->OpenImage(path.c_str(), nullptr, FALSE);
        EXPECT_LT(KitAllocatedBytesForTesting() - before, whole) << paintWhileLoad;
        ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
        EXPECT_EQ(m_view->GetProgressPaintsForTesting() > paints, paintWhileLoad != 0);
        EXPECT_EQ(ShownPixel(width - 10, 10), RGB(40, 40, 200)) << paintWhileLoad;
        EXPECT_EQ(ShownPixel(10, height - 10), RGB(40, 160, 40)) << paintWhileLoad;
    }
}

TEST_F(ImageWindowTest, PagesWheelAndClipboard)
{
    mkdir(HomePath("scans").c_str(), 0755);
    const std::string tiff = HomePath("scans/pages.tif");
    WritePicture(tiff, 40, 30, KIT_FMT_TIF, 0, RGB(200, 40, 40));
    WritePicture(tiff, 40, 30, KIT_FMT_TIF, KIT_SAVE_APPEND, RGB(10, 20, 30));
    WritePicture(HomePath("scans/zz.png"), 40, 30);
    OpenWindow();
    Show(tiff);
    EXPECT_EQ(m_view->GetCurrentPage(), 1);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_NEXT_PAGE, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    EXPECT_EQ(m_view->GetCurrentPage(), 2);
    EXPECT_EQ(ShownPixel(1, 1), RGB(10, 20, 30));
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_NEXT_PAGE, 0); // the last: disabled
    EXPECT_EQ(m_view->GetCurrentPage(), 2);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_PREVIOUS_PAGE, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    EXPECT_EQ(m_view->GetCurrentPage(), 1);
    EXPECT_EQ(ShownPixel(1, 1), RGB(200, 40, 40));

    // An edit of page 2 saved: page 2 changes, page 1 and the page count stay.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_NEXT_PAGE, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    ASSERT_TRUE(m_view->SaveEdited(tiff.c_str()));
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(tiff.c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.TotalPages, 2);
    for (int page : { 1, 2 }) {
        KitLoadOptions options {};
        options.Page = page;
        KitBitmap reread {};
        ASSERT_EQ(KitLoadFile(tiff.c_str(), &reread, 24, KIT_ORDER_BGR,
                      KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, nullptr, nullptr, &options, nullptr),
            KIT_SUCCESS);
        EXPECT_EQ(KitGetPixelColor(&reread, 1, 1),
            page == 1 ? RGB(200, 40, 40) : RGB(255 - 10, 255 - 20, 255 - 30))
            << page;
        KitFreeBitmap(&reread);
    }
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_PREVIOUS_PAGE, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));

    // Copy: the file, the picture and the path.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_COPY, 0);
    ASSERT_TRUE(OpenClipboard(m_view->m_hWnd));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(text))), tiff);
    GlobalUnlock(text);
    CloseClipboard();

    // Ctrl and the wheel towards the user zoom in by a step; the plain wheel without a
    // scroll bar steps to the next image.
    m_view->SetDisplayMode(kDisplayActualSize);
    ::SendMessage(m_view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -WHEEL_DELTA), 0);
    EXPECT_EQ(m_view->GetZoomPercent(), 101);
    ::SendMessage(m_view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    ASSERT_TRUE(Pump([&] { return m_view->GetShownPath() == HomePath("scans/zz.png").c_str(); }));
}

// Every button of a bar shows a picture of its own: one image per button (separators have
// none), each drawn with some ink and none the same as another.
void ExpectEveryButtonHasItsOwnPicture(CToolBar& bar)
{
    HIMAGELIST list = reinterpret_cast<HIMAGELIST>(bar.SendMessage(TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(list, nullptr);
    const int images = ImageList_GetImageCount(list);
    int buttons = 0;
    for (int i = 0; i < bar.GetCount(); ++i) {
        TBBUTTON b {};
        ASSERT_TRUE(
            bar.SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)));
        if (b.fsStyle & TBSTYLE_SEP)
            continue;
        EXPECT_EQ(b.iBitmap, buttons) << b.idCommand;
        ++buttons;
    }
    EXPECT_EQ(images, buttons);
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, cx, cy);
    HGDIOBJ old = SelectObject(dc, canvas);
    std::set<std::vector<COLORREF>> seen;
    for (int i = 0; i < images; ++i) {
        const RECT all { 0, 0, cx, cy };
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
        ImageList_Draw(list, i, dc, 0, 0, ILD_NORMAL);
        std::vector<COLORREF> pixels;
        int ink = 0;
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                pixels.push_back(GetPixel(dc, x, y));
                ink += pixels.back() != RGB(255, 255, 255);
            }
        EXPECT_GT(ink, cx * cy / 10) << "picture " << i;
        seen.insert(std::move(pixels));
    }
    EXPECT_EQ(static_cast<int>(seen.size()), images);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// File > Open Image... offers the shown picture's folder and shows the chosen picture in this
// window; File > Send... hands the shown picture to the mail program; the Window menu tiles
// the image windows and closes them all.
TEST_F(ImageWindowTest, OpenImageSendTileAndCloseAllFromTheMenus)
{
    mkdir(HomePath("open").c_str(), 0755);
    for (const char* name : { "a.png", "b.png" })
        WritePicture(HomePath(std::string("open/") + name), 120, 80);
    OpenWindow();
    EXPECT_FALSE(MenuItemEnabled(ID_IMAGE_SEND)) << "nothing shown, nothing to send";
    Show(HomePath("open/a.png"));

    // The name alone: the dialog opens in a.png's folder.
    WriteSettingString("FileDialog", "OpenPath", HomePath("").c_str());
    glimmora::automation::PushDialogResponder([&](HWND chooser) {
        glimmora::automation::SetText(GetDlgItem(chooser, edt1), "b.png");
        glimmora::automation::Click(GetDlgItem(chooser, IDOK));
        glimmora::test::DispatchQueued();
    });
    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, ID_IMAGE_OPEN_IMAGE));
    glimmora::test::DispatchQueued(DeliverAsTheWindowThread);
    ASSERT_TRUE(Pump([&] {
        return !m_view->IsLoading()
            && std::string(m_view->GetShownPath()) == HomePath("open/b.png");
    }));
    EXPECT_EQ(glimmora::automation::PendingDialogResponders(), 0u);

    // A mail program that writes down its arguments.
    const std::string program = HomePath("fake-mail");
    {
        std::ofstream script(program);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
    }
    chmod(program.c_str(), 0755);
    SetMailProgram(program.c_str());
    EXPECT_TRUE(MenuItemEnabled(ID_IMAGE_SEND));
    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, ID_IMAGE_SEND));
    glimmora::test::DispatchQueued(DeliverAsTheWindowThread);
    std::vector<std::string> args;
    EXPECT_TRUE(Pump([&] {
        args.clear();
        std::ifstream in(program + ".args");
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args.size() == 2;
    }));
    EXPECT_EQ(args, (std::vector<std::string> { "--attach", HomePath("open/b.png") }));
    SetMailProgram(nullptr);

    // The Window menu: alone, the window has nothing to tile beside (the beep the tiling
    // gives); Close All closes it.
    glimmora::automation::ClearPlayedBeeps();
    for (UINT tile : { ID_IMAGE_TILE_HORIZONTALLY, ID_IMAGE_TILE_VERTICALLY }) {
        ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, tile)) << tile;
        glimmora::test::DispatchQueued(DeliverAsTheWindowThread);
    }
    EXPECT_EQ(glimmora::automation::PlayedBeeps(),
        (std::vector<UINT> { MB_ICONEXCLAMATION, MB_ICONEXCLAMATION }));
    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, ID_IMAGE_CLOSE_ALL));
    glimmora::test::DispatchQueued(DeliverAsTheWindowThread);
    EXPECT_TRUE(Pump([&] { return !IsWindow(m_frame); }));
}

TEST_F(ImageWindowTest, KeysMenusAndStatusPanesOfTheWindow)
{
    mkdir(HomePath("keys").c_str(), 0755);
    for (const char* name : { "a.png", "b.png", "c.png" })
        WritePicture(HomePath(std::string("keys/") + name), 600, 400);
    OpenWindow();
    Show(HomePath("keys/a.png"));
    Resize(420, 360);
    ASSERT_NE(GetMenu(m_frame), nullptr);
    ExpectEveryButtonHasItsOwnPicture(Frame()->GetImageBar());
    m_view->SetDisplayMode(kDisplayActualSize);

    // The zoom keys, and the keys that step through the folder.
    struct KeyStep {
        UINT modifiers;
        UINT key;
        DWORD mode;
        int percent; // 0: Best Fit's
        const char* shown;
    };
    const KeyStep steps[] = {
        { 0, VK_ADD, kDisplayPercent, 200, "keys/a.png" },
        { 0, VK_ADD, kDisplayPercent, 400, "keys/a.png" },
        { 0, VK_SUBTRACT, kDisplayPercent, 200, "keys/a.png" },
        { 0, VK_DIVIDE, kDisplayActualSize, 100, "keys/a.png" },
        { 0, VK_MULTIPLY, kDisplayBestFit, 0, "keys/a.png" },
        { 0, VK_MULTIPLY, kDisplayActualSize, 100, "keys/a.png" },
        { 0, VK_SPACE, kDisplayActualSize, 100, "keys/b.png" },
        { 0, VK_END, kDisplayActualSize, 100, "keys/c.png" },
        { 0, VK_BACK, kDisplayActualSize, 100, "keys/b.png" },
        { 0, VK_HOME, kDisplayActualSize, 100, "keys/a.png" },
    };
    for (const KeyStep& k : steps) {
        Press(k.modifiers, k.key);
        EXPECT_EQ(m_view->GetDisplayMode(), k.mode) << k.key;
        if (k.percent)
            EXPECT_EQ(m_view->GetZoomPercent(), k.percent) << k.key;
        EXPECT_EQ(std::string(m_view->GetShownPath()), HomePath(k.shown)) << k.key;
        // The zoom pane follows the view.
        EXPECT_EQ(std::string(Frame()->GetStatusPaneText(7)),
            std::to_string(m_view->GetZoomPercent()) + "%")
            << k.key;
    }
    EXPECT_EQ(std::string(Frame()->GetStatusPaneText(4)), "1/3");
    EXPECT_EQ(std::string(Frame()->GetStatusPaneText(6)), "600x400");
    EXPECT_FALSE(std::string(Frame()->GetStatusPaneText(5)).empty());

    // A zoom from the menu bar, and the checks the menu shows.
    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, ID_VIEW_ZOOM_400));
    Pump([] { return false; }, 30);
    EXPECT_EQ(m_view->GetZoomPercent(), 400);
    MenuText(ID_VIEW_ZOOM_400);
    EXPECT_TRUE(GetMenuState(GetMenu(m_frame), ID_VIEW_ZOOM_400, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(MenuItemEnabled(ID_EDIT_UNDO_STEP)) << "the viewer's menu has no Undo";

    // Edit mode brings the editor's menu, keys and bar; leaving it brings the viewer's back.
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(Frame()->HasEditorResources());
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo\tCtrl+Z");
    EXPECT_FALSE(MenuItemEnabled(ID_EDIT_UNDO_STEP));
    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, 36485)); // Invert
    Pump([] { return false; }, 30);
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo (Invert)\tCtrl+Z");
    const COLORREF inverted = ShownPixel(2, 2);
    Press(MOD_CONTROL, 'Z');
    EXPECT_NE(ShownPixel(2, 2), inverted);
    EXPECT_EQ(MenuText(ID_EDIT_REDO_REPEAT), "Redo (Invert)\tCtrl+Y");
    Press(MOD_CONTROL, 'Y');
    EXPECT_EQ(ShownPixel(2, 2), inverted);
    EXPECT_EQ(MenuText(ID_EDIT_REDO_REPEAT), "Repeat (Invert)\tCtrl+Y");
    EXPECT_GE(Frame()->GetImageBar().CommandToIndex(ID_EDIT_UNDO_STEP), 0);
    ExpectEveryButtonHasItsOwnPicture(Frame()->GetImageBar());
    // Space does not step to another image in the editor.
    Press(0, VK_SPACE);
    EXPECT_EQ(std::string(m_view->GetShownPath()), HomePath("keys/a.png"));
    glimmora::automation::PushMessageBoxAnswer(IDNO); // leave without saving
    m_doc->RequestEdit(FALSE);
    EXPECT_FALSE(Frame()->HasEditorResources());
    EXPECT_LT(Frame()->GetImageBar().CommandToIndex(ID_EDIT_UNDO_STEP), 0);
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "");
}

namespace {

// What the print layer was handed by the window's Print command.
struct PrintedImage {
    int calls = 0;
    std::string path;
    int page = -1;
    bool edited = false;
    HWND owner = nullptr;
};
PrintedImage g_printed;

HRESULT RecordPrint(HWND owner, const ImagePrintRequest& request)
{
    ++g_printed.calls;
    g_printed.owner = owner;
    g_printed.path = static_cast<CImageItem*>(request.item)->m_path.GetString();
    g_printed.page = request.page;
    g_printed.edited = request.edited != nullptr;
    return S_OK;
}

} // namespace

TEST_F(ImageWindowTest, PrintHandsTheShownPictureAsEditedToPrinting)
{
    const std::string path = HomePath("print me.png");
    WritePicture(path, 300, 200);
    OpenWindow();
    Show(path);
    SetImagePrintHook(nullptr);
    EXPECT_FALSE(MenuItemEnabled(ID_VIEW_PRINT)) << "without the print layer";
    g_printed = PrintedImage {};
    SetImagePrintHook(&RecordPrint);
    EXPECT_EQ(MenuText(ID_VIEW_PRINT), "&Print...\tCtrl+P");
    ASSERT_TRUE(MenuItemEnabled(ID_VIEW_PRINT));

    Press(MOD_CONTROL, 'P');
    EXPECT_EQ(g_printed.calls, 1);
    EXPECT_EQ(g_printed.path, path);
    EXPECT_EQ(g_printed.page, 1);
    EXPECT_FALSE(g_printed.edited);
    EXPECT_EQ(g_printed.owner, m_frame);

    // In the editor, after a change, the picture as it is now goes with the request.
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, 36485)); // Invert
    Pump([] { return false; }, 30);
    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, ID_VIEW_PRINT));
    Pump([&] { return g_printed.calls == 2; });
    EXPECT_EQ(g_printed.calls, 2);
    EXPECT_TRUE(g_printed.edited);
    SetImagePrintHook(nullptr);
    glimmora::automation::PushMessageBoxAnswer(IDNO); // leave without saving
    m_doc->RequestEdit(FALSE);
}

// A 40 x 30 animation of three frames: all red; a green square at (10, 10) whose top-left
// quarter is transparent and which is cleared to the background afterwards; a blue corner.
std::string ThreeFrameGif()
{
    glimmora::test::GifSpec gif;
    gif.width = 40;
    gif.height = 30;
    gif.globalTable = { 200, 40, 40, 40, 160, 40, 40, 40, 200, 255, 255, 255 };
    gif.loop = 0;
    glimmora::test::GifFrameSpec red;
    red.width = 40;
    red.height = 30;
    red.indices.assign(40 * 30, 0);
    red.control = true;
    red.delay = 3;
    red.disposal = 1;
    glimmora::test::GifFrameSpec square;
    square.left = square.top = 10;
    square.width = square.height = 10;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            square.indices.push_back(x < 5 && y < 5 ? 3 : 1);
    square.control = true;
    square.delay = 3;
    square.transparent = 3;
    square.disposal = 2;
    glimmora::test::GifFrameSpec corner;
    corner.width = corner.height = 5;
    corner.indices.assign(25, 2);
    corner.control = true;
    corner.delay = 3;
    gif.frames = { red, square, corner };
    return glimmora::test::WriteGif(gif);
}

TEST_F(ImageWindowTest, PlaysAnimatedPicturesAndStepsThroughStoppedFrames)
{
    const std::string path = HomePath("moving.gif");
    WriteFileBytes(path, ThreeFrameGif());
    OpenWindow();
    Show(path);
    const CFrameAnimation& animation = m_view->GetAnimation();
    ASSERT_EQ(animation.GetFrameCount(), 3);
    // Opening the window starts it; the timers bring every frame round.
    EXPECT_TRUE(animation.IsRunning());
    ASSERT_TRUE(Pump([&] { return ShownPixel(2, 2) == RGB(40, 40, 200); }));
    EXPECT_EQ(ShownPixel(17, 17), GetSysColor(COLOR_BTNFACE)) << "the square was cleared";
    EXPECT_EQ(ShownPixel(30, 5), RGB(200, 40, 40));
    ASSERT_TRUE(Pump([&] { return ShownPixel(17, 17) == RGB(40, 160, 40); })) << "it loops";
    // Editing waits until it stops.
    glimmora::automation::ClearPlayedBeeps();
    m_doc->RequestEdit(TRUE);
    EXPECT_FALSE(m_view->IsEditMode());
    EXPECT_EQ(glimmora::automation::PlayedBeeps().size(), 1u);

    // Play stops it on the first frame; the page commands then step through the frames, each
    // composed over the ones before it.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_PLAY, 0);
    EXPECT_FALSE(animation.IsRunning());
    struct Shown {
        UINT command;
        int index;
        COLORREF at12, at17, at2;
        const char* pane;
    };
    const COLORREF red = RGB(200, 40, 40), green = RGB(40, 160, 40), blue = RGB(40, 40, 200);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const Shown frames[] = {
        { 0, 0, red, red, red, "40x30\t\t[1/3]" },
        { ID_VIEW_NEXT_PAGE, 1, red, green, red, "40x30\t\t[2/3]" },
        // The square's whole rectangle is cleared, its transparent part too.
        { ID_VIEW_NEXT_PAGE, 2, face, face, blue, "40x30\t\t[3/3]" },
        { ID_VIEW_NEXT_PAGE, 2, face, face, blue, "40x30\t\t[3/3]" }, // the last: disabled
        { ID_VIEW_PREVIOUS_PAGE, 1, red, green, red, "40x30\t\t[2/3]" },
    };
    for (const Shown& f : frames) {
        if (f.command) {
            if (MenuItemEnabled(f.command))
                ::SendMessage(m_view->m_hWnd, WM_COMMAND, f.command, 0);
        }
        EXPECT_EQ(animation.GetCurrentIndex(), f.index);
        EXPECT_EQ(ShownPixel(12, 12), f.at12) << f.index;
        EXPECT_EQ(ShownPixel(17, 17), f.at17) << f.index;
        EXPECT_EQ(ShownPixel(2, 2), f.at2) << f.index;
        EXPECT_EQ(std::string(Frame()->GetStatusPaneText(6)), f.pane);
    }
    // Stopped, it can be edited; Play is then off.
    m_doc->RequestEdit(TRUE);
    EXPECT_TRUE(m_view->IsEditMode());
    EXPECT_FALSE(MenuItemEnabled(ID_VIEW_PLAY) && m_view->IsEditMode());
    glimmora::automation::PushMessageBoxAnswer(IDNO);
    m_doc->RequestEdit(FALSE);

    // A picture of one frame is still: no frames, nothing to play.
    glimmora::test::GifSpec still;
    still.width = still.height = 8;
    still.globalTable = { 10, 20, 30, 250, 250, 250 };
    still.frames = { glimmora::test::MakeGifFrame(0, 0, 8, 8, 2) };
    const std::string stillPath = HomePath("still.gif");
    WriteFileBytes(stillPath, glimmora::test::WriteGif(still));
    Show(stillPath);
    EXPECT_EQ(animation.GetFrameCount(), 0);
    EXPECT_FALSE(MenuItemEnabled(ID_VIEW_PLAY));
    EXPECT_NE(m_view->GetDisplayBitmap(), nullptr);
}

// An animated WebP made by img2webp plays as a GIF does: its frames at the delays written,
// alpha showing the window's face colour, and the page commands stepping through them stopped.
TEST_F(ImageWindowTest, PlaysAnAnimatedWebpAtTheDelaysWritten)
{
    if (!glimmora::test::HaveTool("img2webp"))
        GTEST_SKIP() << "img2webp is missing (scripts/deps.sh installs it)";
    // Red, then green with its left half transparent, then blue; 40 x 30 each.
    auto solid = [](int r, int g, int b, bool halfClear) {
        std::string pam = "P7\nWIDTH 40\nHEIGHT 30\nDEPTH 4\nMAXVAL 255\nTUPLTYPE "
                          "RGB_ALPHA\nENDHDR\n";
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                pam += char(r);
                pam += char(g);
                pam += char(b);
                pam += char(halfClear && x < 20 ? 0 : 255);
            }
        return pam;
    };
    WriteFileBytes(HomePath("red.pam"), solid(200, 40, 40, false));
    WriteFileBytes(HomePath("green.pam"), solid(40, 160, 40, true));
    WriteFileBytes(HomePath("blue.pam"), solid(40, 40, 200, false));
    const std::string path = HomePath("moving.webp");
    std::string said;
    ASSERT_EQ(glimmora::test::RunTool(
                  { "img2webp", "-lossless", "-d", "100", HomePath("red.pam"), "-d", "200",
                      HomePath("green.pam"), "-d", "300", HomePath("blue.pam"), "-o", path },
                  &said),
        0)
        << said;
    OpenWindow();
    Show(path);
    const CFrameAnimation& animation = m_view->GetAnimation();
    ASSERT_EQ(animation.GetFrameCount(), 3);
    EXPECT_EQ(animation.GetFrameDelay(0), 100u);
    EXPECT_EQ(animation.GetFrameDelay(1), 200u);
    EXPECT_EQ(animation.GetFrameDelay(2), 300u);
    EXPECT_TRUE(animation.IsRunning());
    ASSERT_TRUE(Pump([&] { return ShownPixel(30, 5) == RGB(40, 40, 200); })) << "it plays";

    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_PLAY, 0);
    EXPECT_FALSE(animation.IsRunning());
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Shown {
        UINT command;
        int index;
        COLORREF left, right;
        const char* pane;
    };
    const Shown frames[] = {
        { 0, 0, RGB(200, 40, 40), RGB(200, 40, 40), "40x30\t\t[1/3]" },
        { ID_VIEW_NEXT_PAGE, 1, face, RGB(40, 160, 40), "40x30\t\t[2/3]" },
        { ID_VIEW_NEXT_PAGE, 2, RGB(40, 40, 200), RGB(40, 40, 200), "40x30\t\t[3/3]" },
    };
    for (const Shown& f : frames) {
        if (f.command)
            ::SendMessage(m_view->m_hWnd, WM_COMMAND, f.command, 0);
        EXPECT_EQ(animation.GetCurrentIndex(), f.index);
        EXPECT_EQ(ShownPixel(5, 15), f.left) << f.index;
        EXPECT_EQ(ShownPixel(30, 15), f.right) << f.index;
        EXPECT_EQ(std::string(Frame()->GetStatusPaneText(6)), f.pane);
    }
}

TEST_F(ImageWindowTest, AppliesFunctionsThroughTheirDialogsWithPreviewUndoesAndSaves)
{
    mkdir(HomePath("album").c_str(), 0755);
    const std::string path = HomePath("album/photo.png");
    WritePicture(path, 160, 120);
    WritePicture(HomePath("album/second.png"), 160, 120, KIT_FMT_PNG, 0, RGB(10, 90, 10));
    OpenWindow();
    Show(path);
    Resize(420, 360);
    // Zoom with the keys, Ctrl and the wheel, fit and 1:1; to the next file and back.
    Press(0, VK_DIVIDE);
    EXPECT_EQ(m_view->GetZoomPercent(), 100);
    Press(0, VK_ADD);
    EXPECT_EQ(m_view->GetZoomPercent(), 200);
    ::SendMessage(m_view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
    EXPECT_EQ(m_view->GetZoomPercent(), 198);
    Press(0, VK_MULTIPLY);
    EXPECT_EQ(m_view->GetDisplayMode(), kDisplayBestFit);
    Press(0, VK_SPACE);
    EXPECT_EQ(std::string(m_view->GetShownPath()), HomePath("album/second.png"));
    Press(0, VK_BACK);
    ASSERT_EQ(std::string(m_view->GetShownPath()), path);

    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, ID_VIEW_EDIT_MODE));
    Pump([] { return false; }, 30);
    ASSERT_TRUE(m_view->IsEditMode());
    KitBitmapPtr original = CopyBitmap(m_view->GetDisplayBitmap());
    ASSERT_NE(original, nullptr);

    // Each function through its dialog: a value typed into its parameter dialog, the preview
    // computed again for it and shown beside the source, then OK.
    struct Step {
        UINT command;
        DWORD function;
        WORD edit;
        const char* text;
    };
    const Step steps[] = {
        { 36479, 400, 1625, "40" }, // Brightness, 40 %
        { 36487, 480, 1888, "90" }, // Hue, 90 degrees
        { 36507, 810, 1864, "8" }, // Mosaic, tiles of 8
    };
    for (const Step& step : steps) {
        bool previewed = false;
        std::string title;
        glimmora::automation::PushDialogResponder([&](HWND dialog) {
            title = glimmora::automation::WindowText(dialog);
            const LONG runs = CImageFunctionDlg::GetStartedRunsForTesting();
            HWND edit = glimmora::automation::FindWindowByControlId(dialog, step.edit);
            ASSERT_NE(edit, nullptr);
            glimmora::automation::SetText(edit, step.text);
            HWND result = glimmora::automation::FindWindowByControlId(dialog, IDC_PREVIEW_RESULT);
            KitBitmapPtr shown;
            previewed = Pump([&] {
                if (CImageFunctionDlg::GetStartedRunsForTesting() < runs + 1)
                    return false;
                shown = CopyPreviewBoxImage(result);
                return shown != nullptr;
            });
            // The source box shows the picture; the result box shows it changed.
            KitBitmapPtr source = CopyPreviewBoxImage(
                glimmora::automation::FindWindowByControlId(dialog, IDC_PREVIEW_SOURCE));
            EXPECT_TRUE(SamePixels(source.Get(), m_view->GetDisplayBitmap()));
            EXPECT_FALSE(SamePixels(shown.Get(), source.Get())) << "the preview shows the change";
            glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, IDOK));
        });
        ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, step.command));
        Pump([&] { return glimmora::automation::PendingDialogResponders() == 0; });
        Pump([] { return false; }, 30);
        EXPECT_TRUE(previewed) << step.function;
        EXPECT_EQ(title, FindImageFunctionInfo(step.function)->name);
    }
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo (Mosaic)\tCtrl+Z");

    // Cancel changes nothing.
    const KitBitmap* shownBitmap = m_view->GetDisplayBitmap();
    KitBitmapPtr beforeCancel = CopyBitmap(shownBitmap);
    glimmora::automation::PushDialogResponder([&](HWND dialog) {
        glimmora::automation::SetText(
            glimmora::automation::FindWindowByControlId(dialog, 1738), "80");
        Pump([] { return false; }, 50);
        glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, IDCANCEL));
    });
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, 36481, 0); // Contrast
    EXPECT_TRUE(SamePixels(m_view->GetDisplayBitmap(), beforeCancel.Get()));
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo (Mosaic)\tCtrl+Z");

    // Undo two, redo one: brightness and hue remain.
    Press(MOD_CONTROL, 'Z');
    Press(MOD_CONTROL, 'Z');
    Press(MOD_CONTROL, 'Y');
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo (Hue)\tCtrl+Z");
    KitBitmapPtr expected = CopyBitmap(original.Get());
    for (DWORD id : { 400u, 480u }) {
        // The settings the dialogs left are the remembered ones.
        ComPtr<IImageFunction> f
            = ComPtr<IImageFunction>::Adopt(m_view->GetEditHistory()->CreateFunction(id));
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->Execute(expected.Get(), nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    }
    EXPECT_TRUE(SamePixels(m_view->GetDisplayBitmap(), expected.Get()));

    // Saved under a new name: the file holds exactly those pixels; the original is as it was.
    const std::string originalBytes = ReadFileBytes(path);
    const std::string saved = HomePath("album/photo-edited.png");
    ASSERT_TRUE(m_view->SaveEdited(saved.c_str()));
    KitBitmap reread {};
    ASSERT_EQ(KitLoadBitmap(saved.c_str(), &reread, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_TRUE(SamePixels(&reread, expected.Get()));
    KitFreeBitmap(&reread);
    EXPECT_EQ(ReadFileBytes(path), originalBytes);
    EXPECT_EQ(std::string(m_view->GetShownPath()), saved);
}

TEST_F(ImageWindowTest, AReadOnlyFolderOrAVanishedFileKeepsTheEditsAndSaysSo)
{
    const std::string path = HomePath("kept.png");
    WritePicture(path, 48, 36);
    const std::string originalBytes = ReadFileBytes(path);
    OpenWindow();
    Show(path);
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    const COLORREF edited = ShownPixel(3, 3);

    // A folder nobody may write to (root writes anywhere but into /proc).
    std::string folder = HomePath("locked");
    mkdir(folder.c_str(), 0755);
    chmod(folder.c_str(), 0555);
    if (geteuid() == 0)
        folder = "/proc";
    const std::string target = folder + "/copy.png";
    glimmora::automation::ClearShownMessageBoxes();
    glimmora::automation::PushMessageBoxAnswer(IDOK);
    EXPECT_FALSE(m_view->SaveEdited(target.c_str()));
    const auto boxes = glimmora::automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(target), std::string::npos);
    EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
    struct stat st { };
    EXPECT_NE(stat(target.c_str(), &st), 0);
    EXPECT_EQ(ReadFileBytes(path), originalBytes);
    // The history is as it was: still modified, the step still to undo, the picture edited.
    EXPECT_TRUE(m_view->IsModified());
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo (Invert)\tCtrl+Z");
    EXPECT_EQ(ShownPixel(3, 3), edited);
    EXPECT_EQ(std::string(m_view->GetShownPath()), path);
    chmod(HomePath("locked").c_str(), 0755);

    // The file vanishes while it is edited: saving writes the edited picture back.
    unlink(path.c_str());
    ASSERT_TRUE(m_view->SaveEdited(path.c_str()));
    KitBitmap reread {};
    ASSERT_EQ(KitLoadBitmap(path.c_str(), &reread, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_EQ(KitGetPixelColor(&reread, 3, 3), edited);
    KitFreeBitmap(&reread);

    // A file that vanished while it was only shown: refreshing says it cannot be opened.
    m_doc->RequestEdit(FALSE); // saved: nothing to ask
    EXPECT_EQ(glimmora::automation::PendingMessageBoxResponders(), 0u);
    unlink(path.c_str());
    glimmora::automation::ClearShownMessageBoxes();
    bool emptyAtMessage = false;
    glimmora::automation::PushMessageBoxResponder(
        [&](const glimmora::automation::MessageBoxRecord&) {
            emptyAtMessage = m_view->GetDisplayBitmap() == nullptr;
            return IDCANCEL;
        });
    ::SetFocus(m_view->m_hWnd);
    ASSERT_TRUE(glimmora::automation::PressKeys(m_view->m_hWnd, 0, VK_F5));
    ASSERT_TRUE(Pump([] { return !glimmora::automation::ShownMessageBoxes().empty(); }));
    const auto refreshed = glimmora::automation::ShownMessageBoxes();
    EXPECT_EQ(refreshed[0].text, "Unable to open " + path + "!");
    EXPECT_TRUE(emptyAtMessage);
    // Cancel closes the window.
    EXPECT_TRUE(Pump([&] { return !IsWindow(m_frame); }));
}

// Another program rewrites the shown file: the view keeps the picture it has (never a half-read
// one) until it is told, by a broadcast naming the file or by Refresh, and then shows the new
// one; an edited picture is reloaded only when the user lets the edits go.
TEST_F(ImageWindowTest, AFileChangedWhileShownIsReloadedWhenToldAndKeepsTheEdits)
{
    const std::string path = HomePath("changing.png");
    WritePicture(path, 48, 36);
    OpenWindow();
    Show(path);
    // A pixel off the pictures' white diagonal, in their top-left quarter.
    const COLORREF before = ShownPixel(1, 8);
    auto rewrite = [&](LONG width, LONG height, COLORREF topLeft) {
        // Written beside and renamed over, as a careful program does.
        const std::string temp = HomePath("changing.tmp.png");
        WritePicture(temp, width, height, KIT_FMT_PNG, 0, topLeft);
        ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
    };
    auto broadcast = [&](DWORD code, const std::string& file) {
        auto* record = new BroadcastRecord;
        if (!file.empty())
            record->strings.Add(file.c_str());
        ASSERT_TRUE(PostBroadcast(code, nullptr, record));
        Pump([] { return false; }, 60);
        ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    };
    auto shownSize = [&] {
        const KitBitmap* b = m_view->GetDisplayBitmap();
        return b ? SIZE { b->Width, b->Height } : SIZE {};
    };

    rewrite(64, 20, RGB(10, 90, 250));
    // Nothing told yet, or told about another file: the picture shown stays whole.
    broadcast(kBroadcastFileChanged, HomePath("other.png"));
    EXPECT_EQ(shownSize().cx, 48);
    EXPECT_EQ(shownSize().cy, 36);
    EXPECT_EQ(ShownPixel(1, 8), before);
    // Told about this file: the new picture is shown.
    broadcast(kBroadcastFileChanged, path);
    EXPECT_EQ(shownSize().cx, 64);
    EXPECT_EQ(shownSize().cy, 20);
    EXPECT_EQ(ShownPixel(1, 8), RGB(10, 90, 250));
    // Refresh (F5) reloads as well.
    rewrite(30, 40, RGB(250, 250, 0));
    Press(0, VK_F5);
    EXPECT_EQ(shownSize().cx, 30);
    EXPECT_EQ(ShownPixel(1, 8), RGB(250, 250, 0));

    // Edited, then changed outside: the user is asked first; Cancel keeps the edits and history.
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    const COLORREF edited = ShownPixel(1, 8);
    rewrite(50, 50, RGB(0, 200, 100));
    glimmora::automation::ClearShownMessageBoxes();
    glimmora::automation::PushMessageBoxAnswer(IDCANCEL);
    broadcast(kBroadcastRefresh, "");
    const auto asked = glimmora::automation::ShownMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "The image has been changed. Do you want to save the changes?");
    EXPECT_TRUE(m_view->IsModified());
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo (Invert)\tCtrl+Z");
    EXPECT_EQ(ShownPixel(1, 8), edited);
    EXPECT_EQ(shownSize().cx, 30);
    // No: the edits are let go and the file's new picture is shown.
    glimmora::automation::PushMessageBoxAnswer(IDNO);
    broadcast(kBroadcastFileChanged, path);
    EXPECT_EQ(shownSize().cx, 50);
    EXPECT_EQ(ShownPixel(1, 8), RGB(0, 200, 100));
    EXPECT_FALSE(m_view->IsModified());
}

// The disk fills while the edited picture is written: the file is as it was, nothing is left
// beside it, the user is told, and the edits can still be undone or saved later.
TEST_F(ImageWindowTest, AFullDiskKeepsTheOriginalAndTheEdits)
{
    const std::string path = HomePath("full/kept.png");
    mkdir(HomePath("full").c_str(), 0755);
    WritePicture(path, 64, 48);
    const std::string originalBytes = ReadFileBytes(path);
    OpenWindow();
    Show(path);
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    const COLORREF edited = ShownPixel(3, 3);

    for (const std::string& target : { path, HomePath("full/copy.png") }) {
        glimmora::automation::ClearShownMessageBoxes();
        glimmora::automation::PushMessageBoxAnswer(IDOK);
        {
            glimmora::os::ScopedFailure full(glimmora::os::Call::Write, 1, ENOSPC, 0);
            EXPECT_FALSE(m_view->SaveEdited(target.c_str())) << target;
        }
        const auto boxes = glimmora::automation::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << target;
        EXPECT_NE(boxes[0].text.find(target), std::string::npos) << boxes[0].text;
        EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
        EXPECT_EQ(ReadFileBytes(path), originalBytes) << target;
        // Nothing half-written left in the folder.
        std::vector<std::string> names;
        if (DIR* dir = opendir(HomePath("full").c_str())) {
            while (dirent* e = readdir(dir))
                if (e->d_name[0] != '.')
                    names.emplace_back(e->d_name);
            closedir(dir);
        }
        EXPECT_EQ(names, std::vector<std::string> { "kept.png" }) << target;
        EXPECT_TRUE(m_view->IsModified());
        EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo (Invert)\tCtrl+Z");
        EXPECT_EQ(ShownPixel(3, 3), edited);
        EXPECT_EQ(std::string(m_view->GetShownPath()), path);
    }
    // Room again: the same edits save.
    ASSERT_TRUE(m_view->SaveEdited(path.c_str()));
    KitBitmap reread {};
    ASSERT_EQ(KitLoadBitmap(path.c_str(), &reread, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_EQ(KitGetPixelColor(&reread, 3, 3), edited);
    KitFreeBitmap(&reread);
}

TEST_F(ImageWindowTest, EffectsAdjustTheShownPictureUntilCancelled)
{
    const std::string path = HomePath("effects.png");
    WritePicture(path, 80, 60);
    OpenWindow();
    Show(path);
    const COLORREF plain = ShownPixel(30, 5);
    auto moveSlider = [](HWND dialog, WORD id, int position) {
        HWND track = glimmora::automation::FindWindowByControlId(dialog, id);
        ::SendMessage(track, TBM_SETPOS, TRUE, position);
        ::SendMessage(::GetParent(track), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position),
            reinterpret_cast<LPARAM>(track));
    };
    auto text = [](HWND dialog, WORD id) {
        return glimmora::automation::WindowText(
            glimmora::automation::FindWindowByControlId(dialog, id));
    };
    // Without Auto apply the picture changes on Apply; Cancel brings it back.
    COLORREF applied = 0;
    COLORREF beforeApply = 0;
    std::string brightness, hue;
    glimmora::automation::PushDialogResponder([&](HWND dialog) {
        EXPECT_EQ(glimmora::automation::WindowText(dialog), "Image effects");
        moveSlider(dialog, IDC_EFFECTS_BRIGHTNESS, 1500);
        brightness = text(dialog, IDC_EFFECTS_BRIGHTNESS_LABEL);
        moveSlider(dialog, IDC_EFFECTS_HUE, 90);
        hue = text(dialog, IDC_EFFECTS_HUE_LABEL);
        beforeApply = ShownPixel(30, 5);
        glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, 0x3021));
        Pump([] { return false; }, 30);
        applied = ShownPixel(30, 5);
        glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, IDCANCEL));
    });
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_EFFECTS, 0);
    EXPECT_EQ(brightness, "50.0%");
    EXPECT_EQ(hue, "-90\xC2\xB0");
    EXPECT_EQ(beforeApply, plain);
    EXPECT_NE(applied, plain);
    EXPECT_EQ(ShownPixel(30, 5), plain);

    // With Auto apply every move shows at once; OK keeps the adjustments as the item's.
    glimmora::automation::PushDialogResponder([&](HWND dialog) {
        glimmora::automation::Click(
            glimmora::automation::FindWindowByControlId(dialog, IDC_EFFECTS_AUTO_APPLY));
        Pump([] { return false; }, 20);
        moveSlider(dialog, IDC_EFFECTS_BRIGHTNESS, 500);
        applied = ShownPixel(30, 5);
        glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, IDOK));
    });
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_EFFECTS, 0);
    EXPECT_NE(applied, plain);
    EXPECT_EQ(ShownPixel(30, 5), applied);
    EXPECT_EQ(ReadSettingDword("EffectsPage", "AutoApply", 0), 1u);
}

// A double-click runs the action the options chose for the image window.
TEST_F(ImageWindowTest, DoubleClickRunsTheConfiguredAction)
{
    const std::string path = HomePath("double.png");
    WritePicture(path, 80, 60);
    OpenWindow();
    Show(path);
    auto doubleClick = [&] {
        ASSERT_TRUE(glimmora::automation::DoubleClick(m_view->m_hWnd));
        Pump([] { return false; }, 30);
    };

    // Open (never offered here: the window shows the image already) and codes that stand for
    // nothing change nothing.
    for (DWORD action : { kActionOpen, DWORD(42) }) {
        SetDefaultAction(kActionContextImageFrame, action);
        glimmora::automation::ClearPlayedBeeps();
        doubleClick();
        EXPECT_FALSE(m_view->IsEditMode()) << action;
        EXPECT_TRUE(IsWindow(m_frame)) << action;
        EXPECT_TRUE(glimmora::automation::PlayedBeeps().empty()) << action;
    }

    // Effects: the sheet opens on the shown picture.
    SetDefaultAction(kActionContextImageFrame, kActionEffects);
    std::string sheet;
    glimmora::automation::PushDialogResponder([&](HWND dialog) {
        sheet = glimmora::automation::WindowText(dialog);
        glimmora::automation::Click(glimmora::automation::FindWindowByControlId(dialog, IDCANCEL));
    });
    doubleClick();
    EXPECT_FALSE(sheet.empty()) << "the Effects sheet did not open";

    // Edit: the editor starts; a double-click in the editor only beeps.
    SetDefaultAction(kActionContextImageFrame, kActionEdit);
    doubleClick();
    ASSERT_TRUE(m_view->IsEditMode());
    glimmora::automation::ClearPlayedBeeps();
    doubleClick();
    EXPECT_TRUE(m_view->IsEditMode());
    EXPECT_EQ(glimmora::automation::PlayedBeeps().size(), 1u);
    m_doc->RequestEdit(FALSE);
    ASSERT_FALSE(m_view->IsEditMode());

    // Close: the window closes.
    SetDefaultAction(kActionContextImageFrame, kActionClose);
    doubleClick();
    EXPECT_TRUE(Pump([&] { return !IsWindow(m_frame); }));
}

TEST(EffectsSheet, LabelsAndPlacement)
{
    EXPECT_EQ(std::string(FormatEffectsLabel(0, 1500)), "50.0%");
    EXPECT_EQ(std::string(FormatEffectsLabel(2, 0)), "-100.0%");
    EXPECT_EQ(std::string(FormatEffectsLabel(3, 90)), "-90\xC2\xB0");
    const RECT work { 0, 0, 1000, 800 };
    struct Case {
        RECT anchor;
        LONG x;
    };
    const Case cases[] = {
        { { 100, 50, 400, 300 }, 402 }, // room on the right
        { { 500, 50, 900, 300 }, 198 }, // room on the left
        { { 100, 50, 850, 300 }, 700 }, // neither: the side with more room, right
        { { 250, 50, 990, 300 }, 0 }, // neither: more room left
    };
    for (const Case& c : cases) {
        const POINT at = PlaceEffectsSheet(c.anchor, work, 300);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.anchor.top + 2);
    }
}

TEST_F(ImageWindowTest, TheTargetingPadShowsAndScrollsTheVisiblePart)
{
    const std::string path = HomePath("wide-pad.png");
    WritePicture(path, 800, 400);
    OpenWindow();
    Show(path);
    Resize(360, 280);
    m_view->SetDisplayMode(kDisplayActualSize);
    m_view->ScrollToPosition(POINT { 0, 0 });
    ASSERT_TRUE(MenuItemEnabled(ID_VIEW_TARGET_PAD));
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_TARGET_PAD, 0);
    CTargetWnd* pad = m_view->GetTargetPad();
    ASSERT_NE(pad, nullptr);
    HWND padWindow = pad->m_hWnd;
    RECT client {};
    ::GetClientRect(padWindow, &client);
    EXPECT_EQ(client.right, 100); // twice as wide as high
    EXPECT_EQ(client.bottom, 50);
    EXPECT_EQ(glimmora::automation::WindowText(padWindow), "Targeting pad");
    const SIZE view = Client();
    const RECT r = pad->GetViewRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, MulDiv(view.cx, 100, 800));
    EXPECT_EQ(r.bottom, MulDiv(view.cy, 50, 400));

    // Dragging the rectangle scrolls the view with it; it cannot leave the pad.
    ::SendMessage(padWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ASSERT_TRUE(pad->IsTracking());
    ::SendMessage(padWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(22, 7));
    EXPECT_EQ(m_view->GetScrollPosition().x, MulDiv(20, 800, 100));
    EXPECT_EQ(m_view->GetScrollPosition().y, MulDiv(5, 400, 50));
    ::SendMessage(padWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 300));
    EXPECT_EQ(pad->GetViewRect().right, 100);
    EXPECT_LE(pad->GetViewRect().bottom, 50);
    ::SendMessage(padWindow, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
    EXPECT_FALSE(pad->IsTracking());
    EXPECT_TRUE(IsWindow(padWindow)) << "the lasting pad stays";

    // An open pad popped up for one drag returns to its place afterwards.
    RECT place {};
    ::GetWindowRect(padWindow, &place);
    m_view->PopUpTargetPad();
    ::SendMessage(padWindow, WM_LBUTTONUP, 0, 0);
    RECT after {};
    ::GetWindowRect(padWindow, &after);
    EXPECT_TRUE(EqualRect(&place, &after));

    // The command closes it again; a pad made for one drag closes after it.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_TARGET_PAD, 0);
    EXPECT_EQ(m_view->GetTargetPad(), nullptr);
    EXPECT_FALSE(IsWindow(padWindow));
    m_view->PopUpTargetPad();
    ASSERT_NE(m_view->GetTargetPad(), nullptr);
    ::SendMessage(m_view->GetTargetPad()->m_hWnd, WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(Pump([&] { return m_view->GetTargetPad() == nullptr; }));
    // A display mode closes it.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_TARGET_PAD, 0);
    ASSERT_NE(m_view->GetTargetPad(), nullptr);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_BEST_FIT, 0);
    EXPECT_EQ(m_view->GetTargetPad(), nullptr);
}

TEST(TargetingPad, MapsTheViewOntoThePad)
{
    struct Case {
        SIZE zoomed, pad;
        POINT scroll;
        SIZE client;
        RECT expected;
    };
    const Case cases[] = {
        // MulDiv rounds to the nearest pixel.
        { { 800, 400 }, { 100, 50 }, { 0, 0 }, { 200, 100 }, { 0, 0, 25, 13 } },
        { { 800, 400 }, { 100, 50 }, { 400, 200 }, { 200, 100 }, { 50, 25, 75, 38 } },
        // The whole picture on show: the rectangle covers the pad or more.
        { { 300, 200 }, { 100, 66 }, { 0, 0 }, { 360, 250 }, { 0, 0, 120, 83 } },
        { { 0, 0 }, { 100, 100 }, { 0, 0 }, { 200, 100 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        const RECT r = CTargetWnd::MapViewRect(c.zoomed, c.pad, c.scroll, c.client);
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST_F(ImageWindowTest, TheMagnifierFollowsTheFrameCursorAtItsZoom)
{
    CZoomFrame* zoom = ShowZoomFrame(FALSE);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(ShowZoomFrame(FALSE), zoom) << "one magnifier per process";
    HWND window = zoom->m_hWnd;
    EXPECT_EQ(glimmora::automation::WindowText(window), "Glimmora Zoom ");
    // First start: a square of a sixth of the screen's width in the bottom-right corner, or
    // wider where the title needs it.
    RECT placed {};
    ::GetWindowRect(window, &placed);
    RECT work {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(placed.right - placed.left, GetSystemMetrics(SM_CXSCREEN) / 6);
    EXPECT_EQ(placed.bottom - placed.top, placed.right - placed.left);
    EXPECT_LE(placed.right, work.right);
    EXPECT_LE(placed.bottom, work.bottom);
    EXPECT_TRUE(zoom->IsOnTop());

    // A picture area of 200 x 160 at zoom 4 shows 50 x 40 pixels of the screen.
    const RECT area = zoom->PictureArea();
    ::MoveWindow(window, placed.left, placed.top,
        placed.right - placed.left + 200 - (area.right - area.left),
        placed.bottom - placed.top + 160 - (area.bottom - area.top), TRUE);
    ASSERT_EQ(zoom->GetZoom(), 4);
    RECT capture = zoom->CaptureRect();
    EXPECT_EQ(capture.right - capture.left, 50);
    EXPECT_EQ(capture.bottom - capture.top, 40);
    // The slider sets the zoom.
    HWND slider = glimmora::automation::FindWindowByControlId(window, 1338);
    ASSERT_NE(slider, nullptr);
    ::SendMessage(slider, TBM_SETPOS, TRUE, 8);
    ::SendMessage(
        window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 8), reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(zoom->GetZoom(), 8);
    capture = zoom->CaptureRect();
    EXPECT_EQ(capture.right - capture.left, 25);

    // Dragging moves the captured part with the pointer; Escape ends the drag there.
    ::SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_TRUE(zoom->IsTracking());
    POINT at { 100, 100 };
    ::ScreenToClient(window, &at);
    ::SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(zoom->GetOrigin().x, 100 - 25 / 2);
    EXPECT_EQ(zoom->GetOrigin().y, 100 - 20 / 2);
    ::SendMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(zoom->IsTracking());
    EXPECT_EQ(zoom->GetOrigin().x, 100 - 25 / 2);
    // A press soon after the last one reaches the window as a double-click: it drags as well.
    ::SendMessage(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(zoom->IsTracking());
    ::SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(zoom->IsTracking());

    // Copy puts the enlarged picture on the clipboard; Always on Top switches.
    ::SendMessage(window, WM_COMMAND, ID_VIEW_COPY, 0);
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    CloseClipboard();
    ::SendMessage(window, WM_COMMAND, 32828, 0);
    EXPECT_FALSE(zoom->IsOnTop());

    // Closed, it keeps its zoom, place and on-top state for the next time.
    CloseZoomFrame();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetZoomFrame(), nullptr);
    EXPECT_EQ(ReadSettingDword("Zoom", "Zoom", 0), 8u);
    EXPECT_EQ(ReadSettingDword("Zoom", "OnTop", 1), 0u);
    EXPECT_EQ(static_cast<LONG>(ReadSettingDword("Zoom", "PosX", 0)), 100 - 25 / 2);
    zoom = ShowZoomFrame(TRUE);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetZoom(), 8);
    CloseZoomFrame();
}

// The zoom slider sits in a band of the rebar: however it is moved (a click on its track,
// a key, a drag of its thumb), the power, the band's label and the captured part follow.
TEST_F(ImageWindowTest, EveryWayOfMovingTheMagnifiersSliderChangesItsPower)
{
    CZoomFrame* zoom = ShowZoomFrame(FALSE);
    ASSERT_NE(zoom, nullptr);
    const HWND window = zoom->m_hWnd;
    const HWND slider = glimmora::automation::FindWindowByControlId(window, 1338);
    ASSERT_NE(slider, nullptr);
    const HWND rebar = ::GetParent(slider);
    auto label = [&] {
        char text[16] = {};
        REBARBANDINFO band {};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_TEXT;
        band.lpText = text;
        band.cch = sizeof text;
        ::SendMessage(rebar, RB_GETBANDINFO, 0, reinterpret_cast<LPARAM>(&band));
        return std::string(text);
    };
    auto thumbMiddle = [&] {
        RECT thumb {};
        ::SendMessage(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        return POINT { (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2 };
    };
    ASSERT_EQ(zoom->GetZoom(), 4);
    ASSERT_EQ(label(), "4x");
    RECT client {};
    ::GetClientRect(slider, &client);
    struct Move {
        const char* how;
        std::function<void()> move;
    };
    const Move kMoves[] = {
        { "a click on the track right of the thumb",
            [&] { glimmora::automation::ClickAt(slider, client.right - 3, client.bottom / 2); } },
        { "the Left key", [&] { glimmora::automation::PressKey(slider, VK_LEFT); } },
        { "a drag of the thumb to the left end",
            [&] {
                const POINT from = thumbMiddle();
                ::PostMessage(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
                ::PostMessage(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, from.y));
                ::PostMessage(slider, WM_LBUTTONUP, 0, MAKELPARAM(0, from.y));
            } },
    };
    for (const Move& m : kMoves) {
        SCOPED_TRACE(m.how);
        const int before = zoom->GetZoom();
        m.move();
        const bool moved = PumpUntil([&] {
            return ::SendMessage(slider, TBM_GETPOS, 0, 0) != before && zoom->GetZoom() != before;
        });
        EXPECT_TRUE(moved) << "the thumb at " << ::SendMessage(slider, TBM_GETPOS, 0, 0)
                           << ", the power " << zoom->GetZoom();
        EXPECT_EQ(zoom->GetZoom(), ::SendMessage(slider, TBM_GETPOS, 0, 0));
        EXPECT_EQ(label(), std::to_string(zoom->GetZoom()) + "x");
        const RECT area = zoom->PictureArea();
        const RECT capture = zoom->CaptureRect();
        EXPECT_EQ(capture.right - capture.left, (area.right - area.left) / zoom->GetZoom());
    }
    EXPECT_EQ(zoom->GetZoom(), 1);
    CloseZoomFrame();
}

TEST_F(ImageWindowTest, PagesAreAddedDeletedMovedAndReplaced)
{
    mkdir(HomePath("book").c_str(), 0755);
    const std::string tiff = HomePath("book/pages.tif");
    WritePicture(tiff, 40, 30, KIT_FMT_TIF, 0, RGB(200, 40, 40));
    WritePicture(tiff, 40, 30, KIT_FMT_TIF, KIT_SAVE_APPEND, RGB(10, 20, 30));
    const std::string extra = HomePath("book/extra.png");
    WritePicture(extra, 40, 30, KIT_FMT_PNG, 0, RGB(90, 90, 250));
    OpenWindow();
    Show(tiff);
    auto pageCount = [&] {
        KitFileInfo info {};
        KitFileInformation(tiff.c_str(), &info, nullptr);
        return info.TotalPages;
    };
    auto chooseExtra = [&] {
        glimmora::automation::PushDialogResponder([&](HWND chooser) {
            glimmora::automation::SetText(GetDlgItem(chooser, edt1), "extra.png");
            glimmora::automation::Click(GetDlgItem(chooser, IDOK));
            Pump([] { return false; }, 30);
        });
    };
    auto run = [&](UINT command) {
        ASSERT_TRUE(MenuItemEnabled(command)) << command;
        ::SendMessage(m_view->m_hWnd, WM_COMMAND, command, 0);
        ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    };
    // Append: the new last page is shown.
    chooseExtra();
    run(ID_PAGE_APPEND);
    EXPECT_EQ(pageCount(), 3);
    EXPECT_EQ(m_view->GetCurrentPage(), 3);
    EXPECT_EQ(ShownPixel(1, 1), RGB(90, 90, 250));
    // Delete, confirmed: the page before it is shown.
    glimmora::automation::PushMessageBoxAnswer(IDYES);
    run(ID_PAGE_DELETE);
    EXPECT_EQ(pageCount(), 2);
    EXPECT_EQ(m_view->GetCurrentPage(), 2);
    // Move page 2 backward: it becomes page 1 and stays shown.
    run(ID_PAGE_BACKWARD);
    EXPECT_EQ(m_view->GetCurrentPage(), 1);
    EXPECT_EQ(ShownPixel(1, 1), RGB(10, 20, 30));
    // Replace page 1.
    chooseExtra();
    run(ID_PAGE_REPLACE);
    EXPECT_EQ(pageCount(), 2);
    EXPECT_EQ(ShownPixel(1, 1), RGB(90, 90, 250));
    // A single-page file has no pages to edit.
    Show(extra);
    EXPECT_FALSE(MenuItemEnabled(ID_PAGE_DELETE));
    EXPECT_FALSE(MenuItemEnabled(ID_PAGE_INSERT));
}

TEST_F(ImageWindowTest, SaveAsInTheEditorWritesTheEditedPictureUnderTheChosenName)
{
    const std::string path = HomePath("saveas.png");
    WritePicture(path, 48, 36);
    const std::string original = ReadFileBytes(path);
    OpenWindow();
    Show(path);
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->ApplyImageFunction(kInvert));
    const COLORREF edited = ShownPixel(30, 3);
    std::string title;
    glimmora::automation::PushDialogResponder([&](HWND chooser) {
        title = glimmora::automation::WindowText(chooser);
        glimmora::automation::SetText(GetDlgItem(chooser, edt1), "saveas-copy.png");
        glimmora::automation::Click(GetDlgItem(chooser, IDOK));
        Pump([] { return false; }, 30);
    });
    ASSERT_TRUE(MenuItemEnabled(ID_VIEW_SAVE_AS));
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_SAVE_AS, 0);
    EXPECT_EQ(title, "Save image file");
    const std::string copy = HomePath("saveas-copy.png");
    KitBitmap reread {};
    ASSERT_EQ(KitLoadBitmap(copy.c_str(), &reread, 24, KIT_ORDER_BGR), KIT_SUCCESS);
    EXPECT_EQ(KitGetPixelColor(&reread, 3, 30), edited);
    KitFreeBitmap(&reread);
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(std::string(m_view->GetShownPath()), copy);
    EXPECT_FALSE(m_view->IsModified());
    EXPECT_TRUE(m_view->IsEditMode());
}

// File > Save As of a picture of several pages, shown at its second page, offers to save all
// its pages and writes each of them, the shown one as shown.
TEST_F(ImageWindowTest, SaveAsOfAPictureOfSeveralPagesSavesThemAll)
{
    mkdir(HomePath("scans").c_str(), 0755);
    const std::string tiff = HomePath("scans/letter.tif");
    const COLORREF colours[] = { RGB(200, 40, 40), RGB(10, 20, 30), RGB(40, 200, 90) };
    for (int i = 0; i < 3; ++i)
        WritePicture(tiff, 40, 30, KIT_FMT_TIF, i ? KIT_SAVE_APPEND : 0, colours[i]);
    OpenWindow();
    Show(tiff);
    ::SendMessage(m_frame, WM_COMMAND, ID_VIEW_NEXT_PAGE, 0);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    ASSERT_EQ(m_view->GetCurrentPage(), 2);
    std::string allPages;
    BOOL ticked = FALSE;
    glimmora::automation::PushDialogResponder([&](HWND chooser) {
        HWND box = glimmora::automation::FindWindowByControlId(chooser, IDC_SAVE_ALL_PAGES);
        allPages = glimmora::automation::WindowText(box);
        ticked = ::SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
        glimmora::automation::SetText(GetDlgItem(chooser, edt1), "copy.tif");
        glimmora::automation::Click(GetDlgItem(chooser, IDOK));
        Pump([] { return false; }, 30);
    });
    ASSERT_TRUE(MenuItemEnabled(ID_VIEW_SAVE_AS));
    ::SendMessage(m_frame, WM_COMMAND, ID_VIEW_SAVE_AS, 0);
    EXPECT_EQ(allPages, "Save all pages (3)");
    EXPECT_TRUE(ticked);
    const std::string copy = HomePath("scans/copy.tif");
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(copy.c_str(), &info, nullptr), KIT_SUCCESS);
    ASSERT_EQ(info.TotalPages, 3);
    for (int page = 1; page <= 3; ++page) {
        KitBitmapPtr read = LoadImageFilePage(copy.c_str(), page, nullptr);
        ASSERT_NE(read, nullptr) << page;
        EXPECT_EQ(KitGetPixelColor(read.Get(), 2, 2), colours[page - 1]) << page;
    }
    // The saved file opens in a window of its own.
    ASSERT_TRUE(Pump([&] { return IsDocumentOpen(kOpenKindImage, copy.c_str()) != FALSE; }));
    HWND opened = ActivateOpenDocument(kOpenKindImage, copy.c_str());
    UnlockOpenDocuments();
    ASSERT_NE(opened, nullptr);
    ::PostMessage(opened, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Pump([&] { return !IsWindow(opened); }));
    EXPECT_TRUE(Pump([&] { return !IsDocumentOpen(kOpenKindImage, copy.c_str()); }));
}

TEST_F(ImageWindowTest, TheImageThreadOpensTheRealImageWindow)
{
    const std::string path = HomePath("threaded.png");
    WritePicture(path, 120, 90);
    ASSERT_TRUE(m_master && m_master->IsRunning());
    CImageThread::Start(path.c_str(), nullptr, 0, FALSE);
    ASSERT_TRUE(Pump([&] { return IsDocumentOpen(kOpenKindImage, path.c_str()) != FALSE; }));
    HWND frame = ActivateOpenDocument(kOpenKindImage, path.c_str());
    UnlockOpenDocuments();
    ASSERT_NE(frame, nullptr);
    // The image window's own frame: its menu bar, Image bar and status bar.
    EXPECT_NE(GetMenu(frame), nullptr);
    EXPECT_NE(glimmora::automation::FindWindowByControlId(frame, 59393), nullptr);
    EXPECT_NE(glimmora::automation::FindWindowByControlId(frame, 59396), nullptr);
    ::PostMessage(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Pump([&] { return !IsWindow(frame); }));
    EXPECT_TRUE(Pump([&] { return !IsDocumentOpen(kOpenKindImage, path.c_str()); }));
}

// A drag on the view as the mouse gives it: press, moves, release.
void DragOnView(HWND view, POINT from, POINT to, UINT keys = 0)
{
    ::SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(from.x, from.y));
    const POINT middle { (from.x + to.x) / 2, (from.y + to.y) / 2 };
    ::SendMessage(view, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(middle.x, middle.y));
    ::SendMessage(view, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(to.x, to.y));
    ::SendMessage(view, WM_LBUTTONUP, keys, MAKELPARAM(to.x, to.y));
}

std::string ImageWindowShowRect(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

TEST_F(ImageWindowTest, DrawsMovesAndResizesASelectionThatFunctionsKeepTo)
{
    const POINT at = ShowAtActualSize("select.png");
    ASSERT_TRUE(glimmora::automation::ChooseMenuCommand(m_frame, ID_VIEW_EDIT_MODE));
    Pump([] { return false; }, 30);
    ASSERT_TRUE(m_view->IsEditMode());
    EXPECT_EQ(m_view->GetSelectionMode(), kSelectRectangle);
    EXPECT_FALSE(MenuItemEnabled(ID_SELECT_CUT)) << "nothing is selected yet";

    // Drawn with the mouse: the selection is in picture pixels, the handles around it.
    DragOnView(m_view->m_hWnd, POINT { at.x + 20, at.y + 30 }, POINT { at.x + 110, at.y + 90 });
    RECT selected {};
    ASSERT_TRUE(m_view->GetSelection()->GetSingleRectangle(&selected));
    EXPECT_EQ(ImageWindowShowRect(selected), "20,30,110,90");
    DWORD zone = 99;
    ASSERT_TRUE(m_view->GetHotZones()->GetCurrentZone(&zone));
    EXPECT_EQ(zone, 0u);
    EXPECT_EQ(ImageWindowShowRect(m_view->GetHotZones()->GetTracker().m_rect),
        ImageWindowShowRect(RECT { at.x + 20, at.y + 30, at.x + 110, at.y + 90 }));
    EXPECT_TRUE(MenuItemEnabled(ID_SELECT_CUT));

    // The body moves it, the bottom-right handle resizes it, never past the picture.
    DragOnView(m_view->m_hWnd, POINT { at.x + 60, at.y + 60 }, POINT { at.x + 70, at.y + 65 });
    ASSERT_TRUE(m_view->GetSelection()->GetSingleRectangle(&selected));
    EXPECT_EQ(ImageWindowShowRect(selected), "30,35,120,95");
    DragOnView(m_view->m_hWnd, POINT { at.x + 120, at.y + 95 }, POINT { at.x + 400, at.y + 400 });
    ASSERT_TRUE(m_view->GetSelection()->GetSingleRectangle(&selected));
    EXPECT_EQ(ImageWindowShowRect(selected), "30,35,200,150");
    DragOnView(m_view->m_hWnd, POINT { at.x + 200, at.y + 150 }, POINT { at.x + 150, at.y + 120 });
    ASSERT_TRUE(m_view->GetSelection()->GetSingleRectangle(&selected));
    EXPECT_EQ(ImageWindowShowRect(selected), "30,35,150,120");

    // Shown with its outline and handles.
    ::UpdateWindow(m_frame);
    Pump([] { return false; }, 50);
    const std::string shot = HomePath("image_window_selection.png");
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(m_view->m_hWnd, shot));
    if (const char* keep = std::getenv("GLIMMORA_KEEP_IMAGE_WINDOW_PNG"))
        glimmora::display::LoadPng(shot)->SavePng(
            std::string(keep) + "/image_window_selection.png");
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    int outline = 0;
    for (LONG x = at.x + 40; x < at.x + 140; ++x) {
        const auto c = picture->Pixel(x, at.y + 35) & 0xFFFFFF;
        outline += c == 0 || c == 0xFFFFFF;
    }
    EXPECT_GT(outline, 80) << "the top edge of the selection is outlined";

    // Invert changes the selected pixels only.
    KitBitmap before {};
    ASSERT_EQ(KitCopyBitmap(&before, m_view->GetDisplayBitmap()), KIT_SUCCESS);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, 36485, 0);
    for (const POINT p : { POINT { 30, 35 }, POINT { 149, 119 }, POINT { 90, 80 } }) {
        const COLORREF was = KitGetPixelColor(&before, p.y, p.x);
        EXPECT_EQ(ShownPixel(p.x, p.y),
            RGB(255 - GetRValue(was), 255 - GetGValue(was), 255 - GetBValue(was)))
            << p.x << "," << p.y;
    }
    for (const POINT p : { POINT { 29, 35 }, POINT { 150, 119 }, POINT { 90, 34 }, POINT { 5, 5 } })
        EXPECT_EQ(ShownPixel(p.x, p.y), KitGetPixelColor(&before, p.y, p.x)) << p.x << "," << p.y;

    // An ellipse: its box's corners stay out.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_SELECT_ELLIPSE, 0);
    EXPECT_EQ(m_view->GetSelection()->GetShapeCount(), 0) << "a new mode starts afresh";
    DragOnView(m_view->m_hWnd, POINT { at.x + 40, at.y + 40 }, POINT { at.x + 140, at.y + 120 });
    CBitmapRegion region;
    ASSERT_EQ(m_view->GetSelection()->AddToBitmap(m_view->GetDisplayBitmap(), &region), S_OK);
    EXPECT_TRUE(region.Contains(90, 80));
    EXPECT_FALSE(region.Contains(41, 41));

    // A click on the picture away from the handles drops the selection.
    ::SendMessage(m_view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x + 5, at.y + 140));
    ::SendMessage(m_view->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 5, at.y + 140));
    EXPECT_EQ(m_view->GetSelection()->GetShapeCount(), 0);

    // Select All, Swap (nothing left) and a geometric function, which clears it.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_SELECT_ALL, 0);
    ASSERT_TRUE(m_view->GetSelection()->GetSingleRectangle(&selected));
    EXPECT_EQ(ImageWindowShowRect(selected), "0,0,200,150");
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_SELECT_SWAP, 0);
    EXPECT_EQ(m_view->GetSelection()->IsEmpty(m_view->GetDisplayBitmap()), 1);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_SELECT_ALL, 0);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, 36502, 0); // Rotate 180 degrees
    EXPECT_EQ(m_view->GetSelection()->GetShapeCount(), 0);
    EXPECT_TRUE(m_view->GetHotZones()->IsEmpty());

    // Cut fills the selection with the editor's background and is an undoable step.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_SELECT_RECTANGLE, 0);
    DragOnView(m_view->m_hWnd, POINT { at.x + 10, at.y + 10 }, POINT { at.x + 30, at.y + 20 });
    const COLORREF outside = ShownPixel(40, 40);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_SELECT_CUT, 0);
    EXPECT_EQ(ShownPixel(15, 15), RGB(0, 0, 0));
    EXPECT_EQ(ShownPixel(40, 40), outside);
    EXPECT_EQ(MenuText(ID_EDIT_UNDO_STEP), "Undo (Cut)\tCtrl+Z");

    // Leaving the editor takes the selection away.
    KitFreeBitmap(&before);
    glimmora::automation::PushMessageBoxAnswer(IDNO);
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_EDIT_MODE, 0);
    EXPECT_FALSE(m_view->IsEditMode());
    EXPECT_EQ(m_view->GetSelection(), nullptr);
    EXPECT_EQ(m_view->GetHotZones(), nullptr);
}

TEST_F(ImageWindowTest, TheSelectionIsKeptInPicturePixelsAtAnyZoom)
{
    ShowAtActualSize("zoomed_select.png");
    m_doc->RequestEdit(TRUE);
    ASSERT_TRUE(m_view->IsEditMode());
    m_view->SetZoomPercent(50, FALSE);
    const RECT image = m_view->GetClientImageRect();
    ASSERT_EQ(image.right - image.left, 100);
    // Each edge is rounded from its own side: 10 of 100 shown pixels are 20 of 200.
    DragOnView(m_view->m_hWnd, POINT { image.left + 10, image.top + 10 },
        POINT { image.left + 50, image.top + 40 });
    RECT selected {};
    ASSERT_TRUE(m_view->GetSelection()->GetSingleRectangle(&selected));
    EXPECT_EQ(ImageWindowShowRect(selected), "20,20,100,80");
    // Zoomed in, the handles go round the same pixels.
    m_view->SetZoomPercent(200, FALSE);
    ::UpdateWindow(m_view->m_hWnd);
    const RECT zoomed = m_view->GetClientImageRect();
    EXPECT_EQ(ImageWindowShowRect(m_view->GetHotZones()->GetTracker().m_rect),
        ImageWindowShowRect(
            RECT { zoomed.left + 40, zoomed.top + 40, zoomed.left + 200, zoomed.top + 160 }));
    EXPECT_EQ(ImageWindowShowRect(m_view->ClientToBitmap(m_view->BitmapToClient(selected))),
        ImageWindowShowRect(selected));
}

TEST_F(ImageWindowTest, AZoomRectangleIsDrawnWithCtrlAndZoomedToWithAClick)
{
    const POINT at = ShowAtActualSize("zoomrect.png");
    HWND view = m_view->m_hWnd;

    // Ctrl and a drag: the rectangle stays over the picture.
    auto rubberBand = [&](POINT from, POINT to, UINT keys) {
        ::PostMessage(view, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(to.x, to.y));
        ::PostMessage(view, WM_LBUTTONUP, keys, MAKELPARAM(to.x, to.y));
        ::SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(from.x, from.y));
    };
    rubberBand(POINT { at.x + 50, at.y + 40 }, POINT { at.x + 100, at.y + 70 }, MK_CONTROL);
    ASSERT_NE(m_view->GetZoomTracker(), nullptr);
    EXPECT_EQ(ImageWindowShowRect(m_view->GetZoomTracker()->m_rect),
        ImageWindowShowRect(RECT { at.x + 50, at.y + 40, at.x + 100, at.y + 70 }));
    EXPECT_EQ(m_view->GetZoomPercent(), 100);

    // A click outside it takes it away and changes nothing else.
    rubberBand(POINT { at.x + 10, at.y + 10 }, POINT { at.x + 10, at.y + 10 }, 0);
    EXPECT_EQ(m_view->GetZoomTracker(), nullptr);
    EXPECT_EQ(m_view->GetZoomPercent(), 100);

    // Drawn again backwards; a click inside zooms so that it fills the view.
    rubberBand(POINT { at.x + 100, at.y + 70 }, POINT { at.x + 50, at.y + 40 }, MK_CONTROL);
    ASSERT_NE(m_view->GetZoomTracker(), nullptr);
    rubberBand(POINT { at.x + 60, at.y + 50 }, POINT { at.x + 60, at.y + 50 }, 0);
    EXPECT_EQ(m_view->GetZoomTracker(), nullptr);
    const SIZE client = Client();
    const int expected = std::min(client.cx * 100 / 50, client.cy * 100 / 30);
    EXPECT_EQ(m_view->GetZoomPercent(), expected);
    EXPECT_EQ(m_view->GetDisplayMode(), kDisplayPercent);
    const POINT scrolled = m_view->GetScrollPosition();
    EXPECT_EQ(scrolled.x, std::min<LONG>(50 * expected / 100, ScrollRanges().cx - client.cx));
    EXPECT_EQ(scrolled.y, std::min<LONG>(40 * expected / 100, ScrollRanges().cy - client.cy));
    // The picture point at the rectangle's top left is at the view's top left.
    const COLORREF corner = ShownPixel(50, 40);
    ::UpdateWindow(m_frame);
    HDC dc = GetDC(view);
    EXPECT_EQ(GetPixel(dc, 1, 1), corner);
    ReleaseDC(view, dc);
}

} // namespace

// A movie with movies switched off is its shell icon; switched on it plays in the view's
// player control, which the window takes the size of, with Play starting it and stopping it
// back at the start, and the end of the movie rewinding it.
TEST_F(ImageWindowTest, MoviesPlayInTheViewOrShowTheirIconWhileDisabled)
{
    const std::string movie = HomePath("ball.mpg");
    if (!glimmora::test::CanEncodeOgg()
        || !glimmora::test::MakeOggMovie(movie, 20, 160, 120, "ball"))
        GTEST_SKIP() << "gst-launch-1.0 could not make the movie";
    glimmora::SetMediaAudioOutput("fakesink sync=true");
    const BOOL saved = g_DisableMovies;
    struct Restore {
        BOOL value;
        ~Restore() { g_DisableMovies = value; }
    } restore { saved };

    g_DisableMovies = TRUE;
    OpenWindow(420, 330);
    Show(movie);
    EXPECT_EQ(m_view->GetMoviePlayer(), nullptr);
    EXPECT_EQ(m_view->GetPlayerState(), 8u);
    EXPECT_EQ(std::string(m_view->GetShownPath()), movie);
    EXPECT_FALSE(MenuItemEnabled(ID_VIEW_PLAY));
    EXPECT_EQ(FindWindowEx(m_view->m_hWnd, nullptr, nullptr, nullptr), nullptr);
    Pump([] { return false; }, 200);
    if (const char* keep = std::getenv("GLIMMORA_KEEP_IMAGE_WINDOW_PNG"))
        glimmora::automation::SaveWindowPng(m_frame, std::string(keep) + "/movie-icon.png");
    {
        // The file's icon in the middle of the view: drawn (opaque, unlike the background),
        // nothing of it outside its 32 x 32 square.
        ::InvalidateRect(m_view->m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_view->m_hWnd);
        const std::string shot = HomePath("movie_icon.png");
        ASSERT_TRUE(glimmora::automation::SaveWindowPng(m_view->m_hWnd, shot));
        auto picture = glimmora::display::LoadPng(shot);
        ASSERT_NE(picture, nullptr);
        const int cx = picture->Width() / 2, cy = picture->Height() / 2;
        const auto background = picture->Pixel(2, 2) & 0xFFFFFF;
        int inside = 0, outside = 0;
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x) {
                const bool differs = (picture->Pixel(x, y) & 0xFFFFFF) != background;
                const bool near = std::abs(x - cx) <= 17 && std::abs(y - cy) <= 17;
                (near ? inside : outside) += differs;
            }
        EXPECT_GT(inside, 200) << "the movie's icon is drawn";
        EXPECT_EQ(outside, 0);
    }
    DestroyWindow(m_frame);
    Pump([] { return false; }, 50);
    // The movie's window is the thread's next loop: its paints and the player's timers come
    // only once the quit the first frame left is taken.
    glimmora::test::TakeQuit();

    g_DisableMovies = FALSE;
    OpenWindow(420, 330);
    Show(movie);
    CMediaPlayer2* player = m_view->GetMoviePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(Pump([&] { return m_view->GetPlayerState() == 0; }));
    RECT own {};
    player->GetWindowRect(&own);
    EXPECT_EQ(own.right - own.left, 160);
    EXPECT_EQ(own.bottom - own.top, 120);
    // Centred in the view, which the window sized to the movie (at least its smallest size).
    RECT client {};
    ::GetClientRect(m_view->m_hWnd, &client);
    EXPECT_GE(client.right, 160);
    EXPECT_GE(client.bottom, 120);
    POINT at { own.left, own.top };
    ::ScreenToClient(m_view->m_hWnd, &at);
    EXPECT_NEAR(at.x, (client.right - 160) / 2, 1);
    EXPECT_NEAR(at.y, (client.bottom - 120) / 2, 1);
    EXPECT_EQ(std::string(Frame()->GetStatusPaneText(7)), "100%");
    EXPECT_TRUE(MenuItemEnabled(ID_VIEW_PLAY));

    // Ctrl+M plays; the position moves on and the pictures change while it plays.
    Press(MOD_CONTROL, 'M');
    ASSERT_TRUE(Pump([&] { return m_view->GetPlayerState() == 2; }));
    UpdateMenus(GetMenu(m_frame));
    EXPECT_TRUE(GetMenuState(GetMenu(m_frame), ID_VIEW_PLAY, MF_BYCOMMAND) & MF_CHECKED);
    auto position = [&] {
        double seconds = -1;
        ViewHint hint { kHintMoviePosition, reinterpret_cast<DWORD_PTR>(&seconds) };
        m_doc->UpdateAllViews(nullptr, reinterpret_cast<LPARAM>(&hint), nullptr);
        return seconds;
    };
    ASSERT_TRUE(Pump([&] { return position() > 0.3; }));
    const std::string first = HomePath("movie-1.png");
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(m_view->m_hWnd, first));
    Pump([] { return false; }, 400);
    const std::string second = HomePath("movie-2.png");
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(m_view->m_hWnd, second));
    if (const char* keep = std::getenv("GLIMMORA_KEEP_IMAGE_WINDOW_PNG")) {
        glimmora::display::LoadPng(first)->SavePng(std::string(keep) + "/movie-1.png");
        glimmora::display::LoadPng(second)->SavePng(std::string(keep) + "/movie-2.png");
        glimmora::automation::SaveWindowPng(m_frame, std::string(keep) + "/movie-window.png");
    }
    auto a = glimmora::display::LoadPng(first);
    auto b = glimmora::display::LoadPng(second);
    ASSERT_TRUE(a && b);
    // The movie's black ground fills the player's place; the view's face is around it.
    auto color = [](std::uint32_t p) { return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255); };
    const COLORREF inside = color(a->Pixel(at.x + 3, at.y + 3));
    EXPECT_LT(GetRValue(inside) + GetGValue(inside) + GetBValue(inside), 60);
    if (at.x > 2)
        EXPECT_EQ(color(a->Pixel(at.x - 2, at.y + 60)), GetSysColor(COLOR_BTNFACE));
    int changed = 0;
    for (int y = at.y; y < at.y + 120; ++y)
        for (int x = at.x; x < at.x + 160; ++x)
            changed += a->Pixel(x, y) != b->Pixel(x, y);
    EXPECT_GT(changed, 50) << "the ball moved";

    // Play again stops it back at the start.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_PLAY, 0);
    ASSERT_TRUE(Pump([&] { return m_view->GetPlayerState() == 0; }));
    EXPECT_LT(position(), 0.05);
    // Played through, it ends stopped at the start.
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_PLAY, 0);
    ASSERT_TRUE(Pump([&] { return m_view->GetPlayerState() == 2; }));
    ASSERT_TRUE(Pump([&] { return m_view->GetPlayerState() == 0; }));
    EXPECT_LT(position(), 0.05);

    // Hiding the window closes the movie and showing it again opens it anew.
    ViewHint hide { kHintFilesBusy, 0 };
    m_doc->UpdateAllViews(nullptr, reinterpret_cast<LPARAM>(&hide), nullptr);
    EXPECT_EQ(m_view->GetMoviePlayer(), nullptr);
    EXPECT_EQ(m_view->GetPlayerState(), 8u);
    EXPECT_EQ(FindWindowEx(m_view->m_hWnd, nullptr, nullptr, nullptr), nullptr);
    ViewHint show { kHintFilesFree, 0 };
    m_doc->UpdateAllViews(nullptr, reinterpret_cast<LPARAM>(&show), nullptr);
    ASSERT_NE(m_view->GetMoviePlayer(), nullptr);

    // A picture shown next takes the player away.
    const std::string still = HomePath("still.png");
    WritePicture(still, 80, 60);
    Show(still);
    EXPECT_EQ(m_view->GetMoviePlayer(), nullptr);
    EXPECT_EQ(m_view->GetPlayerState(), 8u);
    EXPECT_EQ(FindWindowEx(m_view->m_hWnd, nullptr, nullptr, nullptr), nullptr);
    EXPECT_NE(m_view->GetDisplayBitmap(), nullptr);
}

// A file named as a movie that nothing can play, with movies switched on: the clear message
// and an empty view, no player left behind.
TEST_F(ImageWindowTest, AMovieThatCannotPlaySaysSo)
{
    const BOOL saved = g_DisableMovies;
    struct Restore {
        BOOL value;
        ~Restore() { g_DisableMovies = value; }
    } restore { saved };
    g_DisableMovies = FALSE;
    const std::string noise = HomePath("noise.mpg");
    WriteFileBytes(noise, std::string(4096, '\x5A'));
    OpenWindow();
    glimmora::automation::PushMessageBoxResponder(
        [](const glimmora::automation::MessageBoxRecord&) { return IDCANCEL; });
    m_doc->OpenImage(noise.c_str(), nullptr, FALSE);
    ASSERT_TRUE(Pump([&] { return !glimmora::automation::ShownMessageBoxes().empty(); }));
    EXPECT_EQ(glimmora::automation::ShownMessageBoxes()[0].text, "Unable to open " + noise + "!");
    EXPECT_EQ(m_view->GetMoviePlayer(), nullptr);
    EXPECT_EQ(m_view->GetPlayerState(), 8u);
}

// The view's pointer is the library's own cursor for each thing it does: the hand while
// panning, the magnifier over the zoom rectangle, the cross hairs of each selection shape.
TEST_F(ImageWindowTest, TheViewShowsTheLibrarysCursors)
{
    HINSTANCE module = AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
    ASSERT_TRUE(RegisterCorvanCursors(module));
    auto library = [&](UINT id) { return ::LoadCursor(module, MAKEINTRESOURCE(id)); };
    const std::string path = HomePath("large.png");
    WritePicture(path, 900, 700);
    OpenWindow(420, 330);
    Show(path);
    Resize(420, 330); // smaller than the picture: it pans
    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_ACTUAL_SIZE, 0);
    HWND view = m_view->m_hWnd;
    auto cursorAt = [&](POINT p) {
        POINT screen = p;
        ::ClientToScreen(view, &screen);
        ::SetCursorPos(screen.x, screen.y);
        ::SetCursor(nullptr);
        ::SendMessage(
            view, WM_SETCURSOR, reinterpret_cast<WPARAM>(view), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return ::GetCursor();
    };

    // Panning a picture larger than the view.
    ::SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_EQ(::GetCursor(), library(kCursorHand));
    EXPECT_EQ(cursorAt(POINT { 90, 90 }), library(kCursorHand));
    ::SendMessage(view, WM_LBUTTONUP, 0, MAKELPARAM(90, 90));

    // Over the zoom rectangle, and beside it the window's own cursor.
    ::PostMessage(view, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MAKELPARAM(150, 120));
    ::PostMessage(view, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(150, 120));
    ::SendMessage(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(60, 50));
    ASSERT_NE(m_view->GetZoomTracker(), nullptr);
    EXPECT_EQ(cursorAt(POINT { 100, 80 }), library(kCursorZoom));
    EXPECT_NE(cursorAt(POINT { 200, 200 }), library(kCursorZoom));
    m_view->RemoveZoomRect();

    // The selection shapes in edit mode.
    m_view->SetEditMode(TRUE);
    ASSERT_TRUE(m_view->IsEditMode());
    struct Shape {
        UINT command;
        UINT cursor;
    };
    for (const Shape& shape : { Shape { ID_SELECT_RECTANGLE, kCursorSelectRectangle },
             Shape { ID_SELECT_ELLIPSE, kCursorSelectEllipse } }) {
        ::SendMessage(view, WM_COMMAND, shape.command, 0);
        EXPECT_EQ(cursorAt(POINT { 120, 110 }), library(shape.cursor)) << shape.cursor;
    }
    EXPECT_NE(library(kCursorSelectRectangle), library(kCursorSelectEllipse));
}

// A JPEG far larger than the screen shows whole at once, decoded small and spread over the
// picture on the load's thread, and the full decode then refines it to the file's own pixels.
// The full decode is held back until the quick picture has been seen.
TEST_F(ImageWindowTest, ALargeJpegShowsWholeAtOnceAndIsRefined)
{
    const LONG width = 2 * GetSystemMetrics(SM_CXSCREEN) + 64;
    const LONG height = 2 * GetSystemMetrics(SM_CYSCREEN) + 48;
    const std::string path = HomePath("large.jpg");
    WritePicture(path, width, height, KIT_FMT_JFIF);
    OpenWindow(420, 330);
    HANDLE hold = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    CImageLoadJob::SetHoldBeforeDecodeForTesting(hold);
    const int paints = m_view->GetProgressPaintsForTesting();
    m_doc->OpenImage(path.c_str(), nullptr, FALSE);
    // The bottom right quarter is yellow in the file (away from the diagonal band); the blank
    // canvas would be the face.
    auto near = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) < 40
            && std::abs(GetGValue(a) - GetGValue(b)) < 40
            && std::abs(GetBValue(a) - GetBValue(b)) < 40;
    };
    const COLORREF yellow = RGB(230, 200, 40);
    const bool quickShown = Pump([&] { return m_view->GetProgressPaintsForTesting() > paints; });
    EXPECT_TRUE(quickShown);
    EXPECT_TRUE(m_view->IsLoading());
    ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
    EXPECT_EQ(m_view->GetDisplayBitmap()->Width, width);
    EXPECT_TRUE(near(ShownPixel(width - 10, height / 2 + 20), yellow))
        << "the whole picture before the load ended";
    SetEvent(hold);
    CImageLoadJob::SetHoldBeforeDecodeForTesting(nullptr);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    CloseHandle(hold);
    EXPECT_TRUE(near(ShownPixel(width - 10, height / 2 + 20), yellow));
    EXPECT_TRUE(near(ShownPixel(10, height / 2 - 20), RGB(200, 40, 40)));
    // Refined: the diagonal band's edge is sharp at full size, as the file has it.
    KitBitmapPtr file
        = LoadImageFileEx(path.c_str(), nullptr, FALSE, TRUE, nullptr, nullptr, nullptr, FALSE);
    ASSERT_NE(file, nullptr);
    for (LONG y : { LONG(0), height / 3, height - 1 })
        for (LONG x : { LONG(0), width / 2, width - 1 })
            EXPECT_EQ(ShownPixel(x, y), KitGetPixelColor(file.Get(), y, x)) << x << "," << y;
}

// Clicking through large JPEGs: each click makes no whole-picture copy, stretch or canvas on
// the window's thread (the quick picture and the canvas are the load's thread's), and a click
// that comes while the last photo still decodes is answered at once, that decode left behind:
// the photo clicked last is the one that shows.
TEST_F(ImageWindowTest, ClickingThroughLargeJpegsLeavesTheWorkToTheLoadThread)
{
    const LONG width = 2 * GetSystemMetrics(SM_CXSCREEN) + 64;
    const LONG height = 2 * GetSystemMetrics(SM_CYSCREEN) + 48;
    const ULONGLONG whole = static_cast<ULONGLONG>(width) * height * 3;
    mkdir(HomePath("large").c_str(), 0755);
    const std::string first = HomePath("large/a.jpg");
    const std::string second = HomePath("large/b.jpg");
    WritePicture(first, width, height, KIT_FMT_JFIF);
    WritePicture(second, width, height, KIT_FMT_JFIF, 0, RGB(10, 20, 30));
    OpenWindow(420, 330);
    HANDLE hold = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    CImageLoadJob::SetHoldBeforeDecodeForTesting(hold);
    const LONG copies = KitCopyBitmapCountForTesting();
    const ULONGLONG allocated = KitAllocatedBytesForTesting();
    m_doc->OpenImage(first.c_str(), nullptr, FALSE);
    EXPECT_TRUE(m_view->IsLoading());
    // The first photo's decode waits; the next one is asked for all the same.
    ::SendMessage(m_frame, WM_COMMAND, ID_IMAGE_NEXT, 0);
    EXPECT_EQ(std::string(m_view->GetShownPath()), second);
    EXPECT_EQ(KitCopyBitmapCountForTesting(), copies);
    EXPECT_LT(KitAllocatedBytesForTesting() - allocated, whole);
    SetEvent(hold);
    CImageLoadJob::SetHoldBeforeDecodeForTesting(nullptr);
    ASSERT_TRUE(Pump([&] { return !m_view->IsLoading(); }));
    CloseHandle(hold);
    EXPECT_EQ(std::string(m_view->GetShownPath()), second);
    auto near = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) < 40
            && std::abs(GetGValue(a) - GetGValue(b)) < 40
            && std::abs(GetBValue(a) - GetBValue(b)) < 40;
    };
    EXPECT_TRUE(near(ShownPixel(10, height / 2 - 20), RGB(10, 20, 30)));
    EXPECT_EQ(KitCopyBitmapCountForTesting(), copies);
    EXPECT_LT(KitAllocatedBytesForTesting() - allocated, whole);
}

// Turning the shown photo a quarter (View, Rotate right, then left) keeps the picture as
// loaded once, shared with the cache, and makes one copy per turn, the one it turns: the
// picture stands as the file has it after the turn back.
TEST_F(ImageWindowTest, TurningTheShownPhotoCopiesItOncePerTurn)
{
    const std::string path = HomePath("turned.png");
    WritePicture(path, 241, 181);
    EnableImageCache(TRUE);
    CreateImageCache();
    OpenWindow();
    Show(path);
    SharedBitmap cached;
    ASSERT_TRUE(GetCachedImage(path.c_str(), &cached));
    const struct {
        UINT command;
        LONG width;
    } turns[] = { { ID_VIEW_ROTATE_DISPLAY_RIGHT, 181 }, { ID_VIEW_ROTATE_DISPLAY_LEFT, 241 } };
    for (const auto& turn : turns) {
        const LONG copies = KitCopyBitmapCountForTesting();
        ::SendMessage(m_view->m_hWnd, WM_COMMAND, turn.command, 0);
        EXPECT_EQ(KitCopyBitmapCountForTesting() - copies, 1) << turn.command;
        ASSERT_NE(m_view->GetDisplayBitmap(), nullptr);
        EXPECT_EQ(m_view->GetDisplayBitmap()->Width, turn.width);
    }
    // Turned right, the top left corner went to the top right; turned back, it is home.
    EXPECT_EQ(ShownPixel(20, 3), RGB(200, 40, 40));
    EXPECT_EQ(ShownPixel(200, 170), RGB(230, 200, 40));
    EXPECT_EQ(KitGetPixelColor(cached.get(), 3, 20), RGB(200, 40, 40));
    cached.reset();
    DestroyImageCache();
}

TEST_F(ImageWindowTest, TheUpdateCheckAndTheHelpAreReachedFromTheImageWindowsHelpMenu)
{
    OpenWindow();
    WriteSettingString("General", "HelpFolder", HomePath("no-help").c_str());
    // The dialogs of the Help menu, chosen from the bar as the keyboard would.
    const struct {
        std::vector<std::string> path;
        const char* title;
    } dialogs[] = {
        { { "Help", "Check for Update..." }, "Check for update" },
        { { "Help", "About Glimmora..." }, "About Glimmora" },
    };
    for (const auto& d : dialogs) {
        std::string title;
        glimmora::automation::PushDialogResponder([&](HWND dialog) {
            title = glimmora::automation::WindowText(dialog);
            ::EndDialog(dialog, IDCANCEL);
        });
        ASSERT_TRUE(glimmora::automation::ChooseMenuPath(m_frame, d.path)) << d.title;
        Pump([&] { return !title.empty(); });
        EXPECT_EQ(title, d.title);
        glimmora::automation::ClearDialogResponders();
    }

    // The help pages come from the help folder; without it the person is told.
    for (const char* item : { "Help Topic", "Contents and Index", "How To", "Keyboard" }) {
        glimmora::automation::ClearShownMessageBoxes();
        glimmora::automation::PushMessageBoxAnswer(IDOK);
        ASSERT_TRUE(glimmora::automation::ChooseMenuPath(m_frame, { "Help", item })) << item;
        Pump([] { return !glimmora::automation::ShownMessageBoxes().empty(); });
        const auto boxes = glimmora::automation::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << item;
        EXPECT_NE(boxes[0].text.find("help is not installed"), std::string::npos) << item;
    }
}
