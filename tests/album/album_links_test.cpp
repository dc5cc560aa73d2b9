// tests/album/album_links_test.cpp
//
// Album items keep up with their files. A picture renamed in the explorer's grid (F2, the name
// typed in the grid's edit box, Enter), moved by dropping it onto a folder of the explorer's
// tree, or whose folder is renamed in the tree takes its album items along, with their fields:
// in an album open at the time at once, in a closed album when it is next opened. A picture
// another program moved is found again by File > Detect Broken Links, under the folder the
// person names, and relinked with its fields.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "album/maintenance/find_missing_dialog.h"
#include "core/frame/ui_threads.h"
#include "core/settings.h"
#include "explorer/explorer_services.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/album_dialogs.h"
#include "tests/album/fake_album_doc.h"
#include "tests/album/photo_folder.h"
#include "tests/core/master_test_support.h"
#include "tests/support/pump_until.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using album_test::FakeAlbumDoc;
using album_test::ImageFileSettings;
using album_test::MakePhotoFolder;
using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFields = "Caption 1|sea, beach|Comment on photo 1|Trip;";

std::string LinksFieldsOf(FakeAlbumDoc& doc, CImageItem& item)
{
    std::string categories;
    for (INT_PTR c = 0; c < item.m_fields.categoryIds.GetSize(); ++c)
        for (INT_PTR n = 0; n < doc.GetCategoryNames().GetSize(); ++n)
            if (doc.CategoryId(doc.GetCategoryNames()[n]) == item.m_fields.categoryIds[c])
                categories += std::string(doc.GetCategoryNames()[n]) + ";";
    return std::string(item.m_fields.thumbLabel) + "|" + std::string(item.m_fields.keywords) + "|"
        + std::string(item.m_fields.comments) + "|" + categories;
}

// Every record of an album file: path -> label|keywords|comments|categories.
std::map<std::string, std::string> LinksRecords(const std::string& album)
{
    std::map<std::string, std::string> out;
    FakeAlbumDoc doc(album);
    if (!doc.IsOpen())
        return out;
    CArray<CImageItem*, CImageItem*> items;
    doc.GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        const auto item = ComPtr<CImageItem>::Adopt(items[i]);
        out[std::string(item->m_path)] = LinksFieldsOf(doc, *item);
    }
    return out;
}

// An album of the photos "photo 0.jpg" ... in folder, each with a caption, keywords, a comment
// and a category, and the size and time of its file.
std::string LinksMakeAlbumOf(const std::string& name, const std::string& folder, int count)
{
    MakePhotoFolder(folder, count);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/" + name);
    EXPECT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
    FakeAlbumDoc doc(album);
    const DWORD trip = doc.AddCategory("Trip");
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/photo " + std::to_string(i) + ".jpg";
        doc.AddItem(path, [&](CImageItem& item) {
            item.ReadFileInfo(path.c_str());
            item.m_fields.thumbLabel.Format("Caption %d", i);
            item.m_fields.keywords = "sea, beach";
            item.m_fields.comments.Format("Comment on photo %d", i);
            item.m_fields.categoryIds.Add(trip);
        });
    }
    return album;
}

HWND LinksFirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

// Runs the messages waiting on the test's thread (the master window's among them).
void LinksDrain()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

int LinksRows(HWND list)
{
    return static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
}

std::string LinksCellText(HWND list, int row, int column)
{
    char text[1024] = {};
    LVITEM item {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The album window of the file, once its grid shows rows rows.
HWND LinksOpenAlbumWindow(MasterOnTestThread& app, const std::string& album, int rows)
{
    const size_t before = app.Frames().size();
    StartAlbumWindow(album.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }))
        return nullptr;
    app.Barrier();
    HWND frame = app.Frames().back();
    app.PumpUntil([&] { return LinksRows(LinksFirstPane(frame)) == rows; });
    return frame;
}

