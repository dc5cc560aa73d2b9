// tests/album/album_windows_test.cpp
//
// Albums as a person makes and keeps them, through the windows' menus: a new album made with
// the wizard from the explorer's File menu and filled from a folder, the wizard's buttons on
// its last page and Finish on the page before it; an album backed up from its window, its
// file damaged, and its records restored into another album from that album's window;
// damaged backups refused before anything of the album changes; the setup sheet's changes
// reaching the album file; custom field templates saved from and loaded into the setup
// sheet's fields; the slideshow's texture, music and playlists carried by the backup, the CD
// package and Change Image Path, and taken by a merge; and a raw picture's own development
// chosen in its properties.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/album_storage_sharing.h"
#include "album/document_helpers.h"
#include "album/item_dialogs.h"
#include "album/maintenance/album_backup.h"
#include "core/album_list.h"
#include "core/compound_file.h"
#include "core/field_templates.h"
#include "core/frame/ui_threads.h"
#include "core/options.h"
#include "core/settings.h"
#include "explorer/data_doc.h"
#include "explorer/data_entry_view.h"
#include "imagewindow/image_view.h"
#include "explorer/explorer_services.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_file_services.h"
#include "imagefile/image_loading.h"
#include "imagefile/item_properties.h"
#include "mosaic/mosaic_windows.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/album_dialogs.h"
#include "resources/corvan/album_manager_resources.h"
#include "resources/corvan/image_file_dialogs.h"
#include "resources/corvan/mosaic_dialog_table.h"
#include "resources/corvan/options_dialogs.h"
#include "resources/corvan/shared_dialogs.h"
#include "slideshow/model/album_slideshow_media.h"
#include "slideshow/model/slideshow_profile.h"
#include "tests/album/fake_album_doc.h"
#include "tests/album/photo_folder.h"
#include "tests/core/master_test_support.h"
#include "tests/support/control_tips.h"
#include "tests/support/mrw_writer.h"
#include "tests/support/status_panes.h"
#include "tests/support/tab_texts.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

using album_test::FakeAlbumDoc;
using album_test::ImageFileSettings;
using album_test::MakePhotoFolder;
using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// An album window makes its panes' views by class name (the grid, the picture, the data
// form). The product links every layer whole; this program links only what it names, so the
// tests that open such panes name their classes through this.
bool PaneClassesLinked()
{
    for (const CRuntimeClass* named : { RUNTIME_CLASS(CDataEntryView), RUNTIME_CLASS(CImageView) })
        if (CRuntimeClass::FromName(named->m_lpszClassName) != named)
            return false;
    return true;
}

bool MakeEmptyAlbum(const std::string& path)
{
    return CreateAlbumFile(nullptr, path.c_str()) != FALSE;
}

// The view of a frame's first pane; splitters hold it under the same id further down.
HWND AlbumWindowsFirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

// Runs the messages a sheet posted to itself (the wizard's buttons follow its pages so).
void Pump(HWND sheet)
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!::IsWindow(sheet) || !::IsDialogMessage(sheet, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(::SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

void Press(HWND sheet, int button)
{
    ::SendMessage(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
    Pump(sheet);
}

// Every record of an album file, by item path: label, keywords, comments, categories.
std::map<std::string, std::string> Records(const std::string& album)
{
    std::map<std::string, std::string> out;
    FakeAlbumDoc doc(album);
    if (!doc.IsOpen())
        return out;
    CArray<CImageItem*, CImageItem*> items;
    doc.GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        const auto item = ComPtr<CImageItem>::Adopt(items[i]); // GetAllItems's reference
        std::string categories;
        for (INT_PTR c = 0; c < item->m_fields.categoryIds.GetSize(); ++c)
            for (INT_PTR n = 0; n < doc.GetCategoryNames().GetSize(); ++n)
                if (doc.CategoryId(doc.GetCategoryNames()[n]) == item->m_fields.categoryIds[c])
                    categories += std::string(doc.GetCategoryNames()[n]) + ";";
        out[std::string(item->m_path)] = std::string(item->m_fields.thumbLabel) + "|"
            + std::string(item->m_fields.keywords) + "|" + std::string(item->m_fields.comments)
            + "|" + categories;
    }
    return out;
}

// An album of count generated photos, each with a caption, keywords, a comment and a category.
std::string MakeFilledAlbum(const std::string& name, const std::string& photos, int count)
{
    MakePhotoFolder(photos, count);
    fs::create_directories(HomePath("Albums"));
    const std::string album = HomePath("Albums/" + name);
    EXPECT_TRUE(MakeEmptyAlbum(album));
    FakeAlbumDoc doc(album);
    const DWORD trip = doc.AddCategory("Trip");
    int i = 0;
    for (const auto& entry : fs::directory_iterator(photos)) {
        doc.AddItem(entry.path().string(), [&](CImageItem& item) {
            item.m_fields.thumbLabel.Format("Caption %d", i);
            item.m_fields.keywords = "sea, beach";
            item.m_fields.comments.Format("Comment on photo %d", i);
            item.m_fields.categoryIds.Add(trip);
        });
        ++i;
    }
    return album;
}

// The window of an album file: its frame once its grid has the expected rows.
HWND AlbumWindowsOpenAlbumWindow(MasterOnTestThread& app, const std::string& album, int rows)
{
    const size_t before = app.Frames().size();
    StartAlbumWindow(album.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }))
        return nullptr;
    app.Barrier();
    HWND frame = app.Frames().back();
    app.PumpUntil(
        [&] { return SendMessage(AlbumWindowsFirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == rows; });
    return frame;
}

void CloseWindow(MasterOnTestThread& app, HWND frame)
{
    PostMessage(frame, WM_CLOSE, 0, 0);
    app.PumpUntil([&] { return !::IsWindow(frame); });
}

// The fields mapping as offered: each album field with the source field that feeds it.
std::vector<std::string> MappingRows(HWND dialog)
{
    HWND list = ::GetDlgItem(dialog, IDC_MAPPING_LIST);
    std::vector<std::string> rows;
    const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::string text;
        for (int column = 0; column < 2; ++column) {
            char cell[256] = {};
            LVITEM item {};
            item.iSubItem = column;
            item.pszText = cell;
            item.cchTextMax = sizeof cell;
            ::SendMessage(
                list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            text += column ? std::string(" <- ") + cell : std::string(cell);
        }
        rows.push_back(text);
    }
    return rows;
}

// The command of the frame's menu item at the path (texts without their '&'), posted to the
// frame as choosing it does; FALSE when the menu has no such item.
bool ChooseMenuCommand(HWND frame, const std::vector<std::string>& path)
{
    HMENU menu = ::GetMenu(frame);
    for (size_t step = 0; menu && step < path.size(); ++step) {
        HMENU next = nullptr;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            char text[256] = {};
            ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            std::string plain;
            for (const char* c = text; *c && *c != '\t'; ++c)
                if (*c != '&')
                    plain += *c;
            if (plain != path[step])
                continue;
            if (step + 1 == path.size()) {
                const UINT id = ::GetMenuItemID(menu, i);
                return id != 0 && id != static_cast<UINT>(-1)
                    && ::PostMessage(frame, WM_COMMAND, id, 0);
            }
            next = ::GetSubMenu(menu, i);
            break;
        }
        menu = next;
    }
    return false;
}

// Chooses the menu path and runs the dialog it opens with act; the messages shown after it
// get the answers, in order, until as many were shown.
std::vector<automation::MessageBoxRecord> RunDialogCommand(MasterOnTestThread& app, HWND frame,
    const std::vector<std::string>& path, std::function<void(HWND)> act,
    const std::vector<int>& answers, std::function<void(HWND)> then = {})
{
    automation::ClearShownMessageBoxes();
    const size_t messages = answers.size();
    for (int answer : answers)
        automation::PushMessageBoxAnswer(answer);
    std::atomic<bool> answered { false };
    automation::PushDialogResponder([&](HWND dialog) {
        act(dialog);
        answered = true;
    });
    if (then) // the dialog the first one leads to
        automation::PushDialogResponder(then);
    EXPECT_TRUE(ChooseMenuCommand(frame, path));
    EXPECT_TRUE(app.PumpUntil([&] {
        return answered.load() && automation::ShownMessageBoxes().size() >= messages;
    })) << "the dialog was answered: "
        << answered.load();
    app.Barrier();
    return automation::ShownMessageBoxes();
}

} // namespace

