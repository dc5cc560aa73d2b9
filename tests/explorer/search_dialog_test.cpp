// tests/explorer/search_dialog_test.cpp
//
// The Search dialog on the headless display: its pages for an album and for other documents,
// the tab it opens on, the persistent set, "Save" and "OK" saving the chosen profile, the
// criteria coming back out, and the name picker gathering names from the albums of the list;
// and the dialog as the display draws it.
#include "explorer/search_dialog.h"

#include "album/album_storage.h"
#include "album/saved_settings_files.h"
#include "core/album_list.h"
#include "core/frame/master_frame.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/help_texts.h"
#include "resources/corvan/search_dialog_table.h"
#include "tests/explorer/window_picture.h"
#include "tests/support/control_help_popups.h"
#include "tests/support/temp_home.h"
#include "tests/support/text_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
using glimmora::test::CutLabels;
using glimmora::test::HomePath;

namespace {

// Fixture that brings process-wide state back to a known start. Responders and the remembered
// profile outlive a single test, so a leftover from one test would answer or fill the dialog of
// the next.
class SearchDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        // RememberedProfile returns a reference, so this clears the stored name itself. A name
        // left here would be selected in the next dialog, as the "Beach" test below relies on.
        CSearchDlg::RememberedProfile().Empty();
    }
    static HWND Control(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }
    static bool Checked(HWND dialog, int id)
    {
        return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
    }
};

} // namespace

