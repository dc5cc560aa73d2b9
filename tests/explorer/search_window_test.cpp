// tests/explorer/search_window_test.cpp
//
// The search window on the headless display: the form beside the result mosaic, a folder
// search started from the form and its results in the mosaic, the use boxes following the tab
// shown unless set by hand, the categories tab that comes and goes with albums, profiles,
// the looks-like request, the window's menu bar, and the window as the display draws it.
#include "explorer/search_doc.h"
#include "explorer/search_frame.h"
#include "explorer/search_view.h"

#include "album/item_records.h"
#include "album/saved_settings_files.h"
#include "core/frame/master_frame.h"
#include "core/start_entry.h"
#include "explorer/explorer_services.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/doc_template.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_context_menus.h"
#include "resources/corvan/search_dialog_table.h"
#include "tests/explorer/menu_walk.h"
#include "tests/explorer/window_fixture.h"
#include "tests/explorer/window_picture.h"
#include "tests/support/status_panes.h"
#include "tests/support/temp_home.h"
#include "tests/support/text_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
using explorer_test::WritePicture;
using glimmora::test::CutLabels;
using glimmora::test::HomePath;
using glimmora::test::StatusBarShows;
using glimmora::test::StatusPaneTexts;

namespace {

class SearchWindowTest : public explorer_test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_template = new CSingleDocTemplate(
            4, RUNTIME_CLASS(CSearchDoc), RUNTIME_CLASS(CSearchFrame), RUNTIME_CLASS(CSearchView));
    }
    void TearDown() override
    {
        if (m_frame && IsWindow(m_frame->m_hWnd))
            Close();
        WindowTest::TearDown();
    }
    void Open(int width = 980, int height = 430)
    {
        m_doc = static_cast<CSearchDoc*>(m_template->OpenDocumentFile(nullptr));
        ASSERT_NE(m_doc, nullptr);
        m_doc->m_bAutoDelete = TRUE; // as the window's thread makes it: it goes with its frame
        for (POSITION pos = m_doc->GetFirstViewPosition(); pos;)
            if (auto* view = dynamic_cast<CSearchView*>(m_doc->GetNextView(pos)))
                m_view = view;
        ASSERT_NE(m_view, nullptr);
        m_frame = static_cast<CSearchFrame*>(m_view->GetParentFrame());
        ::MoveWindow(m_frame->m_hWnd, 0, 0, width, height, TRUE);
        m_frame->RecalcLayout();
        m_doc->Notify(nullptr, kHintReloadFinished, 0); // as the window's thread does once it is up
        m_frame->ShowWindow(SW_SHOW);
        Pump([] { return false; }, 50);
    }
    // Closes the window as the user does; unsaved results are not kept. The document goes
    // with its frame.
    void Close()
    {
        if (m_doc->GetItemCount() > 0)
            automation::PushMessageBoxAnswer(IDNO);
        ::SendMessage(m_frame->m_hWnd, WM_CLOSE, 0, 0);
        m_frame = nullptr;
        m_doc = nullptr;
    }
    static void Click(HWND hwnd)
    {
        EXPECT_TRUE(automation::Click(hwnd));
        Drain();
    }
    static void Select(HWND combo, int index)
    {
        EXPECT_TRUE(automation::Select(combo, index));
        Drain();
    }
    // The Where page searches folder (with its subfolders as the page has them).
    void LookIn(const std::string& folder)
    {
        CSearchPageBase* where = m_view->GetPageOfTab(0);
        HWND folderBox = automation::FindWindowByControlId(where->m_hWnd, IDC_WHERE_FOLDER);
        if (automation::CheckState(folderBox) != BST_CHECKED)
            Click(folderBox);
        automation::SetText(
            automation::FindWindowByControlId(where->m_hWnd, IDC_WHERE_FOLDERS), folder);
    }
    // The form's own control (the pages below it reuse some of its ids).
    HWND Control(int id) const { return ::GetDlgItem(m_view->m_hWnd, id); }
    bool UseChecked(int id) const { return automation::CheckState(Control(id)) == BST_CHECKED; }

    CSearchDoc* m_doc = nullptr;
    CSearchView* m_view = nullptr;
    CSearchFrame* m_frame = nullptr;
};

} // namespace

