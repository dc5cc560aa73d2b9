// tests/imagewindow/image_view_menu_test.cpp
//
// The image view's context menu and its commands on the shown file, driven as a person does:
// a right click opens the menu of where the view is (image window, its edit mode), the
// commands are offered by what is shown, and the chosen one turns the file without loss (as
// jpegtran does), shows its properties and attributes, sets the desktop wallpaper, starts the
// look-alike search or turns the display. A file that went away is reported, not changed.
#include "album/item_dialogs.h"
#include "album/item_records.h"
#include "core/data_folders.h"
#include "core/frame/master_frame.h"
#include "core/look_alike_search.h"
#include "core/recent_lists.h"
#include "core/start_entry.h"
#include "imagefile/format_tables.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_view.h"
#include "platform/afx/doc_template.h"
#include "platform/imaging/kit.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_view_menus.h"
#include "resources/corvan/item_dialogs.h"
#include "tests/imagewindow/message_pump.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

// Four quarters of their own colours: where each corner went shows how the file was turned.
void WritePicture(const std::string& path, LONG width, LONG height, int format)
{
    // ASSERT_EQ returns from the function it stands in, so a helper that uses it has to return
    // void. The bitmap is top-left, 24-bit BGR, so row 0 is the top row of the picture.
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    // KitPutPixelColor takes the row before the column. For 48 x 32 the split is at x = 24 and y =
    // 16: red top left, green bottom left, blue top right, yellow bottom right. With no two
    // quarters alike, each quarter turn gives a different picture.
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            KitPutPixelColor(&bitmap, y, x,
                x < width / 2 ? (y < height / 2 ? RGB(220, 30, 30) : RGB(30, 200, 30))
                              : (y < height / 2 ? RGB(30, 30, 220) : RGB(230, 210, 30)));
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, format, 24, 0, 0, nullptr), KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// Compares decoded pixels, not file bytes, so two JPEGs whose headers or metadata differ still
// match. A file that can't be loaded makes the result false.
bool SamePixels(const std::string& a, const std::string& b)
{
    // Zeroed first because both are freed at the end on every path, even when the first load fails
    // and && skips the second.
    KitBitmap x {}, y {};
    const bool loaded = KitLoadBitmap(a.c_str(), &x, 24, KIT_ORDER_BGR) == KIT_SUCCESS
        && KitLoadBitmap(b.c_str(), &y, 24, KIT_ORDER_BGR) == KIT_SUCCESS;
    bool same = loaded && x.Width == y.Width && x.Height == y.Height;
    // Testing same in both loop conditions stops at the first difference and keeps the loops from
    // reading a bitmap that failed to load or has another size.
    for (LONG r = 0; same && r < x.Height; ++r)
        for (LONG c = 0; same && c < x.Width; ++c)
            same = KitGetPixelColor(&x, r, c) == KitGetPixelColor(&y, r, c);
    KitFreeBitmap(&x);
    KitFreeBitmap(&y);
    return same;
}

// The wallpapers the desktop was given.
std::vector<glimmora::shell::DesktopWallpaper> g_wallpapers;
// Stands in for the desktop and keeps what it is given in g_wallpapers. The list lives outside the
// object because the test gives the object away as a unique_ptr and has no pointer left to ask.
class FakeDesktop : public glimmora::shell::DesktopWallpaperBackend {
public:
    const char* Name() const override { return "test"; }
    bool Read(std::string& picture) override
    {
        picture = g_wallpapers.empty() ? "" : g_wallpapers.back().picture;
        return true;
    }
    bool Write(const glimmora::shell::DesktopWallpaper& wallpaper) override
    {
        // Appended rather than replaced, so a test can check how many writes there were and in
        // which order.
        g_wallpapers.push_back(wallpaper);
        return true;
    }
};

// At namespace scope because the hook and the folder chooser are lambdas without captures and
// can't reach a test's locals.
std::vector<std::string> g_attributePaths;
std::vector<std::string> g_lookAlikeTitles;

