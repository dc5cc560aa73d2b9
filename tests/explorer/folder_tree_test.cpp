// tests/explorer/folder_tree_test.cpp
//
// The explorer window as the product opens it: the frame with the folder tree beside the
// folder's grid; the tree lists a folder's subfolders only when it is expanded, follows the
// folders made and removed on disk when it is rebuilt, renames a folder by editing its label
// (refusing a separator and a name in use) and makes new folders; choosing a folder changes
// the folder the grid shows; files dropped onto a folder are copied or moved there through
// the file operation, and a folder is never dropped into itself; the Style commands give the
// grid's pane another view and leave the tree on its folder.
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "album/mosaic_document.h"
#include "album/mosaic_frame.h"
#include "album/thumbnails/thumbnail_format.h"
#include "core/broadcast_codes.h"
#include "core/clipboard_formats.h"
#include "core/dialogs/help_window.h"
#include "core/frame/master_frame.h"
#include "core/frame/pane_layout.h"
#include "core/frame/ui_threads.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/recent_lists.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "explorer/explorer_doc.h"
#include "explorer/explorer_frame.h"
#include "explorer/explorer_services.h"
#include "explorer/favorites.h"
#include "explorer/folder_tree_drop.h"
#include "explorer/folder_tree_view.h"
#include "explorer/search_dialog.h"
#include "imagefile/file_information.h"
#include "imagefile/image_file_services.h"
#include "imagefile/shell/jpeg_transform.h"
#include "mosaic/drop_target.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_view.h"
#include "mosaic/mosaic_windows.h"
#include "platform/display/surface.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/explorer_dialogs.h"
#include "resources/corvan/search_dialog_table.h"
#include "tests/core/master_test_support.h"
#include "tests/explorer/menu_walk.h"
#include "tests/explorer/window_fixture.h"
#include "tests/explorer/window_picture.h"
#include "tests/support/fake_browser.h"
#include "tests/support/run_tool.h"
#include "tests/support/status_panes.h"
#include "tests/support/temp_home.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// The image-file layer as the main library's start installs it (the picture types the grid
// lists).
struct ImageFiles {
    ImageFiles() { LoadImageFileSettings(); }
    ~ImageFiles() { UnloadImageFileSettings(); }
};

// count pictures in folder (the grid lists them by their type; their bytes do not matter).
void MakePhotoFolder(const std::string& folder, int count)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        WriteFileBytes(folder + "/photo " + std::to_string(i) + ".jpg", std::string(64, 'x'));
}

// The explorer window of a folder, opened as a plain folder path on the command line opens
// it, with the master window on the test's thread.
class ExplorerWindow {
public:
    explicit ExplorerWindow(const std::string& folder)
    {
        RegisterMosaicWindowKinds();
        LoadExplorerSettings();
        if (folder.empty()) {
            StartExplorerWindow(nullptr, nullptr);
        } else {
            COpenRequest request;
            request.ParseParam(folder.c_str(), FALSE, TRUE);
            request.Dispatch();
        }
        if (!app.PumpUntil([&] { return app.Registered().size() >= 1; }))
            return;
        frame = app.Registered()[0];
        // The window has come up once its tree has chosen the first folder.
        app.PumpUntil([&] {
            tree = automation::FindWindowByClass(WC_TREEVIEW, frame);
            return tree && Selected();
        });
        app.Barrier();
        grid = automation::FindWindowByClass(WC_LISTVIEW, frame);
    }
    ~ExplorerWindow() { app.CloseAllAndWaitForEnd(); }

    // The view object of the tree window (the window's thread is waiting on this one's sends).
    CDirView* View() const { return dynamic_cast<CDirView*>(CWnd::FromHandlePermanent(tree)); }