TEST(SearchLayout, IndexRangeOfPaneCounts)
{
    struct Case {
        DWORD panes, last;
    };
    for (const Case& c : { Case { 1, 0 }, Case { 2, 1 }, Case { 3, 5 }, Case { 4, 13 } }) {
        DWORD first = 77, last = 77;
        GetLayoutIndexRange(c.panes, &first, &last);
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(last, c.last) << c.panes << " panes";
    }
    DWORD first = 0x12340005, last = 0xABCD0009;
    GetLayoutIndexRange(7, &first, &last);
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(last, 9u);
}

TEST_F(SearchWindowTest, FolderSearchFromTheFormFillsTheMosaicAndTheWindowLooksAsKept)
{
    const std::string folder = HomePath("pictures");
    const COLORREF colors[] = { RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 60, 200) };
    for (int i = 0; i < 3; ++i)
        WritePicture(folder + "/p" + std::to_string(i) + ".png", 64, 48, colors[i]);
    WritePicture(folder + "/other/skip.png", 64, 48, RGB(0, 0, 0));
    Open();
    EXPECT_EQ(automation::WindowText(m_frame->m_hWnd), "Search");
    EXPECT_EQ(m_view->GetTabCount(), 4); // no album searched: no categories tab

    // Where: this folder, without subfolders.
    CSearchPageBase* where = m_view->GetPageOfTab(0);
    HWND folderBox = automation::FindWindowByControlId(where->m_hWnd, IDC_WHERE_FOLDER);
    HWND subfolders = automation::FindWindowByControlId(where->m_hWnd, IDC_WHERE_SUBFOLDERS);
    if (automation::CheckState(folderBox) != BST_CHECKED)
        Click(folderBox);
    if (automation::CheckState(subfolders) == BST_CHECKED)
        Click(subfolders);
    automation::SetText(
        automation::FindWindowByControlId(where->m_hWnd, IDC_WHERE_FOLDERS), folder);
    EXPECT_TRUE(automation::IsEnabled(Control(IDC_SEARCH_START)));
    EXPECT_FALSE(automation::IsEnabled(Control(IDC_SEARCH_STOP)));

    Click(Control(IDC_SEARCH_START));
    ASSERT_TRUE(Pump([&] { return m_doc->GetItemCount() == 3 && !m_doc->IsSearching(); }))
        << m_doc->GetItemCount() << " results, searching " << m_doc->IsSearching() << ", folders "
        << m_view->GetCriteria().m_folders.GetString() << ", in folders "
        << m_view->GetCriteria().m_searchFolders;
    // The buttons follow the worker's finishing notice, which comes on its own.
    EXPECT_TRUE(Pump([&] {
        return automation::IsEnabled(Control(IDC_SEARCH_START))
            && !automation::IsEnabled(Control(IDC_SEARCH_STOP));
    }));
    // The status bar counts the results.
    EXPECT_TRUE(Pump([&] { return StatusBarShows(m_frame->m_hWnd, "Total 3"); }))
        << ::testing::PrintToString(StatusPaneTexts(m_frame->m_hWnd));
    // The folder typed was stored as typed: the file system tells names apart by case.
    EXPECT_EQ(std::string(m_view->GetCriteria().m_folders), folder);

    // The results in the mosaic beside the form, as the display draws the whole window.
    ::UpdateWindow(m_frame->m_hWnd);
    Pump([] { return false; }, 300);
    // The mosaic's worker gives the results their thumbnails.
    auto allHavePictures = [&] {
        CPtrArray items;
        m_doc->GetAllItems(items);
        bool all = items.GetSize() == 3;
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            // GetAllItems's reference, given back after the item's lock.
            const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            all = all && item->GetThumbnailBitmap() != nullptr;
        }
        return all;
    };
    ASSERT_TRUE(Pump(allHavePictures));
    Pump([] { return false; }, 200);
    ::UpdateWindow(m_frame->m_hWnd);
    const std::string shot = HomePath("search_window.png");
    ASSERT_TRUE(automation::SaveWindowPng(m_frame->m_hWnd, shot));
    explorer_test::ExpectPictureAsKept(shot, "search_window.png", "GLIMMORA_KEEP_SEARCH_PNG", 0.02);

    // Closing with unsaved results asks once; No lets them go.
    automation::ClearShownMessageBoxes();
    Close();
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text,
        "Would you like to save search results as a new permanent album?");
}