// Every picture button of the new-album wizard's pages names what it does in a tip, as its
// text would have.
TEST(AlbumWindows, TheWizardsPictureButtonsHaveTips)
{
    RegisterMosaicWindowKinds();
    LoadExplorerSettings();
    MasterOnTestThread app;
    StartExplorerWindow(nullptr, nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND explorer = app.Frames()[0];

    std::map<std::string, std::vector<int>> bare; // page title -> buttons without a tip
    std::vector<std::string> tips;
    std::atomic<bool> finished { false };
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDYES); // the folder is made
    automation::PushDialogResponder([&](HWND sheet) {
        Pump(sheet);
        HWND page = CurrentPage(sheet);
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_NAME), "Tips");
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_FOLDER), HomePath("Tip albums"));
        for (int step = 0; step < 4; ++step) {
            page = CurrentPage(sheet);
            bare[automation::WindowText(page)] = PictureButtonsWithoutTips(page);
            if (step == 2)
                for (int id : { IDC_ALBUM_ADD, IDC_ALBUM_DELETE, IDC_ALBUM_UP, IDC_ALBUM_DOWN,
                         IDC_ALBUM_CATEGORY_COPY, IDC_ALBUM_CATEGORY_PASTE })
                    tips.push_back(TipOf(page, ::GetDlgItem(page, id)));
            if (step < 3)
                Press(sheet, PSBTN_NEXT);
        }
        Press(sheet, PSBTN_CANCEL);
        finished = true;
    });
    ASSERT_TRUE(automation::ChooseMenuPath(explorer, { "File", "New Album..." }));
    ASSERT_TRUE(app.PumpUntil([&] { return finished.load(); }));
    app.Barrier();

    ASSERT_EQ(bare.size(), 4u);
    for (const auto& [title, buttons] : bare)
        EXPECT_TRUE(buttons.empty()) << title << ": " << buttons.size() << " without a tip";
    EXPECT_EQ(tips,
        (std::vector<std::string> {
            "Add new", "Delete", "Move up", "Move down", "Copy", "Paste" }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(AlbumWindows, TheWizardFromTheExplorerMakesAnAlbumFilledFromAFolder)
{
    RegisterMosaicWindowKinds();
    LoadExplorerSettings();
    ImageFileSettings imageFiles;
    const std::string photos = HomePath("Holiday");
    MakePhotoFolder(photos, 3);
    const std::string albums = HomePath("My albums");

    MasterOnTestThread app;
    StartExplorerWindow(nullptr, nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND explorer = app.Frames()[0];

    std::vector<std::string> titles;
    bool stayedOnEmptyName = false;
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK); // "Please enter the album file name!"
    automation::PushMessageBoxAnswer(IDYES); // the folder is made
    std::atomic<bool> finished { false };
    automation::PushDialogResponder([&](HWND sheet) {
        Pump(sheet);
        // Location: an empty name is refused and the page stays.
        HWND page = CurrentPage(sheet);
        titles.push_back(automation::WindowText(page));
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_NAME), "");
        Press(sheet, PSBTN_NEXT);
        stayedOnEmptyName = CurrentPage(sheet) == page;
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_NAME), "Holiday 2026");
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_FOLDER), albums);
        Press(sheet, PSBTN_NEXT);
        // General properties: the folder to fill the album from.
        page = CurrentPage(sheet);
        titles.push_back(automation::WindowText(page));
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_SCAN_FOLDER), photos);
        Press(sheet, PSBTN_NEXT);
        // Categories: one new category, named in place.
        page = CurrentPage(sheet);
        titles.push_back(automation::WindowText(page));
        automation::Click(::GetDlgItem(page, IDC_ALBUM_ADD));
        Pump(sheet);
        Press(sheet, PSBTN_NEXT);
        page = CurrentPage(sheet);
        titles.push_back(automation::WindowText(page));
        Press(sheet, PSBTN_FINISH);
        finished = true;
    });
    ASSERT_TRUE(automation::ChooseMenuPath(explorer, { "File", "New Album..." }));
    ASSERT_TRUE(app.PumpUntil([&] { return finished.load() && app.Frames().size() == 2; }));
    app.Barrier();
    const HWND albumFrame = app.Frames()[1];

    EXPECT_TRUE(stayedOnEmptyName);
    ASSERT_FALSE(automation::ShownMessageBoxes().empty());
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Please enter the album file name!");
    EXPECT_EQ(titles,
        (std::vector<std::string> { "New album - create", "New album - general properties",
            "New album - Categories", "New album - Custom fields" }));

    // The album file holds the folder's photos, the wizard's category and the starting custom
    // fields, keeps the folder in step, and is listed with the albums.
    const std::string album = albums + "/Holiday 2026.kda";
    ASSERT_TRUE(fs::exists(album));
    EXPECT_TRUE(app.PumpUntil([&] {
        return SendMessage(AlbumWindowsFirstPane(albumFrame), LVM_GETITEMCOUNT, 0, 0) == 3;
    }));
    CloseWindow(app, albumFrame);
    {
        FakeAlbumDoc doc(album);
        EXPECT_EQ(doc.ItemCount(), 3u);
        EXPECT_EQ(doc.GetDocumentSettings().albumName, "Holiday 2026");
        ASSERT_EQ(doc.GetCategoryNames().GetSize(), 1);
        EXPECT_EQ(doc.GetCategoryNames()[0], "New category");
        ASSERT_EQ(doc.GetDocumentSettings().customFieldNames.GetSize(), 2);
        EXPECT_EQ(doc.GetDocumentSettings().customFieldNames[0], "Date");
        ASSERT_TRUE(doc.GetDocumentSettings().sync);
        ASSERT_EQ(doc.GetDocumentSettings().sync->folders.size(), 1u);
        EXPECT_EQ(doc.GetDocumentSettings().sync->folders[0]->path, photos.c_str());
    }
    CPtrArray listed;
    LoadAlbumList(listed);
    bool found = false;
    for (INT_PTR i = 0; i < listed.GetSize(); ++i) {
        auto* entry = static_cast<CAlbumListEntry*>(listed[i]);
        found = found || std::string(entry->path) == album;
        delete entry;
    }
    EXPECT_TRUE(found);

    // Closed and opened again, the album shows its photos.
    const HWND again = AlbumWindowsOpenAlbumWindow(app, album, 3);
    ASSERT_TRUE(again);
    EXPECT_EQ(SendMessage(AlbumWindowsFirstPane(again), LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

TEST(AlbumWindows, ABackedUpAlbumComesBackWholeAfterItsFileWasDamaged)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeFilledAlbum("Coast.kda", HomePath("Coast"), 6);
    const auto typed = Records(album);
    ASSERT_EQ(typed.size(), 6u);
    const std::string fresh = HomePath("Albums/Coast again.kda");
    ASSERT_TRUE(MakeEmptyAlbum(fresh));
    const std::string backup = HomePath("Backups/coast");

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 6);
    ASSERT_TRUE(frame);
    // Backup: a name without an extension becomes a backup file's.
    auto shown = RunDialogCommand(app, frame, { "File", "Backup..." },
        [&](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), backup);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        { IDYES, IDOK });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].text.find("Backups"), std::string::npos); // the folder is made
    EXPECT_EQ(shown[1].text, "Operation complete.");
    ASSERT_TRUE(fs::exists(backup + ".kdb"));

    // The other album's window keeps the program running while the first one goes.
    const HWND target = AlbumWindowsOpenAlbumWindow(app, fresh, 0);
    ASSERT_TRUE(target);
    CloseWindow(app, frame);
    const std::string bytes = ReadFileBytes(album);
    WriteFileBytes(album, bytes.substr(0, bytes.size() / 3));
    EXPECT_TRUE(Records(album).empty()); // the damaged file no longer reads

    // Restore into the other album, the records as they were; the photos stay where they are.
    // The fields are paired by name.
    std::vector<std::string> mapping;
    shown = RunDialogCommand(
        app, target, { "File", "Restore..." },
        [&](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), backup + ".kdb");
            ::CheckDlgButton(dialog, IDC_MAINT_IMAGES, BST_UNCHECKED);
            ::CheckDlgButton(dialog, IDC_MAINT_SOUNDS, BST_UNCHECKED);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        { IDOK },
        [&](HWND dialog) {
            mapping = MappingRows(dialog);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Operation complete.");
    EXPECT_TRUE(app.PumpUntil(
        [&] { return SendMessage(AlbumWindowsFirstPane(target), LVM_GETITEMCOUNT, 0, 0) == 6; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(Records(fresh), typed);
    ASSERT_FALSE(mapping.empty());
    EXPECT_EQ(mapping[0], "Thumb label <- Thumb label");
}

// An album whose list names items that have no record (its last change half written before,
// and the journal that undid such changes lost) opened from the program as a person opens
// it: its window shows the items it has, and a message tells how many were lost.
TEST(AlbumWindows, AnAlbumThatLostRecordsOpensWithTheRestAndSaysHowManyWereLost)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeFilledAlbum("Harbour.kda", HomePath("Harbour"), 6);
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(album.c_str(), 0));
        ASSERT_TRUE(file);
        ElementEnum e;
        ASSERT_TRUE(BeginEnumElements(file.Get(), &e));
        std::vector<DWORD> records;
        while (NextStorageElement(&e)) {
            DWORD id = 0;
            if (e.isStream && ElementNameToId(e.name, &id))
                records.push_back(id);
        }
        EndEnumElements(&e);
        ASSERT_EQ(records.size(), 6u);
        std::sort(records.begin(), records.end());
        ASSERT_TRUE(DeleteStorageElementById(file.Get(), records[1]));
        ASSERT_TRUE(DeleteStorageElementById(file.Get(), records[4]));
    }
    automation::ClearShownMessageBoxes();
    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 4);
    ASSERT_TRUE(frame);
    EXPECT_EQ(SendMessage(AlbumWindowsFirstPane(frame), LVM_GETITEMCOUNT, 0, 0), 4);
    std::vector<std::string> texts;
    for (const auto& box : automation::ShownMessageBoxes())
        texts.push_back(box.text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Harbour.kda\" was damaged: 2 items"), std::string::npos) << texts[0];
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(Records(album).size(), 4u);
}

TEST(AlbumWindows, ABackupCutShortOrTamperedWithIsRefusedBeforeAnythingChanges)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string source = MakeFilledAlbum("Source.kda", HomePath("Source"), 4);
    const std::string good = HomePath("good.kdb");
    {
        FakeAlbumDoc doc(source);
        CArray<CImageItem*, CImageItem*> items;
        doc.GetAllItems(items);
        CBackupOptions options;
        options.SetTargetPath(good.c_str());
        options.SetThumbnails(1);
        options.SetCategories(1);
        CAlbumBackup backupRun(doc, nullptr);
        EXPECT_TRUE(backupRun.Backup(items, options));
        for (INT_PTR i = 0; i < items.GetSize(); ++i) // the references GetAllItems handed out
            ComPtr<CImageItem>::Adopt(items[i]).Reset();
    }
    const std::string goodBytes = ReadFileBytes(good);
    const std::string album = MakeFilledAlbum("Mine.kda", HomePath("Mine"), 2);
    const auto before = Records(album);

    struct Damage {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Damage damages[] = {
        { "cut short",
            [&](const std::string& p) {
                WriteFileBytes(p, goodBytes.substr(0, goodBytes.size() / 2));
            } },
        { "a record tampered with",
            [&](const std::string& p) {
                WriteFileBytes(p, goodBytes);
                auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(p.c_str()));
                ASSERT_TRUE(file);
                auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(file.Get(), "2"));
                WriteStorageStream(stream.Get(), "\x09\x00\x01\x00\xff", 5);
                stream.Reset();
                CommitStorage(file.Get());
            } },
    };

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
    ASSERT_TRUE(frame);
    for (const Damage& damage : damages) {
        const std::string damaged = HomePath("damaged.kdb");
        damage.make(damaged);
        const auto shown = RunDialogCommand(app, frame, { "File", "Restore..." },
            [&](HWND dialog) {
                automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), damaged);
                automation::SetText(::GetDlgItem(dialog, IDC_MAINT_IMAGE_FOLDER), HomePath("out"));
                ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
            },
            { IDOK });
        ASSERT_EQ(shown.size(), 1u) << damage.what;
        EXPECT_EQ(shown[0].text, "Cannot open backup file \"" + damaged + "\"!") << damage.what;
        EXPECT_EQ(SendMessage(AlbumWindowsFirstPane(frame), LVM_GETITEMCOUNT, 0, 0), 2)
            << damage.what;
        EXPECT_FALSE(fs::exists(HomePath("out"))) << damage.what;
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(Records(album), before);
}

