// tests/mosaic/saved_orders_test.cpp
//
// The Data menu's named orders and results as a person uses them: a custom order saved under
// a name and chosen again, a pane's subset saved as search results and shown again, both
// still there when the window is opened anew; and sorting by a field of the Other Field list.
#include "album/mosaic_document.h"
#include "core/options.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_windows.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_dialog_table.h"
#include "tests/core/master_test_support.h"
#include "tests/mosaic/mosaic_window_support.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// The grid's rows by their file names, top to bottom.
std::vector<std::string> SavedOrdersRows(HWND grid)
{
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[260] = {};
        LVITEM item {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessage(grid, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        out.emplace_back(text);
    }
    return out;
}

// photo NN.jpg for each number.
std::vector<std::string> Photos(std::initializer_list<int> numbers)
{
    std::vector<std::string> out;
    for (int n : numbers) {
        char name[32];
        std::snprintf(name, sizeof name, "photo %02d.jpg", n);
        out.emplace_back(name);
    }
    return out;
}

// count photos, photo k 400 - 40 k pixels wide, so that their widths run against their names.
void MakeShrinkingPhotos(const std::string& folder, int count)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 400 - 40 * i, 200, 24,
                      KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, PhotoColour(i));
        char name[64];
        std::snprintf(name, sizeof name, "/photo %02d.jpg", i);
        ASSERT_EQ(KitSaveFile((folder + name).c_str(), &bitmap, KIT_FMT_JFIF, 24, 0,
                      KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

// The next name chooser gets name typed and is saved; its caption is kept in *title.
void AnswerChooserWith(const std::string& name, std::string* title)
{
    automation::PushDialogResponder([name, title](HWND dialog) {
        *title = automation::WindowText(dialog);
        automation::SetText(GetDlgItem(dialog, IDC_CHOOSER_NAME), name);
        SendMessage(dialog, WM_COMMAND, IDC_CHOOSER_OK, 0);
    });
}

class SavedOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMosaicWindowKinds();
        LoadOptions();
        folder = HomePath("Trip");
        MakeShrinkingPhotos(folder, 5);
    }

    // Opens the folder's window and waits for its rows and their file information.
    HWND Open(MasterOnTestThread& app)
    {
        StartMosaicWindow(folder.c_str(), nullptr);
        EXPECT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 1; }));
        app.Barrier();
        frame = app.Frames()[0];
        grid = FirstPane(frame);
        EXPECT_TRUE(app.PumpUntil([&] { return SavedOrdersRows(grid).size() == 5; }));
        return grid;
    }

    // The command id of a menu path of item texts ('&' and accelerator left out), 0 when the
    // path is not there. Each pop-up on the way is announced (WM_INITMENUPOPUP) as opening it
    // does, so that the lists the frame fills then are there to be named.
    UINT CommandOf(const std::vector<std::string>& path)
    {
        HMENU menu = GetMenu(frame);
        for (size_t depth = 0; depth < path.size() && menu; ++depth) {
            HMENU next = nullptr;
            UINT id = 0;
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char item[128] = {};
                GetMenuString(menu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
                std::string plain;
                for (const char* c = item; *c && *c != '\t'; ++c)
                    if (*c != '&')
                        plain += *c;
                if (plain != path[depth])
                    continue;
                next = GetSubMenu(menu, i);
                id = GetMenuItemID(menu, i);
                break;
            }
            if (depth + 1 == path.size())
                return next ? 0 : id;
            if (!next)
                return 0;
            SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(next), 0);
            menu = next;
        }
        return 0;
    }

    // Chooses the command as a click on the menu does, once the opened pop-ups' updates
    // have enabled it, and returns when it is done (a chooser it opens answered).
    bool Choose(MasterOnTestThread& app, const std::vector<std::string>& path)
    {
        const UINT id = CommandOf(path);
        if (id == 0)
            return false;
        const UINT state = GetMenuState(GetMenu(frame), id, MF_BYCOMMAND);
        if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)))
            return false;
        SendMessage(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        app.Barrier();
        return true;
    }

    // The rows of the order "Pair" first, in its order, then the others of rows as they stand.
    std::vector<std::string> PairFirst(const std::vector<std::string>& rows) const
    {
        std::vector<std::string> out = pair;
        for (const std::string& row : rows)
            if (std::find(pair.begin(), pair.end(), row) == pair.end())
                out.push_back(row);
        return out;
    }

    ImageFiles imageFiles;
    std::vector<std::string> pair; // the rows the order "Pair" was saved from, in their order
    std::string folder;
    HWND frame = nullptr;
    HWND grid = nullptr;
};