// The labels on each tab of the form fit their controls ("Add new" and "From album" below the
// custom fields among them).
TEST_F(SearchWindowTest, EveryTabsLabelsFitTheirControls)
{
    Open();
    std::map<int, std::vector<std::string>> cut; // tab -> labels cut
    for (int tab = 0; tab < m_view->GetTabCount(); ++tab) {
        m_view->SelectTab(tab);
        cut[tab] = CutLabels(m_view->m_hWnd);
    }
    ASSERT_EQ(cut.size(), 4u);
    for (const auto& [tab, labels] : cut)
        EXPECT_EQ(labels, std::vector<std::string> {}) << "tab " << tab;
}

TEST_F(SearchWindowTest, UseBoxesFollowTheTabUnlessSetByHand)
{
    Open();
    // A fresh record uses the attributes: that box counts as set by hand until cleared.
    ASSERT_TRUE(UseChecked(IDC_USE_ATTRIBUTES));
    Click(Control(IDC_USE_ATTRIBUTES));
    EXPECT_EQ(m_view->GetExplicitUse(0), 0u);
    struct Step {
        int tab;
        bool attributes, text, looks;
    };
    // No box set by hand: only the shown tab's box is checked.
    for (const Step& s : { Step { 2, false, true, false }, Step { 1, true, false, false },
             Step { 3, false, false, true }, Step { 0, false, false, false } }) {
        m_view->SelectTab(s.tab);
        EXPECT_EQ(m_view->GetCurrentTab(), s.tab);
        EXPECT_EQ(UseChecked(IDC_USE_ATTRIBUTES), s.attributes) << "tab " << s.tab;
        EXPECT_EQ(UseChecked(IDC_USE_TEXT), s.text) << "tab " << s.tab;
        EXPECT_EQ(UseChecked(IDC_USE_LOOKS_LIKE), s.looks) << "tab " << s.tab;
    }
    // "Looks like" checked by hand stays checked whichever tab is shown.
    Click(Control(IDC_USE_LOOKS_LIKE));
    EXPECT_EQ(m_view->GetExplicitUse(2), 1u);
    for (int tab : { 1, 2, 0 }) {
        m_view->SelectTab(tab);
        EXPECT_TRUE(UseChecked(IDC_USE_LOOKS_LIKE)) << "tab " << tab;
    }
    m_view->StoreAll();
    EXPECT_EQ(m_view->GetCriteria().m_useLooksLike, 1u);
}

TEST_F(SearchWindowTest, CategoriesTabComesAndGoesWithTheAlbumsBox)
{
    Open();
    CSearchPageBase* where = m_view->GetPageOfTab(0);
    HWND albums = automation::FindWindowByControlId(where->m_hWnd, IDC_WHERE_ALBUMS);
    ASSERT_NE(albums, nullptr);
    EXPECT_FALSE(automation::IsVisible(Control(IDC_USE_CATEGORIES)));
    Click(albums); // albums searched
    ASSERT_EQ(m_view->GetTabCount(), 5);
    EXPECT_TRUE(automation::IsVisible(Control(IDC_USE_CATEGORIES)));
    m_view->SelectTab(4);
    EXPECT_TRUE(UseChecked(IDC_USE_CATEGORIES));
    // Back on the where tab, the box is cleared: the categories tab goes, the first tab shows.
    m_view->SelectTab(0);
    Click(albums);
    EXPECT_EQ(m_view->GetTabCount(), 4);
    EXPECT_EQ(m_view->GetCurrentTab(), 0);
    EXPECT_FALSE(automation::IsVisible(Control(IDC_USE_CATEGORIES)));
}