    HTREEITEM Selected() const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    }
    std::string Text(HTREEITEM item) const
    {
        char text[260] = {};
        TVITEM tv {};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = sizeof text;
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    std::vector<std::string> Children(HTREEITEM item) const
    {
        std::vector<std::string> names;
        for (auto child = reinterpret_cast<HTREEITEM>(
                 SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
             child; child = reinterpret_cast<HTREEITEM>(SendMessage(
                        tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
            names.push_back(Text(child));
        return names;
    }
    HTREEITEM Child(HTREEITEM item, const std::string& name) const
    {
        for (auto child = reinterpret_cast<HTREEITEM>(
                 SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
             child; child = reinterpret_cast<HTREEITEM>(SendMessage(
                        tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
            if (Text(child) == name)
                return child;
        return nullptr;
    }
    int Rows() const { return static_cast<int>(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0)); }
    std::string Title() const { return automation::WindowText(frame); }

    MasterOnTestThread app;
    HWND frame = nullptr;
    HWND tree = nullptr;
    HWND grid = nullptr;
};

std::string Canonical(const std::string& path)
{
    return fs::canonical(path).string();
}

// A place of the tree that is no folder (the computer, a desktop that was never made) is named
// in the title as the tree names it, never left as a bare "Explorer - ".
TEST(FolderTree, TheTitleNamesAPlaceThatIsNoFolder)
{
    ImageFiles imageFiles;
    ExplorerWindow window(Canonical(HomePath("")));
    ASSERT_NE(window.tree, nullptr);
    const auto root
        = reinterpret_cast<HTREEITEM>(SendMessage(window.tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_NE(root, nullptr);
    SendMessage(window.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    HTREEITEM computer = window.Child(root, "Computer");
    ASSERT_NE(computer, nullptr);
    SendMessage(window.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(computer));
    EXPECT_TRUE(window.app.PumpUntil([&] {
        return window.Title() == "Glimmora Explorer - Computer";
    })) << window.Title();
    SendMessage(window.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
    EXPECT_TRUE(window.app.PumpUntil([&] {
        const std::string title = window.Title();
        return title == "Glimmora Explorer - " + window.Text(root)
            || title.rfind("Glimmora Explorer - /", 0) == 0;
    })) << window.Title();
}

TEST(FolderTree, TheExplorerShowsTheTreeBesideTheGridOfTheChosenFolder)
{
    ImageFiles imageFiles;
    const std::string top = Canonical(HomePath(""));
    const std::string folder = top + "/Albums";
    MakePhotoFolder(folder + "/Summer", 3);
    MakePhotoFolder(folder + "/Winter", 2);
    fs::create_directories(folder + "/Winter/Snow/Deep");
    MakePhotoFolder(folder, 1);

    ExplorerWindow window(folder);
    ASSERT_NE(window.frame, nullptr);
    ASSERT_NE(window.tree, nullptr);
    ASSERT_NE(window.grid, nullptr);
    EXPECT_EQ(window.Title(), "Glimmora Explorer - " + folder);

    // The tree has come down to the folder and chosen it; the grid shows its one photo.
    HTREEITEM chosen = window.Selected();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(window.Text(chosen), "Albums");
    EXPECT_TRUE(window.app.PumpUntil([&] { return window.Rows() == 1; }));

    // The tree and the grid each have a pane of their own, in sight (by default the tree
    // above the grid, an image pane and a data entry pane beside them).
    RECT treeRect {}, gridRect {}, overlap {};
    GetWindowRect(window.tree, &treeRect);
    GetWindowRect(window.grid, &gridRect);
    EXPECT_TRUE(automation::IsVisible(window.tree));
    EXPECT_TRUE(automation::IsVisible(window.grid));
    EXPECT_FALSE(IntersectRect(&overlap, &treeRect, &gridRect));
    EXPECT_GT(treeRect.right - treeRect.left, 100);
    EXPECT_GT(treeRect.bottom - treeRect.top, 100);
    EXPECT_GT(gridRect.right - gridRect.left, 100);
    EXPECT_GT(gridRect.bottom - gridRect.top, 100);

    // The subfolders are listed once the folder is open, theirs only when they are opened.
    SendMessage(window.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(chosen));
    EXPECT_EQ(window.Children(chosen), (std::vector<std::string> { "Summer", "Winter" }));
    HTREEITEM winter = window.Child(chosen, "Winter");
    EXPECT_TRUE(window.Children(winter).empty());
    SendMessage(window.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(winter));
    EXPECT_EQ(window.Children(winter), std::vector<std::string> { "Snow" });

    // Choosing a folder in the tree makes the grid show it.
    SendMessage(window.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(winter));
    EXPECT_TRUE(window.app.PumpUntil([&] { return window.Rows() == 2; }));
    EXPECT_EQ(window.Title(), "Glimmora Explorer - " + folder + "/Winter");

    const std::string shot = HomePath("explorer.png");
    UpdateWindow(window.frame);
    EXPECT_TRUE(automation::SaveWindowPng(window.frame, shot));
    if (const char* keep = std::getenv("GLIMMORA_KEEP_EXPLORER_PNG"))
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
}

// "Create Album by Folder..." from the tree's menu: the new-album wizard comes with the
// folder's name and the folder to fill the album from; Finish makes the album, which keeps
// the folder in step, and opens its window with the folder's photos.
TEST(FolderTree, CreateAlbumByFolderOpensTheNewAlbumWithTheFoldersPhotos)
{
    // The wizard's controls (the album dialogs' header cannot meet the search dialog's here):
    // the album's name and folder on the first page, the folder to fill it from on the second.
    constexpr int kAlbumName = 1010, kAlbumFolder = 1013, kScanFolder = 1143;
    ImageFiles imageFiles;
    const std::string photos = Canonical(HomePath("")) + "/Harbour";
    MakePhotoFolder(photos, 3);
    const std::string albums = HomePath("My albums");

    ExplorerWindow window(photos);
    ASSERT_NE(window.frame, nullptr);
    HTREEITEM harbour = window.Selected();
    ASSERT_EQ(window.Text(harbour), "Harbour");
    RECT label {};
    *reinterpret_cast<HTREEITEM*>(&label) = harbour;
    ASSERT_TRUE(SendMessage(window.tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    const POINT at { (label.left + label.right) / 2, (label.top + label.bottom) / 2 };

    bool enabled = false;
    automation::PushMenuResponder([&](HMENU menu) -> UINT {
        MENUITEMINFO info {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        enabled = GetMenuItemInfo(menu, ID_DIR_CREATE_ALBUM, FALSE, &info)
            && !(info.fState & (MFS_DISABLED | MFS_GRAYED));
        return ID_DIR_CREATE_ALBUM;
    });
    std::string name, scanFolder;
    std::atomic<bool> finished { false };
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDYES); // the albums' folder is made
    automation::PushDialogResponder([&](HWND sheet) {
        auto pump = [&] {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                if (!IsWindow(sheet) || !IsDialogMessage(sheet, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessage(&msg);
                }
        };
        auto page = [&] {
            return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        };
        auto press = [&](int button) {
            SendMessage(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
            pump();
        };
        pump();
        name = automation::WindowText(GetDlgItem(page(), kAlbumName));
        automation::SetText(GetDlgItem(page(), kAlbumFolder), albums);
        press(PSBTN_NEXT);
        scanFolder = automation::WindowText(GetDlgItem(page(), kScanFolder));
        press(PSBTN_NEXT);
        press(PSBTN_NEXT);
        press(PSBTN_FINISH);
        finished = true;
    });
    PostMessage(window.tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    PostMessage(window.tree, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ASSERT_TRUE(window.app.PumpUntil([&] { return finished.load(); }));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(name, "Harbour");
    EXPECT_EQ(scanFolder, photos);

    // The album's window comes with the folder's photos.
    ASSERT_TRUE(window.app.PumpUntil([&] { return window.app.Frames().size() == 2; }));
    window.app.Barrier();
    HWND album = nullptr;
    for (HWND frame : window.app.Frames())
        if (frame != window.frame)
            album = frame;
    ASSERT_NE(album, nullptr);
    EXPECT_NE(automation::WindowText(album).find("Harbour"), std::string::npos)
        << automation::WindowText(album);
    const HWND grid = automation::FindWindowByClass(WC_LISTVIEW, album);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(
        window.app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 3; }));
    EXPECT_TRUE(window.app.CloseAllAndWaitForEnd());

    // The album keeps the folder in step.
    auto* storage = new CAlbumStorage;
    DocumentSettings settings;
    const BOOL opened = storage->Open((albums + "/Harbour.kda").c_str(), TRUE, FALSE, TRUE);
    if (opened)
        EXPECT_TRUE(storage->LoadSettings(settings));
    else
        storage->AddRef(); // CAlbumStorage's own count: it ends through its Release
    CString ignored;
    storage->Release(ignored);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(settings.sync);
    ASSERT_EQ(settings.sync->folders.size(), 1u);
    EXPECT_EQ(settings.sync->folders[0]->path, photos.c_str());
    EXPECT_EQ(settings.albumName, "Harbour");
}

TEST(FolderTree, AWindowOpenedWithoutAFolderStartsAtTheLastVisitedOne)
{
    ImageFiles imageFiles;
    const std::string folder = Canonical(HomePath("")) + "/Visited";
    MakePhotoFolder(folder, 2);
    WriteSettingString("Explorer", "LVDir", folder.c_str());
    {
        ExplorerWindow window("");
        ASSERT_NE(window.tree, nullptr);
        HTREEITEM chosen = window.Selected();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(window.Text(chosen), "Visited");
        EXPECT_TRUE(window.app.PumpUntil([&] { return window.Rows() == 2; }));
    }
    // Closed there, the window keeps the folder for the next time.
    EXPECT_EQ(std::string(ReadSettingString("Explorer", "LVDir", "")), folder);

    // A last folder that has gone: the tree's root is chosen.
    WriteSettingString("Explorer", "LVDir", (folder + "/gone").c_str());
    ExplorerWindow window("");
    ASSERT_NE(window.tree, nullptr);
    EXPECT_EQ(window.Selected(),
        reinterpret_cast<HTREEITEM>(SendMessage(window.tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
}

// With "Automatically select the first file" the window comes up with the folder's first file
// chosen and shown: the preview pane beside the grid shows its picture at once, whichever view
// the grid's pane has.
TEST(FolderTree, AtStartTheFirstFileChosenByTheOptionIsShownInThePreview)
{
    ImageFiles imageFiles;
    const std::string folder = Canonical(HomePath("")) + "/First";
    const COLORREF first = RGB(200, 40, 40);
    explorer_test::WritePicture(folder + "/a.png", 160, 120, first);
    explorer_test::WritePicture(folder + "/b.png", 160, 120, RGB(40, 80, 200));
    const BOOL saved = g_SelectFirstFile;
    g_SelectFirstFile = TRUE;
    struct Case {
        const char* style;
        DWORD viewStyle; // of the grid's pane
        const char* windowClass;
    };
    const Case kCases[] = { { "Thumbnails Vert", 0, WC_LISTVIEW }, { "Data List", 2, "ListBox" } };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.style);
        WriteSettingDword("Explorer", "ViewStyle2", c.viewStyle);
        ExplorerWindow window(folder);
        const HWND grid = automation::FindWindowByClass(c.windowClass, window.frame);
        ASSERT_NE(grid, nullptr);
        // Pixels of the first picture's colour outside the tree and the grid: the preview's.
        RECT frame {}, tree {}, list {};
        GetWindowRect(window.frame, &frame);
        GetWindowRect(window.tree, &tree);
        GetWindowRect(grid, &list);
        auto previewPixels = [&] {
            UpdateWindow(window.frame);
            const std::string shot = HomePath("first.png");
            auto picture = automation::SaveWindowPng(window.frame, shot)
                ? glimmora::display::LoadPng(shot)
                : nullptr;
            int n = 0;
            for (int y = 0; picture && y < picture->Height(); ++y)
                for (int x = 0; x < picture->Width(); ++x) {
                    const POINT at { frame.left + x, frame.top + y };
                    n += picture->Pixel(x, y) == 0xC82828u && !PtInRect(&tree, at)
                        && !PtInRect(&list, at);
                }
            return n;
        };
        EXPECT_TRUE(window.app.PumpUntil([&] { return previewPixels() > 1000; }, 20000))
            << previewPixels() << " pixels of the first picture beside the grid";
    }
    g_SelectFirstFile = saved;
}

// A photo, red above and blue below, turned without loss in a folder the explorer knew
// before (it keeps the photo's record and thumbnail): by the grid's Rotate 90° Right, and by
// another window, as the image window turns a file (keeping its time) and then tells the
// others. Each time the grid's tip gives the file's dimensions and size as they are now, and
// the preview shows the picture turned.
TEST(FolderTree, ATurnedPhotoShowsItsNewSizeInTheTipAndTurnedInThePreview)
{
    ImageFiles imageFiles;
    const std::string folder = Canonical(HomePath("")) + "/Turns";
    const std::string photo = folder + "/photo.jpg";
    explorer_test::WriteDrawing(
        photo, 320, 240, [](LONG, LONG y) { return y < 120 ? RGB(220, 30, 30) : RGB(30, 40, 220); },
        KIT_FMT_JFIF);
    {
        ExplorerWindow first(folder);
        ASSERT_TRUE(first.app.PumpUntil([&] { return first.Rows() == 1; }));
    }
    const CString savedTemplate = g_ToolTipTemplate;
    const BOOL savedShow = g_ShowTT, savedFirst = g_SelectFirstFile;
    g_ShowTT = TRUE;
    g_SelectFirstFile = TRUE;
    g_ToolTipTemplate = "<Dimensions>, <Size>";
    {
        ExplorerWindow window(folder);
        ASSERT_TRUE(window.app.PumpUntil([&] { return window.Rows() == 1; }));
        // What the tip should say of the file now.
        auto expectedTip = [&] {
            CImageFileInfo info;
            GetImageFileInfo(photo.c_str(), &info);
            std::string bytes = std::to_string(fs::file_size(photo));
            for (int at = static_cast<int>(bytes.size()) - 3; at > 0; at -= 3)
                bytes.insert(static_cast<size_t>(at), ",");
            return std::to_string(info.width) + " x " + std::to_string(info.height) + " pixels, "
                + bytes + " bytes";
        };
        // Where the preview's red lies against its blue: the pixels of either colour outside
        // the tree and the grid, compared by their middles.
        auto previewRed = [&] {
            RECT frame {}, tree {}, grid {};
            GetWindowRect(window.frame, &frame);
            GetWindowRect(window.tree, &tree);
            GetWindowRect(window.grid, &grid);
            UpdateWindow(window.frame);
            const std::string shot = HomePath("turns.png");
            auto picture = automation::SaveWindowPng(window.frame, shot)
                ? glimmora::display::LoadPng(shot)
                : nullptr;
            double sum[2][2] = {};
            int count[2] = {};
            for (int y = 0; picture && y < picture->Height(); ++y)
                for (int x = 0; x < picture->Width(); ++x) {
                    const POINT at { frame.left + x, frame.top + y };
                    if (PtInRect(&tree, at) || PtInRect(&grid, at))
                        continue;
                    const std::uint32_t p = picture->Pixel(x, y);
                    auto near = [p](int r, int g, int b) {
                        return std::abs(int((p >> 16) & 0xFF) - r) < 40
                            && std::abs(int((p >> 8) & 0xFF) - g) < 40
                            && std::abs(int(p & 0xFF) - b) < 40;
                    };
                    const int c = near(220, 30, 30) ? 0 : near(30, 40, 220) ? 1 : -1;
                    if (c < 0)
                        continue;
                    sum[c][0] += x;
                    sum[c][1] += y;
                    ++count[c];
                }
            if (count[0] < 500 || count[1] < 500)
                return std::string("none");
            const double dx = sum[0][0] / count[0] - sum[1][0] / count[1];
            const double dy = sum[0][1] / count[0] - sum[1][1] / count[1];
            if (std::abs(dx) > std::abs(dy))
                return std::string(dx > 0 ? "right" : "left");
            return std::string(dy > 0 ? "bottom" : "top");
        };
        ASSERT_TRUE(window.app.PumpUntil([&] { return previewRed() == "top"; })) << previewRed();
        EXPECT_EQ(GridTipAt(window.grid, 0), expectedTip());

        struct Turn {
            const char* by;
            std::function<void()> turn;
            const char* red;
        };
        const Turn kTurns[] = {
            { "the grid's Rotate 90° Right",
                [&] { automation::ChooseMenuCommand(window.frame, ID_ROTATE_RIGHT); }, "right" },
            { "another window",
                [&] {
                    CImageFileInfo info;
                    ASSERT_GE(GetImageFileInfo(photo.c_str(), &info), 1);
                    ASSERT_EQ(RotateImageFile(nullptr, photo.c_str(), 90, &info), S_OK);
                    auto* record = new BroadcastRecord;
                    record->strings.Add(photo.c_str());
                    ASSERT_TRUE(PostBroadcast(kBroadcastFileChanged, nullptr, record));
                },
                "bottom" },
        };
        for (const Turn& t : kTurns) {
            SCOPED_TRACE(t.by);
            t.turn();
            std::string tip;
            EXPECT_TRUE(window.app.PumpUntil(
                [&] {
                    GridTipAt(window.grid, -1);
                    tip = GridTipAt(window.grid, 0);
                    return tip == expectedTip();
                },
                20000))
                << tip << " for " << expectedTip();
            EXPECT_TRUE(window.app.PumpUntil([&] { return previewRed() == t.red; }, 20000))
                << previewRed();
        }
    }
    g_ShowTT = savedShow;
    g_SelectFirstFile = savedFirst;
    g_ToolTipTemplate = savedTemplate;
}

// A folder of phone photos: HEIC files as heif-enc writes them, with the small thumbnail
// phones embed. The grid lists them and draws their thumbnails.
TEST(FolderTree, AFolderOfHeicPhotosShowsTheirThumbnails)
{
    if (!HaveTool("heif-enc"))
        GTEST_SKIP() << "heif-enc is not installed (scripts/deps.sh installs it)";
    ImageFiles imageFiles;
    const std::string folder = Canonical(HomePath("")) + "/Phone";
    fs::create_directories(folder);
    const std::string source = HomePath("red.png");
    explorer_test::WritePicture(source, 320, 240, RGB(210, 30, 30));
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(RunTool({ "heif-enc", "-q", "80", "-t", "96", "-o",
                      folder + "/IMG_000" + std::to_string(i) + ".heic", source }),
            0);

    ExplorerWindow window(folder);
    ASSERT_NE(window.grid, nullptr);
    ASSERT_TRUE(window.app.PumpUntil([&] { return window.Rows() == 4; })) << window.Rows();
    // The photos' red inside the grid: their four thumbnails (some 80 x 60 pixels each).
    auto gridRed = [&] {
        RECT frame {}, grid {};
        GetWindowRect(window.frame, &frame);
        GetWindowRect(window.grid, &grid);
        UpdateWindow(window.frame);
        const std::string shot = HomePath("phone.png");
        auto picture = automation::SaveWindowPng(window.frame, shot)
            ? glimmora::display::LoadPng(shot)
            : nullptr;
        int n = 0;
        for (int y = 0; picture && y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x) {
                const std::uint32_t p = picture->Pixel(x, y);
                const POINT at { frame.left + x, frame.top + y };
                n += PtInRect(&grid, at) && std::abs(int((p >> 16) & 0xFF) - 210) < 30
                    && int((p >> 8) & 0xFF) < 70 && int(p & 0xFF) < 70;
            }
        return n;
    };
    EXPECT_TRUE(window.app.PumpUntil([&] { return gridRed() > 4 * 4000; }, 30000))
        << gridRed() << " pixels of the photos' red in the grid";
}

// Where the window stands, as "left,top,right,bottom".
std::string PlaceOf(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

// Closed where the user put it, the window opens there again, at its size; a stored place on a
// screen that has gone comes back onto the work area, its size kept.
TEST(FolderTree, TheWindowOpensAgainWhereItWasClosed)
{
    ImageFiles imageFiles;
    const std::string folder = Canonical(HomePath("")) + "/Placed";
    MakePhotoFolder(folder, 1);
    RECT work {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    const LONG left = work.left + 130, top = work.top + 70;
    const std::string moved = std::to_string(left) + "," + std::to_string(top) + ","
        + std::to_string(left + 640) + "," + std::to_string(top + 480);
    {
        ExplorerWindow window(folder);
        ASSERT_NE(window.frame, nullptr);
        EXPECT_NE(PlaceOf(window.frame), moved); // the default place is another
        ASSERT_TRUE(MoveWindow(window.frame, left, top, 640, 480, TRUE));
        ASSERT_EQ(PlaceOf(window.frame), moved);
    }
    {
        ExplorerWindow window(folder);
        ASSERT_NE(window.frame, nullptr);
        EXPECT_EQ(PlaceOf(window.frame), moved);
    }
    WriteSettingString("Explorer", "WindowPos", "0:1:0:0:0:0:-3000:-2000:-2360:-1520");
    ExplorerWindow window(folder);
    ASSERT_NE(window.frame, nullptr);
    EXPECT_EQ(PlaceOf(window.frame),
        std::to_string(work.left) + "," + std::to_string(work.top) + ","
            + std::to_string(work.left + 640) + "," + std::to_string(work.top + 480));
}

// The explorer window made on the test's thread as its own thread makes it, so that the
// tree's operations can be called as its window calls them.
class FolderTreeTest : public explorer_test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        LoadExplorerSettings(); // the file operation the drops go through
        RegisterMosaicWindowKinds();
        m_template = new CSingleDocTemplate(
            2, RUNTIME_CLASS(CExplorerDoc), RUNTIME_CLASS(CExplorerFrame), RUNTIME_CLASS(CMosaic));
        m_top = Canonical(HomePath(""));
        // Copies and moves of files that exist already ask nothing in these tests.
        WriteSettingDword("General", "OnCollision", 1);
    }
    void TearDown() override
    {
        if (m_frame && IsWindow(m_frame->m_hWnd))
            ::SendMessage(m_frame->m_hWnd, WM_CLOSE, 0, 0);
        WindowTest::TearDown();
    }
    void Open(const std::string& folder)
    {
        m_doc = static_cast<CExplorerDoc*>(m_template->CreateNewDocument());
        ASSERT_NE(m_doc, nullptr);
        m_doc->LoadSettings();
        m_frame = static_cast<CExplorerFrame*>(m_template->CreateNewFrame(m_doc, nullptr));
        ASSERT_NE(m_frame, nullptr);
        ::MoveWindow(m_frame->m_hWnd, 0, 0, 900, 640, TRUE);
        m_template->InitialUpdateFrame(m_frame, m_doc, TRUE);
        ExplorerWindowKind().finish(m_doc, m_frame, folder.c_str());
        Drain();
        m_tree = automation::FindWindowByClass(WC_TREEVIEW, m_frame->m_hWnd);
        ASSERT_NE(m_tree, nullptr);
        m_view = dynamic_cast<CDirView*>(CWnd::FromHandlePermanent(m_tree));
        ASSERT_NE(m_view, nullptr);
    }
    CTreeCtrl& Tree() { return m_view->GetTreeCtrl(); }
    HTREEITEM Selected() { return Tree().GetSelectedItem(); }
    HTREEITEM Child(HTREEITEM item, const std::string& name)
    {
        for (HTREEITEM c = Tree().GetChildItem(item); c; c = Tree().GetNextSiblingItem(c))
            if (std::string(Tree().GetItemText(c)) == name)
                return c;
        return nullptr;
    }
    std::vector<std::string> Children(HTREEITEM item)
    {
        std::vector<std::string> names;
        for (HTREEITEM c = Tree().GetChildItem(item); c; c = Tree().GetNextSiblingItem(c))
            names.push_back(std::string(Tree().GetItemText(c)));
        return names;
    }
    // The middle of item's label in the tree's client area, the item scrolled into sight.
    POINT PointOf(HTREEITEM item)
    {
        SendMessage(m_tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        RECT r {};
        *reinterpret_cast<HTREEITEM*>(&r) = item;
        EXPECT_TRUE(SendMessage(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }
    // The label edit of item, ended with text (Enter), as the user types it.
    void EditLabel(HTREEITEM item, const std::string& text)
    {
        auto edit = reinterpret_cast<HWND>(
            SendMessage(m_tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)));
        ASSERT_NE(edit, nullptr);
        SetWindowText(edit, text.c_str());
        SendMessage(m_tree, TVM_ENDEDITLABELNOW, FALSE, 0);
        Drain();
    }
    // Whether a message box was shown whose text starts with start.
    static bool Shown(const std::string& start)
    {
        for (const auto& box : automation::ShownMessageBoxes())
            if (box.text.rfind(start, 0) == 0)
                return true;
        return false;
    }

    std::string m_top;
    CExplorerDoc* m_doc = nullptr;
    CExplorerFrame* m_frame = nullptr;
    HWND m_tree = nullptr;
    CDirView* m_view = nullptr;
};

TEST_F(FolderTreeTest, ALabelEditRenamesTheFolderUnlessTheNameIsRefused)
{
    const std::string folder = m_top + "/Trips";
    fs::create_directories(folder + "/Rome/Day 1");
    fs::create_directories(folder + "/Paris");
    Open(folder);
    HTREEITEM trips = Selected();
    ASSERT_EQ(std::string(Tree().GetItemText(trips)), "Trips");
    Tree().Expand(trips, TVE_EXPAND);
    HTREEITEM rome = Child(trips, "Rome");
    ASSERT_NE(rome, nullptr);
    Tree().Expand(rome, TVE_EXPAND);

    struct Case {
        const char* name;
        bool taken;
    };
    const Case cases[] = {
        { "Paris", false }, // a folder of that name exists
        { "Rome/Day 2", false }, // a separator would move the folder elsewhere
        { "..", false },
        { "Roma", true },
    };
    for (const Case& c : cases) {
        automation::ClearShownMessageBoxes();
        const std::string before = std::string(Tree().GetItemText(rome));
        EditLabel(rome, c.name);
        if (c.taken) {
            EXPECT_EQ(std::string(Tree().GetItemText(rome)), c.name);
            EXPECT_TRUE(fs::is_directory(folder + "/" + c.name));
            EXPECT_FALSE(fs::exists(folder + "/" + before));
            // The renamed folder is the one chosen, and its children are listed anew.
            EXPECT_EQ(Selected(), rome);
            EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/" + c.name);
            Tree().Expand(rome, TVE_EXPAND);
            EXPECT_EQ(Children(rome), std::vector<std::string> { "Day 1" });
            EXPECT_FALSE(Shown("Unable to rename"));
        } else {
            EXPECT_EQ(std::string(Tree().GetItemText(rome)), before) << c.name;
            EXPECT_TRUE(fs::is_directory(folder + "/" + before)) << c.name;
            EXPECT_TRUE(Shown("Unable to rename this folder.")) << c.name;
        }
    }
    EXPECT_TRUE(fs::is_directory(folder + "/Paris"));
    EXPECT_FALSE(fs::exists(folder + "/Rome/Day 2"));

    // The desktop and Computer are not file-system folders: no label edit starts on them.
    HTREEITEM root = Tree().GetRootItem();
    EXPECT_EQ(SendMessage(m_tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(root)), 0);
}

TEST_F(FolderTreeTest, NewFoldersTakeTheNextFreeNumberAndStartTheirLabelEdit)
{
    const std::string folder = m_top + "/Work";
    fs::create_directories(folder);
    Open(folder);
    HTREEITEM work = Selected();
    m_view->OnCreateNewFolder();
    const std::vector<std::string> first = Children(work);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].rfind("New folder ", 0), 0u);
    EXPECT_TRUE(fs::is_directory(folder + "/" + first[0]));
    // The user names the new folder at once.
    EXPECT_NE(SendMessage(m_tree, TVM_GETEDITCONTROL, 0, 0), 0);
    SendMessage(m_tree, TVM_ENDEDITLABELNOW, TRUE, 0);

    // The number goes on from the last one, past a folder that has it already.
    const int number = std::stoi(first[0].substr(11));
    fs::create_directories(folder + "/New folder " + std::to_string(number + 1));
    m_view->OnCreateNewFolder();
    SendMessage(m_tree, TVM_ENDEDITLABELNOW, TRUE, 0);
    EXPECT_TRUE(fs::is_directory(folder + "/New folder " + std::to_string(number + 2)));
    EXPECT_EQ(Children(work).size(), 3u);
}

TEST_F(FolderTreeTest, ARebuildFollowsTheFoldersMadeAndRemovedOnDisk)
{
    const std::string folder = m_top + "/Library";
    fs::create_directories(folder + "/Old");
    fs::create_directories(folder + "/Keep");
    Open(folder);
    HTREEITEM library = Selected();
    Tree().Expand(library, TVE_EXPAND);
    SendMessage(
        m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Child(library, "Old")));
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/Old");

    // Another window made a folder (broadcast 12): the tree is built again, the open
    // branches open again, the chosen folder still chosen.
    fs::create_directories(folder + "/New");
    auto* record = new BroadcastRecord;
    ASSERT_TRUE(PostBroadcast(12, nullptr, record));
    ASSERT_TRUE(Pump([&] {
        HTREEITEM open = Child(Child(Tree().GetRootItem(), "Computer"), "/");
        return open && Selected() && std::string(Tree().GetItemText(Selected())) == "Old"
            && Children(Tree().GetParentItem(Selected())).size() == 3;
    })) << "the rebuild never showed the new folder";
    EXPECT_EQ(Children(Tree().GetParentItem(Selected())),
        (std::vector<std::string> { "Keep", "New", "Old" }));

    // The chosen folder went: after a rebuild the root is chosen and the grid shows nothing.
    fs::remove_all(folder + "/Old");
    m_view->OnRescan();
    EXPECT_EQ(Selected(), Tree().GetRootItem());
    EXPECT_EQ(m_doc->QueryView(m_view, kHintQueryRootSelected, 0), 1u);
    // Closing now keeps no last folder.
    EXPECT_TRUE(m_doc->GetPathName().IsEmpty() || !fs::exists(m_doc->GetPathName().GetString()));
}

// A CF_HDROP offer of the paths.
DropData FileDrop(const std::vector<std::string>& paths, HGLOBAL& block)
{
    CStringArray list;
    for (const auto& p : paths)
        list.Add(p.c_str());
    block = MakeDropFilesHandle(list);
    DropData data;
    data.hDrop = block;
    return data;
}

TEST_F(FolderTreeTest, DroppedFilesAreCopiedWithCtrlAndMovedWithout)
{
    const std::string folder = m_top + "/Desk";
    fs::create_directories(folder + "/Inbox");
    fs::create_directories(folder + "/Archive");
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        WriteFileBytes(folder + "/" + name, std::string(100, 'p'));
    Open(folder);
    HTREEITEM desk = Selected();
    Tree().Expand(desk, TVE_EXPAND);

    // Files from outside: Ctrl copies, no key moves; a browser's virtual file always copies.
    HGLOBAL block = nullptr;
    DropData files = FileDrop({ folder + "/a.jpg" }, block);
    EXPECT_EQ(m_view->OnDragEnter(files, MK_CONTROL, POINT {}), kTreeDropCopy);
    EXPECT_EQ(m_view->OnDragEnter(files, 0, POINT {}), kTreeDropMove);
    EXPECT_EQ(m_view->OnDragEnter(files, MK_SHIFT, POINT {}), kTreeDropMove);
    DropData virtualFiles;
    virtualFiles.fileGroupDescriptor = block;
    EXPECT_EQ(m_view->OnDragEnter(virtualFiles, 0, POINT {}), kTreeDropCopy);

    // Over a folder, the folder is the highlighted target; dropping there copies.
    const POINT overInbox = PointOf(Child(desk, "Inbox"));
    EXPECT_EQ(m_view->OnDragOver(files, MK_CONTROL, overInbox), kTreeDropCopy);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)),
        Child(desk, "Inbox"));
    EXPECT_TRUE(m_view->OnDrop(files, kTreeDropCopy, overInbox));
    EXPECT_EQ(SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0), 0);
    EXPECT_TRUE(fs::exists(folder + "/Inbox/a.jpg"));
    EXPECT_TRUE(fs::exists(folder + "/a.jpg"));
    GlobalFree(block);

    // Without Ctrl the files move.
    DropData two = FileDrop({ folder + "/b.jpg", folder + "/c.jpg" }, block);
    EXPECT_TRUE(m_view->HandleDropData(two, kTreeDropMove, (folder + "/Archive").c_str()));
    for (const char* name : { "b.jpg", "c.jpg" }) {
        EXPECT_TRUE(fs::exists(folder + "/Archive/" + name)) << name;
        EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
    }
    GlobalFree(block);

    // A place without a path (Computer) takes nothing.
    SendMessage(m_tree, TVM_SELECTITEM, TVGN_DROPHILITE,
        reinterpret_cast<LPARAM>(Child(Tree().GetRootItem(), "Computer")));
    DropData rest = FileDrop({ folder + "/a.jpg" }, block);
    EXPECT_FALSE(m_view->OnDrop(rest, kTreeDropMove, POINT {}));
    EXPECT_TRUE(fs::exists(folder + "/a.jpg"));
    GlobalFree(block);
}

TEST_F(FolderTreeTest, AFolderIsNeverDroppedIntoItselfOrItsOwnSubfolder)
{
    const std::string folder = m_top + "/Shelf";
    fs::create_directories(folder + "/Box/Inner");
    WriteFileBytes(folder + "/Box/x.jpg", std::string(50, 'x'));
    WriteFileBytes(folder + "/Box/Inner/y.jpg", std::string(50, 'y'));
    Open(folder);

    for (const std::string& target : { folder + "/Box", folder + "/Box/Inner" }) {
        for (DWORD effect : { kTreeDropMove, kTreeDropCopy }) {
            HGLOBAL block = nullptr;
            DropData data = FileDrop({ folder + "/Box" }, block);
            EXPECT_FALSE(m_view->HandleDropData(data, effect, target.c_str())) << target;
            GlobalFree(block);
        }
    }
    // Nothing moved or was copied.
    EXPECT_TRUE(fs::exists(folder + "/Box/x.jpg"));
    EXPECT_TRUE(fs::exists(folder + "/Box/Inner/y.jpg"));
    EXPECT_FALSE(fs::exists(folder + "/Box/Inner/x.jpg"));
    EXPECT_FALSE(fs::exists(folder + "/Box/Inner/Inner"));
    EXPECT_TRUE(DropsFolderIntoItself(
        [&] {
            CStringArray a;
            a.Add((folder + "/Box/").c_str());
            return a;
        }(),
        (folder + "/Box").c_str()));
    // A folder beside the dropped one whose name starts the same is another folder.
    fs::create_directories(folder + "/Boxes");
    HGLOBAL block = nullptr;
    DropData data = FileDrop({ folder + "/Box" }, block);
    EXPECT_TRUE(m_view->HandleDropData(data, kTreeDropCopy, (folder + "/Boxes").c_str()));
    EXPECT_TRUE(fs::exists(folder + "/Boxes/x.jpg"));
    GlobalFree(block);
}

TEST_F(FolderTreeTest, TheContextMenuChoosesTheFolderUnderTheCursorAndRunsItsCommands)
{
    const std::string folder = m_top + "/Menu";
    fs::create_directories(folder + "/Left");
    fs::create_directories(folder + "/Right");
    Open(folder);
    HTREEITEM menuFolder = Selected();
    Tree().Expand(menuFolder, TVE_EXPAND);
    HTREEITEM right = Child(menuFolder, "Right");
    const POINT at = PointOf(right);
    POINT screen = at;
    ClientToScreen(m_tree, &screen);
    SetCursorPos(screen.x, screen.y);

    std::vector<std::string> items;
    automation::PushMenuResponder([&](HMENU menu) -> UINT {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            if (text[0])
                items.push_back(text);
        }
        return ID_DIR_CREATE_FOLDER;
    });
    PostMessage(m_tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    PostMessage(m_tree, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    Drain();
    SendMessage(m_tree, TVM_ENDEDITLABELNOW, TRUE, 0);

    EXPECT_EQ(Selected(), right);
    EXPECT_EQ(items,
        (std::vector<std::string> { "&Mosaic", "&Slideshow", "Create &Album by Folder...",
            "&Create New Folder", "&Delete Folder", "Re&name Folder", "&Paste", "&Up One Level",
            "&Refresh" }));
    // The command came through the frame to the tree: the new folder is in the folder chosen.
    bool made = false;
    for (const auto& entry : fs::directory_iterator(folder + "/Right"))
        made = made || entry.path().filename().string().rfind("New folder ", 0) == 0;
    EXPECT_TRUE(made);
}

// With the option to confirm deletions on: an empty folder gets the delete's own question
// only; a folder that holds something gets its own question, and the person who said yes to
// it is not asked a second time.
TEST_F(FolderTreeTest, DeletingAFolderAsksOnce)
{
    g_UseRB = FALSE; // straight away, not into the user's trash
    g_NoConfirm = FALSE;
    // The delete's own questions, answered yes.
    static int deleteQuestions;
    deleteQuestions = 0;
    glimmora::SetFileOperationHook(
        [](const glimmora::FileOperationQuestion& question, void*) {
            deleteQuestions += question.prompt == glimmora::FileOperationPrompt::DeleteItem;
            return question.prompt == glimmora::FileOperationPrompt::Error ? IDOK : IDYES;
        },
        nullptr);
    const std::string folder = m_top + "/Old";
    fs::create_directories(folder + "/Empty");
    fs::create_directories(folder + "/Holder/Inside");
    Open(folder);
    HTREEITEM old = Selected();
    Tree().Expand(old, TVE_EXPAND);

    // An empty folder: the delete's question alone; its item goes with it.
    automation::ClearShownMessageBoxes();
    Tree().SelectItem(Child(old, "Empty"));
    m_view->OnDeleteFolder();
    EXPECT_FALSE(fs::exists(folder + "/Empty"));
    EXPECT_EQ(Child(old, "Empty"), nullptr);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    EXPECT_EQ(deleteQuestions, 1);

    // A folder holding only an empty folder asks whether to go on; No keeps it.
    deleteQuestions = 0;
    Tree().SelectItem(Child(old, "Holder"));
    automation::PushMessageBoxAnswer(IDNO);
    m_view->OnDeleteFolder();
    EXPECT_TRUE(Shown("The folder you are about to delete contains some files."));
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_TRUE(fs::exists(folder + "/Holder/Inside"));
    // Yes deletes it with no second question.
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDYES);
    m_view->OnDeleteFolder();
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(deleteQuestions, 0);
    EXPECT_FALSE(fs::exists(folder + "/Holder"));
    EXPECT_TRUE(Children(old).empty());
    glimmora::SetFileOperationHook(nullptr, nullptr);
    g_UseRB = TRUE;
}

TEST_F(FolderTreeTest, PathsSelectTheirFolderAndCollapsingMovesTheChoiceUp)
{
    const std::string folder = m_top + "/Deep";
    fs::create_directories(folder + "/A/B");
    Open(folder);
    // A path with a trailing separator names the same folder.
    EXPECT_TRUE(m_view->SelectFolderByPath((folder + "/A/").c_str()));
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "A");
    // A folder that does not exist stops at the deepest one that does, not chosen.
    EXPECT_FALSE(m_view->SelectFolderByPath((folder + "/A/B/Missing").c_str()));
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "A");
    EXPECT_TRUE(m_view->SelectFolderByPath((folder + "/A/B").c_str()));
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/A/B");

    // Collapsing the branch that holds the choice chooses the collapsed folder, and the grid
    // shows it.
    HTREEITEM a = Tree().GetParentItem(Selected());
    Tree().Expand(a, TVE_COLLAPSE);
    EXPECT_EQ(Selected(), a);
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/A");
    EXPECT_EQ(Tree().GetChildItem(a), nullptr);

    // By item id list (kHintSelectByIdList), and the chosen folder's list handed out
    // (kHintQuerySelectedIdList).
    LPITEMIDLIST wanted = ILCreateFromPath((folder + "/A/B").c_str());
    ASSERT_NE(wanted, nullptr);
    EXPECT_EQ(
        m_doc->QueryView(m_view, kHintSelectByIdList, reinterpret_cast<DWORD_PTR>(wanted)), 1u);
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/A/B");
    LPITEMIDLIST chosen = nullptr;
    m_doc->QueryView(m_view, kHintQuerySelectedIdList, reinterpret_cast<DWORD_PTR>(&chosen));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(ILIsEqual(chosen, wanted));
    ILFree(chosen);
    ILFree(wanted);
    Tree().SelectItem(a);

    // Up One Level; an empty path chooses the root.
    m_view->OnUpOneLevel();
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder);
    EXPECT_TRUE(m_view->SelectFolderByPath(""));
    EXPECT_EQ(Selected(), Tree().GetRootItem());
}

HGLOBAL TextBlock(const std::string& text)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

TEST_F(FolderTreeTest, ADroppedPictureKeepsItsSourceAddressAndTheTimeItCame)
{
    const std::string folder = m_top + "/Web";
    fs::create_directories(folder + "/Saved");
    Open(folder);
    struct Case {
        const char* file;
        bool html;
        const char* block;
        const char* url;
    };
    const Case cases[] = {
        { "cat.jpg", false, "https://pictures.test/cat.jpg", "https://pictures.test/cat.jpg" },
        { "dog.jpg", true,
            "Version:0.9\r\nStartHTML:0\r\nSourceURL:https://pictures.test/dog.html\r\n<img>",
            "https://pictures.test/dog.html" },
    };
    for (const Case& c : cases) {
        WriteFileBytes(folder + "/" + c.file, std::string(80, 'c'));
        HGLOBAL block = nullptr;
        DropData data = FileDrop({ folder + "/" + c.file }, block);
        HGLOBAL url = TextBlock(c.block);
        (c.html ? data.html : data.url) = url;
        EXPECT_TRUE(m_view->HandleDropData(data, kTreeDropMove, (folder + "/Saved").c_str()));
        GlobalFree(block);
        GlobalFree(url);
        EXPECT_TRUE(fs::exists(folder + "/Saved/" + c.file)) << c.file;

        CMosaicDoc* saved = nullptr;
        GetFolderDocument(saved, (folder + "/Saved").c_str(), FALSE, TRUE, 0);
        ASSERT_NE(saved, nullptr);
        auto item = ComPtr<CImageItem>::Adopt(saved->FindItem(c.file));
        ASSERT_NE(item.Get(), nullptr) << c.file;
        EXPECT_EQ(std::string(item->m_fields.url), c.url);
        EXPECT_NE(item->m_dateAdded.dwLowDateTime | item->m_dateAdded.dwHighDateTime, 0u);
        item.Reset();
        saved->ReleaseStorage();
        ComPtr<CMosaicDoc>::Adopt(saved).Reset(); // GetFolderDocument's reference
    }
}

// A "FileGroupDescriptor" block naming the files.
HGLOBAL DescriptorBlock(const std::vector<std::string>& names)
{
    std::string bytes(4 + 332 * names.size(), '\0');
    const DWORD count = static_cast<DWORD>(names.size());
    std::memcpy(&bytes[0], &count, 4);
    for (size_t i = 0; i < names.size(); ++i)
        std::memcpy(&bytes[4 + 332 * i + 72], names[i].c_str(), names[i].size());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Whether another thread could take the file drop lock now.
bool DropLockFree()
{
    bool free = false;
    std::thread other([&] {
        if (TryEnterCriticalSection(&FileDropLock())) {
            free = true;
            LeaveCriticalSection(&FileDropLock());
        }
    });
    other.join();
    return free;
}

TEST_F(FolderTreeTest, AVirtualFileThatCannotBeWrittenEndsTheDropAndFreesTheLock)
{
    const std::string folder = m_top + "/Downloads";
    fs::create_directories(folder + "/In");
    Open(folder);
    // A name with a folder part is refused before anything is written.
    DropData data;
    data.fileGroupDescriptor = DescriptorBlock({ "../escape.jpg" });
    EXPECT_FALSE(m_view->HandleDropData(data, kTreeDropCopy, (folder + "/In").c_str()));
    GlobalFree(data.fileGroupDescriptor);
    EXPECT_FALSE(fs::exists(folder + "/escape.jpg"));
    EXPECT_TRUE(fs::is_empty(folder + "/In"));
    EXPECT_TRUE(DropLockFree());

    // The next drop goes through.
    WriteFileBytes(folder + "/next.jpg", std::string(40, 'n'));
    HGLOBAL block = nullptr;
    DropData next = FileDrop({ folder + "/next.jpg" }, block);
    EXPECT_TRUE(m_view->HandleDropData(next, kTreeDropCopy, (folder + "/In").c_str()));
    GlobalFree(block);
    EXPECT_TRUE(fs::exists(folder + "/In/next.jpg"));
    EXPECT_TRUE(DropLockFree());
}

TEST_F(FolderTreeTest, ItemsDraggedFromAGridTakeTheirFilesAndDataAlong)
{
    const std::string folder = m_top + "/Studio";
    fs::create_directories(folder + "/Picked");
    WriteFileBytes(folder + "/one.jpg", std::string(90, '1'));
    WriteFileBytes(folder + "/two.jpg", std::string(90, '2'));
    Open(folder);

    // Two items of the folder's grid, one with a comment, as a grid puts them on a drag.
    CPtrArray items;
    for (const char* name : { "one.jpg", "two.jpg" }) {
        CImageItem* item = CMosaicDoc::NewItemForFile((folder + "/" + name).c_str(), FALSE);
        item->m_path = name;
        item->m_fields.comments = std::string("about ") + name;
        items.Add(item);
    }
    ThumbnailFormatSource source;
    source.folder = folder.c_str();
    DropData data;
    data.thumbnails = MakeThumbnailFormatData(items, source);
    ASSERT_NE(data.thumbnails, nullptr);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) // the list's references
        ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i])).Reset();

    EXPECT_TRUE(m_view->HandleDropData(data, kTreeDropMove, (folder + "/Picked").c_str()));
    GlobalFree(data.thumbnails);
    CMosaicDoc* picked = nullptr;
    GetFolderDocument(picked, (folder + "/Picked").c_str(), FALSE, TRUE, 0);
    ASSERT_NE(picked, nullptr);
    for (const char* name : { "one.jpg", "two.jpg" }) {
        EXPECT_TRUE(fs::exists(folder + "/Picked/" + name)) << name;
        EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
        const auto item = ComPtr<CImageItem>::Adopt(picked->FindItem(name));
        ASSERT_NE(item.Get(), nullptr) << name;
        EXPECT_EQ(std::string(item->m_fields.comments), std::string("about ") + name);
    }
    picked->ReleaseStorage();
    ComPtr<CMosaicDoc>::Adopt(picked).Reset(); // GetFolderDocument's reference
}

TEST_F(FolderTreeTest, FilesAnotherProgramDropsGoIntoTheFolderUnderThePoint)
{
    const std::string folder = m_top + "/Camera";
    fs::create_directories(folder + "/Sorted");
    WriteFileBytes(folder + "/shot.jpg", std::string(70, 's'));
    Open(folder);
    EXPECT_TRUE(GetWindowLong(m_tree, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    HTREEITEM camera = Selected();
    Tree().Expand(camera, TVE_EXPAND);
    HTREEITEM sorted = Child(camera, "Sorted");
    const POINT at = PointOf(sorted);

    // Without Ctrl the file moves, as the display hands a drop from another program on.
    HGLOBAL block = glimmora::CreateDropFiles({ folder + "/shot.jpg" }, at, FALSE);
    ASSERT_NE(block, nullptr);
    PostMessage(m_tree, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
    Drain();
    EXPECT_TRUE(fs::exists(folder + "/Sorted/shot.jpg"));
    EXPECT_FALSE(fs::exists(folder + "/shot.jpg"));
    EXPECT_EQ(SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0), 0);
}

TEST_F(FolderTreeTest, DraggingNearAnEdgeScrollsTheTreeALineAtATime)
{
    const std::string folder = m_top + "/Many";
    for (int i = 0; i < 60; ++i)
        fs::create_directories(folder + "/Sub " + std::to_string(100 + i));
    Open(folder);
    Tree().Expand(Selected(), TVE_EXPAND);
    SendMessage(m_tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE,
        reinterpret_cast<LPARAM>(Child(Selected(), "Sub 130")));
    RECT client {};
    GetClientRect(m_tree, &client);
    auto top = [&] {
        return std::string(Tree().GetItemText(reinterpret_cast<HTREEITEM>(
            SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0))));
    };
    ASSERT_EQ(top(), "Sub 130");
    EXPECT_EQ(m_view->OnDragScroll(0, POINT { 20, client.bottom - 1 }), kTreeDropMove);
    EXPECT_EQ(top(), "Sub 131");
    EXPECT_EQ(m_view->OnDragScroll(MK_CONTROL, POINT { 20, client.top + 1 }), kTreeDropCopy);
    EXPECT_EQ(top(), "Sub 130");
    // Away from the edges nothing moves.
    m_view->OnDragScroll(0, POINT { 20, client.bottom / 2 });
    EXPECT_EQ(top(), "Sub 130");
}

TEST_F(FolderTreeTest, ARecentFolderCommandNavigatesTheWindow)
{
    const std::string folder = m_top + "/Recent";
    fs::create_directories(folder + "/Then");
    Open(folder);
    UpdateRecentList(2, (folder + "/Then").c_str(), FALSE);
    // The entry is chosen from the recent folders' popup, as the Run menu fills it.
    HMENU popup = CreatePopupMenu();
    FillRecentMenu(2, popup);
    const UINT first = GetMenuItemID(popup, 0);
    DestroyMenu(popup);
    ASSERT_EQ(std::string(GetRecentMenuPath(2, first)), folder + "/Then");
    SendMessage(m_frame->m_hWnd, WM_COMMAND, first, 0);
    Drain();
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "Then");
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/Then");
}

TEST_F(FolderTreeTest, PasteFromTheTreePutsTheFilesInTheFolderTheGridShows)
{
    const std::string folder = m_top + "/Paste";
    fs::create_directories(folder + "/Into");
    WriteFileBytes(m_top + "/copied.jpg", std::string(60, 'c'));
    Open(folder + "/Into");
    CStringArray files;
    files.Add((m_top + "/copied.jpg").c_str());
    ASSERT_TRUE(OpenClipboard(m_frame->m_hWnd));
    SetClipboardDropEffect(kTreeDropCopy);
    SetClipboardData(CF_HDROP, MakeDropFilesHandle(files));
    CloseClipboard();

    m_frame->SetActiveView(m_view, FALSE);
    SendMessage(m_frame->m_hWnd, WM_COMMAND, ID_DIR_PASTE, 0);
    Drain();
    EXPECT_TRUE(fs::exists(folder + "/Into/copied.jpg"));
    EXPECT_TRUE(fs::exists(m_top + "/copied.jpg"));
}

} // namespace

// The program's own drag: a thumbnail pressed in the grid, dragged over a folder of the tree
// and let go there moves its file into that folder (the tree is the window's drop target).
TEST_F(FolderTreeTest, AThumbnailDraggedFromTheGridOntoAFolderMovesThere)
{
    const std::string folder = m_top + "/Desk";
    fs::create_directories(folder + "/Inbox");
    WriteFileBytes(folder + "/a.jpg", std::string(100, 'p'));
    Open(folder);
    HTREEITEM desk = Selected();
    Tree().Expand(desk, TVE_EXPAND);
    const HWND grid = automation::FindWindowByClass(WC_LISTVIEW, m_frame->m_hWnd);
    ASSERT_NE(grid, nullptr);
    Pump([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) >= 1; });
    ASSERT_EQ(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0), 1);

    RECT r {};
    r.left = LVIR_BOUNDS;
    SendMessage(grid, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    const POINT cell { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    POINT over = PointOf(Child(desk, "Inbox"));
    MapWindowPoints(m_tree, grid, &over, 1);
    PostMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.x, cell.y));
    PostMessage(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cell.x + 12, cell.y + 12));
    PostMessage(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
    PostMessage(grid, WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
    Pump([&] { return fs::exists(folder + "/Inbox/a.jpg"); });
    EXPECT_TRUE(fs::exists(folder + "/Inbox/a.jpg"));
    EXPECT_FALSE(fs::exists(folder + "/a.jpg"));
    EXPECT_EQ(SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0), 0) << "the highlight goes";
}

namespace {

// The favourites as "Fav.dat" holds them now: {kind, path, text} each.
struct StoredFavorite {
    DWORD kind;
    std::string path;
    std::string text;
    bool operator==(const StoredFavorite&) const = default;
};
std::vector<StoredFavorite> StoredFavorites()
{
    FavoriteList list;
    EXPECT_EQ(LoadFavorites(&list), S_OK);
    std::vector<StoredFavorite> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        auto* entry = static_cast<FavoriteEntry*>(list[i]);
        CString path, text;
        GetFavoritePath(entry, &path);
        GetFavoriteText(entry, &text);
        out.push_back({ entry->kind, std::string(path), std::string(text) });
    }
    ClearFavoriteList(&list);
    return out;
}

void SelectListRow(HWND dialog, int listId, int row)
{
    HWND list = automation::FindWindowByControlId(dialog, listId);
    ASSERT_NE(list, nullptr);
    LVITEM item {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void ClickControl(HWND dialog, int id)
{
    HWND button = automation::FindWindowByControlId(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

} // namespace

// The window opens with its bar; every item reaches a handler or waits for another part of
// the program; the Go menu steps through the tree's history whichever pane is active, and
// the History dialog chooses a folder.
TEST_F(FolderTreeTest, TheMenuBarReachesItsHandlersAndTheGoMenuWalksTheHistory)
{
    const std::string folder = m_top + "/Walk";
    for (const char* name : { "A", "B", "C" })
        fs::create_directories(folder + "/" + name);
    Open(folder);
    EXPECT_EQ(explorer_test::MenuBarTitles(m_frame->m_hWnd),
        (std::vector<std::string> {
            "&File", "&Go", "&Edit", "&View", "&Data", "Fav&orites", "&Tools", "&Run", "&Help" }));
    for (const auto& entry : explorer_test::WalkMenuBar(m_frame->m_hWnd))
        if (!explorer_test::GreyedByOtherParts(entry.id))
            EXPECT_TRUE(
                m_frame->OnCmdMsg(entry.id, CN_COMMAND, nullptr, reinterpret_cast<void*>(1)))
                << entry.path << " has no handler";

    for (const char* name : { "A", "B", "C" })
        m_doc->NavigateToFolder((folder + "/" + name).c_str());
    Drain();
    ASSERT_EQ(std::string(Tree().GetItemText(Selected())), "C");
    // The grid is the active pane: the tree still answers the Go menu.
    if (CView* grid = m_frame->GetMosaicView())
        m_frame->SetActiveView(grid);
    auto enabled = [&](UINT id) {
        for (const auto& entry : explorer_test::WalkMenuBar(m_frame->m_hWnd))
            if (entry.id == id)
                return entry.enabled;
        return false;
    };
    EXPECT_FALSE(enabled(ID_FOLDER_FORWARD)); // at the last entry
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_FOLDER_BACK));
    Drain();
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "B");
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_FOLDER_BACK));
    Drain();
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "A");
    EXPECT_TRUE(enabled(ID_FOLDER_FORWARD));
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_FOLDER_BACK));
    Drain();
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "Walk");
    EXPECT_FALSE(enabled(ID_FOLDER_BACK)); // at the first entry

    // The History dialog lists the folders oldest first with the current one chosen; OK takes
    // the one chosen there.
    std::vector<std::string> rows;
    std::vector<int> chosen;
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = automation::FindWindowByControlId(dialog, IDC_HISTORY_LIST);
        const int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            char text[MAX_PATH] = {};
            LVITEM item {};
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessage(
                list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            rows.push_back(text);
            if (SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED))
                chosen.push_back(row);
        }
        SelectListRow(dialog, IDC_HISTORY_LIST, 3);
        ClickControl(dialog, IDOK);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_FOLDER_HISTORY));
    Drain();
    EXPECT_EQ(
        rows, (std::vector<std::string> { folder, folder + "/A", folder + "/B", folder + "/C" }));
    EXPECT_EQ(chosen, std::vector<int> { 0 }); // where Back left the position
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "C");
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/C");
}

