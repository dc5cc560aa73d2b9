// tests/companions/corvascr/album_saver_test.cpp
//
// The album screen saver's command line, and its setup dialog as a person meets it: it shows
// the source kept in the section "ScreenSaver", OK keeps the new one, Cancel keeps the old,
// and the slideshow settings without a source are refused. The main library is not beside
// the test, so the dialog runs as it does without it (no albums listed).
#include "companions/corvascr/album_saver.h"
#include "companions/corvascr/saver_frame.h"

#include "filters/settings.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace automation = glimmora::automation;

namespace {

constexpr const char* kSection = "ScreenSaver";

// ---- the setup dialog, in this process (the main library is not beside the test) -----------

struct SetupLook {
    bool shown = false;
    std::vector<std::string> folders;
    std::string folderText;
    bool folderChecked = false;
    bool folderComboEnabled = false;
    bool albumComboEnabled = false;
};

// Runs the setup dialog; act looks at it and then presses what it likes.
INT_PTR RunSetup(SetupLook& look, const std::function<void(HWND)>& act)
{
    automation::PushDialogResponder([&](HWND dialog) {
        look.shown = true;
        HWND folders = automation::FindWindowByControlId(dialog, IDC_SCR_FOLDERS);
        look.folders = automation::ListItems(folders);
        look.folderText = automation::WindowText(folders);
        look.folderChecked
            = automation::CheckState(automation::FindWindowByControlId(dialog, IDC_SCR_FOLDER))
            == BST_CHECKED;
        look.folderComboEnabled = automation::IsEnabled(folders);
        look.albumComboEnabled
            = automation::IsEnabled(automation::FindWindowByControlId(dialog, IDC_SCR_ALBUMS));
        act(dialog);
    });
    return RunSaverSetupDialog(nullptr);
}

void Press(HWND dialog, int id)
{
    ASSERT_TRUE(automation::Click(automation::FindWindowByControlId(dialog, id)));
}

TEST(SaverSetup, ShowsTheStoredSourceAndOkKeepsTheNewOne)
{
    WriteSettingString(kSection, "FolderLRU1", "/photos/summer");
    WriteSettingString(kSection, "FolderLRU2", "/photos/winter");
    WriteSettingString(kSection, "Current", "/photos/winter");
    WriteSettingDword(kSection, "Type", 1);
    SetupLook look;
    const INT_PTR result = RunSetup(look, [](HWND dialog) {
        // The folder source is chosen, a new folder typed over the list's.
        Press(dialog, IDC_SCR_FOLDER);
        automation::SetText(
            automation::FindWindowByControlId(dialog, IDC_SCR_FOLDERS), "/photos/autumn");
        Press(dialog, IDOK);
    });
    ASSERT_TRUE(look.shown);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(look.folders, (std::vector<std::string> { "/photos/summer", "/photos/winter" }));
    EXPECT_EQ(look.folderText, "/photos/winter");
    // Type 1 checks the album source, which enables the album list alone.
    EXPECT_FALSE(look.folderChecked);
    EXPECT_FALSE(look.folderComboEnabled);
    EXPECT_TRUE(look.albumComboEnabled);

    EXPECT_EQ(ReadSettingDword(kSection, "Type", 7), 0u);
    EXPECT_EQ(ReadSettingString(kSection, "Current", ""), "/photos/autumn");
    EXPECT_EQ(ReadSettingString(kSection, "FolderLRU1", ""), "/photos/summer");
    EXPECT_EQ(ReadSettingString(kSection, "FolderLRU2", ""), "/photos/winter");
    EXPECT_EQ(ReadSettingString(kSection, "FolderLRU3", "none"), "none");
    // The dialog's reference on the binding went with it.
    EXPECT_EQ(SaverBinding().References(), 0);
}

TEST(SaverSetup, CancelKeepsEverySetting)
{
    WriteSettingString(kSection, "Current", "/photos/winter");
    WriteSettingDword(kSection, "Type", 0);
    SetupLook look;
    const INT_PTR result = RunSetup(look, [](HWND dialog) {
        Press(dialog, IDC_SCR_ALBUM);
        automation::SetText(
            automation::FindWindowByControlId(dialog, IDC_SCR_FOLDERS), "/photos/autumn");
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(look.folderChecked);
    EXPECT_EQ(ReadSettingDword(kSection, "Type", 7), 0u);
    EXPECT_EQ(ReadSettingString(kSection, "Current", ""), "/photos/winter");
}

TEST(SaverSetup, SlideshowSettingsNeedASource)
{
    SetupLook look;
    std::string said;
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        said = box.text;
        return IDOK;
    });
    RunSetup(look, [](HWND dialog) {
        // The album source with no album chosen (the library lists none here).
        Press(dialog, IDC_SCR_ALBUM);
        Press(dialog, IDC_SCR_SLIDESHOW);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(said, "Source is not defined!");
}

} // namespace