TEST_F(SearchWindowTest, ProfilesAreSavedLoadedAndDeleted)
{
    Open();
    m_view->SelectTab(2);
    CSearchPageBase* text = m_view->GetPageOfTab(2);
    automation::SetText(automation::FindWindowByControlId(text->m_hWnd, IDC_TEXT_FIND), "harbour");
    // Save As: an empty name is refused with a message, a good one saved and selected.
    automation::PushDialogResponder([](HWND dialog) {
        automation::SetText(automation::FindWindowByControlId(dialog, 1010), "");
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    automation::PushMessageBoxAnswer(IDOK);
    Click(Control(IDC_SEARCH_SAVE_AS));
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Please enter a new profile name!");
    automation::PushDialogResponder([](HWND dialog) {
        automation::SetText(automation::FindWindowByControlId(dialog, 1010), "Harbour");
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    Click(Control(IDC_SEARCH_SAVE_AS));
    CStringArray saved;
    ListSavedSearches(saved);
    ASSERT_EQ(saved.GetSize(), 1);
    EXPECT_EQ(saved[0], "Harbour");
    EXPECT_EQ(automation::WindowText(Control(IDC_SEARCH_PROFILE)), "Harbour");
    EXPECT_TRUE(automation::IsEnabled(Control(IDC_SEARCH_DELETE)));

    // "New search" resets; choosing the profile again loads it.
    HWND combo = Control(IDC_SEARCH_PROFILE);
    Select(combo, 0);
    EXPECT_TRUE(m_view->GetCriteria().m_searchText.IsEmpty());
    EXPECT_FALSE(automation::IsEnabled(Control(IDC_SEARCH_DELETE)));
    Select(combo, 1);
    EXPECT_EQ(m_view->GetCriteria().m_searchText, "harbour");
    ASSERT_EQ(automation::WindowText(combo), "Harbour");
    Click(Control(IDC_SEARCH_DELETE));
    saved.RemoveAll();
    ListSavedSearches(saved);
    EXPECT_EQ(saved.GetSize(), 0);
    EXPECT_EQ(automation::WindowText(combo), "New search");
}

TEST_F(SearchWindowTest, LooksLikeRequestFillsTheCriteriaAndShowsItsPageWithoutSearching)
{
    Open();
    const std::string sample = HomePath("pictures/sample.png");
    WritePicture(sample, 40, 30, RGB(250, 200, 0));
    m_doc->StartSimilarSearch(HomePath("pictures").c_str(), sample.c_str(), 3);
    const CSearchParams& c = m_view->GetCriteria();
    EXPECT_EQ(std::string(c.m_folders), HomePath("pictures"));
    EXPECT_EQ(c.m_searchFolders, 1u);
    EXPECT_EQ(c.m_useLooksLike, 1u);
    EXPECT_EQ(std::string(c.m_sampleImage), sample);
    EXPECT_EQ(c.m_samplePage, 3u);
    EXPECT_EQ(m_view->GetCurrentTab(), 3);
    EXPECT_FALSE(m_doc->IsSearching());
}

// The bar is the thumbnail windows' (without docking); every item reaches a handler, and the
// results' commands follow the results whichever pane is active.
TEST_F(SearchWindowTest, MenuBarItemsReachTheirHandlersAndActOnTheResults)
{
    LoadExplorerSettings();
    const std::string folder = HomePath("found");
    WritePicture(folder + "/a.png", 32, 32, RGB(200, 40, 40));
    WritePicture(folder + "/b.png", 32, 32, RGB(40, 40, 200));
    Open();
    EXPECT_EQ(explorer_test::MenuBarTitles(m_frame->m_hWnd),
        (std::vector<std::string> {
            "&File", "&Edit", "&View", "&Data", "Fav&orites", "&Tools", "&Run", "&Help" }));
    auto state = [&](UINT id) {
        for (const auto& entry : explorer_test::WalkMenuBar(m_frame->m_hWnd))
            if (entry.id == id)
                return entry.enabled ? 1 : 0;
        return -1;
    };
    for (const auto& entry : explorer_test::WalkMenuBar(m_frame->m_hWnd))
        if (!explorer_test::GreyedByOtherParts(entry.id))
            EXPECT_TRUE(
                m_frame->OnCmdMsg(entry.id, CN_COMMAND, nullptr, reinterpret_cast<void*>(1)))
                << entry.path << " has no handler";
    // The form starts new searches; results are saved and acted on only when there are some.
    EXPECT_EQ(state(37108), 0);
    EXPECT_EQ(state(kCommandSaveResults), 0);
    EXPECT_EQ(state(36899), 0);

    LookIn(folder);
    Click(Control(IDC_SEARCH_START));
    ASSERT_TRUE(Pump([&] { return m_doc->GetItemCount() == 2 && !m_doc->IsSearching(); }));
    // The form stays the active pane; Select All reaches the results.
    m_frame->SetActiveView(m_view);
    EXPECT_EQ(state(kCommandSaveResults), 1);
    EXPECT_EQ(state(36899), 0); // nothing chosen yet
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, 57642)); // Select All
    Drain();
    auto* results = dynamic_cast<CMosaicBaseView*>(m_frame->GetMosaicView());
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->GetSelectedCount(), 2);
    EXPECT_EQ(state(36899), 1);
    std::string title;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        ::EndDialog(dialog, IDCANCEL);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, 36899));
    Drain();
    EXPECT_NE(title.find("<multiple items>"), std::string::npos) << title;
}

