// tests/imagefile/crw_settings_page_test.cpp
//
// The "Canon CRW" page driven as a user drives it, headless: what a record shows, the edits
// each list enables, "(none)" against entries whose value is -1, Clear and Reset, "All by
// default", Apply closing the sheet, and the options form without Apply and "All by default".
#include "core/crw_develop_settings.h"
#include "core/options.h"
#include "imagefile/crw_settings_page.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace automation = glimmora::automation;

HWND Control(HWND sheet, int id)
{
    return automation::FindWindowByControlId(sheet, id);
}

std::string Shown(HWND sheet, int id)
{
    HWND list = Control(sheet, id);
    const auto items = automation::ListItems(list);
    const auto selected = automation::SelectedItems(list);
    return selected.empty() ? "" : items[static_cast<size_t>(selected[0])];
}

// Chooses the entry of the list whose text is text.
void Choose(HWND sheet, int id, const std::string& text)
{
    HWND list = Control(sheet, id);
    const auto items = automation::ListItems(list);
    const auto at = std::find(items.begin(), items.end(), text);
    ASSERT_NE(at, items.end()) << text;
    automation::Select(list, static_cast<int>(at - items.begin()));
    glimmora::test::DispatchQueued();
}

bool Enabled(HWND sheet, int id)
{
    return automation::IsEnabled(Control(sheet, id));
}

