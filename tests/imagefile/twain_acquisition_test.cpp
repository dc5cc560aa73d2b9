// tests/imagefile/twain_acquisition_test.cpp
//
// Acquisition from SANE's test scanner as the program's TWAIN source: one image with the
// stored settings and through the advanced dialog, a cancelled scan (silent) and a failing
// one (the scanner error box), the source chooser and the sources' names, and the advanced
// dialog's controls driven as a person drives them.
#include "imagefile/acquisition/twain_acquisition.h"

#include "core/settings.h"
#include "imagefile/acquisition/twain_advanced_dialog.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/imaging/kit_twain.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/acquisition_dialogs.h"
#include "tests/support/pump_until.h"
#include "tests/support/sane_test_scanner.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

GLIMMORA_SANE_TEST_PROGRAM()

namespace {

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::SaneTestScanner;
using glimmora::test::UseSaneTestScanner;

HWND Control(HWND dialog, int id)
{
    return automation::FindWindowByControlId(dialog, id);
}

// Invalidates the dialog with its children and paints it before the capture. The picture goes into
// the test's home folder unless GLIMMORA_KEEP_ACQUISITION_PNG names a directory, which must
// already exist. A failed save is recorded without ending the responder, so the dialog still gets
// closed.
void Picture(HWND dialog, const std::string& name)
{
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ::UpdateWindow(dialog);
    const char* keep = getenv("GLIMMORA_KEEP_ACQUISITION_PNG");
    const std::string path = keep ? std::string(keep) + "/" + name : HomePath(name);
    EXPECT_TRUE(automation::SaveWindowPng(dialog, path));
}

// Applied properties outlive a test in the kit; every test starts from the defaults.
void ResetKit()
{
    // Uses Reset and not LoadTwainSettings, so that the kit receives the cleared record and not
    // values that an earlier test stored.
    TwainSettings settings;
    settings.Reset();
    KitTwainProperties properties {};
    TwainSettingsToKit(settings, properties);
    // Both flags are needed: one applies the source, the other the values, and a test may have
    // changed either.
    KitTwainSetProperties(nullptr, &properties, KIT_TWAIN_SET_SOURCE | KIT_TWAIN_SET_VALUES);
}

class TwainAcquisition : public ::testing::Test {
protected:
    // Responders and recorded boxes are global, so leftovers of a failed test are dropped first.
    // Otherwise an old responder could answer this test's dialog, or an old box be counted as its
    // own.
    void SetUp() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
        UseSaneTestScanner(SaneTestScanner {});
        ResetKit();
    }
    void TearDown() override
    {
        // A responder still waiting means that a dialog the test expected never opened.
        EXPECT_EQ(automation::PendingDialogResponders(), 0u);
        KitTwainClose(nullptr);
    }
};

TEST_F(TwainAcquisition, OneImageComesWithTheScannersSizeAndResolution)
{
    KitBitmap* bitmap = nullptr;
    // FALSE skips the advanced dialog, and 1 is the result for an acquired image. The bitmap then
    // belongs to the caller, who releases it with FreeBitmap.
    ASSERT_EQ(AcquireFromTwain(nullptr, &bitmap, FALSE), 1);
    ASSERT_NE(bitmap, nullptr);
    // 80 x 100 mm at 50 dpi.
    EXPECT_NEAR(bitmap->Width, 80 / 25.4 * 50, 1.5);
    // 100 mm at 50 dpi is about 196.9 pixels; the tolerance allows for the scanner's rounding.
    EXPECT_NEAR(bitmap->Height, 100 / 25.4 * 50, 1.5);
    EXPECT_EQ(bitmap->BitsPerPixel, 8);
    EXPECT_EQ(bitmap->XResolution, 50);
    FreeBitmap(bitmap);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    // Without a place for the bitmap the call is refused with -2.
    EXPECT_EQ(AcquireFromTwain(nullptr, nullptr, FALSE), -2);
}