TEST_F(SearchDialogTest, OpensOnTheRememberedTabOnlyWhenItsKindIsUsed)
{
    struct Case {
        const char* what;
        // Index of the tab, as written to the "CurrentSearchTab" setting.
        DWORD remembered;
        DWORD useAttributes, useText, useLooksLike;
        int shownTab;
    };
    // Other documents: tabs attributes, text, looks like.
    const Case cases[] = {
        { "remembered tab in use", 1, 0, 1, 0, 1 },
        { "remembered tab clear: the first tab in use", 2, 0, 1, 0, 1 },
        { "no tab in use: the first tab", 2, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before the dialog is constructed, so the value is in place whenever the dialog
        // reads it.
        WriteSettingDword("General", "CurrentSearchTab", c.remembered);
        CSearchParams criteria;
        criteria.m_useAttributes = c.useAttributes;
        criteria.m_useText = c.useText;
        criteria.m_useLooksLike = c.useLooksLike;
        // With FALSE as the fourth argument and no names or categories the dialog has three tabs;
        // the album tests below pass TRUE and get four.
        CSearchDlg dialog(TRUE, criteria, nullptr, FALSE, nullptr, nullptr, nullptr);
        // The starting values fail the checks below, so a responder that did not run cannot pass
        // for a dialog that opened correctly.
        int shown = -1, tabs = 0;
        bool categoriesShown = true;
        // Pushed before DoModal, which returns only once the dialog has closed. The responder
        // therefore has to read all it needs while the window exists and then press a button, or
        // the modal loop would go on.
        automation::PushDialogResponder([&](HWND hwnd) {
            shown = dialog.GetCurrentTab();
            tabs = dialog.GetTabCount();
            categoriesShown = automation::IsVisible(Control(hwnd, IDC_USE_CATEGORIES));
            automation::Click(Control(hwnd, IDCANCEL));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(tabs, 3);
        EXPECT_EQ(shown, c.shownTab);
        EXPECT_FALSE(categoriesShown);
    }
}

// Each pass opens the dialog on the remembered profile, types a new text and leaves by one of the
// two buttons; the text is then looked for both in the dialog's criteria and in the stored
// profile.
TEST_F(SearchDialogTest, SaveAndOkBothSaveTheChosenProfileAndGiveTheirCodes)
{
    CSearchParams beach;
    beach.m_useText = 1;
    beach.m_textFields = kTextKeywords;
    beach.m_searchText = "beach";
    ASSERT_TRUE(SaveSavedSearch("Beach", beach));
    CSearchDlg::RememberedProfile() = "Beach";

    struct Case {
        int button;
        // What DoModal returns for the button: the two buttons save alike, and only this code
        // tells the caller which one was pressed.
        INT_PTR result;
        const char* typed;
    };
    // Both passes work on the same stored profile. The first leaves "dunes" in it, so the second
    // finds "cliffs" there only if its own button saved; the differing texts keep one pass from
    // proving the other.
    for (const Case& c :
        { Case { IDOK, IDOK, "dunes" }, Case { IDC_SEARCH_OK, kSearchDialogOk, "cliffs" } }) {
        CStringArray names;
        names.Add("Place");
        CSearchParams criteria;
        // The one array serves twice, as the custom field names and as the categories.
        CSearchDlg dialog(FALSE, criteria, &names, TRUE, nullptr, &names, nullptr);
        std::string profile;
        automation::PushDialogResponder([&](HWND hwnd) {
            // Read before anything is changed, so it shows what the dialog selected by itself on
            // opening.
            profile = automation::WindowText(Control(hwnd, IDC_SEARCH_PROFILE));
            dialog.SelectTab(1); // text
            HWND page = ::GetWindow(hwnd, GW_CHILD);
            (void)page;
            // The text box sits on a tab page, not directly on the dialog. GetDlgItem looks only
            // at direct children, so Control would not find it.
            HWND find = automation::FindWindowByControlId(hwnd, IDC_TEXT_FIND);
            automation::SetText(find, c.typed);
            automation::Click(Control(hwnd, c.button));
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(profile, "Beach"); // the remembered profile is selected and loaded
        EXPECT_EQ(std::string(dialog.m_criteria.m_searchText), c.typed);
        // A fresh object, so the text compared below can only have come from the stored profile.
        CSearchParams saved;
        ASSERT_TRUE(LoadSavedSearch("Beach", saved));
        EXPECT_EQ(std::string(saved.m_searchText), c.typed);
        EXPECT_EQ(CSearchDlg::RememberedProfile(), "Beach");
    }
}

// Changes the text of a persistent set, selects another entry and returns, then leaves with OK.
// Three things are checked: the set cannot be deleted, the typed change is dropped on return, and
// OK stores no profile.
TEST_F(SearchDialogTest, PersistentSetIsAProfileThatCannotBeDeletedAndRestoresTheCriteria)
{
    CSearchParams criteria;
    criteria.m_useText = 1;
    criteria.m_searchText = "original";
    // The fifth argument names the persistent set; the dialog shows "Trip" as "Persistent Set:
    // Trip".
    CSearchDlg dialog(FALSE, criteria, nullptr, FALSE, "Trip", nullptr, nullptr);
    std::string profile;
    bool deleteEnabled = true;
    std::string afterReturn;
    automation::PushDialogResponder([&](HWND hwnd) {
        HWND combo = Control(hwnd, IDC_SEARCH_PROFILE);
        profile = automation::WindowText(combo);
        deleteEnabled = automation::IsEnabled(Control(hwnd, IDC_SEARCH_DELETE));
        dialog.SelectTab(1);
        automation::SetText(automation::FindWindowByControlId(hwnd, IDC_TEXT_FIND), "changed");
        // Away to "New search" and back to the set: the criteria are those it opened with.
        automation::Select(combo, 0);
        // Index 1 is the set itself, index 0 being "New search". The text has to go from "changed"
        // back to "original" here.
        automation::Select(combo, 1);
        // Copied before OK is pressed, so it shows the effect of the selection alone and not of
        // anything closing may do to the criteria.
        afterReturn = dialog.m_criteria.m_searchText.GetString();
        automation::Click(Control(hwnd, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(profile, "Persistent Set: Trip");
    EXPECT_TRUE(CSearchDlg::IsPersistentSetName(profile.c_str()));
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(afterReturn, "original");
    CStringArray saved;
    ListSavedSearches(saved);
    // Counts the whole list, so the test also needs a home without saved searches when it begins.
    EXPECT_EQ(saved.GetSize(), 0); // a persistent set is never saved as a profile
}

// Makes three albums, all with the field "Place" and one also with "Weather", then reads the
// picker's rows. "Place" has to be merged into one row naming three albums instead of appearing
// three times.
TEST_F(SearchDialogTest, NamePickerShowsEachNameOnceWithTheAlbumsThatHaveIt)
{
    const char* albums[] = { "North", "South", "West" };
    for (const char* name : albums) {
        const std::string path = HomePath(std::string(name) + ".kda");
        ASSERT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
        auto* storage = new CAlbumStorage; // released below, which deletes it
        ASSERT_TRUE(storage->Open(path.c_str(), TRUE, TRUE, FALSE));
        DocumentSettings settings(1);
        settings.albumName = name;
        ASSERT_TRUE(storage->SaveSettings(settings));
        CStringArray fields;
        fields.Add("Place");
        if (std::string(name) == "West")
            fields.Add("Weather");
        ASSERT_TRUE(storage->SaveFieldNames(fields));
        CString released;
        // Given back before the album is put on the list, because the picker reaches the albums
        // through the master window and not through this storage.
        storage->Release(released);
        ASSERT_TRUE(AddAlbumToList(path.c_str()));
    }
    // The albums are borrowed from the master window, on this thread.
    CMasterFrame* master = CreateMasterFrame();
    ASSERT_NE(master, nullptr);
    CNamePickerDlg picker("Fields in albums", "Fields", 27700, 0, nullptr);
    // Parallel lists: rows[i] is the name in row i and from[i] the albums shown beside it.
    std::vector<std::string> rows, from;
    automation::PushDialogResponder([&](HWND hwnd) {
        HWND list = Control(hwnd, IDC_PICKER_LIST);
        const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            char text[256] = {};
            LVITEM item {};
            // LVM_GETITEMTEXT copies into this buffer, at most cchTextMax characters. The one
            // buffer serves both columns, so each text is copied out before the next request.
            item.pszText = text;
            item.cchTextMax = sizeof text;
            item.iSubItem = 0;
            ::SendMessage(list, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
            rows.emplace_back(text);
            // Column 1 holds the album names; column 0, read above, the field name.
            item.iSubItem = 1;
            ::SendMessage(list, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
            from.emplace_back(text);
        }
        // Check "Weather" only.
        LVITEM state {};
        // The mask limits the change to the check box. State image 2 is the checked box and 1 the
        // unchecked one; row 1 is "Weather", which the comparison of rows below confirms.
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = INDEXTOSTATEIMAGEMASK(2);
        ::SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
        automation::Click(Control(hwnd, IDOK));
    });
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_EQ(rows, (std::vector<std::string> { "Place", "Weather" }));
    EXPECT_EQ(from, (std::vector<std::string> { "North, South, West", "West" }));
    // Has to hold before the first name is read below.
    ASSERT_EQ(picker.m_names.GetSize(), 1);
    EXPECT_EQ(picker.m_names[0], "Weather");
    ::SendMessage(master->m_hWnd, WM_CLOSE, 0, 0);
    MSG m;
    // Handles what closing the master window left in the queue while its class is still
    // registered; the class goes last.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    UnregisterMasterClass();
}

TEST_F(SearchDialogTest, AlbumDialogLooksAsKept)
{
    CStringArray customNames;
    customNames.Add("Place");
    customNames.Add("People");
    CStringArray categories;
    categories.Add("Beach");
    categories.Add("Family");
    categories.Add("Holiday");
    CSearchParams criteria;
    criteria.m_useCategories = 1;
    criteria.m_categoryNames.Add("Family");
    // Album dialogs keep their tab under a setting of their own. Fixing it to 0 keeps a tab
    // remembered elsewhere from changing the picture.
    WriteSettingDword("General", "CurrentSearchTabAlbum", 0);
    CSearchDlg dialog(TRUE, criteria, &customNames, TRUE, nullptr, &categories, nullptr);
    std::string shot = HomePath("search_dialog.png");
    bool saved = false;
    automation::PushDialogResponder([&](HWND hwnd) {
        EXPECT_EQ(dialog.GetTabCount(), 4);
        EXPECT_EQ(dialog.GetCurrentTab(), 0);
        EXPECT_TRUE(Checked(hwnd, IDC_USE_CATEGORIES));
        ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        ::UpdateWindow(hwnd);
        // Taken while the dialog is still open, after the forced redraw, so that no half-painted
        // control gets into the picture.
        saved = automation::SaveWindowPng(hwnd, shot);
        automation::Click(Control(hwnd, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_TRUE(saved);
    explorer_test::ExpectPictureAsKept(
        shot, "search_dialog.png", "GLIMMORA_KEEP_SEARCH_DIALOG_PNG", 0.01);
}

// The labels of every tab of an album's Search dialog fit their controls ("Keywords" beside
// the text box among them).
TEST_F(SearchDialogTest, EveryTabsLabelsFitTheirControls)
{
    CStringArray customNames;
    customNames.Add("Place");
    CStringArray categories;
    categories.Add("Beach");
    CSearchParams criteria;
    CSearchDlg dialog(TRUE, criteria, &customNames, TRUE, nullptr, &categories, nullptr);
    // The assignment in the loop makes an entry even for a tab with nothing cut, so the size of 4
    // checked below shows that each tab was visited.
    std::map<int, std::vector<std::string>> cut; // tab -> labels cut
    automation::PushDialogResponder([&](HWND hwnd) {
        for (int tab = 0; tab < dialog.GetTabCount(); ++tab) {
            // Brings the page forward before its labels are measured.
            dialog.SelectTab(tab);
            cut[tab] = CutLabels(hwnd);
        }
        automation::Click(Control(hwnd, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(cut.size(), 4u);
    for (const auto& [tab, labels] : cut)
        EXPECT_EQ(labels, std::vector<std::string> {}) << "tab " << tab;
}

// Shift+F1 on the controls of the attributes, text and looks-like pages of the Search dialog
// tells what each does.
TEST_F(SearchDialogTest, ShiftF1OnThePagesControlsShowsTheirTexts)
{
    const struct {
        DWORD tab;
        UINT page;
        // At least two ids are needed for each page, since the second one is used to find the page
        // window.
        std::vector<int> controls;
    } cases[] = {
        { 0, IDD_SEARCH_ATTRIBUTES, { IDC_ATTR_LESS, IDC_ATTR_AT_MOST, IDC_ATTR_BETWEEN } },
        { 1, IDD_SEARCH_TEXT_OTHER,
            { IDC_TEXT_EXACT_PHRASE, IDC_TEXT_CASE, IDC_TEXT_NOT_EMPTY, IDC_TEXT_EXIF_LIST } },
        { 2, IDD_SEARCH_LOOKS_LIKE, { IDC_LOOKS_CLEAR, IDC_LOOKS_SLIDER, IDC_LOOKS_FLIPPED } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        WriteSettingDword("General", "CurrentSearchTab", c.tab);
        CSearchParams criteria;
        // Exactly one criterion is in use, the one of the remembered tab. Otherwise the dialog
        // would open on the first tab in use instead of the page wanted here.
        criteria.m_useAttributes = c.tab == 0;
        criteria.m_useText = c.tab == 1;
        criteria.m_useLooksLike = c.tab == 2;
        CSearchDlg dialog(TRUE, criteria, nullptr, FALSE, nullptr, nullptr, nullptr);
        std::map<int, std::string> shown;
        automation::PushDialogResponder([&](HWND hwnd) {
            // The controls are children of the page, so the parent of any one of them is the page,
            // which is the window the help is asked of.
            const HWND page = ::GetParent(automation::FindWindowByControlId(hwnd, c.controls[1]));
            shown = glimmora::test::AskControlHelp(page, c.controls);
            automation::Click(Control(hwnd, IDCANCEL));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        for (int id : c.controls) {
            SCOPED_TRACE(id);
            // The expected text comes from the resource tables by page and control id, so
            // rewording a help text does not break the test.
            const char* expected = FindControlHelpText(FindSearchDialog(c.page), id);
            ASSERT_NE(expected, nullptr);
            // An id for which no popup was recorded gives an empty string here, which then fails
            // against the expected text.
            EXPECT_EQ(shown[id], expected);
        }
    }
}