namespace {

// TRUE when the window's picture shows the control drawn: more than one colour where it lies.
bool ControlDrawn(const glimmora::display::Surface& picture, HWND window, HWND control)
{
    RECT outer {}, inner {};
    ::GetWindowRect(window, &outer);
    ::GetWindowRect(control, &inner);
    std::set<std::uint32_t> colours;
    for (LONG y = inner.top; y < inner.bottom; ++y)
        for (LONG x = inner.left; x < inner.right; ++x)
            colours.insert(
                picture.Pixel(static_cast<int>(x - outer.left), static_cast<int>(y - outer.top)));
    return colours.size() > 1;
}

} // namespace

// The wizard's last page offers Back, Finish and Cancel, all drawn; and Finish, pressed on the
// general page before the last, takes the folder typed there: the album is filled from it.
TEST(AlbumWindows, TheWizardsLastPageHasItsButtonsAndFinishTakesThePageItEndsOn)
{
    RegisterMosaicWindowKinds();
    LoadExplorerSettings();
    ImageFileSettings imageFiles;
    const std::string photos = HomePath("Beach");
    MakePhotoFolder(photos, 2);
    const std::string albums = HomePath("Albums");
    fs::create_directories(albums);

    MasterOnTestThread app;
    StartExplorerWindow(nullptr, nullptr);
    ASSERT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
    app.Barrier();
    const HWND explorer = app.Frames()[0];

    struct Button {
        int id;
        bool shown, enabled, drawn;
    };
    std::vector<Button> lastPage;
    std::atomic<bool> finished { false };
    automation::PushDialogResponder([&](HWND sheet) {
        Pump(sheet);
        HWND page = CurrentPage(sheet);
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_NAME), "Beach");
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_FOLDER), albums);
        for (int i = 0; i < 3; ++i)
            Press(sheet, PSBTN_NEXT);
        const std::string picture = HomePath("last page.png");
        EXPECT_TRUE(automation::SaveWindowPng(sheet, picture));
        const auto drawn = glimmora::display::LoadPng(picture);
        for (int id : { ID_WIZBACK, ID_WIZFINISH, IDCANCEL }) {
            HWND button = ::GetDlgItem(sheet, id);
            lastPage.push_back({ id, automation::IsVisible(button),
                ::IsWindowEnabled(button) != FALSE, drawn && ControlDrawn(*drawn, sheet, button) });
        }
        // Back to the general page; the folder is typed there and Finish pressed at once.
        Press(sheet, PSBTN_BACK);
        Press(sheet, PSBTN_BACK);
        page = CurrentPage(sheet);
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_SCAN_FOLDER), photos);
        Press(sheet, PSBTN_FINISH);
        finished = true;
    });
    ASSERT_TRUE(automation::ChooseMenuPath(explorer, { "File", "New Album..." }));
    ASSERT_TRUE(app.PumpUntil([&] { return finished.load() && app.Frames().size() == 2; }));
    app.Barrier();
    const HWND albumFrame = app.Frames()[1];

    ASSERT_EQ(lastPage.size(), 3u);
    for (const Button& b : lastPage) {
        SCOPED_TRACE(b.id);
        EXPECT_TRUE(b.shown);
        EXPECT_TRUE(b.enabled);
        EXPECT_TRUE(b.drawn);
    }
    EXPECT_TRUE(app.PumpUntil([&] {
        return SendMessage(AlbumWindowsFirstPane(albumFrame), LVM_GETITEMCOUNT, 0, 0) == 2;
    }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    FakeAlbumDoc doc(albums + "/Beach.kda");
    EXPECT_EQ(doc.ItemCount(), 2u);
    ASSERT_TRUE(doc.GetDocumentSettings().sync);
    ASSERT_EQ(doc.GetDocumentSettings().sync->folders.size(), 1u);
    EXPECT_EQ(doc.GetDocumentSettings().sync->folders[0]->path, photos.c_str());
}

TEST(AlbumWindows, SetupRenamesTheAlbumAndKeepsItsCategoriesAndFields)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeFilledAlbum("Setup.kda", HomePath("Setup"), 2);

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
    ASSERT_TRUE(frame);
    std::vector<std::string> pages;
    RunDialogCommand(app, frame, { "File", "Setup..." },
        [&](HWND sheet) {
            Pump(sheet);
            HWND page = CurrentPage(sheet);
            automation::SetText(::GetDlgItem(page, IDC_ALBUM_NAME), "Renamed");
            for (int i = 0; i < 4; ++i) {
                ::SendMessage(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
                Pump(sheet);
                page = CurrentPage(sheet);
                pages.push_back(automation::WindowText(page));
                if (i == 2) { // a custom field more, its name taken as offered
                    automation::Click(::GetDlgItem(page, IDC_ALBUM_ADD));
                    Pump(sheet);
                    automation::PressKey(automation::FocusedWindow(), VK_RETURN);
                    Pump(sheet);
                }
            }
            Press(sheet, PSBTN_OK);
        },
        {});
    EXPECT_EQ(pages,
        (std::vector<std::string> { "General", "Categories", "Custom fields", "Synchronize" }));
    EXPECT_TRUE(app.PumpUntil(
        [&] { return automation::WindowText(frame).find("Renamed") != std::string::npos; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    FakeAlbumDoc doc(album);
    EXPECT_EQ(doc.GetDocumentSettings().albumName, "Renamed");
    ASSERT_EQ(doc.GetCategoryNames().GetSize(), 1);
    EXPECT_EQ(doc.GetCategoryNames()[0], "Trip");
    ASSERT_EQ(doc.GetDocumentSettings().customFieldNames.GetSize(), 1);
    EXPECT_EQ(doc.GetDocumentSettings().customFieldNames[0], "New field");
    EXPECT_EQ(doc.ItemCount(), 2u);
}

namespace {

std::vector<std::string> ListRows(HWND list)
{
    std::vector<std::string> rows;
    const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        char text[256] = {};
        LVITEM item {};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessage(
            list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> Templates()
{
    CStringArray names;
    ListFieldTemplates(names);
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        out.push_back(names[i].GetString());
    std::sort(out.begin(), out.end());
    return out;
}

// Picks the name in the chooser's list, as a click on it does.
void PickInChooser(HWND chooser, const std::string& name)
{
    const HWND list = ::GetDlgItem(chooser, IDC_CHOOSER_LIST);
    const int at = static_cast<int>(::SendMessage(
        list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str())));
    ASSERT_GE(at, 0) << name;
    ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    ::SendMessage(chooser, WM_COMMAND, MAKEWPARAM(IDC_CHOOSER_LIST, LBN_SELCHANGE),
        reinterpret_cast<LPARAM>(list));
}

} // namespace

// The fields of the setup sheet are saved as a template under a name chosen (templates
// deleted in the chooser go at once, even when the sheet is cancelled) and a template loaded
// later becomes the album's fields once the sheet is confirmed.
TEST(AlbumWindows, CustomFieldTemplatesAreSavedFromTheSetupAndLoadedIntoIt)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeFilledAlbum("Fields.kda", HomePath("Fields"), 2);
    SaveFieldTemplate("Old", CStringArray());

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
    ASSERT_TRUE(frame);
    std::string saveTitle;
    RunDialogCommand(app, frame, { "File", "Setup..." },
        [&](HWND sheet) {
            Pump(sheet);
            ::SendMessage(sheet, PSM_SETCURSEL, 2, 0);
            Pump(sheet);
            const HWND page = CurrentPage(sheet);
            for (const char* name : { "Mood", "Weather" }) { // each new one goes on top
                automation::Click(::GetDlgItem(page, IDC_ALBUM_ADD));
                Pump(sheet);
                automation::SetText(automation::FocusedWindow(), name);
                automation::PressKey(automation::FocusedWindow(), VK_RETURN);
                Pump(sheet);
            }
            automation::PushDialogResponder([&](HWND chooser) {
                saveTitle = automation::WindowText(chooser);
                PickInChooser(chooser, "Old");
                automation::Click(::GetDlgItem(chooser, IDC_CHOOSER_DELETE));
                Pump(chooser);
                automation::SetText(::GetDlgItem(chooser, IDC_CHOOSER_NAME), "Outdoor; $(x) 'q'");
                automation::Click(::GetDlgItem(chooser, IDC_CHOOSER_OK));
            });
            automation::Click(::GetDlgItem(page, IDC_ALBUM_FIELD_SAVE));
            Pump(sheet);
            Press(sheet, PSBTN_CANCEL);
        },
        {});
    EXPECT_EQ(saveTitle, "Save the user fields template");
    EXPECT_EQ(Templates(), (std::vector<std::string> { "Outdoor; $(x) 'q'" }));
    CStringArray stored;
    ASSERT_TRUE(LoadFieldTemplate("Outdoor; $(x) 'q'", stored));
    ASSERT_EQ(stored.GetSize(), 2);
    EXPECT_EQ(stored[0], "Weather");
    EXPECT_EQ(stored[1], "Mood");

    // Loaded: the chooser offers only what is there, the rows become the template's.
    std::vector<std::string> rows;
    bool offeredNew = true;
    std::string loadTitle;
    RunDialogCommand(app, frame, { "File", "Setup..." },
        [&](HWND sheet) {
            Pump(sheet);
            ::SendMessage(sheet, PSM_SETCURSEL, 2, 0);
            Pump(sheet);
            const HWND page = CurrentPage(sheet);
            automation::PushDialogResponder([&](HWND chooser) {
                loadTitle = automation::WindowText(chooser);
                offeredNew = ::GetDlgItem(chooser, IDC_CHOOSER_NEW) != nullptr;
                PickInChooser(chooser, "Outdoor; $(x) 'q'");
                automation::Click(::GetDlgItem(chooser, IDC_CHOOSER_OK));
            });
            automation::Click(::GetDlgItem(page, IDC_ALBUM_FIELD_LOAD));
            Pump(sheet);
            rows = ListRows(::GetDlgItem(page, IDC_ALBUM_FIELD_LIST));
            Press(sheet, PSBTN_OK);
        },
        {});
    EXPECT_EQ(loadTitle, "Load the user fields template");
    EXPECT_FALSE(offeredNew);
    EXPECT_EQ(rows, (std::vector<std::string> { "Weather", "Mood" }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    FakeAlbumDoc doc(album);
    ASSERT_EQ(doc.GetDocumentSettings().customFieldNames.GetSize(), 2);
    EXPECT_EQ(doc.GetDocumentSettings().customFieldNames[0], "Weather");
    EXPECT_EQ(doc.GetDocumentSettings().customFieldNames[1], "Mood");
}

TEST(AlbumWindows, EveryMaintenanceCommandOfTheAlbumMenuReachesItsDialog)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeFilledAlbum("Menu.kda", HomePath("Menu"), 2);
    fs::remove(HomePath("Menu/photo 1.jpg")); // one link is broken

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
    ASSERT_TRUE(frame);
    struct Case {
        std::vector<std::string> path;
        const char* title;
    } cases[] = {
        { { "File", "Synchronize..." }, "Synchronize" },
        { { "File", "Merge..." }, "Merge album" },
        { { "File", "Prepare Package for CD..." }, "Prepare album for save on CD" },
        { { "File", "Restore..." }, "Album restore" },
        { { "File", "Backup..." }, "Backup album" },
    };
    for (const Case& c : cases) {
        std::string title;
        RunDialogCommand(app, frame, c.path,
            [&](HWND dialog) {
                title = automation::WindowText(dialog);
                ::EndDialog(dialog, IDCANCEL);
            },
            {});
        EXPECT_EQ(title, c.title);
    }
    // Detect Broken Links tells how many links it found broken.
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK);
    ASSERT_TRUE(ChooseMenuCommand(frame, { "File", "Detect Broken Links" }));
    ASSERT_TRUE(app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
    EXPECT_EQ(
        automation::ShownMessageBoxes()[0].text, "Detection complete!\n1 broken links found.");
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// "New Link" of the album menu: an empty link joins the grid and stays in the album file.
TEST(AlbumWindows, NewLinkAddsAnEmptyLinkThatStaysWithTheAlbum)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeFilledAlbum("Links.kda", HomePath("Links"), 2);
    {
        MasterOnTestThread app;
        const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(ChooseMenuCommand(frame, { "File", "New Link" }));
        EXPECT_TRUE(app.PumpUntil([&] {
            return SendMessage(AlbumWindowsFirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == 3;
        }));
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    const auto records = Records(album);
    ASSERT_EQ(records.size(), 3u);
    int links = 0;
    for (const auto& [path, fields] : records)
        links += path.rfind("Undefined", 0) == 0 && fields == "|||" ? 1 : 0;
    EXPECT_EQ(links, 1);
}

// "Open Source Folder" of a picture whose folder is gone says so and opens nothing, whether the
// picture was taken in from a removable disc or not.
TEST(AlbumWindows, OpenSourceFolderOfAPictureWhoseFolderIsGoneSaysSo)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    for (const char* label : { "", "HOLIDAY" }) {
        SCOPED_TRACE(std::string("volume label \"") + label + "\"");
        const std::string photos = HomePath(std::string("Gone") + label);
        const std::string album = MakeFilledAlbum(std::string("Gone") + label + ".kda", photos, 1);
        {
            FakeAlbumDoc doc(album);
            CArray<CImageItem*, CImageItem*> items;
            doc.GetAllItems(items);
            ASSERT_EQ(items.GetSize(), 1);
            items[0]->SetVolumeLabel(label);
            doc.WriteItem(items[0]);
            ComPtr<CImageItem>::Adopt(items[0]).Reset();
        }
        fs::remove_all(photos);

        MasterOnTestThread app;
        const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 1);
        ASSERT_TRUE(frame);
        const HWND grid = AlbumWindowsFirstPane(frame);
        automation::PressKey(grid, VK_HOME);
        ASSERT_TRUE(app.PumpUntil([&] {
            return SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 0;
        }));
        const size_t frames = app.Frames().size();
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        ASSERT_TRUE(ChooseMenuCommand(frame, { "File", "Open Source Folder" }));
        ASSERT_TRUE(app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
        EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Source folder not found!");
        app.Barrier();
        EXPECT_EQ(app.Frames().size(), frames) << "no window opens";
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
}

TEST(AlbumWindows, RestoringIntoTheSameAlbumAsksAboutAValueThatChangedSince)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeFilledAlbum("Same.kda", HomePath("Same"), 2);
    const auto typed = Records(album);
    const std::string backup = HomePath("same.kdb");
    {
        FakeAlbumDoc doc(album);
        CArray<CImageItem*, CImageItem*> items;
        doc.GetAllItems(items);
        CBackupOptions options;
        options.SetTargetPath(backup.c_str());
        options.SetCategories(1);
        CAlbumBackup backupRun(doc, nullptr);
        EXPECT_TRUE(backupRun.Backup(items, options));
        // Since the backup, one caption was typed over.
        items[0]->m_fields.thumbLabel = "Typed over";
        doc.WriteItem(items[0]);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) // the references GetAllItems handed out
            ComPtr<CImageItem>::Adopt(items[i]).Reset();
    }
    ASSERT_NE(Records(album), typed);

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
    ASSERT_TRUE(frame);
    std::string title, current, incoming;
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK); // "Operation complete."
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), backup);
        ::CheckDlgButton(dialog, IDC_MAINT_IMAGES, BST_UNCHECKED);
        ::CheckDlgButton(dialog, IDC_MAINT_SOUNDS, BST_UNCHECKED);
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    automation::PushDialogResponder(
        [](HWND dialog) { ::SendMessage(dialog, WM_COMMAND, IDOK, 0); }); // the mapping
    // The one field that differs is asked about; the backup's value is set.
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        current = automation::WindowText(::GetDlgItem(dialog, IDC_CONFLICT_CURRENT));
        incoming = automation::WindowText(::GetDlgItem(dialog, IDC_CONFLICT_NEW));
        automation::Click(::GetDlgItem(dialog, IDC_CONFLICT_TAKE_NEW));
        automation::Click(::GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(ChooseMenuCommand(frame, { "File", "Restore..." }));
    ASSERT_TRUE(app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
    app.Barrier();
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Operation complete.");
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(title, "Data conflict");
    EXPECT_EQ(current, "Typed over");
    EXPECT_EQ(incoming, "Caption 0");
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_EQ(Records(album), typed);
}

namespace {

// The album manager window, opened as Run > Album Manager opens it, once its list is there.
HWND OpenAlbumManager(MasterOnTestThread& app)
{
    StartAlbumManager();
    HWND list = nullptr;
    if (!app.PumpUntil([&] {
            CFrameWnd* frame = GetAlbumManagerFrame();
            list = frame ? automation::FindWindowByClass(WC_LISTVIEW, frame->m_hWnd) : nullptr;
            return list != nullptr;
        }))
        return nullptr;
    app.Barrier();
    return GetAlbumManagerFrame()->m_hWnd;
}

// The manager's album list: the list control whose fourth column is "File".
HWND AlbumList(HWND manager)
{
    HWND found = nullptr;
    EnumChildWindows(
        manager,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            if (automation::WindowClassName(hwnd) != WC_LISTVIEW)
                return TRUE;
            char text[64] = {};
            LVCOLUMN column {};
            column.mask = LVCF_TEXT;
            column.pszText = text;
            column.cchTextMax = sizeof text;
            if (SendMessage(hwnd, LVM_GETCOLUMN, 3, reinterpret_cast<LPARAM>(&column))
                && std::string(text).rfind("File", 0) == 0) {
                *reinterpret_cast<HWND*>(lParam) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The row whose file column shows path, or -1; selected tells whether it is the chosen one.
int ListedRow(HWND list, const std::string& path, bool* selected = nullptr)
{
    const int rows = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        char text[512] = {};
        LVITEM item {};
        item.iSubItem = 3;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(
            list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        if (path != text)
            continue;
        if (selected)
            *selected
                = (SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED)
                      & LVIS_SELECTED)
                != 0;
        return row;
    }
    return -1;
}

// Answers the new-album wizard's location page (the only page in its short form) with the
// name and folder, then the rest of the pages as offered, and finishes.
automation::DialogResponder NewAlbumWizard(const std::string& name, const std::string& folder)
{
    return [=](HWND sheet) {
        Pump(sheet);
        HWND page = CurrentPage(sheet);
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_NAME), name);
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_FOLDER), folder);
        for (int i = 0; i < 4; ++i) {
            Press(sheet, PSBTN_NEXT);
            if (CurrentPage(sheet) == page)
                break; // the last page: Next does not leave it
            page = CurrentPage(sheet);
        }
        Press(sheet, PSBTN_FINISH);
    };
}

} // namespace

TEST(AlbumWindows, TheManagersNewMakesAnAlbumListsItAndOpensIt)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string folder = HomePath("My albums");
    fs::create_directories(folder);
    const std::string album = folder + "/Garden.kda";

    MasterOnTestThread app;
    const HWND manager = OpenAlbumManager(app);
    ASSERT_TRUE(manager);
    const HWND list = AlbumList(manager);
    ASSERT_TRUE(list);
    EXPECT_EQ(ListedRow(list, album), -1);

    std::atomic<bool> finished { false };
    automation::PushDialogResponder([&](HWND sheet) {
        NewAlbumWizard("Garden", folder)(sheet);
        finished = true;
    });
    // File > New..., as the manager's menu gives it.
    ASSERT_TRUE(automation::ChooseMenuCommand(manager, ID_ALBUM_MAN_NEW));
    ASSERT_TRUE(app.PumpUntil([&] { return finished.load(); }));
    // A row for the album, chosen, and the album's own window.
    bool selected = false;
    EXPECT_TRUE(app.PumpUntil([&] { return ListedRow(list, album, &selected) >= 0 && selected; }));
    EXPECT_TRUE(app.PumpUntil([&] {
        return IsDocumentOpen(kOpenKindMosaic, album.c_str()) && app.Frames().size() == 2;
    }));
    EXPECT_TRUE(app.PumpUntil([&] {
        return automation::WindowText(manager).find("Album Manager - Garden") != std::string::npos;
    })) << automation::WindowText(manager);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    EXPECT_TRUE(fs::exists(album));
    CPtrArray listed;
    LoadAlbumList(listed);
    ASSERT_EQ(listed.GetSize(), 1);
    EXPECT_EQ(std::string(static_cast<CAlbumListEntry*>(listed[0])->path), album);
    delete static_cast<CAlbumListEntry*>(listed[0]);
}

// "Create new category for each subfolder": the subfolders under the scanned folder name the
// categories, each picture ticking those of the folders it lies in; the scanned folder and the
// folders above it (the temporary home's own) name none, and its own pictures get none.
TEST(AlbumWindows, TheWizardsCategoryForEachSubfolderComesFromTheSubfoldersAlone)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string photos = HomePath("Holiday");
    MakePhotoFolder(photos, 1);
    MakePhotoFolder(photos + "/Beach", 1);
    MakePhotoFolder(photos + "/Beach/Day 1", 1);
    MakePhotoFolder(photos + "/Town", 1);
    const std::string albums = HomePath("My albums");
    fs::create_directories(albums);

    MasterOnTestThread app;
    const HWND manager = OpenAlbumManager(app);
    ASSERT_TRUE(manager);
    bool subfoldersTicked = false;
    std::atomic<bool> finished { false };
    automation::PushDialogResponder([&](HWND sheet) {
        Pump(sheet);
        HWND page = CurrentPage(sheet);
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_NAME), "Holiday");
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_FOLDER), albums);
        Press(sheet, PSBTN_NEXT);
        page = CurrentPage(sheet);
        automation::SetText(::GetDlgItem(page, IDC_NEW_ALBUM_SCAN_FOLDER), photos);
        subfoldersTicked = ::IsDlgButtonChecked(page, IDC_NEW_ALBUM_SUBFOLDERS) == BST_CHECKED;
        automation::Click(::GetDlgItem(page, IDC_NEW_ALBUM_CATEGORY_PER_FOLDER));
        Pump(sheet);
        Press(sheet, PSBTN_NEXT); // the categories, then the custom fields, as offered
        Press(sheet, PSBTN_NEXT);
        Press(sheet, PSBTN_FINISH);
        finished = true;
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(manager, ID_ALBUM_MAN_NEW));
    ASSERT_TRUE(app.PumpUntil([&] { return finished.load() && app.Frames().size() == 2; }));
    app.Barrier();
    EXPECT_TRUE(subfoldersTicked);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());

    const std::string album = albums + "/Holiday.kda";
    const std::map<std::string, std::string> expected = {
        { photos + "/photo 0.jpg", "|||" },
        { photos + "/Beach/photo 0.jpg", "|||_Beach;" },
        { photos + "/Beach/Day 1/photo 0.jpg", "|||_Beach;_Beach_Day 1;" },
        { photos + "/Town/photo 0.jpg", "|||_Town;" },
    };
    EXPECT_EQ(Records(album), expected);
    FakeAlbumDoc doc(album);
    std::set<std::string> names;
    for (INT_PTR i = 0; i < doc.GetCategoryNames().GetSize(); ++i)
        names.insert(std::string(doc.GetCategoryNames()[i]));
    EXPECT_EQ(names, (std::set<std::string> { "_Beach", "_Beach_Day 1", "_Town" }));
}

