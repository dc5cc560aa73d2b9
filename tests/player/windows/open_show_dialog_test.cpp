// tests/player/windows/open_show_dialog_test.cpp
//
// The show chooser over a folder of packages written by the slideshow export's writer: no
// show gives nothing to choose, one is taken without asking, several are offered by their
// summaries in a list whose selection the OK button and the path line follow (files that are
// no show left out), and the dialog's choice, a double click or Cancel decides.
#include "player/windows/open_show_dialog.h"

#include "tests/player/windows/test_shows.h"
#include "tests/support/temp_home.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using glimmora::test::HomePath;
namespace automation = glimmora::automation;

namespace {

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

int SelectedRow(HWND list)
{
    return static_cast<int>(
        SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Selects row (or, with -1 and false, clears every row) as a click would.
void SetSelected(HWND list, int row, bool selected)
{
    LVITEM item {};
    item.state = selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    item.stateMask = LVIS_SELECTED | (selected ? LVIS_FOCUSED : 0);
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void WriteShow(const std::string& path, const char* title)
{
    TestShow show;
    show.title = title;
    WriteTestShow(path, show);
}

TEST(OpenShowDialog, NoneOneOrSeveralShows)
{
    const std::string folder = HomePath("shows");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Things that are no show: a damaged file and a folder, both named like one.
    glimmora::test::WriteFileBytes(folder + "/broken.kds", "not a show");
    ASSERT_EQ(mkdir((folder + "/folder.kds").c_str(), 0700), 0);
    CString path = "unchanged";
    int count = -1;
    EXPECT_TRUE(OpenShowDialog(nullptr, folder.c_str(), path, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::string(path), "unchanged");

    WriteShow(folder + "/harbour.kds", "Harbour");
    const size_t dialogs = automation::ShownDialogs().size();
    EXPECT_TRUE(OpenShowDialog(nullptr, folder.c_str(), path, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::string(path), folder + "/harbour.kds");
    EXPECT_EQ(automation::ShownDialogs().size(), dialogs); // taken without asking

    WriteShow(folder + "/garden.kds", "Garden");
    const std::vector<ShowChoice> choices = FindShowChoices(folder.c_str());
    ASSERT_EQ(choices.size(), 2u);
    const auto garden = std::find_if(choices.begin(), choices.end(),
        [](const ShowChoice& c) { return std::string(c.summary).rfind("Garden [", 0) == 0; });
    ASSERT_NE(garden, choices.end());
    const int gardenRow = static_cast<int>(garden - choices.begin());
    std::vector<std::string> rows;
    int firstSelected = -1;
    bool okAtFirst = false;
    std::string firstPath;
    std::string clearedPath = "unset";
    bool okWhenCleared = true;
    bool stayedOpen = false;
    std::string shownPath;
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kOpenShowListId);
        const int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[512] = {};
            LVITEM item {};
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessage(
                list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            rows.emplace_back(text);
        }
        firstSelected = SelectedRow(list);
        okAtFirst = automation::IsEnabled(GetDlgItem(dialog, IDOK));
        firstPath = automation::WindowText(GetDlgItem(dialog, kOpenShowPathId));
        EXPECT_TRUE(automation::SaveWindowPng(dialog, HomePath("open_show.png")));
        if (const char* keep = std::getenv("GLIMMORA_KEEP_PNG_DIR"))
            automation::SaveWindowPng(dialog, std::string(keep) + "/open_show.png");
        // A click on empty space clears the selection: OK goes off and the path line empties;
        // OK then does nothing.
        SetSelected(list, -1, false);
        Pump();
        okWhenCleared = automation::IsEnabled(GetDlgItem(dialog, IDOK));
        clearedPath = automation::WindowText(GetDlgItem(dialog, kOpenShowPathId));
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
        Pump();
        stayedOpen = IsWindow(dialog) != FALSE;
        SetSelected(list, gardenRow, true);
        Pump();
        shownPath = automation::WindowText(GetDlgItem(dialog, kOpenShowPathId));
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    path = "unchanged";
    EXPECT_TRUE(OpenShowDialog(nullptr, folder.c_str(), path, count));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[static_cast<size_t>(gardenRow)], std::string(garden->summary));
    EXPECT_EQ(firstSelected, 0);
    EXPECT_TRUE(okAtFirst);
    EXPECT_EQ(firstPath, std::string(choices[0].path));
    EXPECT_FALSE(okWhenCleared);
    EXPECT_EQ(clearedPath, "");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(shownPath, folder + "/garden.kds");
    EXPECT_EQ(std::string(path), folder + "/garden.kds");

    // A double click on a row takes it.
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kOpenShowListId);
        SetSelected(list, 1 - gardenRow, true);
        NMHDR click { list, static_cast<UINT_PTR>(kOpenShowListId), static_cast<UINT>(NM_DBLCLK) };
        SendMessage(dialog, WM_NOTIFY, kOpenShowListId, reinterpret_cast<LPARAM>(&click));
    });
    EXPECT_TRUE(OpenShowDialog(nullptr, folder.c_str(), path, count));
    EXPECT_EQ(std::string(path), std::string(choices[static_cast<size_t>(1 - gardenRow)].path));

    automation::PushDialogResponder(
        [](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    path = "unchanged";
    EXPECT_FALSE(OpenShowDialog(nullptr, folder.c_str(), path, count));
    EXPECT_EQ(std::string(path), "unchanged");
}

} // namespace