// Selects exactly the rows with these names.
void SavedOrdersSelectRows(HWND grid, const std::vector<std::string>& names)
{
    const std::vector<std::string> rows = SavedOrdersRows(grid);
    for (size_t i = 0; i < rows.size(); ++i) {
        LVITEM state {};
        state.stateMask = LVIS_SELECTED;
        state.state
            = std::find(names.begin(), names.end(), rows[i]) != names.end() ? LVIS_SELECTED : 0;
        SendMessage(grid, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
    }
}

TEST_F(SavedOrdersTest, OrdersAndResultsSavedUnderNamesAreChosenAgainAfterTheWindowOpensAnew)
{
    {
        MasterOnTestThread app;
        Open(app);
        // A new folder's custom order is the order its files were found in.
        ASSERT_TRUE(Choose(app, { "Data", "Sort", "Custom" }));
        const std::vector<std::string> custom = SavedOrdersRows(grid);

        // An order of two of the rows, saved while the pane shows only them.
        SavedOrdersSelectRows(grid, Photos({ 1, 3 }));
        ASSERT_TRUE(Choose(app, { "View", "Show Selected Only" }));
        // The pane is filled anew after the command; on a busy machine a moment later.
        app.PumpUntil([&] { return SavedOrdersRows(grid).size() == 2u; });
        pair = SavedOrdersRows(grid);
        ASSERT_EQ(pair.size(), 2u);
        std::string title;
        AnswerChooserWith("Pair", &title);
        ASSERT_TRUE(Choose(app, { "Data", "Sort", "Save Order..." }));
        EXPECT_EQ(title, "Save custom order");
        EXPECT_EQ(automation::PendingDialogResponders(), 0u);

        // The same subset saved as search results.
        AnswerChooserWith("Two", &title);
        ASSERT_TRUE(Choose(app, { "Data", "Save Search Results..." }));
        EXPECT_EQ(title, "Save Search Results");
        ASSERT_TRUE(Choose(app, { "View", "Show Found Only" })); // every row again
        ASSERT_EQ(SavedOrdersRows(grid).size(), 5u);

        // Chosen, the order puts its rows first and the others after them as they stood.
        ASSERT_EQ(SavedOrdersRows(grid), custom);
        ASSERT_TRUE(Choose(app, { "Data", "Sort", "Select Custom Order", "Pair" }));
        EXPECT_EQ(SavedOrdersRows(grid), PairFirst(custom));

        // Another field of the list sorts too: the widths run against the names.
        ASSERT_TRUE(Choose(app, { "Data", "Sort", "Other Field", "Dimensions" }));
        EXPECT_EQ(SavedOrdersRows(grid), Photos({ 4, 3, 2, 1, 0 }));
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    {
        // Opened anew: the names are in the menus and do what they did.
        MasterOnTestThread app;
        Open(app);
        ASSERT_TRUE(Choose(app, { "Data", "Sort", "Name" }));
        ASSERT_EQ(SavedOrdersRows(grid), Photos({ 0, 1, 2, 3, 4 }));
        ASSERT_TRUE(Choose(app, { "Data", "Sort", "Select Custom Order", "Pair" }));
        EXPECT_EQ(SavedOrdersRows(grid), PairFirst(Photos({ 0, 1, 2, 3, 4 })));
        ASSERT_TRUE(Choose(app, { "Data", "Search Results", "Two" }));
        std::vector<std::string> shown = SavedOrdersRows(grid);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, Photos({ 1, 3 }));

        // A chooser cancelled changes nothing, whatever was typed.
        automation::PushDialogResponder([](HWND dialog) {
            automation::SetText(GetDlgItem(dialog, IDC_CHOOSER_NAME), "Other");
            SendMessage(dialog, WM_COMMAND, IDC_CHOOSER_CANCEL, 0);
        });
        ASSERT_TRUE(Choose(app, { "Data", "Save Search Results..." }));
        EXPECT_EQ(CommandOf({ "Data", "Search Results", "Other" }), 0u);
        EXPECT_NE(CommandOf({ "Data", "Search Results", "Two" }), 0u);

        // A name taken out in the chooser, saved with no name chosen, is deleted.
        automation::PushDialogResponder([](HWND dialog) {
            SendMessage(GetDlgItem(dialog, IDC_CHOOSER_LIST), LB_SETCURSEL, 0, 0);
            SendMessage(dialog, WM_COMMAND, IDC_CHOOSER_DELETE, 0);
            automation::SetText(GetDlgItem(dialog, IDC_CHOOSER_NAME), "");
            SendMessage(dialog, WM_COMMAND, IDC_CHOOSER_OK, 0);
        });
        ASSERT_TRUE(Choose(app, { "Data", "Save Search Results..." }));
        EXPECT_EQ(CommandOf({ "Data", "Search Results", "Two" }), 0u)
            << "the deleted results are still offered";
        EXPECT_NE(CommandOf({ "Data", "Search Results", "(no saved search results)" }), 0u);
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
}

} // namespace