TEST_F(TwainAcquisition, ADocumentsScanIsSavedWhereThePersonSays)
{
    const std::string folder = HomePath("album");
    std::system(("mkdir -p '" + folder + "'").c_str());
    // The responder must be queued before the call, because the save dialog runs inside
    // AcquireOneForDocument. It captures by reference, which holds because the call returns only
    // after the dialog has closed.
    automation::PushDialogResponder([&](HWND chooser) {
        // Handles the messages already queued before the file name is typed, so that late set-up
        // of the dialog does not overwrite it.
        glimmora::test::DispatchQueued();
        // edt1 is the file name field of the common file dialog. The full path is typed, so the
        // result does not depend on the folder the dialog opens in.
        automation::SetText(GetDlgItem(chooser, edt1), (folder + "/scan.png").c_str());
        automation::Click(GetDlgItem(chooser, IDOK));
        glimmora::test::DispatchQueued();
    });
    AcquireOneForDocument(nullptr, folder.c_str());
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation((folder + "/scan.png").c_str(), &info, nullptr), KIT_SUCCESS);
    EXPECT_NEAR(info.Width, 80 / 25.4 * 50, 1.5);
    // A cancelled scan opens no save dialog and writes nothing.
    SaneTestScanner scanner;
    // No responder is queued for this second scan, since no dialog is expected.
    scanner.readStatus = "SANE_STATUS_CANCELLED";
    UseSaneTestScanner(scanner);
    AcquireOneForDocument(nullptr, folder.c_str());
    // The one file is scan.png from the first scan.
    EXPECT_EQ(glimmora::test::FilesIn(folder).size(), 1u);
}

// A scanner that holds no real resolution of its own (SANE's test backend without one in its
// configuration answers 0.0008 dpi, its whole area one black pixel) scans at the usual 150
// dpi: the document's scan offered for saving is the scanner's area, not a single pixel.
TEST_F(TwainAcquisition, AScannerWithoutAResolutionOfItsOwnScansItsAreaAtTheUsualOne)
{
    SaneTestScanner scanner;
    scanner.resolution = 0;
    UseSaneTestScanner(scanner);
    const std::string folder = HomePath("scans");
    std::system(("mkdir -p '" + folder + "'").c_str());
    automation::PushDialogResponder([&](HWND chooser) {
        glimmora::test::DispatchQueued();
        automation::SetText(GetDlgItem(chooser, edt1), (folder + "/scan.png").c_str());
        automation::Click(GetDlgItem(chooser, IDOK));
        glimmora::test::DispatchQueued();
    });
    AcquireOneForDocument(nullptr, folder.c_str());
    KitFileInfo info {};
    ASSERT_EQ(KitFileInformation((folder + "/scan.png").c_str(), &info, nullptr), KIT_SUCCESS);
    // 80 x 100 mm at 150 dpi.
    EXPECT_NEAR(info.Width, 80 / 25.4 * 150, 1.5);
    // About 590.6 pixels; at the 50 dpi of the other tests it would be about 196.9.
    EXPECT_NEAR(info.Height, 100 / 25.4 * 150, 1.5);
    EXPECT_EQ(info.XResolution, 150);
}