// The results' grid has the search result's own context menu: the item's album and folder,
// no Cut, Paste or Rename (the results are found, not kept), and every item reaches a
// handler; a greyed one says why.
TEST_F(SearchWindowTest, TheResultsContextMenuIsTheSearchResultsOwn)
{
    const std::string folder = HomePath("found");
    for (int i = 0; i < 2; ++i)
        WritePicture(folder + "/f" + std::to_string(i) + ".png", 64, 48, RGB(40, 60 * i, 200));
    Open();
    LookIn(folder);
    Click(Control(IDC_SEARCH_START));
    ASSERT_TRUE(Pump([&] { return m_doc->GetItemCount() == 2 && !m_doc->IsSearching(); }));
    HWND grid = nullptr;
    for (POSITION pos = m_doc->GetFirstViewPosition(); pos && !grid;)
        if (auto* mosaic = dynamic_cast<CMosaicBaseView*>(m_doc->GetNextView(pos)))
            grid = mosaic->m_hWnd;
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(Pump([&] { return ::SendMessage(grid, LVM_GETITEMCOUNT, 0, 0) == 2; }));

    struct Seen {
        std::vector<std::string> shown, resource;
        std::map<UINT, bool> enabled;
        std::vector<UINT> withoutHandler;
        int menus = 0;
    } seen;
    auto texts = [](HMENU menu) {
        std::vector<std::string> out;
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            char text[128] = {};
            ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            out.push_back(text);
        }
        return out;
    };
    automation::PushMenuResponder([&](HMENU menu) {
        ++seen.menus;
        seen.shown = texts(menu);
        HMENU fresh = ::LoadMenu(AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr,
            MAKEINTRESOURCE(IDR_SEARCH_CONTEXT_MENU));
        seen.resource = texts(::GetSubMenu(fresh, 0));
        ::DestroyMenu(fresh);
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            const UINT id = ::GetMenuItemID(menu, i);
            if (::GetSubMenu(menu, i) || id == 0 || id == static_cast<UINT>(-1))
                continue;
            seen.enabled[id]
                = !(::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED);
            int info = 0;
            if (!m_frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info))
                seen.withoutHandler.push_back(id);
        }
        return 0u;
    });
    RECT cell {};
    cell.left = LVIR_BOUNDS;
    ::SendMessage(grid, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    ::PostMessage(grid, WM_RBUTTONDOWN, MK_RBUTTON, at);
    ::PostMessage(grid, WM_RBUTTONUP, 0, at);
    ASSERT_TRUE(Pump([&] { return seen.menus == 1; }));
    automation::ClearMenuResponders();
    EXPECT_EQ(seen.shown, seen.resource);
    EXPECT_TRUE(seen.withoutHandler.empty());
    for (UINT id : { ID_EDIT_CUT, ID_EDIT_PASTE, ID_RENAME })
        EXPECT_EQ(seen.enabled.count(id), 0u) << id;
    EXPECT_TRUE(seen.enabled[ID_EDIT_COPY]);
    EXPECT_TRUE(seen.enabled[ID_OPEN_SOURCE_FOLDER]) << "the item's folder";
    // Named rules: found in a folder, not in an album; no sound; no presentations installed;
    // the results are kept in no storage, so nothing is written to them; the pictures are no
    // JPEG files, which alone turn without loss.
    const std::set<UINT> named { ID_OPEN_ITEM_ALBUM, ID_PLAY_SOUND, ID_SLIDESHOW, ID_FULL_SCREEN,
        ID_EDIT_DELETE, ID_ATTACH_SOUND, ID_ROTATE_RIGHT, ID_ROTATE_LEFT,
        33416 }; // Properties: the item dialogs are not installed in this test
    for (const auto& [id, on] : seen.enabled)
        if (!on)
            EXPECT_TRUE(named.count(id) || IsPendingCommand(id)) << id << " greyed by no rule";
    EXPECT_FALSE(seen.enabled[ID_OPEN_ITEM_ALBUM]);
}