// "Search for Albums..." of the manager: "Select directory" asks where to start (a search with
// no folder is refused) and whether the subfolders count; the albums found there are listed.
TEST(AlbumWindows, TheManagersSearchListsTheAlbumsOfTheFolderChosen)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string top = HomePath("Found");
    fs::create_directories(top + "/deeper");
    const std::string one = top + "/one.kda", two = top + "/deeper/two.kda";
    ASSERT_TRUE(MakeEmptyAlbum(one) && MakeEmptyAlbum(two));
    WriteFileBytes(top + "/notes.txt", "no album");

    MasterOnTestThread app;
    const HWND manager = OpenAlbumManager(app);
    ASSERT_TRUE(manager);
    const HWND list = AlbumList(manager);
    ASSERT_TRUE(list);
    // The second search finds the first one's album again: it is told of and stays listed once.
    struct Run {
        bool subfolders;
        bool twoListed;
        const char* alreadyListed;
    };
    const std::string told = "Album \"" + one + "\" is already connected to the Album Manger!";
    for (const Run run : { Run { false, false, nullptr }, Run { true, true, told.c_str() } }) {
        SCOPED_TRACE(run.subfolders ? "with subfolders" : "without subfolders");
        std::string title;
        bool subfoldersAtStart = false, stayedWithoutFolder = false;
        std::atomic<bool> finished { false };
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK); // "Please specify the start folder!"
        if (run.alreadyListed)
            automation::PushMessageBoxAnswer(IDOK);
        automation::PushDialogResponder([&](HWND dialog) {
            title = automation::WindowText(dialog);
            subfoldersAtStart
                = IsDlgButtonChecked(dialog, IDC_SELECT_DIR_SUBFOLDERS) == BST_CHECKED;
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
            stayedWithoutFolder = IsWindowVisible(dialog) != FALSE;
            automation::SetText(GetDlgItem(dialog, IDC_SELECT_DIR_FOLDER), top);
            CheckDlgButton(
                dialog, IDC_SELECT_DIR_SUBFOLDERS, run.subfolders ? BST_CHECKED : BST_UNCHECKED);
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
            finished = true;
        });
        ASSERT_TRUE(automation::ChooseMenuCommand(manager, ID_ALBUM_MAN_SEARCH));
        ASSERT_TRUE(app.PumpUntil([&] { return finished.load(); }));
        // The search has ended once the manager takes input again.
        ASSERT_TRUE(
            app.PumpUntil([&] { return ListedRow(list, one) >= 0 && IsWindowEnabled(manager); }));
        EXPECT_EQ(title, "Select the folder where to start searching albums");
        EXPECT_TRUE(subfoldersAtStart);
        EXPECT_TRUE(stayedWithoutFolder);
        ASSERT_FALSE(automation::ShownMessageBoxes().empty());
        EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Please specify the start folder!");
        std::vector<std::string> more;
        for (size_t i = 1; i < automation::ShownMessageBoxes().size(); ++i)
            more.push_back(automation::ShownMessageBoxes()[i].text);
        EXPECT_EQ(more,
            run.alreadyListed ? std::vector<std::string> { run.alreadyListed }
                              : std::vector<std::string> {});
        EXPECT_EQ(ListedRow(list, two) >= 0, run.twoListed);
        EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), run.twoListed ? 2 : 1);
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// "Compact" of the manager: an album that keeps no thumbnails in its file gives up the ones it
// stored before; one that keeps them has them still.
TEST(AlbumWindows, TheManagersCompactDropsTheThumbnailsOfAnAlbumThatKeepsNone)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    for (const DWORD keep : { 0u, 1u }) {
        SCOPED_TRACE(keep ? "keeps thumbnails" : "keeps none");
        const std::string photos = HomePath("Thin" + std::to_string(keep));
        MakePhotoFolder(photos, 1);
        fs::create_directories(HomePath("Albums"));
        const std::string album = HomePath("Albums/Thin" + std::to_string(keep) + ".kda");
        ASSERT_TRUE(MakeEmptyAlbum(album));
        auto storedThumbnails = [&] {
            FakeAlbumDoc doc(album);
            CArray<CImageItem*, CImageItem*> items;
            doc.GetAllItems(items);
            int stored = 0;
            for (INT_PTR i = 0; i < items.GetSize(); ++i) {
                const auto item = ComPtr<CImageItem>::Adopt(items[i]);
                stored += doc.GetAlbumStorage()->LoadThumbnail(item.Get()) ? 1 : 0;
            }
            return stored;
        };
        {
            FakeAlbumDoc doc(album);
            for (const auto& entry : fs::directory_iterator(photos))
                doc.AddItem(entry.path().string(), [](CImageItem& item) {
                    item.SetThumbnailBitmap(album_test::MakeThumbnailBitmap(8, 6));
                });
            doc.GetDocumentSettings().saveThumbs = keep;
            ASSERT_TRUE(doc.GetAlbumStorage()->SaveSettings(doc.GetDocumentSettings()));
        }
        ASSERT_EQ(storedThumbnails(), 1);
        ASSERT_TRUE(AddAlbumToList(album.c_str()));

        MasterOnTestThread app;
        const std::string name = "Thin " + std::to_string(keep);
        ASSERT_TRUE(SetAlbumNameInFile(album.c_str(), name.c_str()));
        const HWND manager = OpenAlbumManager(app);
        ASSERT_TRUE(manager);
        const HWND list = AlbumList(manager);
        ASSERT_TRUE(app.PumpUntil([&] { return ListedRow(list, album) >= 0; }));
        LVITEM state {};
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(ListedRow(list, album)),
            reinterpret_cast<LPARAM>(&state));
        // The manager holds the focused album once its title names it.
        ASSERT_TRUE(app.PumpUntil([&] {
            return automation::WindowText(manager).find(name) != std::string::npos;
        })) << automation::WindowText(manager);
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        ASSERT_TRUE(ChooseMenuCommand(manager, { "File", "Compact" }));
        ASSERT_TRUE(app.PumpUntil([] { return !automation::ShownMessageBoxes().empty(); }));
        EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Successfully compacted.");
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
        EXPECT_EQ(storedThumbnails(), keep ? 1 : 0);
        EXPECT_EQ(Records(album).size(), 1u) << "the items stay";
    }
}