// Each test calls Open first, since RightClick and ShownSize work on the view that Open stores.
class ImageViewMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        RebuildFileTypeTable();
        InstallImageFileServices();
        m_master = CreateMasterFrame();
        m_template = new CSingleDocTemplate(
            6, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView));
        // These records outlive a single test when several run in one process, and the tests
        // expect exact counts, so each starts from empty lists.
        automation::ClearShownMessageBoxes();
        g_wallpapers.clear();
        g_attributePaths.clear();
        g_lookAlikeTitles.clear();
    }
    void TearDown() override
    {
        // A responder left in the queue would answer a menu or dialog of the next test. The dialog
        // responder also holds references to locals of a test body that has ended by now.
        automation::ClearMenuResponders();
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        InstallItemDialogHooks(nullptr);
        SetLookAlikeFolderChooser(nullptr);
        glimmora::user::SetDeskWallpaperHandler(nullptr);
        // m_frame is still null when Open didn't get as far as the window, and IsWindow covers a
        // frame that is already destroyed.
        if (m_frame && IsWindow(m_frame))
            DestroyWindow(m_frame);
        // The condition is never true, so this pumps for its whole time. What the destroyed frame
        // left in the queue is handled while the template still exists.
        PumpUntil([] { return false; }, 50);
        delete m_template;
        // Comparing the pointers comes before using m_master, so a master frame that is already
        // gone or replaced isn't dereferenced.
        if (m_master && GetMasterFrame() == m_master) {
            ::SendMessage(m_master->m_hWnd, WM_CLOSE, 0, 0);
            PumpUntil([] { return false; }, 100);
        }
        // Windows doesn't unregister a class while a window of it exists, so this follows the
        // close and its pumping.
        UnregisterMasterClass();
    }

    void Open(const std::string& path)
    {
        // A null path makes an empty document with its frame and view. The picture is loaded into
        // them afterwards by OpenImage.
        m_doc = static_cast<CImageDoc*>(m_template->OpenDocumentFile(nullptr));
        ASSERT_NE(m_doc, nullptr);
        POSITION pos = m_doc->GetFirstViewPosition();
        m_view = static_cast<CImageView*>(m_doc->GetNextView(pos));
        ASSERT_NE(m_view, nullptr);
        // The handle is kept rather than the frame object, so TearDown can still ask whether the
        // window exists.
        m_frame = m_view->GetParentFrame()->m_hWnd;
        ::MoveWindow(m_frame, 0, 0, 420, 330, TRUE);
        m_doc->OpenImage(path.c_str(), nullptr, FALSE);
        // Both halves are needed: a view that hasn't begun to load isn't loading either, and only
        // the bitmap shows that the picture arrived.
        ASSERT_TRUE(PumpUntil([&] { return !m_view->IsLoading() && m_view->GetDisplayBitmap(); }));
    }

    // A right click on the view; the menu it shows answers with choose (0: dismissed).
    // Returns the menu's command states as the frame set them: id -> enabled.
    struct Shown {
        std::vector<UINT> ids;
        std::vector<UINT> grayed;
        bool Has(UINT id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
        // False for a grayed command and also for one that isn't in the menu. Where the difference
        // matters, a test checks Has as well.
        bool Enabled(UINT id) const
        {
            return Has(id) && std::find(grayed.begin(), grayed.end(), id) == grayed.end();
        }
    };
    Shown RightClick(UINT choose)
    {
        // Shared with the responder, which may outlive this call if the menu doesn't come up
        // before the wait ends.
        auto shown = std::make_shared<Shown>();
        // Queued before the clicks are posted, so it is there when the menu opens. It records the
        // states first and then returns the choice, so the result describes the menu before the
        // command ran.
        automation::PushMenuResponder([shown, choose](HMENU menu) {
            Collect(menu, *shown);
            return choose;
        });
        ::PostMessage(m_view->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(40, 40));
        ::PostMessage(m_view->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(40, 40));
        // Waits first for the menu to be collected, then for any loading the command began, so
        // callers can look at the view straight away.
        PumpUntil([shown] { return !shown->ids.empty(); });
        PumpUntil([&] { return !m_view->IsLoading(); });
        return *shown;
    }
    static void Collect(HMENU menu, Shown& shown)
    {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            // An entry that opens a submenu has no command of its own, so its contents are added
            // to the same flat lists.
            if (HMENU sub = GetSubMenu(menu, i)) {
                Collect(sub, shown);
                continue;
            }
            const UINT id = GetMenuItemID(menu, i);
            // Separators have the id 0, and GetMenuItemID gives -1 for an entry without one.
            if (id == 0 || id == static_cast<UINT>(-1))
                continue;
            shown.ids.push_back(id);
            if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED)
                shown.grayed.push_back(id);
        }
    }
    SIZE ShownSize() const
    {
        const KitBitmap* b = m_view->GetDisplayBitmap();
        // A zero size while there is no bitmap lets a test poll this during a reload.
        return b ? SIZE { b->Width, b->Height } : SIZE {};
    }

    CMasterFrame* m_master = nullptr;
    CSingleDocTemplate* m_template = nullptr;
    CImageDoc* m_doc = nullptr;
    CImageView* m_view = nullptr;
    HWND m_frame = nullptr;
};