// The greyed fields of the page shown while a search runs are drawn again when it ends: the
// page comes back as it was, not with holes where the fields that kept their state lie.
TEST_F(SearchWindowTest, TheShownPageKeepsItsGreyedFieldsAfterASearch)
{
    const std::string folder = HomePath("greyed");
    WritePicture(folder + "/g.png", 64, 48, RGB(40, 60, 200));
    Open();
    LookIn(folder);
    m_view->SelectTab(1);
    Drain();
    CSearchPageBase* attributes = m_view->GetPageOfTab(1);
    // Pixels of the frame's picture inside a control that differ from the page's face: its
    // frame, arrows and text, none once it is painted over.
    auto inked = [&](int id) {
        HWND control = automation::FindWindowByControlId(attributes->m_hWnd, id);
        RECT r {}, frame {};
        ::GetWindowRect(control, &r);
        ::GetWindowRect(m_frame->m_hWnd, &frame);
        ::UpdateWindow(m_frame->m_hWnd);
        const std::string shot = HomePath("attributes.png");
        auto picture = automation::SaveWindowPng(m_frame->m_hWnd, shot)
            ? glimmora::display::LoadPng(shot)
            : nullptr;
        if (!picture || automation::IsEnabled(control))
            return -1;
        const std::uint32_t face = picture->Pixel(r.left - frame.left - 3, r.top - frame.top);
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                n += picture->Pixel(x - frame.left, y - frame.top) != face;
        return n;
    };
    const int kGreyed[] = { IDC_ATTR_AT_MOST, IDC_ATTR_AT_MOST_SPIN, IDC_ATTR_AT_LEAST };
    std::map<int, int> before;
    for (int id : kGreyed) {
        before[id] = inked(id);
        ASSERT_GT(before[id], 0) << id << " is shown greyed before the search";
    }
    Click(Control(IDC_SEARCH_START));
    ASSERT_TRUE(Pump([&] { return m_doc->GetItemCount() == 1 && !m_doc->IsSearching(); }));
    ASSERT_TRUE(Pump([&] { return automation::IsEnabled(Control(IDC_SEARCH_START)); }));
    Pump([] { return false; }, 100);
    for (int id : kGreyed)
        EXPECT_EQ(inked(id), before[id]) << id << " after the search";
}