TEST_F(TwainAcquisition, TheAdvancedDialogsChoicesReachTheScannerAndTheSettings)
{
    automation::PushDialogResponder([](HWND dialog) {
        glimmora::test::DispatchQueued();
        // The list index is one ahead of the stored value: entry 4 is read back below as pixelType
        // 3.
        automation::Select(Control(dialog, IDC_TWAIN_PIXEL_TYPE), 4); // true colour
        automation::SetText(Control(dialog, IDC_TWAIN_RESOLUTION), "100");
        // Has to come before the text is set, because the width field is disabled while its
        // default box is ticked.
        automation::Click(Control(dialog, IDC_TWAIN_WIDTH_DEFAULT)); // untick
        automation::SetText(Control(dialog, IDC_TWAIN_WIDTH), "1.5");
        automation::Click(Control(dialog, IDOK));
    });
    KitBitmap* bitmap = nullptr;
    ASSERT_EQ(AcquireFromTwain(nullptr, &bitmap, TRUE), 1);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->BitsPerPixel, 24);
    EXPECT_EQ(bitmap->XResolution, 100);
    // 1.5 inches at 100 dpi.
    EXPECT_NEAR(bitmap->Width, 150, 2);
    FreeBitmap(bitmap);
    TwainSettings stored;
    // Reads the stored settings afresh, which shows that OK saved the choices and did not just use
    // them for this scan.
    LoadTwainSettings(stored);
    EXPECT_EQ(stored.pixelType, 3);
    EXPECT_EQ(stored.resolution, 100);
    // Lengths are stored in 1/1440 inch: 1.5 * 1440 = 2160.
    EXPECT_EQ(stored.width, 2160);

    automation::PushDialogResponder(
        [](HWND dialog) { automation::Click(Control(dialog, IDCANCEL)); });
    // Cancelling the dialog has its own result, distinct from the 0 of a scan cancelled at the
    // scanner.
    EXPECT_EQ(AcquireFromTwain(nullptr, &bitmap, TRUE), kTwainAdvancedCancelled);
    // The variable still held the address of the bitmap freed above, so null shows that the call
    // clears it even when nothing is scanned.
    EXPECT_EQ(bitmap, nullptr);
}

TEST_F(TwainAcquisition, ACancelIsSilentAndAFaultShowsTheTwainErrorBox)
{
    // A null description marks the silent case, for which no message box may appear.
    struct Row {
        const char* status;
        int result;
        const char* description;
    };
    const Row rows[] = {
        { "SANE_STATUS_CANCELLED", 0, nullptr },
        { "SANE_STATUS_JAMMED", KIT_TWAIN_ERROR_SOURCE, "DS or DSM reported error, app shouldn't" },
        { "SANE_STATUS_NO_MEM", KIT_TWAIN_ERROR_NO_MEMORY,
            "Not enough memory to perform operation" },
    };
    for (const Row& row : rows) {
        SaneTestScanner scanner;
        scanner.readStatus = row.status;
        UseSaneTestScanner(scanner);
        // The list of shown boxes grows until it is cleared; without this the count of 1 below
        // would fail from the second fault on.
        automation::ClearShownMessageBoxes();
        // An answer is queued only where a box is expected.
        if (row.description)
            automation::PushMessageBoxAnswer(IDOK);
        // Starts as a non-null value that is never dereferenced, so the check below proves that
        // the call itself stored null.
        KitBitmap* bitmap = reinterpret_cast<KitBitmap*>(1);
        EXPECT_EQ(AcquireFromTwain(nullptr, &bitmap, FALSE), row.result) << row.status;
        EXPECT_EQ(bitmap, nullptr);
        const auto shown = automation::ShownMessageBoxes();
        if (!row.description) {
            EXPECT_TRUE(shown.empty()) << row.status;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << row.status;
        EXPECT_EQ(shown[0].caption, "Scanner error");
        EXPECT_NE(shown[0].type & MB_ICONSTOP, 0u);
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // text; the description and the function name are checked separately below.
        EXPECT_EQ(shown[0].text.rfind("The scanner may not be connected", 0), 0u);
        EXPECT_NE(shown[0].text.find(std::string("\r\nDescription: ") + row.description
                      + "\r\nFunction: Acquire image"),
            std::string::npos)
            << shown[0].text;
    }
}

TEST_F(TwainAcquisition, WithoutAScannerTheErrorSaysThereIsNoSource)
{
    SaneTestScanner none;
    // The test scanner then offers no devices at all.
    none.devices = 0;
    UseSaneTestScanner(none);
    automation::PushMessageBoxAnswer(IDOK);
    KitBitmap* bitmap = nullptr;
    EXPECT_EQ(AcquireFromTwain(nullptr, &bitmap, FALSE), KIT_TWAIN_ERROR_NO_SOURCE);
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("No Data Source"), std::string::npos);
    // Choosing a source with none installed says the same.
    automation::PushMessageBoxAnswer(IDOK);
    EXPECT_EQ(SelectTwainSource(nullptr), KIT_TWAIN_ERROR_NO_SOURCE);
    // The list was not cleared in between, so the box of this call is the last one.
    EXPECT_NE(automation::ShownMessageBoxes().back().text.find("Function: Select source"),
        std::string::npos);
}