// View > Style chosen from the menu bar while the tree is the active pane, as it is when the
// window comes up: the grid's pane takes the view of each style in turn, keeping its rows and
// the chosen one; the tree keeps its window and the folder, and the radio mark follows.
TEST_F(FolderTreeTest, TheStyleMenuChangesTheGridsViewAndTheTreeKeepsTheFolder)
{
    const std::string folder = m_top + "/Styles";
    fs::create_directories(folder + "/Inside");
    MakePhotoFolder(folder, 4);
    Open(folder);
    auto grid = [&] { return dynamic_cast<CMosaicBaseView*>(m_frame->GetMosaicView()); };
    ASSERT_TRUE(Pump([&] { return grid() && grid()->GetItemCount() == 4; }));
    grid()->SelectOnly(2);
    grid()->SetFocusedItem(2, FALSE);
    m_frame->SetActiveView(m_view, FALSE);
    const HTREEITEM chosen = Selected();
    ASSERT_EQ(std::string(Tree().GetItemText(chosen)), "Styles");

    const struct {
        DWORD style;
        const char* viewClass;
    } cases[] = {
        { 2, "CDataList" },
        { 3, "CMosaicList" },
        { 1, "CMosaicColumnar" },
        { 0, "CMosaic" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewClass);
        // The old view is gone after the command, and the new one may take its address: the
        // class tells them apart (each row's style differs from the one before it).
        CView* before = m_frame->GetMosaicView();
        const std::string beforeClass = before ? before->GetRuntimeClass()->m_lpszClassName : "";
        ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_STYLE_FIRST + c.style));
        Drain();
        CMosaicBaseView* view = grid();
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view->GetRuntimeClass()->m_lpszClassName, beforeClass)
            << "the pane has a new view";
        EXPECT_STREQ(view->GetRuntimeClass()->m_lpszClassName, c.viewClass);
        EXPECT_EQ(view->GetViewStyle(), c.style);
        EXPECT_EQ(
            m_doc->GetViewStyle(static_cast<DWORD>(m_doc->QueryView(view, kHintQueryPane, 0))),
            c.style);
        EXPECT_TRUE(Pump([&] { return view->GetItemCount() == 4; }));
        EXPECT_EQ(view->GetSelectedCount(), 1);
        EXPECT_TRUE(view->IsItemSelected(2));

        // The tree is the same window on the same folder, and still the active pane.
        ASSERT_TRUE(IsWindow(m_tree)) << "the tree's window went with the swap";
        EXPECT_EQ(automation::FindWindowByClass(WC_TREEVIEW, m_frame->m_hWnd), m_tree);
        EXPECT_EQ(Selected(), chosen);
        EXPECT_EQ(std::string(m_doc->GetPathName()), folder);
        EXPECT_EQ(m_frame->GetActiveView(), static_cast<CView*>(m_view));

        explorer_test::WalkMenuBar(m_frame->m_hWnd);
        for (DWORD style = 0; style < 4; ++style)
            EXPECT_EQ(
                (::GetMenuState(::GetMenu(m_frame->m_hWnd), ID_STYLE_FIRST + style, MF_BYCOMMAND)
                    & MF_CHECKED)
                    != 0,
                style == c.style)
                << "radio mark of style " << style;
    }
}