TEST_F(ImageViewMenuTest, TheMenuOfTheImageWindowTurnsAJpegWithoutLoss)
{
    const std::string path = HomePath("photo.jpg");
    WritePicture(path, 48, 32, KIT_FMT_JFIF_411);
    const std::string original = HomePath("original.jpg");
    // Copied before the turn, because the command rewrites path and jpegtran needs the unturned
    // file as its input.
    WriteFileBytes(original, ReadFileBytes(path));
    Open(path);
    EXPECT_EQ(m_view->GetContextMenuId(), static_cast<UINT>(IDR_IMAGE_VIEW_SINGLE));

    const Shown shown = RightClick(ID_VIEW_ROTATE_RIGHT);
    for (UINT id : { ID_VIEW_ROTATE_RIGHT, ID_VIEW_ROTATE_LEFT, ID_VIEW_ROTATE_180,
             ID_VIEW_JPEG_TRANSFORM, ID_VIEW_PROPERTIES, ID_VIEW_LOOKS_LIKE,
             ID_VIEW_WALLPAPER_CENTER, ID_VIEW_WALLPAPER_REMOVE, ID_VIEW_ROTATE_DISPLAY_LEFT,
             ID_VIEW_COPY_TO_BROWSE, ID_VIEW_LINK_TO_PARKING })
        EXPECT_TRUE(shown.Enabled(id)) << id;
    // Has is checked too, to show that the command is present but grayed rather than missing.
    EXPECT_TRUE(shown.Has(ID_VIEW_FILE_ATTRIBUTES));
    EXPECT_FALSE(shown.Enabled(ID_VIEW_FILE_ATTRIBUTES)) << "no attributes dialog installed";
    EXPECT_FALSE(shown.Enabled(ID_VIEW_PLAY_SOUND)) << "the item has no sound";
    EXPECT_FALSE(shown.Enabled(ID_VIEW_USE_EFFECTS)) << "no effects stored";

    // The file turned as jpegtran turns it, and the view shows it turned.
    ASSERT_TRUE(PumpUntil([&] { return ShownSize().cx == 32; }));
    // 48 x 32 turned by a quarter becomes 32 x 48.
    EXPECT_EQ(ShownSize().cy, 48);
    const std::string theirs = HomePath("theirs.jpg");
    ASSERT_EQ(glimmora::test::RunTool(
                  { "jpegtran", "-copy", "all", "-rotate", "90", "-outfile", theirs, original }),
        0);
    // Decoding and compressing again would normally alter some pixels, so equality with jpegtran's
    // result shows that the turn was lossless.
    EXPECT_TRUE(SamePixels(path, theirs));
}

TEST_F(ImageViewMenuTest, WhatIsOfferedFollowsTheFileAndTheEditMode)
{
    const std::string path = HomePath("drawing.png");
    WritePicture(path, 40, 30, KIT_FMT_PNG);
    Open(path);
    Shown shown = RightClick(0);
    EXPECT_TRUE(shown.Enabled(ID_VIEW_ROTATE_RIGHT)) << "a PNG is turned by saving it again";
    EXPECT_FALSE(shown.Enabled(ID_VIEW_JPEG_TRANSFORM)) << "JPEG only";
    EXPECT_FALSE(shown.Enabled(ID_VIEW_SET_FRAME_AS_THUMBNAIL)) << "no movie";

    ::SendMessage(m_view->m_hWnd, WM_COMMAND, ID_VIEW_EDIT_MODE, 0);
    // SendMessage returns only after the command was handled, so the mode can be checked without
    // pumping.
    ASSERT_TRUE(m_view->IsEditMode());
    EXPECT_EQ(m_view->GetContextMenuId(), static_cast<UINT>(IDR_IMAGE_VIEW_EDITOR));
    shown = RightClick(0);
    EXPECT_TRUE(shown.Has(ID_SELECT_ALL));
    EXPECT_FALSE(shown.Has(ID_VIEW_ROTATE_RIGHT)) << "the editor's menu";
}