TEST_F(TwainAcquisition, TheSourceChooserListsTheScannersAndKeepsTheChoice)
{
    HWND owner = CreateWindowEx(0, "Static", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
        nullptr, nullptr, nullptr);
    CStringList names;
    // The result is the number of sources, which also shows that the default test scanner offers
    // two.
    ASSERT_EQ(EnumTwainSources(owner, &names), 2);
    EXPECT_EQ(names.GetHead(), "test:0");
    EXPECT_EQ(names.GetTail(), "test:1");
    // Both the list and the owner window are required; either one missing gives -2.
    EXPECT_EQ(EnumTwainSources(owner, nullptr), -2);
    EXPECT_EQ(EnumTwainSources(nullptr, &names), -2);

    std::vector<std::string> listed;
    // The items are copied out while the dialog is open and compared after it has closed. The
    // picture is taken before the selection changes.
    automation::PushDialogResponder([&](HWND dialog) {
        listed = automation::ListItems(Control(dialog, KIT_TWAIN_SOURCE_LIST));
        Picture(dialog, "select_source.png");
        automation::Select(Control(dialog, KIT_TWAIN_SOURCE_LIST), 1);
        automation::Click(Control(dialog, IDOK));
    });
    EXPECT_EQ(SelectTwainSource(owner), 1);
    EXPECT_EQ(listed, (std::vector<std::string> { "test:0", "test:1" }));
    KitTwainProperties properties {};
    // Asks the kit itself, so this proves that the choice took effect beyond the dialog's own
    // result of 1.
    KitTwainGetProperties(&properties);
    EXPECT_STREQ(properties.SourceName, "test:1");

    automation::PushDialogResponder(
        [](HWND dialog) { automation::Click(Control(dialog, IDCANCEL)); });
    // Cancelling gives 0 and, as the next check shows, no error box.
    EXPECT_EQ(SelectTwainSource(owner), 0);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    DestroyWindow(owner);
}

// "Select Source" opens centred on the window it was asked from, as every dialog does.
TEST_F(TwainAcquisition, TheSourceChooserOpensCentredOnItsOwner)
{
    // The owner is placed away from the screen's corner, so a chooser opened at the origin would
    // fail the comparison.
    HWND owner = CreateWindowEx(0, "Static", "owner", WS_OVERLAPPEDWINDOW, 300, 200, 500, 400,
        nullptr, nullptr, nullptr, nullptr);
    RECT around {}, chooser {};
    GetWindowRect(owner, &around);
    automation::PushDialogResponder([&](HWND dialog) {
        // Must be measured before the click, while the window still exists.
        GetWindowRect(dialog, &chooser);
        automation::Click(Control(dialog, IDCANCEL));
    });
    EXPECT_EQ(SelectTwainSource(owner), 0);
    // Compares centres through the left and right edges, as the two windows differ in size; 2
    // pixels allow for halving odd sums.
    EXPECT_NEAR((chooser.left + chooser.right) / 2, (around.left + around.right) / 2, 2);
    EXPECT_NEAR((chooser.top + chooser.bottom) / 2, (around.top + around.bottom) / 2, 2);
    // The rectangle starts empty, so this also shows that the chooser was really measured.
    EXPECT_GT(chooser.right - chooser.left, 0);
    DestroyWindow(owner);
}