TEST(AlbumWindows, TheManagersRestoreMakesANewAlbumFromABackupOrNothing)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string source = MakeFilledAlbum("Source.kda", HomePath("Source"), 3);
    const auto typed = Records(source);
    ASSERT_EQ(typed.size(), 3u);
    const std::string backup = HomePath("source.kdb");
    {
        FakeAlbumDoc doc(source);
        CArray<CImageItem*, CImageItem*> items;
        doc.GetAllItems(items);
        CBackupOptions options;
        options.SetTargetPath(backup.c_str());
        options.SetCategories(1);
        CAlbumBackup backupRun(doc, nullptr);
        EXPECT_TRUE(backupRun.Backup(items, options));
        for (INT_PTR i = 0; i < items.GetSize(); ++i) // the references GetAllItems handed out
            ComPtr<CImageItem>::Adopt(items[i]).Reset();
    }
    const std::string damaged = HomePath("damaged.kdb");
    WriteFileBytes(damaged, ReadFileBytes(backup).substr(0, 700));
    const std::string folder = HomePath("Restored");
    fs::create_directories(folder);

    MasterOnTestThread app;
    const HWND manager = OpenAlbumManager(app);
    ASSERT_TRUE(manager);
    const HWND list = AlbumList(manager);
    ASSERT_TRUE(list);

    // Each row: the backup chosen in the restore dialog (none: the dialog is cancelled), the
    // message at the end, and whether the album is made.
    struct Case {
        const char* name;
        std::string backup;
        std::string message;
        bool made;
    };
    const Case cases[] = {
        { "Cancelled", "", "", false },
        { "Damaged", damaged, "Cannot open backup file \"" + damaged + "\"!", false },
        { "Back again", backup, "Operation complete.", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string album = folder + "/" + c.name + ".kda";
        automation::ClearShownMessageBoxes();
        if (!c.message.empty())
            automation::PushMessageBoxAnswer(IDOK);
        std::atomic<int> answered { 0 };
        automation::PushDialogResponder([&](HWND sheet) {
            NewAlbumWizard(c.name, folder)(sheet);
            ++answered;
        });
        automation::PushDialogResponder([&](HWND dialog) {
            EXPECT_EQ(automation::WindowText(dialog), "Album restore");
            ++answered;
            if (c.backup.empty()) {
                ::SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), c.backup);
            ::CheckDlgButton(dialog, IDC_MAINT_IMAGES, BST_UNCHECKED);
            ::CheckDlgButton(dialog, IDC_MAINT_SOUNDS, BST_UNCHECKED);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        if (c.made) // the fields mapping, taken as offered
            automation::PushDialogResponder(
                [&](HWND dialog) { ::SendMessage(dialog, WM_COMMAND, IDOK, 0); });
        ASSERT_TRUE(automation::ChooseMenuCommand(manager, ID_ALBUM_MAN_RESTORE));
        ASSERT_TRUE(app.PumpUntil([&] {
            return answered.load() == 2
                && automation::ShownMessageBoxes().size() == (c.message.empty() ? 0u : 1u);
        }));
        app.Barrier();
        EXPECT_EQ(automation::PendingDialogResponders(), 0u);
        automation::ClearDialogResponders();
        if (!c.message.empty()) {
            ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
            EXPECT_EQ(automation::ShownMessageBoxes()[0].text, c.message);
        }
        if (!c.made) {
            EXPECT_FALSE(fs::exists(album));
            EXPECT_EQ(ListedRow(list, album), -1);
            continue;
        }
        bool selected = false;
        EXPECT_TRUE(
            app.PumpUntil([&] { return ListedRow(list, album, &selected) >= 0 && selected; }));
        EXPECT_TRUE(app.PumpUntil([&] {
            return IsDocumentOpen(kOpenKindMosaic, album.c_str()) && app.Frames().size() == 2;
        }));
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    const std::string restored = folder + "/Back again.kda";
    EXPECT_EQ(Records(restored), typed);
    FakeAlbumDoc doc(restored);
    EXPECT_EQ(doc.GetDocumentSettings().albumName, "Back again"); // the name given
}

TEST(AlbumWindows, SynchronizeTakesInFilesAddedRenamedAndDeletedOnDisk)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string photos = HomePath("Synced");
    const std::string album = MakeFilledAlbum("Synced.kda", photos, 3);
    {
        FakeAlbumDoc doc(album);
        SyncSettings& sync = *doc.GetDocumentSettings().sync;
        auto folder = std::make_unique<SyncFolder>();
        folder->path = photos.c_str();
        folder->selected = 1;
        sync.folders.push_back(std::move(folder));
        sync.markBrokenLinks = 1;
        sync.monitoring = 0;
        sync.onAlbumStart = 0;
        ASSERT_TRUE(doc.GetAlbumStorage()->SaveSettings(doc.GetDocumentSettings()));
    }
    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 3);
    ASSERT_TRUE(frame);
    EXPECT_EQ(SendMessage(AlbumWindowsFirstPane(frame), LVM_GETITEMCOUNT, 0, 0), 3);
    // On disk, behind the album's back: one file added, one renamed, one deleted.
    fs::copy_file(photos + "/photo 0.jpg", photos + "/added.jpg");
    fs::rename(photos + "/photo 1.jpg", photos + "/renamed.jpg");
    fs::remove(photos + "/photo 2.jpg");
    std::string title;
    RunDialogCommand(app, frame, { "File", "Synchronize..." },
        [&](HWND dialog) {
            title = automation::WindowText(dialog);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        {});
    EXPECT_EQ(title, "Synchronize");
    EXPECT_TRUE(app.PumpUntil(
        [&] { return SendMessage(AlbumWindowsFirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == 5; }));
    // The run ends by giving the window back (the broken links are looked for after the scan).
    EXPECT_TRUE(app.PumpUntil([&] { return ::IsWindowEnabled(frame) != FALSE; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());

    // The new names became items; the records of the files gone stay (the run marks them as
    // broken links on screen) with what was typed for them.
    FakeAlbumDoc doc(album);
    struct Expect {
        const char* name;
        const char* keywords;
    };
    const Expect expected[] = {
        { "photo 0.jpg", "sea, beach" },
        { "photo 1.jpg", "sea, beach" },
        { "photo 2.jpg", "sea, beach" },
        { "added.jpg", "" },
        { "renamed.jpg", "" },
    };
    EXPECT_EQ(doc.ItemCount(), std::size(expected));
    for (const Expect& e : expected) {
        CImageItem* item = doc.Item(photos + "/" + e.name);
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_STREQ(item->m_fields.keywords, e.keywords) << e.name;
    }
}

// Add Files says how many files the album gained, and the status bar counts them; a folder
// whose files are all in the album already adds none, and the message says so.
TEST(AlbumWindows, AddFilesCountsTheFilesItAdded)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string album = MakeFilledAlbum("Counted.kda", HomePath("Counted"), 3);
    const std::string more = HomePath("Counted more");
    MakePhotoFolder(more, 2);
    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 3);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(app.PumpUntil([&] { return StatusBarShows(frame, "Total 3"); }))
        << ::testing::PrintToString(StatusPaneTexts(frame));

    struct Run {
        const char* what;
        const char* message;
        const char* total;
    };
    const Run kRuns[] = {
        { "two new files", "Operation complete.\n\n2 files added to the album.", "Total 5" },
        { "the same folder again", "Operation complete.\n\nNo new files were added to the album.",
            "Total 5" },
    };
    for (const Run& run : kRuns) {
        const auto shown = RunDialogCommand(app, frame, { "File", "Add Files..." },
            [&](HWND dialog) {
                automation::SetText(::GetDlgItem(dialog, IDC_SCAN_FOLDER), more);
                ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
            },
            { IDOK });
        ASSERT_EQ(shown.size(), 1u) << run.what;
        EXPECT_EQ(shown[0].text, run.message) << run.what;
        EXPECT_TRUE(app.PumpUntil([&] { return StatusBarShows(frame, run.total); }))
            << run.what << ": " << ::testing::PrintToString(StatusPaneTexts(frame));
    }
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// Keywords typed into the album window's data form and not yet saved when Add Files runs: the
// reload after the add keeps them, and they reach the album file when the window closes.
TEST(AlbumWindows, AnEditInTheDataFormOutlastsAddFiles)
{
    ASSERT_TRUE(PaneClassesLinked());
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    const std::string photos = HomePath("Edited");
    const std::string album = MakeFilledAlbum("Edited.kda", photos, 3);
    const std::string more = HomePath("More");
    MakePhotoFolder(more, 2);
    {
        // The grid beside the data form.
        FakeAlbumDoc doc(album);
        CWindowLayout layout;
        layout.layoutMosaic = 0x20001;
        layout.panes[1].viewStyle = kViewStyleDataEntry;
        ASSERT_TRUE(doc.GetAlbumStorage()->SaveWindowLayout(layout));
    }
    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 3);
    ASSERT_TRUE(frame);
    const HWND grid = AlbumWindowsFirstPane(frame);
    // The first photo chosen: the form shows its keywords.
    RECT cell {};
    cell.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessage(grid, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell)));
    ASSERT_TRUE(
        automation::ClickAt(grid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    app.Barrier();
    // The form's keywords box: the edit before its list button (the form may build it anew).
    auto keywordsBox = [&] {
        const HWND list = automation::FindWindowByControlId(frame, IDC_ENTRY_KEYWORDS_LIST);
        return list ? ::GetWindow(list, GW_HWNDPREV) : nullptr;
    };
    const HWND keywords = keywordsBox();
    ASSERT_NE(keywords, nullptr) << "the album window shows the data form";
    ASSERT_TRUE(app.PumpUntil([&] { return automation::WindowText(keywords) == "sea, beach"; }))
        << automation::WindowText(keywords);
    CString chosen;
    {
        char text[1024] = {};
        LVITEM item {};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(grid, LVM_GETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item));
        chosen = text;
    }
    ASSERT_TRUE(automation::Click(keywords));
    ASSERT_TRUE(automation::SetText(keywords, ""));
    ASSERT_TRUE(automation::Type(keywords, "typed before the add"));
    app.Barrier();

    const auto shown = RunDialogCommand(app, frame, { "File", "Add Files..." },
        [&](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, IDC_SCAN_FOLDER), more);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        { IDOK });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Operation complete.\n\n2 files added to the album.");
    ASSERT_TRUE(app.PumpUntil([&] { return SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 5; }));
    app.Barrier();
    // The photo chosen again: the form shows what was typed for it.
    int row = -1;
    for (int i = 0; i < 5 && row < 0; ++i) {
        char text[1024] = {};
        LVITEM item {};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(grid, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        if (chosen == text)
            row = i;
    }
    ASSERT_GE(row, 0) << chosen.GetString();
    cell = RECT { LVIR_BOUNDS, 0, 0, 0 };
    ASSERT_TRUE(SendMessage(
        grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell)));
    ASSERT_TRUE(app.PumpUntil([&] { return automation::IsEnabled(grid); }));
    ASSERT_TRUE(
        automation::ClickAt(grid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    EXPECT_TRUE(app.PumpUntil([&] {
        return automation::WindowText(keywordsBox()) == "typed before the add";
    })) << automation::WindowText(keywordsBox());
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());

    const std::map<std::string, std::string> records = Records(album);
    EXPECT_EQ(records.size(), 5u);
    int typed = 0;
    for (const auto& [path, record] : records)
        typed += record.find("|typed before the add|") != std::string::npos;
    EXPECT_EQ(typed, 1) << "the photo chosen (" << chosen.GetString()
                        << ") keeps the keywords typed";
}

namespace {

// A slideshow's media as an album keeps them: the background texture, a music file and a
// playlist of two songs, one listed by its bare name and one by its full path.
struct ShowMedia {
    std::string folder;
    std::map<std::string, std::string> bytes; // file name -> contents
    std::string texture, theme, playlist;
};

ShowMedia MakeShowMedia(const std::string& folder)
{
    ShowMedia media;
    media.folder = folder;
    fs::create_directories(folder);
    // Bytes a text conversion or a short copy would change.
    media.bytes = {
        { "texture.png", std::string("\x89PNG\r\n\x1a\n\0\0texture", 17) },
        { "theme.mp3", std::string("ID3\x03\0\0\r\n\xff\xfb", 11) + std::string(3000, '\x5a') },
        { "song one.ogg", std::string("OggS\0\x02\r\n", 8) + std::string(500, '\x01') },
        { "song two.ogg", std::string("OggS\0\x02\n\r", 8) + std::string(700, '\x02') },
    };
    for (const auto& [name, contents] : media.bytes)
        WriteFileBytes(folder + "/" + name, contents);
    media.texture = folder + "/texture.png";
    media.theme = folder + "/theme.mp3";
    media.playlist = folder + "/mix.m3u";
    WriteFileBytes(media.playlist, "song one.ogg\r\n" + folder + "/song two.ogg\r\n");
    return media;
}

CSlideShowProfile AlbumShowProfile(const std::string& album)
{
    FakeAlbumDoc doc(album);
    CSlideShowProfile profile(TRUE);
    const std::vector<BYTE>& bytes = doc.GetSlideShowSettings().bytes;
    EXPECT_TRUE(!bytes.empty()
        && LoadFromBytes(bytes.data(), bytes.size(), [&](CArchive& ar) { profile.Serialize(ar); }));
    return profile;
}

void SetAlbumShowProfile(const std::string& album, const ShowMedia& media)
{
    CSlideShowProfile profile(TRUE);
    profile.settings.backgroundTexture = media.texture.c_str();
    profile.settings.backgroundUseTexture = 1;
    profile.settings.musicFiles = { media.theme.c_str(), media.playlist.c_str() };
    FakeAlbumDoc doc(album);
    ASSERT_TRUE(doc.GetAlbumStorage()->SaveSlideshowSettings(profile));
}

std::vector<std::string> PlaylistLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : ReadFileBytes(path)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

// The slideshow's texture, music and playlists travel in the backup: with their files gone,
// a restore into another album writes them back byte for byte into the folders chosen, the
// playlist lists the restored songs, and the album's slideshow names the restored files.
TEST(AlbumWindows, TheSlideshowsTextureMusicAndPlaylistsComeBackFromABackup)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    InstallAlbumSlideShowMedia();
    const std::string album = MakeFilledAlbum("Show.kda", HomePath("Show"), 2);
    const ShowMedia media = MakeShowMedia(HomePath("Show media"));
    SetAlbumShowProfile(album, media);
    const std::string fresh = HomePath("Albums/Show again.kda");
    ASSERT_TRUE(MakeEmptyAlbum(fresh));
    const std::string backup = HomePath("Backups/show.kdb");

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
    ASSERT_TRUE(frame);
    auto shown = RunDialogCommand(app, frame, { "File", "Backup..." },
        [&](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), backup);
            ::CheckDlgButton(dialog, IDC_MAINT_IMAGES, BST_CHECKED);
            ::CheckDlgButton(dialog, IDC_MAINT_SOUNDS, BST_CHECKED);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        { IDYES, IDOK });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Operation complete.");
    // The other album's window keeps the program running while the first one goes.
    const HWND target = AlbumWindowsOpenAlbumWindow(app, fresh, 0);
    ASSERT_TRUE(target);
    CloseWindow(app, frame);

    // Another machine: none of the slideshow's files are there.
    fs::remove_all(media.folder);
    const std::string images = HomePath("Restored/Pictures");
    const std::string sounds = HomePath("Restored/Sounds");
    shown = RunDialogCommand(
        app, target, { "File", "Restore..." },
        [&](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), backup);
            ::CheckDlgButton(dialog, IDC_MAINT_IMAGES, BST_CHECKED);
            ::CheckDlgButton(dialog, IDC_MAINT_SOUNDS, BST_CHECKED);
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_IMAGE_FOLDER), images);
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_SOUND_FOLDER), sounds);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        { IDYES, IDYES, IDYES, IDOK }, // "Restored", its two folders, and the end
        [](HWND dialog) { ::SendMessage(dialog, WM_COMMAND, IDOK, 0); });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Operation complete.");
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());

    EXPECT_EQ(ReadFileBytes(images + "/texture.png"), media.bytes.at("texture.png"));
    for (const char* name : { "theme.mp3", "song one.ogg", "song two.ogg" })
        EXPECT_EQ(ReadFileBytes(sounds + "/" + name), media.bytes.at(name)) << name;
    EXPECT_EQ(PlaylistLines(sounds + "/mix.m3u"),
        (std::vector<std::string> { sounds + "/song one.ogg", sounds + "/song two.ogg" }));
    const CSlideShowProfile restored = AlbumShowProfile(fresh);
    EXPECT_STREQ(restored.settings.backgroundTexture, (images + "/texture.png").c_str());
    ASSERT_EQ(restored.settings.musicFiles.size(), 2u);
    EXPECT_STREQ(restored.settings.musicFiles[0], (sounds + "/theme.mp3").c_str());
    EXPECT_STREQ(restored.settings.musicFiles[1], (sounds + "/mix.m3u").c_str());
    EXPECT_EQ(restored.settings.backgroundUseTexture, 1u); // the rest of the settings as kept
}