// The looks-like search of a folder as a person runs it: a sample picture, the slider at a
// setting, Start. The same scene resized, a quarter brighter or cropped is found; pictures of
// other scenes, a plain gradient among them, are not, at the slider's default "Looks like"
// either; "Exact" keeps to the picture itself and its resized and cropped copies.
TEST_F(SearchWindowTest, LooksLikeFindsTheSampleSceneAndNotOtherPictures)
{
    // A beach: sky, sea and sand across the whole width; lighter by add.
    auto beach = [](int add) {
        return [add](LONG, LONG y) {
            const COLORREF c = y < 100 ? RGB(150, 180, 210)
                : y < 160              ? RGB(70, 110, 150)
                                       : RGB(200, 180, 140);
            return RGB(std::min(255, GetRValue(c) + add), std::min(255, GetGValue(c) + add),
                std::min(255, GetBValue(c) + add));
        };
    };
    const std::string sample = HomePath("sample/beach.png");
    explorer_test::WriteDrawing(sample, 320, 240, beach(0));
    const std::string folder = HomePath("holiday");
    explorer_test::WriteDrawing(folder + "/same.png", 320, 240, beach(0));
    explorer_test::WriteDrawing(folder + "/small.png", 200, 150,
        [&](LONG x, LONG y) { return beach(0)(x, y * 240 / 150); });
    explorer_test::WriteDrawing(folder + "/brighter.png", 320, 240, beach(25));
    explorer_test::WriteDrawing(folder + "/cropped.png", 240, 240, beach(0));
    explorer_test::WriteDrawing(folder + "/gradient.png", 320, 240, [](LONG x, LONG) {
        const int v = static_cast<int>(90 + x * 80 / 319);
        return RGB(v, v, v);
    });
    explorer_test::WriteDrawing(folder + "/forest.png", 320, 240, [](LONG x, LONG y) {
        return (x / 20) % 4 == 0 ? RGB(110, 90, 60) : y < 60 ? RGB(150, 190, 170) : RGB(40, 90, 50);
    });
    explorer_test::WriteDrawing(folder + "/portrait.png", 320, 240, [](LONG x, LONG y) {
        const long dx = x - 160, dy = y - 110;
        return dx * dx / 3 + dy * dy < 6400 ? RGB(200, 160, 130) : RGB(110, 110, 120);
    });
    explorer_test::WriteDrawing(folder + "/room.png", 320, 240, [](LONG x, LONG y) {
        return x < 200 ? RGB(180, 160, 130) : y < 120 ? RGB(230, 230, 220) : RGB(90, 70, 50);
    });
    Open();
    LookIn(folder);
    m_view->SelectTab(3);
    Drain();
    CSearchPageBase* looks = m_view->GetPageOfTab(3);
    automation::SetText(automation::FindWindowByControlId(looks->m_hWnd, IDC_LOOKS_SAMPLE), sample);
    if (!UseChecked(IDC_USE_LOOKS_LIKE))
        Click(Control(IDC_USE_LOOKS_LIKE));
    HWND slider = automation::FindWindowByControlId(looks->m_hWnd, IDC_LOOKS_SLIDER);
    ASSERT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 2) << "the slider starts at Looks like";

    struct Case {
        const char* setting;
        UINT key; // moves the slider there; 0: as it stands
        std::set<std::string> found;
    };
    const Case kCases[] = {
        { "Looks like", 0, { "same.png", "small.png", "brighter.png", "cropped.png" } },
        { "Exact", VK_HOME, { "same.png", "small.png", "cropped.png" } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.setting);
        if (c.key)
            automation::PressKey(slider, c.key);
        Drain();
        Click(Control(IDC_SEARCH_START));
        ASSERT_TRUE(Pump([&] { return !m_doc->IsSearching(); }));
        ASSERT_TRUE(Pump([&] { return automation::IsEnabled(Control(IDC_SEARCH_START)); }));
        CPtrArray items;
        m_doc->GetAllItems(items);
        std::set<std::string> found;
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
            found.insert(std::filesystem::path(item->m_path.GetString()).filename().string());
        }
        EXPECT_EQ(found, c.found);
    }
}