// View > Style > "Thumbnails Horz": the thumbnails of the folder run sideways, a column as wide
// as a thumbnail's cell after another, filled top to bottom as far as the pane is high.
TEST_F(FolderTreeTest, ThumbnailsHorzRunsTheFoldersThumbnailsAlongTheRow)
{
    const std::string folder = m_top + "/Strip";
    fs::create_directories(folder);
    MakePhotoFolder(folder, 6);
    Open(folder);
    auto grid = [&] { return dynamic_cast<CMosaicBaseView*>(m_frame->GetMosaicView()); };
    ASSERT_TRUE(Pump([&] { return grid() && grid()->GetItemCount() == 6; }));
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_STYLE_FIRST + 1));
    Drain();
    CMosaicBaseView* view = grid();
    ASSERT_NE(view, nullptr);
    ASSERT_STREQ(view->GetRuntimeClass()->m_lpszClassName, "CMosaicColumnar");
    ASSERT_TRUE(Pump([&] { return view->GetItemCount() == 6; }));
    RECT client {};
    ::GetClientRect(view->m_hWnd, &client);
    std::vector<RECT> cells(6);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(view->GetItemRect(i, &cells[i]));
    const LONG cellHeight = cells[0].bottom - cells[0].top;
    const LONG rows
        = std::max<LONG>(1, (client.bottom - client.top) / std::max<LONG>(1, cellHeight));
    ASSERT_LT(rows, 6) << "the pane is high enough for every thumbnail in one column";
    // A column is one cell wide, not the whole pane: the next column stands beside it, in sight.
    EXPECT_LT(cells[0].right - cells[0].left, (client.right - client.left) / 2);
    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        const RECT& above = cells[i - 1];
        if (i % rows == 0) {
            // The first of a new column: at the top, right of the column before.
            EXPECT_EQ(cells[i].top, cells[0].top);
            EXPECT_EQ(cells[i].left, above.right);
        } else {
            EXPECT_EQ(cells[i].left, above.left);
            EXPECT_EQ(cells[i].top, above.bottom);
        }
    }
    EXPECT_LT(cells[5].left, client.right) << "the second column is in sight";
}

