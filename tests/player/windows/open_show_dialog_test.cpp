// tests/player/windows/open_show_dialog_test.cpp
//
// The show chooser over a folder of packages written by the slideshow export's writer: no
// show gives nothing to choose, one is taken without asking, several are offered by their
// summaries (files that are no show left out), and the dialog's choice or Cancel decides.
#include "player/windows/open_show_dialog.h"

#include "tests/player/windows/test_shows.h"
#include "tests/support/temp_home.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

using glimmora::test::HomePath;
namespace automation = glimmora::automation;

namespace {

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
    std::string shownPath;
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kOpenShowListId);
        rows = automation::ListItems(list);
        automation::Select(list, gardenRow);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        shownPath = automation::WindowText(GetDlgItem(dialog, kOpenShowPathId));
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    path = "unchanged";
    EXPECT_TRUE(OpenShowDialog(nullptr, folder.c_str(), path, count));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[static_cast<size_t>(gardenRow)], std::string(garden->summary));
    EXPECT_EQ(shownPath, folder + "/garden.kds");
    EXPECT_EQ(std::string(path), folder + "/garden.kds");

    automation::PushDialogResponder(
        [](HWND dialog) { SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); });
    path = "unchanged";
    EXPECT_FALSE(OpenShowDialog(nullptr, folder.c_str(), path, count));
    EXPECT_EQ(std::string(path), "unchanged");
}

} // namespace