// The page alone in a sheet, as the item properties hold it for one picture: IDOK with
// *record and *allByDefault taken from the page, else IDCANCEL and both untouched. A null
// record starts from the global defaults.
INT_PTR ShowCrwSettingsSheet(HWND parent, CrwDevelopSettings* record, BOOL* allByDefault)
{
    CCrwSettingsPage page(record, FALSE);
    PROPSHEETHEADER header {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
    header.hwndParent = parent;
    header.pszCaption = "Canon CRW";
    header.nPages = 1;
    header.ppsp = &page.m_psp;
    if (PropertySheet(&header) <= 0)
        return IDCANCEL;
    if (record)
        *record = page.GetSettings();
    if (allByDefault)
        *allByDefault = page.IsAllByDefault();
    return IDOK;
}

const int kLists[] = { IDC_CRW_LINEAR, IDC_CRW_FALSE_COLOR, IDC_CRW_FALSE_RESOLUTION,
    IDC_CRW_LIGHT_SOURCE, IDC_CRW_PHOTO_EFFECT, IDC_CRW_CONTRAST, IDC_CRW_COLOR_DEPTH,
    IDC_CRW_ENHANCE, IDC_CRW_EDGE_LEVEL, IDC_CRW_GAMMA, IDC_CRW_COLOR_MATRIX, IDC_CRW_HUE,
    IDC_CRW_COLOR_SPACE };

TEST(CrwSettingsPage, ShowsTheRecordAndEnablesTheEditsEachChoiceNeeds)
{
    automation::ClearDialogResponders();
    CrwDevelopSettings record;
    record.m_dwApplyMask = kCrwApplyContrast | kCrwApplyHue | kCrwApplyDigitalGain;
    record.m_nContrast = -1; // "Weak (-1)", not "(none)"
    record.m_nHue = 2;
    record.m_nDigitalGain = -7;
    record.m_wEdgeFrequency = 4;
    std::vector<std::string> noneShown;
    std::string contrast, hue, edgeFrequency, gain;
    bool kelvinOnlyTemperature = false, whitePointOnlyPositions = false,
         edgeFrequencyFollows = false;
    bool gainFollowsBox = false, optionsHidden = true;
    automation::PushDialogResponder([&](HWND sheet) {
        for (int id : kLists)
            if (Shown(sheet, id) == "(none)")
                noneShown.push_back(std::to_string(id));
        contrast = Shown(sheet, IDC_CRW_CONTRAST);
        hue = Shown(sheet, IDC_CRW_HUE);
        edgeFrequency = Shown(sheet, IDC_CRW_EDGE_FREQUENCY);
        gain = automation::WindowText(Control(sheet, IDC_CRW_DIGITAL_GAIN));
        optionsHidden = !automation::IsVisible(Control(sheet, IDC_CRW_APPLY));

        EXPECT_FALSE(Enabled(sheet, IDC_CRW_TEMPERATURE));
        EXPECT_FALSE(Enabled(sheet, IDC_CRW_EDGE_FREQUENCY));
        Choose(sheet, IDC_CRW_LIGHT_SOURCE, "Kelvin");
        kelvinOnlyTemperature = Enabled(sheet, IDC_CRW_TEMPERATURE)
            && !Enabled(sheet, IDC_CRW_POSITION_X) && !Enabled(sheet, IDC_CRW_POSITION_Y);
        Choose(sheet, IDC_CRW_LIGHT_SOURCE, "White point position");
        whitePointOnlyPositions = !Enabled(sheet, IDC_CRW_TEMPERATURE)
            && Enabled(sheet, IDC_CRW_POSITION_X) && Enabled(sheet, IDC_CRW_POSITION_Y);
        automation::SetText(Control(sheet, IDC_CRW_POSITION_X), "12345"); // above 9999
        Choose(sheet, IDC_CRW_EDGE_LEVEL, "Strong");
        edgeFrequencyFollows = Enabled(sheet, IDC_CRW_EDGE_FREQUENCY);
        Choose(sheet, IDC_CRW_EDGE_FREQUENCY, "Fine");
        EXPECT_TRUE(Enabled(sheet, IDC_CRW_DIGITAL_GAIN));
        automation::Click(Control(sheet, IDC_CRW_DIGITAL_GAIN_BOX));
        glimmora::test::DispatchQueued();
        gainFollowsBox = !Enabled(sheet, IDC_CRW_DIGITAL_GAIN);
        Choose(sheet, IDC_CRW_HUE, "(none)");
        Choose(sheet, IDC_CRW_COLOR_DEPTH, "Light (-1)");
        if (const char* keep = std::getenv("GLIMMORA_KEEP_CRW_PAGE_PNG"))
            automation::SaveWindowPng(sheet, keep);
        automation::Click(Control(sheet, IDOK));
        glimmora::test::DispatchQueued();
    });
    BOOL all = TRUE;
    ASSERT_EQ(ShowCrwSettingsSheet(nullptr, &record, &all), IDOK);
    // Only the lists whose bit is set show a value; the edge frequency always does.
    EXPECT_EQ(noneShown.size(), std::size(kLists) - 2);
    EXPECT_EQ(contrast, "Weak (-1)");
    EXPECT_EQ(hue, "+2");
    EXPECT_EQ(edgeFrequency, "Moderately fine");
    EXPECT_EQ(gain, "-7");
    EXPECT_FALSE(optionsHidden);
    EXPECT_TRUE(kelvinOnlyTemperature);
    EXPECT_TRUE(whitePointOnlyPositions);
    EXPECT_TRUE(edgeFrequencyFollows);
    EXPECT_TRUE(gainFollowsBox);
    // What was chosen came back.
    EXPECT_FALSE(all) << "a record of its own starts without All by default";
    EXPECT_EQ(record.m_wLightSource, 32768);
    EXPECT_EQ(record.m_dwPositionX, 9999u);
    EXPECT_TRUE(record.m_dwApplyMask & kCrwApplyWhiteBalance);
    EXPECT_EQ(record.m_wEdgeLevel, 4);
    EXPECT_EQ(record.m_wEdgeFrequency, 5);
    EXPECT_TRUE(record.m_dwApplyMask & kCrwApplyEdge);
    EXPECT_FALSE(record.m_dwApplyMask & kCrwApplyDigitalGain);
    EXPECT_FALSE(record.m_dwApplyMask & kCrwApplyHue);
    EXPECT_TRUE(record.m_dwApplyMask & kCrwApplyColorDepth);
    EXPECT_EQ(record.m_nColorDepth, -1);
    EXPECT_EQ(record.m_nContrast, -1);
    EXPECT_TRUE(record.m_dwApplyMask & kCrwApplyContrast);

    // Cancel leaves the record alone.
    const CrwDevelopSettings before = record;
    automation::PushDialogResponder([&](HWND sheet) {
        Choose(sheet, IDC_CRW_CONTRAST, "(none)");
        automation::Click(Control(sheet, IDCANCEL));
        glimmora::test::DispatchQueued();
    });
    EXPECT_EQ(ShowCrwSettingsSheet(nullptr, &record, &all), IDCANCEL);
    EXPECT_TRUE(CompareCanonSettings(record, before));
}

TEST(CrwSettingsPage, ClearResetAllByDefaultAndApply)
{
    automation::ClearDialogResponders();
    // Every parameter applied, the white balance from the custom block (a value the list
    // lacks, as the built-in photo effect 255 is).
    CrwDevelopSettings record;
    record.m_dwApplyMask = 0x3FFF;
    record.m_wLightSource = 0xFFF;
    const BYTE block[] = { 1, 0, 0, 0, 4, 0, 0, 0, 9, 8, 7, 6 };
    ASSERT_TRUE(record.SetCustomBlock(block, sizeof block));

    // Clear then OK: the built-in defaults, without the custom block.
    automation::PushDialogResponder([&](HWND sheet) {
        automation::Click(Control(sheet, IDC_CRW_CLEAR));
        glimmora::test::DispatchQueued();
        automation::Click(Control(sheet, IDOK));
        glimmora::test::DispatchQueued();
    });
    CrwDevelopSettings cleared = record;
    ASSERT_EQ(ShowCrwSettingsSheet(nullptr, &cleared, nullptr), IDOK);
    EXPECT_TRUE(CompareCanonSettings(cleared, CrwDevelopSettings()));
    EXPECT_FALSE(cleared.HasCustomBlock());

    // Clear, then Reset, then Apply: the record the page opened with, the sheet closed as by OK.
    automation::PushDialogResponder([&](HWND sheet) {
        automation::Click(Control(sheet, IDC_CRW_CLEAR));
        glimmora::test::DispatchQueued();
        automation::Click(Control(sheet, IDC_CRW_RESET));
        glimmora::test::DispatchQueued();
        automation::Click(Control(sheet, IDC_CRW_APPLY));
        glimmora::test::DispatchQueued();
    });
    CrwDevelopSettings reset = record;
    ASSERT_EQ(ShowCrwSettingsSheet(nullptr, &reset, nullptr), IDOK);
    EXPECT_TRUE(CompareCanonSettings(reset, record));

    // Without a record the page starts from the global defaults with All by default checked,
    // and every other control is disabled until it is cleared.
    g_CanonLoadParam = std::make_unique<CrwDevelopSettings>(record);
    bool allDisabled = false, enabledAfter = false, resetChecks = false;
    automation::PushDialogResponder([&](HWND sheet) {
        EXPECT_EQ(automation::CheckState(Control(sheet, IDC_CRW_ALL_BY_DEFAULT)), BST_CHECKED);
        allDisabled = !Enabled(sheet, IDC_CRW_LINEAR) && !Enabled(sheet, IDC_CRW_CLEAR)
            && !Enabled(sheet, IDC_CRW_RESET) && Enabled(sheet, IDC_CRW_ALL_BY_DEFAULT);
        automation::Click(Control(sheet, IDC_CRW_ALL_BY_DEFAULT));
        glimmora::test::DispatchQueued();
        enabledAfter = Enabled(sheet, IDC_CRW_LINEAR) && Enabled(sheet, IDC_CRW_CLEAR);
        // Reset brings the box back as the page opened with it.
        automation::Click(Control(sheet, IDC_CRW_RESET));
        glimmora::test::DispatchQueued();
        resetChecks = automation::CheckState(Control(sheet, IDC_CRW_ALL_BY_DEFAULT)) == BST_CHECKED
            && !Enabled(sheet, IDC_CRW_LINEAR);
        automation::Click(Control(sheet, IDC_CRW_ALL_BY_DEFAULT));
        glimmora::test::DispatchQueued();
        automation::Click(Control(sheet, IDOK));
        glimmora::test::DispatchQueued();
    });
    CCrwSettingsPage page(nullptr, FALSE);
    EXPECT_TRUE(page.IsAllByDefault());
    PROPSHEETHEADER header {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.pszCaption = "Properties";
    header.nPages = 1;
    header.ppsp = &page.m_psp;
    ASSERT_GT(PropertySheet(&header), 0);
    EXPECT_TRUE(allDisabled);
    EXPECT_TRUE(enabledAfter);
    EXPECT_TRUE(resetChecks);
    EXPECT_FALSE(page.IsAllByDefault());
    EXPECT_TRUE(CompareCanonSettings(page.GetSettings(), record));
    g_CanonLoadParam = std::make_unique<CrwDevelopSettings>();

    // In the options sheet neither Apply nor All by default shows, and the lists are open.
    bool hidden = false, listsOpen = false;
    automation::PushDialogResponder([&](HWND sheet) {
        hidden = !automation::IsVisible(Control(sheet, IDC_CRW_APPLY))
            && !automation::IsVisible(Control(sheet, IDC_CRW_ALL_BY_DEFAULT));
        listsOpen = Enabled(sheet, IDC_CRW_LINEAR);
        automation::Click(Control(sheet, IDOK));
        glimmora::test::DispatchQueued();
    });
    CCrwSettingsPage options(nullptr, TRUE);
    EXPECT_FALSE(options.IsAllByDefault());
    header.ppsp = &options.m_psp;
    header.pszCaption = "Options";
    ASSERT_GT(PropertySheet(&header), 0);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(listsOpen);
}

} // namespace