// Data > Sort > Other Field while the tree is the active pane, as it is when the window comes
// up: the grid sorts by the field chosen, and the menu, filled again as it opens, marks that
// field (the grid's, not the tree's, which sorts nothing).
TEST_F(FolderTreeTest, TheSortMenuMarksTheFieldTheGridSortsByWhileTheTreeIsActive)
{
    const std::string folder = m_top + "/Sorted";
    fs::create_directories(folder);
    MakePhotoFolder(folder, 3);
    Open(folder);
    auto grid = [&] { return dynamic_cast<CMosaicBaseView*>(m_frame->GetMosaicView()); };
    ASSERT_TRUE(Pump([&] { return grid() && grid()->GetItemCount() == 3; }));
    m_frame->SetActiveView(m_view, FALSE);

    auto fieldItems = [&] {
        std::vector<explorer_test::MenuEntry> items;
        for (const auto& entry : explorer_test::WalkMenuBar(m_frame->m_hWnd))
            if (entry.id >= ID_SORT_FIELD_FIRST && entry.id <= ID_SORT_FIELD_LAST)
                items.push_back(entry);
        return items;
    };
    const auto items = fieldItems();
    ASSERT_GE(items.size(), 2u) << "the sort menu lists no fields";
    for (const auto& chosen : { items.front(), items.back() }) {
        SCOPED_TRACE(chosen.path);
        ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, chosen.id));
        Drain();
        EXPECT_GE(grid()->GetSortKey(), 6u) << "the grid sorts by an information field";
        EXPECT_EQ(m_frame->GetActiveView(), static_cast<CView*>(m_view));
        std::vector<std::string> marked;
        for (const auto& entry : fieldItems())
            if (::GetMenuState(::GetMenu(m_frame->m_hWnd), entry.id, MF_BYCOMMAND) & MF_CHECKED)
                marked.push_back(entry.path);
        EXPECT_EQ(marked, std::vector<std::string> { chosen.path });
        EXPECT_FALSE(
            ::GetMenuState(::GetMenu(m_frame->m_hWnd), ID_SORT_NAME, MF_BYCOMMAND) & MF_CHECKED);
    }
}