void LinksSelectOnly(HWND grid, int row)
{
    LVITEM none {};
    none.stateMask = LVIS_SELECTED;
    SendMessage(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    LVITEM one {};
    one.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    one.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&one));
}

// Opens the album's item of the row as a person does (Enter on it) and gives the title of the
// image window that shows it ("Image - <path>" while it loads, "Glimmora <name>" once shown),
// closing that window again; the message instead when one comes ("Unable to open ...").
std::string LinksOpenedTitle(MasterOnTestThread& app, HWND albumFrame, int row)
{
    HWND grid = LinksFirstPane(albumFrame);
    LinksSelectOnly(grid, row);
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK);
    const size_t frames = app.Frames().size();
    automation::PressKey(grid, VK_RETURN);
    if (!app.PumpUntil([&] {
            return app.Frames().size() > frames || !automation::ShownMessageBoxes().empty();
        }))
        return "(nothing opened)";
    app.Barrier();
    if (!automation::ShownMessageBoxes().empty()) {
        automation::ClearMessageBoxResponders();
        return automation::ShownMessageBoxes()[0].text;
    }
    automation::ClearMessageBoxResponders();
    HWND image = app.Frames().back();
    const std::string title = automation::WindowText(image);
    PostMessage(image, WM_CLOSE, 0, 0);
    app.PumpUntil([&] { return !::IsWindow(image); });
    return title;
}