// The CD package carries the music and the playlist's songs in its Audio folder and the
// texture with the pictures in its Images folder, the copy's slideshow and playlist name
// those copies; Change Image Path with "Music Files for Slideshow" moves the album's own
// music list to the folder the files were moved to.
TEST(AlbumWindows, TheCDPackageAndChangeImagePathTakeTheSlideshowMusicAlong)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    InstallAlbumSlideShowMedia();
    const std::string album = MakeFilledAlbum("Music.kda", HomePath("Music"), 2);
    const ShowMedia media = MakeShowMedia(HomePath("Tunes"));
    SetAlbumShowProfile(album, media);
    const std::string package = HomePath("Package");

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
    ASSERT_TRUE(frame);
    auto shown = RunDialogCommand(app, frame, { "File", "Prepare Package for CD..." },
        [&](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), package);
            ::CheckDlgButton(dialog, IDC_MAINT_IMAGES, BST_CHECKED);
            ::CheckDlgButton(dialog, IDC_MAINT_SOUNDS, BST_CHECKED);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        { IDYES, IDOK });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text.rfind("Operation complete!", 0), 0u) << shown.back().text;
    EXPECT_EQ(ReadFileBytes(package + "/Images/texture.png"), media.bytes.at("texture.png"));
    EXPECT_STREQ(AlbumShowProfile(package + "/Music.kda").settings.backgroundTexture,
        (package + "/Images/texture.png").c_str());
    const std::string audio = package + "/Audio";
    for (const char* name : { "theme.mp3", "song one.ogg", "song two.ogg" })
        EXPECT_EQ(ReadFileBytes(audio + "/" + name), media.bytes.at(name)) << name;
    EXPECT_EQ(PlaylistLines(audio + "/mix.m3u"),
        (std::vector<std::string> { audio + "/song one.ogg", audio + "/song two.ogg" }));
    const CSlideShowProfile copy = AlbumShowProfile(package + "/Music.kda");
    ASSERT_EQ(copy.settings.musicFiles.size(), 2u);
    EXPECT_STREQ(copy.settings.musicFiles[0], (audio + "/theme.mp3").c_str());
    EXPECT_STREQ(copy.settings.musicFiles[1], (audio + "/mix.m3u").c_str());
    // The album's own playlist is left as it was.
    EXPECT_EQ(
        ReadFileBytes(media.playlist), "song one.ogg\r\n" + media.folder + "/song two.ogg\r\n");

    // The music moves to another folder; the album's list follows it there.
    RunDialogCommand(app, frame, { "File", "Change Image Path..." },
        [&](HWND dialog) {
            ::CheckDlgButton(dialog, IDC_RELINK_DRIVE, BST_UNCHECKED);
            ::CheckDlgButton(dialog, IDC_RELINK_FOLDER, BST_CHECKED);
            ::CheckDlgButton(dialog, IDC_RELINK_IMAGES, BST_UNCHECKED);
            ::CheckDlgButton(dialog, IDC_RELINK_MUSIC, BST_CHECKED);
            automation::SetText(::GetDlgItem(dialog, IDC_RELINK_FIND), "Tunes");
            automation::SetText(::GetDlgItem(dialog, IDC_RELINK_REPLACE), "Songs");
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        {});
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    const CSlideShowProfile moved = AlbumShowProfile(album);
    ASSERT_EQ(moved.settings.musicFiles.size(), 2u);
    EXPECT_STREQ(moved.settings.musicFiles[0], HomePath("Songs/theme.mp3").c_str());
    EXPECT_STREQ(moved.settings.musicFiles[1], HomePath("Songs/mix.m3u").c_str());
    EXPECT_STREQ(moved.settings.backgroundTexture, media.texture.c_str()); // images unchecked
}