TEST_F(ImageViewMenuTest, PropertiesAttributesLooksLikeAndAVanishedFile)
{
    const std::string path = HomePath("photo.jpg");
    WritePicture(path, 48, 32, KIT_FMT_JFIF_411);
    Open(path);

    // Properties: the sheet shows the file's name and size.
    std::string title, width;
    // Queued before the click, since the sheet opens while RightClick is pumping. The texts are
    // read before Cancel closes the sheet.
    automation::PushDialogResponder([&](HWND sheet) {
        title = automation::WindowText(sheet);
        width = automation::WindowText(automation::FindWindowByControlId(sheet, IDC_ITEM_WIDTH));
        automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
    });
    RightClick(ID_VIEW_PROPERTIES);
    EXPECT_EQ(title, "Properties");
    EXPECT_NE(width.find("48"), std::string::npos) << width;

    // File Attributes: the installed dialog gets the shown file.
    ItemDialogHooks hooks;
    hooks.showFileAttributes = [](HWND, CPtrArray* items, CMosaicDoc*) {
        g_attributePaths.push_back(static_cast<CBaseItem*>(items->GetAt(0))->m_path.GetString());
    };
    InstallItemDialogHooks(&hooks);
    RightClick(ID_VIEW_FILE_ATTRIBUTES);
    // Comparing the whole list also proves that the dialog was called just once.
    EXPECT_EQ(g_attributePaths, (std::vector<std::string> { path }));

    // Looks Like: the folder is asked for; nothing chosen, nothing opened.
    SetLookAlikeFolderChooser([](HWND, LPCTSTR t) {
        g_lookAlikeTitles.push_back(t);
        return CString();
    });
    RightClick(ID_VIEW_LOOKS_LIKE);
    EXPECT_EQ(g_lookAlikeTitles.size(), 1u);

    // The file went away: turning it says so and changes nothing.
    ASSERT_EQ(unlink(path.c_str()), 0);
    // Drops boxes from the earlier steps, so the count below covers the turn alone.
    automation::ClearShownMessageBoxes();
    RightClick(ID_VIEW_ROTATE_RIGHT);
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to open " + path + "!");
    // The view held a decoded picture, so this checks that the command didn't write the file anew
    // from it.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(ImageViewMenuTest, WallpaperAndTheDisplayRotationWithItsEffectsSwitch)
{
    glimmora::shell::UseDesktopWallpaperBackend(std::make_unique<FakeDesktop>());
    const std::string path = HomePath("view.png");
    WritePicture(path, 40, 30, KIT_FMT_PNG);
    Open(path);

    RightClick(ID_VIEW_WALLPAPER_STRETCH);
    ASSERT_EQ(g_wallpapers.size(), 1u);
    // The desktop is given a BMP in the data folder, not the PNG that is shown.
    const std::string file = std::string(GetDataFolder()) + "/Glimmora.bmp";
    EXPECT_EQ(g_wallpapers[0].picture, file);
    EXPECT_EQ(g_wallpapers[0].style, 2u);
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation(file.c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_EQ(info.Width, 40);
    RightClick(ID_VIEW_WALLPAPER_REMOVE);
    ASSERT_EQ(g_wallpapers.size(), 2u);
    EXPECT_EQ(g_wallpapers[1].picture, "");

    // The display turns, not the file; Use Effects shows it as loaded and back again.
    const std::string bytes = ReadFileBytes(path);
    RightClick(ID_VIEW_ROTATE_DISPLAY_RIGHT);
    // 40 x 30 is shown as 30 x 40. The file's bytes were read before this and are compared after
    // all three commands.
    EXPECT_EQ(ShownSize().cx, 30);
    EXPECT_EQ(ShownSize().cy, 40);
    Shown shown = RightClick(ID_VIEW_USE_EFFECTS);
    // The display turn is a stored effect, so the switch is offered here, unlike for a freshly
    // opened picture. The state was taken before this click switched effects off.
    EXPECT_TRUE(shown.Enabled(ID_VIEW_USE_EFFECTS));
    EXPECT_EQ(ShownSize().cx, 40) << "effects off";
    RightClick(ID_VIEW_USE_EFFECTS);
    EXPECT_EQ(ShownSize().cx, 30) << "effects on again";
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(ImageViewMenuTest, CopyToPutsTheFileIntoARecentFolder)
{
    const std::string path = HomePath("trip.png");
    WritePicture(path, 40, 30, KIT_FMT_PNG);
    const std::string folder = HomePath("copies");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Has to come before the right click, because the popup takes its folders from this list.
    UpdateRecentList(kRecentCopyFolders, folder.c_str(), FALSE);
    Open(path);
    // The popup lists the folder under the first id of its range.
    const Shown shown = RightClick(ID_VIEW_COPY_TO_FIRST);
    EXPECT_TRUE(shown.Enabled(ID_VIEW_COPY_TO_FIRST));
    // The copy may finish after RightClick returns, so its arrival is awaited before the bytes are
    // compared.
    ASSERT_TRUE(PumpUntil([&] { return access((folder + "/trip.png").c_str(), F_OK) == 0; }));
    EXPECT_EQ(ReadFileBytes(folder + "/trip.png"), ReadFileBytes(path));
}

} // namespace