namespace {

// What the test's Customize dialog was shown, and the style it gives the grid's pane.
struct CustomizeAsked {
    int shown = 0;
    DWORD activePane = 0;
    int gridSlot = -1;
} g_customizeAsked;
INT_PTR GridPaneAsDataList(CWnd*, CustomizeValues& values)
{
    ++g_customizeAsked.shown;
    g_customizeAsked.activePane = values.activePane;
    if (g_customizeAsked.gridSlot >= 0)
        values.panes[g_customizeAsked.gridSlot].viewStyle = 2;
    return IDOK;
}

} // namespace

// Tools > Customize while the tree is the active pane: the dialog starts on the pane the
// person is in (the tree's), and a style chosen there for the grid's pane reaches the grid,
// found by its pane, not by the active view; the tree keeps its window and folder.
TEST_F(FolderTreeTest, CustomizeChangesTheGridsPaneWhileTheTreeIsActive)
{
    const std::string folder = m_top + "/Customized";
    fs::create_directories(folder);
    MakePhotoFolder(folder, 2);
    Open(folder);
    auto grid = [&] { return dynamic_cast<CMosaicBaseView*>(m_frame->GetMosaicView()); };
    ASSERT_TRUE(Pump([&] { return grid() && grid()->GetItemCount() == 2; }));
    m_frame->SetActiveView(m_view, FALSE);
    const HTREEITEM chosen = Selected();
    const DWORD treePane = static_cast<DWORD>(m_doc->QueryView(m_view, kHintQueryPane, 0));
    const DWORD gridPane = static_cast<DWORD>(m_doc->QueryView(grid(), kHintQueryPane, 0));
    ASSERT_GE(PaneSlotIndex(treePane), 0);
    ASSERT_GE(PaneSlotIndex(gridPane), 0);
    ASSERT_NE(treePane, gridPane);

    const CustomizeDialogHook before = GetCustomizeDialogHook();
    g_customizeAsked = CustomizeAsked {};
    g_customizeAsked.gridSlot = PaneSlotIndex(gridPane);
    SetCustomizeDialogHook(&GridPaneAsDataList);
    CView* oldGrid = grid();
    const bool chose = automation::ChooseMenuCommand(m_frame->m_hWnd, kCommandCustomizeMosaic);
    Drain();
    SetCustomizeDialogHook(before);
    ASSERT_TRUE(chose);
    EXPECT_EQ(g_customizeAsked.shown, 1);
    EXPECT_EQ(g_customizeAsked.activePane, treePane) << "the dialog starts on the active pane";

    CMosaicBaseView* view = grid();
    ASSERT_NE(view, nullptr);
    EXPECT_NE(static_cast<CView*>(view), oldGrid) << "the grid's pane has a new view";
    EXPECT_STREQ(view->GetRuntimeClass()->m_lpszClassName, "CDataList");
    EXPECT_EQ(m_doc->QueryView(view, kHintQueryPane, 0), gridPane);
    EXPECT_TRUE(Pump([&] { return view->GetItemCount() == 2; }));
    ASSERT_TRUE(IsWindow(m_tree)) << "the tree's window went with the change";
    EXPECT_EQ(automation::FindWindowByClass(WC_TREEVIEW, m_frame->m_hWnd), m_tree);
    EXPECT_EQ(Selected(), chosen);
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder);
    EXPECT_EQ(m_frame->GetActiveView(), static_cast<CView*>(m_view));
}