TEST_F(TwainAcquisition, TheAdvancedDialogShowsAndReadsTheRecord)
{
    TwainSettings settings;
    LoadTwainSettings(settings);
    std::strcpy(settings.sourceName, "test:1");
    // Not offered as a fixed choice, so the dialog has to show it in the custom field.
    settings.bits = 16;
    // Shown as "Default" and written back as -1.
    settings.resolution = 0;
    settings.brightness = -250;
    // 720 / 1440 is half an inch, shown as "0.50" and turned back into 720 by OK.
    settings.x = 720;
    // The flags start opposite to what is expected, so a responder that never ran cannot pass.
    struct Seen {
        std::vector<std::string> sources;
        std::vector<int> selectedSource;
        bool custom = false;
        std::string customText, resolutionText, xText, brightnessText;
        bool customEnabled = false, widthEnabled = true;
    } seen;
    automation::PushDialogResponder([&](HWND dialog) {
        glimmora::test::DispatchQueued();
        HWND list = Control(dialog, IDC_TWAIN_SOURCES);
        seen.sources = automation::ListItems(list);
        seen.selectedSource = automation::SelectedItems(list);
        seen.custom = automation::CheckState(Control(dialog, IDC_TWAIN_BITS_CUSTOM)) == BST_CHECKED;
        seen.customText = automation::WindowText(Control(dialog, IDC_TWAIN_BITS));
        seen.customEnabled = automation::IsEnabled(Control(dialog, IDC_TWAIN_BITS));
        seen.resolutionText = automation::WindowText(Control(dialog, IDC_TWAIN_RESOLUTION));
        seen.xText = automation::WindowText(Control(dialog, IDC_TWAIN_X));
        seen.widthEnabled = automation::IsEnabled(Control(dialog, IDC_TWAIN_WIDTH));
        seen.brightnessText = automation::WindowText(Control(dialog, IDC_TWAIN_BRIGHTNESS));
        Picture(dialog, "twain_advanced.png");
        automation::Click(Control(dialog, IDC_TWAIN_WIDTH_DEFAULT));
        automation::SetText(Control(dialog, IDC_TWAIN_WIDTH), "8.5");
        // Choosing 8 bits replaces the custom 16, although the custom field was filled when the
        // dialog opened.
        automation::Click(Control(dialog, IDC_TWAIN_BITS_8));
        automation::Click(Control(dialog, IDOK));
    });
    // The dialog gets a pointer to the record and writes the choices into it, so the record must
    // outlive the dialog.
    CTwainAdvancedDlg dialog(nullptr, &settings);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(seen.sources, (std::vector<std::string> { "[Default]", "test:0", "test:1" }));
    // "[Default]" takes index 0, which moves test:1 to index 2.
    EXPECT_EQ(seen.selectedSource, std::vector<int> { 2 });
    EXPECT_TRUE(seen.custom);
    EXPECT_EQ(seen.customText, "16");
    EXPECT_TRUE(seen.customEnabled);
    EXPECT_EQ(seen.resolutionText, "Default");
    EXPECT_EQ(seen.xText, "0.50");
    EXPECT_FALSE(seen.widthEnabled);
    EXPECT_EQ(seen.brightnessText, "-250");
    EXPECT_STREQ(settings.sourceName, "test:1");
    // 8.5 * 1440 = 12240.
    EXPECT_EQ(settings.width, 12240);
    EXPECT_EQ(settings.x, 720);
    EXPECT_EQ(settings.bits, 8);
    EXPECT_EQ(settings.resolution, -1);
    EXPECT_EQ(settings.brightness, -250);
    // Never touched in the dialog, so it must come back unchanged.
    EXPECT_EQ(settings.contrast, kTwainDefaultLevel);
}

TEST_F(TwainAcquisition, DefaultsClearTheRecord)
{
    TwainSettings settings;
    LoadTwainSettings(settings);
    std::strcpy(settings.sourceName, "test:1");
    settings.pixelType = 1;
    // The loaded record starts with flags 3, so the 7 checked below comes from the Defaults
    // button.
    EXPECT_EQ(settings.flags, 3u);
    automation::PushDialogResponder([&](HWND dialog) {
        glimmora::test::DispatchQueued();
        automation::Click(Control(dialog, IDC_TWAIN_DEFAULTS));
        automation::Click(Control(dialog, IDOK));
    });
    {
        CTwainAdvancedDlg dialog(nullptr, &settings);
        ASSERT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_STREQ(settings.sourceName, "");
    // The same value that TwainSettings::Reset leaves.
    EXPECT_EQ(settings.flags, 7u);
    EXPECT_EQ(settings.pixelType, -1);
    EXPECT_EQ(settings.brightness, kTwainDefaultLevel);
}

} // namespace