// The explorer window of a folder, its tree come down to the folder.
struct Explorer {
    HWND frame = nullptr;
    HWND tree = nullptr;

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
    HTREEITEM Child(HTREEITEM item, const std::string& name) const
    {
        SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        for (auto child = reinterpret_cast<HTREEITEM>(
                 SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
             child; child = reinterpret_cast<HTREEITEM>(SendMessage(
                        tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
            if (Text(child) == name)
                return child;
        return nullptr;
    }
    POINT PointOf(HTREEITEM item) const
    {
        SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        RECT r {};
        *reinterpret_cast<HTREEITEM*>(&r) = item;
        SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }
};

Explorer LinksOpenExplorer(MasterOnTestThread& app, const std::string& folder)
{
    Explorer window;
    const size_t before = app.Frames().size();
    StartExplorerWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }))
        return window;
    app.Barrier();
    window.frame = app.Frames().back();
    app.PumpUntil([&] {
        window.tree = automation::FindWindowByClass(WC_TREEVIEW, window.frame);
        return window.tree && window.Selected()
            && window.Text(window.Selected()) == fs::path(folder).filename().string();
    });
    return window;
}

// Whether the title names the picture at path: the whole path while it loads, its name after.
::testing::AssertionResult LinksShows(const std::string& title, const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    if (title == "Image - " + path || title == "Glimmora " + name)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window shows \"" << title << "\", not " << path;
}

enum class Change { GridRename, DropOnFolder, FolderRename };

// Makes the change through an explorer window opened on top (the photos lie in top/Day 1),
// which stays open: the last window closed would end the program.
void LinksChangeThroughExplorer(MasterOnTestThread& app, Change change, const std::string& top)
{
    const std::string day = top + "/Day 1";
    switch (change) {
    case Change::GridRename: {
        const Explorer window = LinksOpenExplorer(app, day);
        ASSERT_TRUE(window.tree);
        // The file list renames in place: its label edit is the grid's edit box.
        SendMessage(window.frame, WM_COMMAND, ID_STYLE_LAST, 0);
        HWND grid = nullptr;
        int row = -1;
        ASSERT_TRUE(app.PumpUntil([&] {
            grid = automation::FindWindowByClass(WC_LISTVIEW, window.frame);
            row = -1;
            for (int i = 0; grid && i < LinksRows(grid); ++i)
                if (LinksCellText(grid, i, 0).rfind("photo 1", 0) == 0)
                    row = i;
            return row >= 0;
        }));
        // A click on the row chooses it and gives the grid the keys.
        RECT cell {};
        cell.left = LVIR_LABEL;
        SendMessage(
            grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
        ASSERT_TRUE(
            automation::ClickAt(grid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        ASSERT_TRUE(app.PumpUntil([&] {
            return SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)
                == row;
        }));
        app.Barrier();
        ASSERT_TRUE(automation::PressKeys(window.frame, 0, VK_F2));
        HWND edit = nullptr;
        ASSERT_TRUE(app.PumpUntil([&] {
            edit = reinterpret_cast<HWND>(SendMessage(grid, LVM_GETEDITCONTROL, 0, 0));
            return edit != nullptr;
        }));
        automation::SetText(edit, "harbour.jpg");
        ASSERT_TRUE(automation::PressKeys(edit, 0, VK_RETURN));
        ASSERT_TRUE(app.PumpUntil([&] { return fs::exists(day + "/harbour.jpg"); }));
        app.Barrier();
        break;
    }
    case Change::DropOnFolder: {
        const Explorer window = LinksOpenExplorer(app, top);
        ASSERT_TRUE(window.tree);
        HTREEITEM sorted = window.Child(window.Selected(), "Sorted");
        ASSERT_NE(sorted, nullptr);
        // Without Ctrl a dropped file moves, as the display hands a drop from a grid on.
        HGLOBAL block
            = glimmora::CreateDropFiles({ day + "/photo 1.jpg" }, window.PointOf(sorted), FALSE);
        ASSERT_NE(block, nullptr);
        PostMessage(window.tree, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
        ASSERT_TRUE(app.PumpUntil([&] { return fs::exists(top + "/Sorted/photo 1.jpg"); }));
        app.Barrier();
        break;
    }
    case Change::FolderRename: {
        const Explorer window = LinksOpenExplorer(app, top);
        ASSERT_TRUE(window.tree);
        HTREEITEM folder = window.Child(window.Selected(), "Day 1");
        ASSERT_NE(folder, nullptr);
        auto edit = reinterpret_cast<HWND>(
            SendMessage(window.tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(folder)));
        ASSERT_NE(edit, nullptr);
        automation::SetText(edit, "Harbour days");
        ASSERT_TRUE(automation::PressKeys(edit, 0, VK_RETURN));
        ASSERT_TRUE(app.PumpUntil([&] { return fs::exists(top + "/Harbour days/photo 1.jpg"); }));
        app.Barrier();
        break;
    }
    }
}

} // namespace

// Each change made through the explorer, with the album open at the time and closed: the items
// of the files that moved name their new places and keep their fields; the others stay.
TEST(AlbumLinks, FilesRenamedAndMovedInTheExplorerTakeTheirAlbumItemsAlong)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    LoadExplorerSettings(); // the file operation the explorer's renames and drops go through
    WriteSettingDword("General", "OnCollision", 1);
    struct Case {
        const char* name;
        Change change;
        bool open;
        std::vector<std::string> moved; // photo 0, 1, 2 afterwards, under the top folder
    };
    const Case cases[] = {
        { "GridRenameOpen", Change::GridRename, true,
            { "Day 1/photo 0.jpg", "Day 1/harbour.jpg", "Day 1/photo 2.jpg" } },
        { "GridRenameClosed", Change::GridRename, false,
            { "Day 1/photo 0.jpg", "Day 1/harbour.jpg", "Day 1/photo 2.jpg" } },
        { "DropOpen", Change::DropOnFolder, true,
            { "Day 1/photo 0.jpg", "Sorted/photo 1.jpg", "Day 1/photo 2.jpg" } },
        { "DropClosed", Change::DropOnFolder, false,
            { "Day 1/photo 0.jpg", "Sorted/photo 1.jpg", "Day 1/photo 2.jpg" } },
        { "FolderOpen", Change::FolderRename, true,
            { "Harbour days/photo 0.jpg", "Harbour days/photo 1.jpg",
                "Harbour days/photo 2.jpg" } },
        { "FolderClosed", Change::FolderRename, false,
            { "Harbour days/photo 0.jpg", "Harbour days/photo 1.jpg",
                "Harbour days/photo 2.jpg" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(HomePath(c.name));
        const std::string top = fs::canonical(HomePath(c.name)).string();
        fs::create_directories(top + "/Sorted");
        const std::string album = LinksMakeAlbumOf(std::string(c.name) + ".kda", top + "/Day 1", 3);
        {
            MasterOnTestThread app;
            HWND albumFrame = nullptr;
            if (c.open) {
                albumFrame = LinksOpenAlbumWindow(app, album, 3);
                ASSERT_TRUE(albumFrame);
            }
            LinksChangeThroughExplorer(app, c.change, top);
            if (!c.open) {
                albumFrame = LinksOpenAlbumWindow(app, album, 3);
                ASSERT_TRUE(albumFrame);
            }
            // The open album follows at once (once its window has taken the messages that came
            // before this point), the closed one as it opens: the item opens its picture at the
            // new place.
            LinksDrain(); // the master window, on this thread, relays the news
            app.Barrier();
            app.Barrier();
            EXPECT_TRUE(LinksShows(LinksOpenedTitle(app, albumFrame, 1), top + "/" + c.moved[1]));
            EXPECT_TRUE(app.CloseAllAndWaitForEnd());
        }
        const auto records = LinksRecords(album);
        EXPECT_EQ(records.size(), 3u);
        for (size_t i = 0; i < c.moved.size(); ++i) {
            const auto found = records.find(top + "/" + c.moved[i]);
            ASSERT_NE(found, records.end()) << c.moved[i];
            EXPECT_TRUE(fs::exists(found->first)) << found->first;
            EXPECT_EQ(found->second.substr(0, 9), "Caption " + std::to_string(i)) << found->first;
        }
        EXPECT_EQ(records.at(top + "/" + c.moved[1]), kFields);
    }
}

// Files moved by another program: Detect Broken Links counts them, then offers to look for
// them; under the folder named, one is found by its name, one (renamed too) by its size and
// time, and Relink gives both items their files back with their fields.
TEST(AlbumLinks, DetectBrokenLinksFindsFilesAnotherProgramMovedAndRelinksThem)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    fs::create_directories(HomePath("Lost"));
    const std::string top = fs::canonical(HomePath("Lost")).string();
    const std::string album = LinksMakeAlbumOf("Lost.kda", top + "/Photos", 3);
    fs::create_directories(top + "/Elsewhere/Deeper");
    ASSERT_EQ(RunTool({ "mv", top + "/Photos/photo 1.jpg", top + "/Elsewhere/Deeper/" }), 0);
    ASSERT_EQ(RunTool({ "mv", top + "/Photos/photo 2.jpg", top + "/Elsewhere/boat.jpg" }), 0);
    // A copy of another photo, made now, agrees with the missing files on their size at most:
    // no candidate.
    fs::copy_file(top + "/Photos/photo 0.jpg", top + "/Elsewhere/unrelated.jpg");
    {
        MasterOnTestThread app;
        const HWND frame = LinksOpenAlbumWindow(app, album, 3);
        ASSERT_TRUE(frame);
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        std::vector<std::string> before, after;
        std::string title;
        std::atomic<bool> answered { false };
        automation::PushDialogResponder([&](HWND dialog) {
            title = automation::WindowText(dialog);
            HWND list = GetDlgItem(dialog, IDC_FIND_MISSING_LIST);
            for (int i = 0; i < LinksRows(list); ++i)
                before.push_back(LinksCellText(list, i, 0) + " -> " + LinksCellText(list, i, 1));
            automation::SetText(GetDlgItem(dialog, IDC_FIND_MISSING_FOLDER), top + "/Elsewhere");
            SendMessage(dialog, WM_COMMAND, IDC_FIND_MISSING_ADD, 0);
            SendMessage(dialog, WM_COMMAND, IDC_FIND_MISSING_SEARCH, 0);
            // The search runs beside the dialog, which tells when it is done.
            PumpUntil([&] {
                return automation::WindowText(GetDlgItem(dialog, IDC_FIND_MISSING_STATUS))
                           .rfind("Found ", 0)
                    == 0;
            });
            for (int i = 0; i < LinksRows(list); ++i)
                after.push_back(LinksCellText(list, i, 0) + " -> " + LinksCellText(list, i, 1)
                    + " (" + LinksCellText(list, i, 2) + ")");
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
            answered = true;
        });
        ASSERT_TRUE(automation::ChooseMenuPath(frame, { "File", "Detect Broken Links" }));
        ASSERT_TRUE(app.PumpUntil([&] { return answered.load(); }));
        app.Barrier();
        ASSERT_FALSE(automation::ShownMessageBoxes().empty());
        EXPECT_EQ(
            automation::ShownMessageBoxes()[0].text, "Detection complete!\n2 broken links found.");
        EXPECT_EQ(title, "Find Missing Files");
        EXPECT_EQ(before,
            (std::vector<std::string> {
                top + "/Photos/photo 1.jpg -> ", top + "/Photos/photo 2.jpg -> " }));
        EXPECT_EQ(after,
            (std::vector<std::string> { top + "/Photos/photo 1.jpg -> " + top
                    + "/Elsewhere/Deeper/photo 1.jpg (name, size, time)",
                top + "/Photos/photo 2.jpg -> " + top + "/Elsewhere/boat.jpg (size, time)" }));
        // The relinked items open their pictures from where they are now.
        EXPECT_TRUE(
            LinksShows(LinksOpenedTitle(app, frame, 1), top + "/Elsewhere/Deeper/photo 1.jpg"));
        EXPECT_TRUE(LinksShows(LinksOpenedTitle(app, frame, 2), top + "/Elsewhere/boat.jpg"));
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    const auto records = LinksRecords(album);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.count(top + "/Photos/photo 0.jpg"), 1u);
    ASSERT_EQ(records.count(top + "/Elsewhere/Deeper/photo 1.jpg"), 1u);
    EXPECT_EQ(records.at(top + "/Elsewhere/Deeper/photo 1.jpg"), kFields);
    ASSERT_EQ(records.count(top + "/Elsewhere/boat.jpg"), 1u);
    EXPECT_EQ(records.at(top + "/Elsewhere/boat.jpg").substr(0, 9), "Caption 2");
}

namespace {

// An album whose path lookups made off the dialog's thread (the search's) wait at a gate the
// test opens: the search is surely running while the test works the dialog. The gate opens by
// itself after a while, so a search that ran on the dialog's thread would not hang the test.
class GatedAlbumDoc : public FakeAlbumDoc {
public:
    using FakeAlbumDoc::FakeAlbumDoc;
    void ResolveItemPath(LPCTSTR storedPath, CString& resolved) override
    {
        if (std::this_thread::get_id() != m_owner) {
            std::unique_lock<std::mutex> hold(m_gateLock);
            m_searchWaiting = true;
            m_gateChanged.notify_all();
            m_gateChanged.wait_for(hold, std::chrono::seconds(20), [&] { return m_open; });
        }
        FakeAlbumDoc::ResolveItemPath(storedPath, resolved);
    }
    // Whether the search (another thread) is waiting at the gate.
    bool SearchWaiting()
    {
        std::lock_guard<std::mutex> hold(m_gateLock);
        return m_searchWaiting;
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> hold(m_gateLock);
        m_open = true;
        m_gateChanged.notify_all();
    }

private:
    const std::thread::id m_owner = std::this_thread::get_id();
    std::mutex m_gateLock;
    std::condition_variable m_gateChanged;
    bool m_searchWaiting = false;
    bool m_open = false;
};

} // namespace

// Find in Find Missing Files reads the folders on a worker: while it searches a large tree
// the dialog answers, Find reads Stop and Cancel stops the search. The dialog says the search
// was cancelled, stays open, and neither its list nor the album has changed.
TEST(AlbumLinks, FindMissingFilesCanBeCancelledWhileItSearchesAndChangesNothing)
{
    ImageFileSettings imageFiles;
    fs::create_directories(HomePath("Lost"));
    const std::string top = fs::canonical(HomePath("Lost")).string();
    const std::string album = LinksMakeAlbumOf("Lost.kda", top + "/Photos", 2);
    // The missing photo is in a large tree, where a finished search would find it by name.
    const std::string tree = top + "/Large";
    for (int d = 0; d < 40; ++d) {
        const std::string folder = tree + "/folder " + std::to_string(d);
        fs::create_directories(folder);
        for (int f = 0; f < 25; ++f)
            std::ofstream(folder + "/file " + std::to_string(f) + ".txt") << "not a photo";
    }
    ASSERT_EQ(RunTool({ "mv", top + "/Photos/photo 1.jpg", tree + "/folder 39/" }), 0);
    const auto before = LinksRecords(album);
    {
        GatedAlbumDoc doc(album);
        ASSERT_TRUE(doc.IsOpen());
        std::string searching, stopButton, status, found;
        bool open = false, relinkOff = false;
        automation::PushDialogResponder([&](HWND dialog) {
            // However the steps below end, the dialog is closed, so the test goes on.
            struct Closer {
                HWND dialog;
                GatedAlbumDoc& doc;
                ~Closer()
                {
                    doc.OpenGate();
                    ::EndDialog(dialog, IDCANCEL);
                }
            } closer { dialog, doc };
            automation::SetText(GetDlgItem(dialog, IDC_FIND_MISSING_FOLDER), tree);
            ASSERT_TRUE(automation::Click(GetDlgItem(dialog, IDC_FIND_MISSING_SEARCH)));
            // The dialog's thread goes on serving its messages while the search waits.
            ASSERT_TRUE(PumpUntil([&] { return doc.SearchWaiting(); }));
            searching = automation::WindowText(GetDlgItem(dialog, IDC_FIND_MISSING_STATUS));
            stopButton = automation::WindowText(GetDlgItem(dialog, IDC_FIND_MISSING_SEARCH));
            relinkOff = !IsWindowEnabled(GetDlgItem(dialog, IDOK));
            ASSERT_TRUE(automation::Click(GetDlgItem(dialog, IDCANCEL)));
            // The search is told to stop; it ends once it passes the gate.
            PumpUntil([&] {
                return automation::WindowText(GetDlgItem(dialog, IDC_FIND_MISSING_STATUS))
                           .rfind("Stopping", 0)
                    == 0;
            });
            doc.OpenGate();
            PumpUntil([&] {
                return automation::WindowText(GetDlgItem(dialog, IDC_FIND_MISSING_STATUS))
                           .find("cancelled")
                    != std::string::npos;
            });
            status = automation::WindowText(GetDlgItem(dialog, IDC_FIND_MISSING_STATUS));
            open = IsWindow(dialog) && IsWindowVisible(dialog);
            found = LinksCellText(GetDlgItem(dialog, IDC_FIND_MISSING_LIST), 0, 1);
        });
        EXPECT_EQ(OfferToFindMissingFiles(nullptr, doc), 0);
        doc.OpenGate();
        EXPECT_EQ(searching.rfind("Searching", 0), 0u) << searching;
        EXPECT_EQ(stopButton, "&Stop");
        EXPECT_TRUE(relinkOff);
        EXPECT_EQ(status, "The search was cancelled. Nothing was changed.");
        EXPECT_TRUE(open);
        EXPECT_EQ(found, "");
    }
    EXPECT_EQ(LinksRecords(album), before);
}