// "&Add..." stores the folder the window shows; the organiser renames and reorders them and
// keeps nothing after Cancel; "More..." runs one, which opens in this same window.
TEST_F(FolderTreeTest, FavouritesAreAddedOrganizedAndRunFromTheMenu)
{
    const std::string folder = m_top + "/Fav";
    fs::create_directories(folder + "/Near");
    fs::create_directories(folder + "/Far");
    Open(folder + "/Near");
    const DWORD menuSize = g_FavoritesInMenu;
    auto addShownFolder = [&] {
        bool foldersOnly = false;
        automation::PushDialogResponder([&](HWND dialog) {
            foldersOnly = automation::IsEnabled(
                              automation::FindWindowByControlId(dialog, IDC_FAV_ADD_FOLDERS))
                && !automation::IsEnabled(
                    automation::FindWindowByControlId(dialog, IDC_FAV_ADD_ALBUMS))
                && !automation::IsEnabled(
                    automation::FindWindowByControlId(dialog, IDC_FAV_ADD_FILES))
                && automation::CheckState(
                       automation::FindWindowByControlId(dialog, IDC_FAV_ADD_FOLDERS))
                    == BST_CHECKED;
            ClickControl(dialog, IDOK);
        });
        ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_FAVORITES_ADD));
        Drain();
        EXPECT_TRUE(foldersOnly);
    };
    addShownFolder();
    m_doc->NavigateToFolder((folder + "/Far").c_str());
    Drain();
    addShownFolder();
    EXPECT_EQ(StoredFavorites(),
        (std::vector<StoredFavorite> {
            { 2, folder + "/Near", folder + "/Near" }, { 2, folder + "/Far", folder + "/Far" } }));

    // Cancel keeps nothing of what was done in the organiser.
    automation::PushMessageBoxAnswer(IDYES);
    automation::PushDialogResponder([&](HWND dialog) {
        ClickControl(dialog, IDC_FAV_DELETE_ALL);
        ClickControl(dialog, IDCANCEL);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_FAVORITES_ORGANIZE));
    Drain();
    EXPECT_EQ(StoredFavorites().size(), 2u);

    // Renamed, moved up, one entry in the menu; "&Save" keeps it.
    std::string typeShown;
    automation::ClearPlayedBeeps();
    automation::PushDialogResponder([&](HWND dialog) {
        // The first entry cannot go further up: a beep, nothing moves.
        SelectListRow(dialog, IDC_FAV_LIST, 0);
        ClickControl(dialog, IDC_FAV_UP);
        EXPECT_EQ(automation::PlayedBeeps().size(), 1u);
        SelectListRow(dialog, IDC_FAV_LIST, 1);
        typeShown = automation::WindowText(automation::FindWindowByControlId(dialog, IDC_FAV_TYPE));
        automation::SetText(automation::FindWindowByControlId(dialog, IDC_FAV_NAME), "Far away");
        ClickControl(dialog, IDC_FAV_UP);
        automation::SetText(automation::FindWindowByControlId(dialog, IDC_FAV_MENU_SIZE), "1");
        ClickControl(dialog, IDOK);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_FAVORITES_ORGANIZE));
    Drain();
    EXPECT_EQ(typeShown, "Folder");
    EXPECT_EQ(StoredFavorites(),
        (std::vector<StoredFavorite> {
            { 2, folder + "/Far", "Far away" }, { 2, folder + "/Near", folder + "/Near" } }));
    EXPECT_EQ(g_FavoritesInMenu, 1u);

    // The menu lists one, then "More..."; the dialog's second entry opens in this window.
    HMENU bar = GetMenu(m_frame->m_hWnd);
    HMENU favorites = nullptr;
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
        if (explorer_test::MenuItemText(bar, i) == "Fav&orites")
            favorites = GetSubMenu(bar, i);
    ASSERT_NE(favorites, nullptr);
    SendMessage(m_frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(favorites), 0);
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(favorites); ++i)
        texts.push_back(explorer_test::MenuItemText(favorites, i));
    EXPECT_EQ(
        texts, (std::vector<std::string> { "&Add...", "&Organize...", "", "Far away", "More..." }));
    automation::PushDialogResponder([&](HWND dialog) {
        SelectListRow(dialog, IDC_FAV_LIST, 1);
        ClickControl(dialog, IDOK);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, ID_FAVORITES_MORE));
    Drain();
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/Near");
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "Near");
    g_FavoritesInMenu = menuSize;
}