// Merging another album brings its items and puts its slideshow settings in place of the
// album's own, written to the album file.
TEST(AlbumWindows, MergeTakesTheOtherAlbumsSlideshowSettings)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    InstallAlbumSlideShowMedia();
    const std::string home = MakeFilledAlbum("Home.kda", HomePath("Home"), 1);
    const std::string other = MakeFilledAlbum("Other.kda", HomePath("Other"), 2);
    SetAlbumShowProfile(home, MakeShowMedia(HomePath("Home tunes")));
    const ShowMedia media = MakeShowMedia(HomePath("Other tunes"));
    SetAlbumShowProfile(other, media);

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, home, 1);
    ASSERT_TRUE(frame);
    const auto shown = RunDialogCommand(
        app, frame, { "File", "Merge..." },
        [&](HWND dialog) {
            automation::Click(::GetDlgItem(dialog, IDC_MERGE_EXTERNAL));
            automation::SetText(::GetDlgItem(dialog, IDC_MAINT_FILE), other);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        },
        { IDOK }, [](HWND mapping) { ::SendMessage(mapping, WM_COMMAND, IDOK, 0); });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Operation complete.");
    EXPECT_TRUE(app.PumpUntil(
        [&] { return SendMessage(AlbumWindowsFirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == 3; }));
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    const CSlideShowProfile merged = AlbumShowProfile(home);
    ASSERT_EQ(merged.settings.musicFiles.size(), 2u);
    EXPECT_STREQ(merged.settings.musicFiles[0], media.theme.c_str());
    EXPECT_STREQ(merged.settings.musicFiles[1], media.playlist.c_str());
    EXPECT_STREQ(merged.settings.backgroundTexture, media.texture.c_str());
}

namespace {

// A Minolta raw picture whose red photosites are bright and the others dim: developed in
// colour it is reddish, in black and white grey.
std::string WriteRedMrw(const std::string& path)
{
    MrwSpec spec;
    // The TTW block: a big-endian TIFF of one directory naming the camera's maker (Make, 18
    // characters at offset 26).
    const char make[] = "Minolta Co., Ltd.";
    spec.ttw = std::string("MM\0\x2a\0\0\0\x08", 8) + MrwBe(1, 2) + MrwBe(271, 2) + MrwBe(2, 2)
        + MrwBe(sizeof make, 4) + MrwBe(26, 4) + MrwBe(0, 4) + std::string(make, sizeof make);
    spec.sample = [](int x, int y) { return uint16_t((y % 2 == 0 && x % 2 == 0) ? 4095 : 1024); };
    WriteFileBytes(path, WriteMrw(spec));
    return path;
}

bool IsGrey(KitBitmap* bitmap)
{
    const COLORREF c = KitGetPixelColor(bitmap, 4, 4);
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
}

// A click on a page's control as a person's: the page has taken it when this returns.
void ClickOnPage(HWND page, int id)
{
    automation::Click(::GetDlgItem(page, id));
    Pump(::GetParent(page));
}

// The album window of the album file with its first row chosen, and its properties sheet run
// with act on the last page (the raw development page) after the tabs were read; the window
// is closed afterwards.
std::vector<std::string> RunLastPropertiesPage(
    MasterOnTestThread& app, const std::string& album, int rows, std::function<void(HWND)> act)
{
    std::vector<std::string> tabs;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, rows);
    EXPECT_TRUE(frame);
    if (!frame)
        return tabs;
    const HWND grid = AlbumWindowsFirstPane(frame);
    automation::PressKey(grid, VK_HOME);
    EXPECT_TRUE(app.PumpUntil([&] {
        return SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 0;
    }));
    RunDialogCommand(app, frame, { "File", "Properties" },
        [&](HWND sheet) {
            Pump(sheet);
            tabs = TabTexts(automation::FindWindowByClass(WC_TABCONTROL, sheet));
            SendMessage(sheet, PSM_SETCURSEL, tabs.size() - 1, 0);
            Pump(sheet);
            act(CurrentPage(sheet));
            Pump(sheet);
        },
        {});
    CloseWindow(app, frame);
    return tabs;
}

} // namespace

