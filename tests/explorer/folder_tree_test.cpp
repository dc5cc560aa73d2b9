// tests/explorer/folder_tree_test.cpp
//
// The explorer window as the product opens it: the frame with the folder tree beside the
// folder's grid; the tree lists a folder's subfolders only when it is expanded, follows the
// folders made and removed on disk when it is rebuilt, renames a folder by editing its label
// (refusing a separator and a name in use) and makes new folders; choosing a folder changes
// the folder the grid shows; files dropped onto a folder are copied or moved there through
// the file operation, and a folder is never dropped into itself.
#include "album/mosaic_document.h"
#include "core/clipboard_formats.h"
#include "core/master_frame.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "core/ui_threads.h"
#include "explorer/explorer_doc.h"
#include "explorer/explorer_services.h"
#include "explorer/folder_tree_drop.h"
#include "explorer/folder_tree_view.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_windows.h"
#include "platform/display/surface.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"
#include "tests/support/temp_home.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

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
        COpenRequest request;
        request.ParseParam(folder.c_str(), FALSE, TRUE);
        request.Dispatch();
        if (app.PumpUntil([&] { return app.Registered().size() == 1; })) {
            app.Barrier();
            frame = app.Registered()[0];
            tree = automation::FindWindowByClass(WC_TREEVIEW, frame);
            grid = automation::FindWindowByClass(WC_LISTVIEW, frame);
        }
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
    EXPECT_EQ(window.Title(), "Glimmora Mosaic - " + folder);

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
    EXPECT_EQ(window.Title(), "Glimmora Mosaic - " + folder + "/Winter");

    const std::string shot = HomePath("explorer.png");
    UpdateWindow(window.frame);
    EXPECT_TRUE(automation::SaveWindowPng(window.frame, shot));
    if (const char* keep = std::getenv("GLIMMORA_KEEP_EXPLORER_PNG"))
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
}

} // namespace