// "&New Search..." opens the Search dialog; its "OK" leaves the grid showing what it found,
// and "&Current Search..." starts from those criteria.
TEST_F(FolderTreeTest, FindOpensTheSearchDialogAndTheGridShowsWhatItFound)
{
    const std::string folder = m_top + "/Find";
    MakePhotoFolder(folder, 3);
    WriteFileBytes(folder + "/beach.jpg", std::string(64, 'x'));
    Open(folder);
    const HWND grid = m_frame->GetMosaicView()->m_hWnd;
    ASSERT_TRUE(Pump([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 4; }));
    EXPECT_TRUE(Pump([&] { return StatusBarShows(m_frame->m_hWnd, "Total 4"); }));
    int dialogs = 0;
    automation::PushDialogResponder([&](HWND dialog) {
        ++dialogs;
        HWND names = automation::FindWindowByControlId(dialog, IDC_ATTR_NAMES);
        ASSERT_NE(names, nullptr);
        SetWindowText(names, "beach*");
        ClickControl(dialog, IDC_SEARCH_OK);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, 37108));
    Drain();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(Pump([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 1; }));
    // The status bar counts what the search found among what the folder holds.
    EXPECT_TRUE(Pump([&] { return StatusBarShows(m_frame->m_hWnd, "1 found from 4"); }))
        << ::testing::PrintToString(StatusPaneTexts(m_frame->m_hWnd));
    std::string kept;
    automation::PushDialogResponder([&](HWND dialog) {
        kept = automation::WindowText(automation::FindWindowByControlId(dialog, IDC_ATTR_NAMES));
        ClickControl(dialog, IDCANCEL);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, 32835));
    Drain();
    EXPECT_EQ(kept, "beach*");
}

// A click in the grid makes it the window's active pane, as a click in any pane does: its
// selection is drawn in the active colour, and a command the frame routes through its active
// view reaches the grid first. A click in the tree makes the tree active again.
TEST_F(FolderTreeTest, AClickInTheGridMakesItTheActivePaneAndAClickInTheTreeTakesItBack)
{
    const std::string folder = m_top + "/Clicks";
    MakePhotoFolder(folder, 3);
    Open(folder);
    CView* gridView = m_frame->GetMosaicView();
    ASSERT_NE(gridView, nullptr);
    const HWND grid = gridView->m_hWnd;
    ASSERT_TRUE(Pump([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 3; }));
    m_frame->SetActiveView(m_view, FALSE);
    ASSERT_EQ(m_frame->GetActiveView(), static_cast<CView*>(m_view));

    RECT cell {};
    cell.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessage(grid, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&cell)));
    ASSERT_TRUE(
        automation::ClickAt(grid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    Drain();
    EXPECT_EQ(m_frame->GetActiveView(), gridView);
    EXPECT_EQ(SendMessage(grid, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // The grid draws its selection in the active colour while it is the active view of the
    // active window.
    EXPECT_EQ(GetActiveWindow(), m_frame->m_hWnd);

    // The active view is asked first: Select All reaches the grid from there.
    EXPECT_TRUE(m_frame->GetActiveView()->OnCmdMsg(
        ID_EDIT_SELECT_ALL, CN_COMMAND, nullptr, reinterpret_cast<void*>(1)));
    SendMessage(m_frame->m_hWnd, WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
    Drain();
    EXPECT_EQ(SendMessage(grid, LVM_GETSELECTEDCOUNT, 0, 0), 3);

    ASSERT_TRUE(automation::Click(m_tree));
    Drain();
    EXPECT_EQ(m_frame->GetActiveView(), static_cast<CView*>(m_view));
}

// A person in the tree opens the chosen folder (Right) and types the first letters of a
// subfolder's name: the subfolder is chosen, and the grid shows it, as a click on it would.
TEST_F(FolderTreeTest, TypingTheFirstLettersOfAFolderChoosesIt)
{
    const std::string folder = m_top + "/Trips";
    for (const char* name : { "Paris", "Prague", "Rome" })
        fs::create_directories(folder + "/" + name);
    Open(folder);
    ASSERT_EQ(std::string(Tree().GetItemText(Selected())), "Trips");
    ::SetFocus(m_tree);
    ASSERT_TRUE(automation::PressKey(m_tree, VK_RIGHT));
    Drain();
    ASSERT_TRUE(automation::TypeToFocus(m_frame->m_hWnd, "pr"));
    Drain();
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "Prague");
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/Prague");
}

namespace {

// A folder nothing can be written into, even by root (whom permission bits do not stop): a
// read-only bind mount of itself, undone at the end; without root, a folder without write
// permission.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& path)
        : m_path(path)
    {
        fs::create_directories(path);
        if (geteuid() != 0) {
            m_ready = chmod(path.c_str(), 0555) == 0;
            return;
        }
        m_mounted = mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
        m_ready = m_mounted
            && mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                == 0;
    }
    ~UnwritableFolder()
    {
        if (m_mounted)
            umount2(m_path.c_str(), MNT_DETACH);
        chmod(m_path.c_str(), 0755);
    }
    bool Ready() const { return m_ready; }

private:
    std::string m_path;
    bool m_mounted = false;
    bool m_ready = false;
};

} // namespace

// Copied in the grid, pasted on a folder of the tree that cannot take it: the paste runs and
// says which file could not be made, and the folder stays empty.
TEST_F(FolderTreeTest, PasteIntoAFolderThatCannotBeWrittenSaysWhy)
{
    const std::string folder = m_top + "/Trip";
    fs::create_directories(folder);
    WriteFileBytes(folder + "/p2.jpg", std::string(80, 'p'));
    UnwritableFolder locked(m_top + "/Locked");
    if (!locked.Ready())
        GTEST_SKIP() << "no folder could be made unwritable here";
    Open(folder);
    const HWND grid = automation::FindWindowByClass(WC_LISTVIEW, m_frame->m_hWnd);
    ASSERT_NE(grid, nullptr);
    Pump([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) >= 1; });
    LVITEM lvi {};
    lvi.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lvi.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(grid, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&lvi));
    SendMessage(grid, WM_COMMAND, ID_EDIT_COPY, 0);
    Drain();

    const HTREEITEM lockedItem = Child(Tree().GetParentItem(Selected()), "Locked");
    ASSERT_NE(lockedItem, nullptr);
    Tree().SelectItem(lockedItem);
    Drain();
    ASSERT_EQ(std::string(m_doc->GetPathName()), m_top + "/Locked");
    m_frame->SetActiveView(m_view, FALSE);
    automation::ClearShownMessageBoxes();
    SendMessage(m_frame->m_hWnd, WM_COMMAND, ID_DIR_PASTE, 0); // Ctrl+V, as the frame gets it
    Drain();

    EXPECT_TRUE(fs::is_empty(m_top + "/Locked"));
    EXPECT_TRUE(fs::exists(folder + "/p2.jpg"));
    EXPECT_TRUE(Shown(m_top + "/Locked/p2.jpg\n"));
}

// View > Layout > Top builds the window's panes anew as a strip, and Custom again: the tree
// comes back on the folder shown, with its Back and Forward history.
TEST_F(FolderTreeTest, ALayoutChangeKeepsTheTreesFolderAndHistory)
{
    const std::string folder = m_top + "/Docked";
    for (const char* name : { "A", "B" })
        fs::create_directories(folder + "/" + name);
    Open(folder);
    for (const char* name : { "A", "B" })
        m_doc->NavigateToFolder((folder + "/" + name).c_str());
    Drain();
    auto choose = [&](UINT id) {
        ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, id)) << id;
        Drain();
    };
    choose(ID_FOLDER_BACK);
    ASSERT_EQ(std::string(Tree().GetItemText(Selected())), "A");

    choose(ID_DOCK_TOP);
    choose(ID_DOCK_CUSTOM);
    m_tree = automation::FindWindowByClass(WC_TREEVIEW, m_frame->m_hWnd);
    ASSERT_NE(m_tree, nullptr);
    m_view = dynamic_cast<CDirView*>(CWnd::FromHandlePermanent(m_tree));
    ASSERT_NE(m_view, nullptr);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "A");
    EXPECT_EQ(std::string(m_doc->GetPathName()), folder + "/A");

    choose(ID_FOLDER_FORWARD);
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "B");
    choose(ID_FOLDER_BACK);
    choose(ID_FOLDER_BACK);
    EXPECT_EQ(std::string(Tree().GetItemText(Selected())), "Docked");
}

// A desktop with no browser: F1 in the Explorer shows its page in the program's own help
// window instead of only saying that nothing could show it; a link there leads to another
// page, Back returns and Close ends the window.
class ExplorerHelpWithoutBrowserTest : public FolderTreeTest {
protected:
    glimmora::test::FakeBrowser m_noBrowser { false };
};

// The start of the first link's underline on the pane (a run of the links' colour longer
// than any letter's stroke), or {-1, -1}.
static POINT FirstLinkPoint(HWND pane)
{
    ::UpdateWindow(pane);
    const std::string png = HomePath("help-pane.png");
    if (!automation::SaveWindowPng(pane, png))
        return { -1, -1 };
    const auto picture = glimmora::display::LoadPng(png);
    const auto isLink = [&](int x, int y) { return (picture->Pixel(x, y) & 0xFFFFFF) == 0x0033CC; };
    for (int y = 0; picture && y < picture->Height(); ++y)
        for (int x = 0; x + 12 < picture->Width(); ++x) {
            int run = 0;
            while (run < 12 && isLink(x + run, y))
                ++run;
            if (run == 12)
                return { x, y };
        }
    return { -1, -1 };
}

TEST_F(ExplorerHelpWithoutBrowserTest, F1ShowsTheExplorersPageInTheHelpWindowAndALinkLeadsOn)
{
    WriteSettingString("General", "HelpFolder", glimmora::test::BuiltFile("help").c_str());
    Open(m_top);
    ASSERT_TRUE(automation::PressKeys(m_frame->m_hWnd, 0, VK_F1));
    // The keys go through the window's table first, as its thread's loop hands them.
    HWND help = nullptr;
    ASSERT_TRUE(glimmora::test::PumpUntil(
        [&] { return (help = ::FindWindow(kHelpWindowClass, nullptr)) != nullptr; }, kGuardMs,
        [](MSG& m) {
            if (!AfxGetApp()->PreTranslateMessage(&m))
                glimmora::test::TranslateAndDispatch(m);
        }));
    EXPECT_EQ(automation::WindowText(help), "The Explorer - Glimmora Help");
    EXPECT_TRUE(automation::IsVisible(help));
    EXPECT_TRUE(automation::ShownMessageBoxes().empty()) << "no apology when the page shows";
    const HWND back = ::GetDlgItem(help, kHelpBackId);
    EXPECT_FALSE(automation::IsEnabled(back)) << "nothing to go back to yet";

    // The page starts with the help's bar of links, the contents first.
    const HWND pane = ::GetDlgItem(help, kHelpPageId);
    ASSERT_NE(pane, nullptr);
    const POINT link = FirstLinkPoint(pane);
    ASSERT_GE(link.x, 0) << "no link drawn";
    ASSERT_TRUE(automation::ClickAt(pane, link.x, link.y - 3));
    EXPECT_TRUE(Pump([&] {
        return automation::WindowText(help) == "Glimmora Help - Glimmora Help";
    })) << automation::WindowText(help);
    EXPECT_TRUE(automation::IsEnabled(back));

    ASSERT_TRUE(automation::Click(back));
    EXPECT_TRUE(Pump([&] {
        return automation::WindowText(help) == "The Explorer - Glimmora Help";
    })) << automation::WindowText(help);
    ASSERT_TRUE(automation::Click(::GetDlgItem(help, kHelpCloseId)));
    EXPECT_TRUE(Pump([&] { return !::IsWindow(help); }));
}