// The Minolta MRW page of one picture's properties: "Use custom settings" with Black & White
// and "Apply" give that picture its own development, stored with its record; the other picture
// of the album keeps the program's, and the two now decode as their settings say.
TEST(AlbumWindows, APicturesOwnRawSettingsChangeOnlyItsPicture)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    ItemDialogHooks hooks;
    hooks.showItemProperties = &ShowItemProperties;
    InstallItemDialogHooks(&hooks);
    const DWORD savedMode = g_MrwColorMode;
    g_MrwColorMode = 1; // the program develops in full colour
    fs::create_directories(HomePath("Raw"));
    const std::string own = WriteRedMrw(HomePath("Raw/a first.mrw"));
    const std::string other = WriteRedMrw(HomePath("Raw/b second.mrw"));
    const std::string album = HomePath("Raw.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    {
        FakeAlbumDoc doc(album);
        doc.AddItem(own);
        doc.AddItem(other);
    }

    MasterOnTestThread app;
    bool customShown = false, editableBefore = true, editableAfter = false;
    const auto tabs = RunLastPropertiesPage(app, album, 2, [&](HWND page) {
        customShown = automation::IsVisible(GetDlgItem(page, IDC_MRW_CUSTOM))
            && automation::IsVisible(GetDlgItem(page, IDC_MRW_APPLY));
        editableBefore = IsWindowEnabled(GetDlgItem(page, IDC_MRW_BLACK_WHITE)) != FALSE;
        ClickOnPage(page, IDC_MRW_CUSTOM);
        editableAfter = IsWindowEnabled(GetDlgItem(page, IDC_MRW_BLACK_WHITE)) != FALSE;
        ClickOnPage(page, IDC_MRW_BLACK_WHITE);
        ClickOnPage(page, IDC_MRW_APPLY);
    });
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    InstallItemDialogHooks(nullptr);

    EXPECT_EQ(tabs, (std::vector<std::string> { "Image", "File comments", "Minolta MRW" }));
    EXPECT_TRUE(customShown);
    EXPECT_FALSE(editableBefore); // the picture followed the program's settings
    EXPECT_TRUE(editableAfter);
    FakeAlbumDoc doc(album);
    CImageItem* ownItem = doc.Item(own);
    CImageItem* otherItem = doc.Item(other);
    ASSERT_TRUE(ownItem && otherItem);
    EXPECT_TRUE(ownItem->m_mrw.HasOwnSettings());
    EXPECT_EQ(ownItem->m_mrw.colorMode, kMrwColorBlackWhite);
    EXPECT_FALSE(otherItem->m_mrw.HasOwnSettings());
    KitBitmapPtr ownPicture = LoadImageFile(own.c_str(), ownItem);
    KitBitmapPtr otherPicture = LoadImageFile(other.c_str(), otherItem);
    ASSERT_TRUE(ownPicture && otherPicture);
    EXPECT_TRUE(IsGrey(ownPicture.Get()));
    EXPECT_FALSE(IsGrey(otherPicture.Get()));
    g_MrwColorMode = savedMode;
}

namespace {

// TRUE when the item of path in the document of the album's window has a thumbnail, and then
// whether it is grey.
bool ThumbnailShown(const std::string& album, const std::string& path, bool* grey)
{
    CMosaicDoc* found = nullptr;
    const BOOL fresh = GetFolderDocument(found, album.c_str(), TRUE, TRUE, 0);
    auto doc = ComPtr<CMosaicDoc>::Adopt(found);
    if (!doc || fresh) { // no window shows the album
        if (doc)
            doc->ReleaseStorage();
        return false;
    }
    const auto item = ComPtr<CImageItem>::Adopt(doc->FindItem(path.c_str()));
    if (!item)
        return false;
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    KitBitmap* thumbnail = item->GetThumbnailBitmap();
    if (!thumbnail || !item->m_madeThumbnail)
        return false;
    *grey = IsGrey(thumbnail);
    return true;
}

} // namespace

// A picture given its own development in its properties shows it in its thumbnail too, at
// once and in the thumbnail stored with the album; the other picture's thumbnail stays.
TEST(AlbumWindows, APicturesOwnRawSettingsReachItsThumbnail)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    ItemDialogHooks hooks;
    hooks.showItemProperties = &ShowItemProperties;
    InstallItemDialogHooks(&hooks);
    const DWORD savedMode = g_MrwColorMode;
    g_MrwColorMode = 1;
    fs::create_directories(HomePath("Raw"));
    const std::string own = WriteRedMrw(HomePath("Raw/a first.mrw"));
    const std::string other = WriteRedMrw(HomePath("Raw/b second.mrw"));
    const std::string album = HomePath("Raw.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album));
    {
        FakeAlbumDoc doc(album);
        doc.AddItem(own);
        doc.AddItem(other);
    }

    MasterOnTestThread app;
    const HWND frame = AlbumWindowsOpenAlbumWindow(app, album, 2);
    ASSERT_TRUE(frame);
    bool ownGrey = true, otherGrey = true;
    ASSERT_TRUE(app.PumpUntil([&] {
        return ThumbnailShown(album, own, &ownGrey) && ThumbnailShown(album, other, &otherGrey);
    }));
    EXPECT_FALSE(ownGrey);
    EXPECT_FALSE(otherGrey);
    const HWND grid = AlbumWindowsFirstPane(frame);
    automation::PressKey(grid, VK_HOME);
    ASSERT_TRUE(app.PumpUntil([&] {
        return SendMessage(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 0;
    }));
    RunDialogCommand(app, frame, { "File", "Properties" },
        [&](HWND sheet) {
            Pump(sheet);
            const auto tabs = TabTexts(automation::FindWindowByClass(WC_TABCONTROL, sheet));
            SendMessage(sheet, PSM_SETCURSEL, tabs.size() - 1, 0);
            Pump(sheet);
            const HWND page = CurrentPage(sheet);
            ClickOnPage(page, IDC_MRW_CUSTOM);
            ClickOnPage(page, IDC_MRW_BLACK_WHITE);
            ClickOnPage(page, IDC_MRW_APPLY);
        },
        {});
    EXPECT_TRUE(app.PumpUntil([&] { return ThumbnailShown(album, own, &ownGrey) && ownGrey; }));
    ASSERT_TRUE(ThumbnailShown(album, other, &otherGrey));
    EXPECT_FALSE(otherGrey);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    InstallItemDialogHooks(nullptr);
    g_MrwColorMode = savedMode;

    // The album keeps the new thumbnail: opened again, the picture is shown grey at once.
    FakeAlbumDoc doc(album);
    CImageItem* ownItem = doc.Item(own);
    ASSERT_TRUE(ownItem);
    ASSERT_TRUE(doc.GetAlbumStorage()->LoadThumbnail(ownItem));
    ASSERT_TRUE(ownItem->GetThumbnailBitmap());
    EXPECT_TRUE(IsGrey(ownItem->GetThumbnailBitmap()));
}

// The Canon CRW page of a picture's properties: without "All by default" the picture keeps its
// own development with its record; with it again the record is dropped and the picture
// follows the program's settings.
TEST(AlbumWindows, ACrwPicturesOwnDevelopmentIsKeptUntilItFollowsTheDefaultsAgain)
{
    RegisterMosaicWindowKinds();
    ImageFileSettings imageFiles;
    ItemDialogHooks hooks;
    hooks.showItemProperties = &ShowItemProperties;
    InstallItemDialogHooks(&hooks);
    fs::create_directories(HomePath("Canon"));
    const std::string shot = HomePath("Canon/shot.crw");
    WriteFileBytes(shot, std::string(64, 'x')); // the page is offered by the file's kind
    const std::string album = HomePath("Canon.kda");
    const std::string keeper = HomePath("Keeper.kda");
    ASSERT_TRUE(MakeEmptyAlbum(album) && MakeEmptyAlbum(keeper));
    {
        FakeAlbumDoc doc(album);
        doc.AddItem(shot);
    }
    auto development = [&]() -> std::unique_ptr<CrwDevelopSettings> {
        FakeAlbumDoc doc(album);
        CImageItem* item = doc.Item(shot);
        EXPECT_TRUE(item);
        return item && item->m_pCrw ? std::make_unique<CrwDevelopSettings>(*item->m_pCrw) : nullptr;
    };

    MasterOnTestThread app;
    // The other album's window keeps the program running between the two sheets.
    ASSERT_TRUE(AlbumWindowsOpenAlbumWindow(app, keeper, 0));
    bool allByDefault = false;
    const auto tabs = RunLastPropertiesPage(app, album, 1, [&](HWND page) {
        allByDefault = IsDlgButtonChecked(page, IDC_CRW_ALL_BY_DEFAULT) == BST_CHECKED;
        ClickOnPage(page, IDC_CRW_ALL_BY_DEFAULT);
        automation::Select(GetDlgItem(page, IDC_CRW_LIGHT_SOURCE), 4); // "Daylight"
        ClickOnPage(page, IDC_CRW_APPLY);
    });
    EXPECT_EQ(tabs, (std::vector<std::string> { "Image", "File comments", "Canon CRW" }));
    EXPECT_TRUE(allByDefault); // the picture followed the program's settings
    std::unique_ptr<CrwDevelopSettings> own = development();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->m_wLightSource, 1);
    EXPECT_TRUE(own->m_dwApplyMask & kCrwApplyWhiteBalance);

    RunLastPropertiesPage(app, album, 1, [&](HWND page) {
        allByDefault = IsDlgButtonChecked(page, IDC_CRW_ALL_BY_DEFAULT) == BST_CHECKED;
        ClickOnPage(page, IDC_CRW_ALL_BY_DEFAULT);
        ClickOnPage(page, IDC_CRW_APPLY);
    });
    EXPECT_FALSE(allByDefault); // the page opened on the picture's own settings
    EXPECT_FALSE(development());
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    InstallItemDialogHooks(nullptr);
}
