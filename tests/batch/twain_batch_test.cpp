// tests/batch/twain_batch_test.cpp
//
// Batch acquisition from SANE's test scanner: the feeder's pages become the run's items
// "001", "002", ... that the scenario saves as files; a cancelled scan ends the run as
// stopped with nothing written, a failing one as fatal with the error in the log, and no
// message box either way.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/item_records.h"
#include "album/scan_folder_dlg.h"
#include "batch/acquire_wizard.h"
#include "batch/batch_commands.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/scenario_store.h"
#include "batch/twain_batch.h"
#include "batch_test_util.h"
#include "core/file_functions.h"
#include "core/settings.h"
#include "imagefile/acquisition/twain_acquisition.h"
#include "mosaic/edit_list_view.h"
#include "mosaic/initial_values_dlg.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_twain.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/acquisition_dialogs.h"
#include "resources/corvan/batch_dialogs.h"
#include "resources/corvan/shared_dialogs.h"
#include "tests/core/master_test_support.h"
#include "tests/support/pump_until.h"
#include "tests/support/sane_test_scanner.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

// Runs TWAIN acquisition against SANE's test scanner by three routes: a direct call of
// AcquireTwainBatch, the same call after choices on the options page, and the whole wizard. Modal
// dialogs are answered by responders, which have to be queued before the click or call that opens
// the dialog. The fixtures share recorded message boxes, queued responders, stored TWAIN values
// and the configured scanner, so they set or check these around a test. Results are copied into
// plain structs and strings, which lets the assertions run after the processor, the items and the
// windows are gone.
GLIMMORA_SANE_TEST_PROGRAM()

namespace {

using glimmora::test::FilesIn;
using glimmora::test::HomePath;
using glimmora::test::SaneTestScanner;
using glimmora::test::UseSaneTestScanner;

struct Outcome {
    int result = 0;
    std::vector<std::string> items;
    DWORD processed = 0, errors = 0;
    std::string log;
};

// Runs one acquisition with a scenario whose single function saves each image. The log file, the
// bag with folder and flags, and the item array all have to be on the processor before
// AcquireTwainBatch, because that call gets nothing but the processor and the scenario.
Outcome AcquireInto(const std::string& folder, DWORD twainFlags)
{
    CreateFolderPath(nullptr, folder.c_str(), FALSE, FALSE);
    batch_test::BagHolder holder;
    holder.bag->PutString(kBagDestFolder, folder.c_str());
    holder.bag->PutDword(kBagTwainFlags, twainFlags);
    CScenario scenario;
    IScenarioFunction* save = nullptr;
    CreateScenarioFunction(&save, kFuncSaveFormat);
    scenario.AddToEveryImage(save);
    CBatchProcessor processor;
    const std::string logPath = HomePath("acquire.log");
    processor.SetLogToFile(TRUE, logPath.c_str());
    processor.SetParamBag(ComPtr<CParamBag>(holder.bag).Detach()); // a reference of its own
    CPtrArray items;
    // The run has no item parameter of its own: it fills this local array through the processor,
    // and the loop below reads the array back.
    processor.SetItems(&items);
    Outcome run;
    // The tests below expect 0 for a completed run, 1 for a cancelled scan and -2 for a scanner
    // fault.
    run.result = AcquireTwainBatch(nullptr, &processor, &scenario);
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        run.items.emplace_back(static_cast<CBatchItem*>(items[i])->GetSourcePath());
    // Frees the items themselves, so it must come after the loop that copies their source paths
    // into strings.
    DeleteBatchItems(&items);
    processor.GetResults(&run.processed, &run.errors, nullptr, nullptr);
    run.log = glimmora::test::ReadFileBytes(logPath);
    processor.SetParamBag(nullptr);
    return run;
}

class TwainBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Boxes shown by an earlier test would otherwise fail the check in TearDown. The default
        // scanner likewise replaces a read status or device count that an earlier test had set.
        glimmora::automation::ClearShownMessageBoxes();
        UseSaneTestScanner(SaneTestScanner {});
    }
    void TearDown() override
    {
        // Holds for every test on this fixture, the failing and cancelled scans included: a batch
        // reports through its result and its log, and a message box would stop an unattended run.
        EXPECT_TRUE(glimmora::automation::ShownMessageBoxes().empty());
        KitTwainClose(nullptr);
    }
};

TEST_F(TwainBatch, EveryPageOfTheFeederBecomesANumberedFile)
{
    const std::string out = HomePath("scans");
    const Outcome run = AcquireInto(out, 3);
    EXPECT_EQ(run.result, 0);
    // The test scanner's feeder holds ten sheets.
    ASSERT_EQ(run.items.size(), 10u);
    EXPECT_EQ(run.items.front(), "001");
    EXPECT_EQ(run.items.back(), "010");
    EXPECT_EQ(run.processed, 10u);
    EXPECT_EQ(FilesIn(out).size(), 10u);
    for (const std::string& name : FilesIn(out)) {
        KitFileInfo info {};
        EXPECT_EQ(KitFileInformation((out + "/" + name).c_str(), &info, nullptr), KIT_SUCCESS)
            << name;
        // The expected width is 80 mm at 50 dpi: 80 / 25.4 * 50 = 157.48 pixels. With the
        // tolerance of 1.5, widths from 156 to 158 pass, which leaves room for rounding.
        EXPECT_NEAR(info.Width, 80 / 25.4 * 50, 1.5) << name;
    }

    // Without the feeder flag one page from the glass.
    const Outcome glass = AcquireInto(HomePath("glass"), 0);
    EXPECT_EQ(glass.result, 0);
    // Numbering starts again at "001" for each run, although the feeder run just before it in this
    // test went up to "010".
    EXPECT_EQ(glass.items, std::vector<std::string> { "001" });
}

TEST_F(TwainBatch, ACancelStopsTheRunAndAFaultEndsItInTheLog)
{
    struct Row {
        const char* status;
        int result;
    };
    for (const Row& row :
        { Row { "SANE_STATUS_CANCELLED", 1 }, Row { "SANE_STATUS_JAMMED", -2 } }) {
        // The status to fail with is named as SANE spells it. The scanner has to be set up again
        // before AcquireInto, since SetUp installed the default one that delivers its pages.
        SaneTestScanner scanner;
        scanner.readStatus = row.status;
        UseSaneTestScanner(scanner);
        // A folder for each status keeps the emptiness check below about this row's run alone.
        const std::string out = HomePath(std::string("out-") + row.status);
        const Outcome run = AcquireInto(out, 3);
        EXPECT_EQ(run.result, row.result) << row.status;
        EXPECT_TRUE(run.items.empty());
        EXPECT_TRUE(FilesIn(out).empty()) << row.status;
        // Only the fault has to leave its cause in the log: the description of the error and the
        // line that the run ended fatally. For the cancelled scan, the result of 1 and the empty
        // folder are what is checked.
        if (row.result == -2) {
            EXPECT_NE(run.log.find("Description: DS or DSM reported error"), std::string::npos)
                << run.log;
            EXPECT_NE(run.log.find("Fatal error"), std::string::npos) << run.log;
        }
    }
}

// ---- the options page ------------------------------------------------------------------------

// The options page of the acquire scenario, its advanced dialog set by choose, left as the
// wizard leaves it.
void ChooseOnOptionsPage(const std::function<void(HWND advanced)>& choose)
{
    namespace automation = glimmora::automation;
    // The page is a child dialog that normally sits in a wizard sheet. Here a plain top-level
    // window stands in as its parent.
    HWND host = CreateWindowEx(0, "Static", "host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    ShowWindow(host, SW_SHOW); // the page takes clicks as shown
    batch_test::BagHolder holder;
    batch_test::StepHolder<CTwainGeneralFunction> step(kFuncTwainGeneral);
    HWND page = nullptr;
    ASSERT_EQ(step->CreateSettingsDialog(host, &page, holder.bag, 0), S_OK);
    // Queued before the click on the advanced button, because that click opens a modal dialog and
    // does not return until something has answered it. Holding choose by reference is enough, as
    // the responder runs while this function is still active.
    automation::PushDialogResponder([&choose](HWND advanced) {
        glimmora::test::DispatchQueued();
        choose(advanced);
        automation::Click(automation::FindWindowByControlId(advanced, IDOK));
    });
    automation::Click(automation::FindWindowByControlId(page, IDC_TWAINOPT_ADVANCED));
    glimmora::test::DispatchQueued();
    // A responder is used up by the dialog it answers, so one still pending means that the button
    // opened nothing and choose never ran.
    EXPECT_EQ(glimmora::automation::PendingDialogResponders(), 0u) << "no advanced dialog";
    // Closing the advanced dialog with OK is only half of the way: the page still has to hand over
    // its values, as it would when the wizard leaves it. It must do so while its window exists.
    EXPECT_EQ(step->GetDialogValues(page, holder.bag, 0, TRUE), S_OK);
    step->DestroySettingsDialog(page, 0);
    DestroyWindow(host);
    // MFC clears its temporary CWnd objects when a message loop goes idle. No such loop runs here,
    // so they are dropped by hand, before a later window can be given a handle that one of them
    // still refers to.
    CWnd::DeleteTempMap();
}

// Whether the test scanner's colour pattern came in colour: some pixel far from grey (the
// file is saved in 24 bits either way).
bool ScannedInColour(const std::string& path)
{
    KitBitmap bitmap {};
    if (KitLoadBitmap(path.c_str(), &bitmap, 24, KIT_ORDER_BGR) != KIT_SUCCESS)
        return false;
    bool colour = false;
    // Looks at every third pixel of every third row and leaves both loops at the first coloured
    // one, which is enough for a pattern that spreads over the page.
    for (LONG y = 0; y < bitmap.Height && !colour; y += 3)
        for (LONG x = 0; x < bitmap.Width && !colour; x += 3) {
            const COLORREF c = KitGetPixelColor(&bitmap, y, x);
            // Compares neighbouring channels only. A pixel of (200, 40, 40) differs by 160 between
            // red and green and counts as colour; (120, 120, 120) differs by 0. A soft tone such
            // as (200, 150, 100) has steps of 50 and does not count, so slight tints in a grey
            // scan are ignored.
            colour = std::abs(int(GetRValue(c)) - int(GetGValue(c))) > 60
                || std::abs(int(GetGValue(c)) - int(GetBValue(c))) > 60;
        }
    KitFreeBitmap(&bitmap);
    return colour;
}

// Applied and stored values outlive a test; every test starts from the scanner's own.
void ResetScannerValues()
{
    // The values live in two places, those applied for the scanner and those stored in the
    // settings, and both have to be put back; resetting one would leave the other to affect the
    // next scan.
    TwainSettings settings;
    settings.Reset();
    ApplyTwainSettings(nullptr, settings);
    SaveTwainSettings(settings);
}

TEST_F(TwainBatch, TheOptionsPagesChoicesReachTheScanOrTheLogSaysWhyNot)
{
    namespace automation = glimmora::automation;
    struct Row {
        const char* what;
        std::function<void(HWND)> choose;
        bool colour; // else grey
        double width; // pixels
        LONG dpi;
        // An empty list is a demand too: the log may then hold no line with "The scanner" in it at
        // all.
        std::vector<std::string> notes; // what the log says the scanner did instead
    };
    // The click toggles the box for the scanner's own value, so it unticks only a box that starts
    // out ticked. That is why each row begins with ResetScannerValues.
    auto untickAndType = [](HWND dialog, int box, int edit, const char* text) {
        automation::Click(automation::FindWindowByControlId(dialog, box));
        automation::SetText(automation::FindWindowByControlId(dialog, edit), text);
    };
    const Row rows[] = {
        { "colour at 100 dpi, 1.5 inches wide",
            [&](HWND d) {
                automation::Select(automation::FindWindowByControlId(d, IDC_TWAIN_PIXEL_TYPE), 4);
                automation::SetText(
                    automation::FindWindowByControlId(d, IDC_TWAIN_RESOLUTION), "100");
                // 1.5 inches at 100 dpi give the expected 150 pixels, and the test scanner can do
                // both, so this row expects no note in the log.
                untickAndType(d, IDC_TWAIN_WIDTH_DEFAULT, IDC_TWAIN_WIDTH, "1.5");
            },
            true, 150, 100, {} },
        // The test scanner has no line art mode and no brightness, and goes up to
        // 1200 dpi: the scan is grey at 1200 dpi, and the area asked for (to the glass's
        // millimetre steps: 0.5 inches are 13 mm).
        { "what the scanner does not offer",
            [&](HWND d) {
                automation::Select(automation::FindWindowByControlId(d, IDC_TWAIN_PIXEL_TYPE), 1);
                automation::SetText(
                    automation::FindWindowByControlId(d, IDC_TWAIN_RESOLUTION), "5000");
                // 0.5 inches are 12.7 mm, taken as 13 mm by the glass's steps; at the 1200 dpi
                // actually used this is 13 / 25.4 * 1200 = 614.2 pixels. The 5000 dpi asked for
                // play no part in the expected width.
                untickAndType(d, IDC_TWAIN_WIDTH_DEFAULT, IDC_TWAIN_WIDTH, "0.5");
                untickAndType(d, IDC_TWAIN_HEIGHT_DEFAULT, IDC_TWAIN_HEIGHT, "0.25");
                untickAndType(d, IDC_TWAIN_BRIGHTNESS_DEFAULT, IDC_TWAIN_BRIGHTNESS, "500");
            },
            false, 13 / 25.4 * 1200, 1200,
            { "The scanner does not offer the line art mode; it scanned in grey.",
                "The scanner does not offer 5000 dpi; it scanned at 1200 dpi.",
                "The scanner has no brightness setting; it scanned with its own." } },
        // A frame larger than the glass is scanned as far as the glass goes.
        { "an area beyond the glass",
            [&](HWND d) { untickAndType(d, IDC_TWAIN_WIDTH_DEFAULT, IDC_TWAIN_WIDTH, "10"); },
            false,
            200 / 25.4 * 50, 50,
            { "The scanner does not offer the scan area asked for; it scanned 7.87 x 3.94 "
              "inches." } },
    };
    int case_ = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResetScannerValues();
        ChooseOnOptionsPage(row.choose);
        const std::string out = HomePath("options-" + std::to_string(++case_));
        // No feeder flag: one page from the glass, which is why exactly one file is expected and
        // *begin() below names it.
        const Outcome run = AcquireInto(out, 0);
        EXPECT_EQ(run.result, 0) << run.log;
        // A value the scanner had to replace is a note in the log and not an error, so even the
        // rows with notes must end with a result of 0 and no errors.
        EXPECT_EQ(run.errors, 0u) << run.log;
        ASSERT_EQ(FilesIn(out).size(), 1u) << run.log;
        KitFileInfo info {};
        ASSERT_EQ(KitFileInformation((out + "/" + *FilesIn(out).begin()).c_str(), &info, nullptr),
            KIT_SUCCESS);
        EXPECT_EQ(ScannedInColour(out + "/" + *FilesIn(out).begin()), row.colour);
        // For the area beyond the glass, the 10 inches asked for are 254 mm, but the glass ends at
        // 200 mm: 200 / 25.4 * 50 = 393.7 pixels, so 392 to 395 pass. The same 200 mm appear in
        // the log as 7.87 inches.
        EXPECT_NEAR(info.Width, row.width, 2);
        EXPECT_EQ(info.XResolution, row.dpi);
        for (const std::string& note : row.notes)
            EXPECT_NE(run.log.find(note), std::string::npos) << note << "\n" << run.log;
        if (row.notes.empty())
            EXPECT_EQ(run.log.find("The scanner"), std::string::npos) << run.log;
    }
    ResetScannerValues();
}

// ---- the wizard ------------------------------------------------------------------------------

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Null means that the page has no such control. The page walks below use this to recognise a page
// by what is on it, without relying on its position in the wizard.
HWND Control(HWND under, int id)
{
    return glimmora::automation::FindWindowByControlId(under, id);
}

// With GLIMMORA_KEEP_ACQUISITION_PNG naming a folder, the wizard is saved there as it shows.
void Shot(HWND window, const std::string& name)
{
    const char* keep = std::getenv("GLIMMORA_KEEP_ACQUISITION_PNG");
    if (!keep)
        return;
    // Pending messages are handled and the window with its children is redrawn at once, so that
    // the picture shows the page's present state and not what was last painted.
    glimmora::test::DispatchQueued();
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ::UpdateWindow(window);
    glimmora::automation::SaveWindowPng(window, std::string(keep) + "/acquire-" + name + ".png");
}

struct WizardLook {
    std::vector<std::string> titles;
    // Starts as true so that a false in the test proves something: the range control was found on
    // a page and was hidden. Had no page contained it, the value would still be true.
    bool rangeShown = true;
    std::string destination;
    std::string processed, errors, message;
    INT_PTR result = 0;
    std::vector<std::string> files;
};

// The scanner wizard for dest walked page by page to Finish (or cancelled on its first page),
// its result dialog read and closed.
WizardLook RunWizard(const std::string& dest, bool finish)
{
    namespace automation = glimmora::automation;
    WizardLook look;
    automation::PushDialogResponder([&look, finish](HWND sheet) {
        // The loop ends at the page whose Next button is hidden or disabled. The bound of 12 only
        // keeps a wizard that never gets there from looping for ever; the feeder test counts six
        // pages.
        for (int page = 0; page < 12; ++page) {
            glimmora::test::DispatchQueued();
            look.titles.push_back(automation::WindowText(sheet));
            HWND current = CurrentPage(sheet);
            if (HWND range = Control(current, IDC_GENERAL_ALL))
                look.rangeShown = ::IsWindowVisible(range);
            if (HWND folder = Control(current, IDC_DEST_FOLDER))
                look.destination = automation::WindowText(folder);
            Shot(sheet, std::to_string(page));
            // Leaves before a responder for the result dialog is queued. A cancelled wizard shows
            // no result, and the unused responder would fail the check in TearDown.
            if (!finish) {
                automation::Click(GetDlgItem(sheet, IDCANCEL));
                return;
            }
            HWND next = GetDlgItem(sheet, ID_WIZNEXT);
            if (!::IsWindowVisible(next) || !::IsWindowEnabled(next))
                break;
            automation::Click(next);
        }
        // Queued just before the click on Finish, since the result dialog comes up as a
        // consequence of that click, after the pages.
        automation::PushDialogResponder([&look](HWND done) {
            look.processed = automation::WindowText(Control(done, IDC_RESULT_PROCESSED));
            look.errors = automation::WindowText(Control(done, IDC_RESULT_ERRORS));
            look.message = automation::WindowText(Control(done, IDC_RESULT_MESSAGE));
            Shot(done, "result");
            automation::Click(GetDlgItem(done, IDOK));
        });
        automation::Click(GetDlgItem(sheet, ID_WIZFINISH));
    });
    CScenario* scenario = CreateAcquireScenario(nullptr);
    CStringArray written;
    {
        // The inner block destroys the sheet before the scenario it ran is deleted. The paths of
        // the written files outlive it in the array declared outside.
        CAcquireWizardSheet wizard(nullptr, dest.c_str(), &written);
        look.result = wizard.Run(scenario, nullptr);
    }
    delete scenario;
    for (INT_PTR i = 0; i < written.GetSize(); ++i)
        look.files.emplace_back(written[i].GetString());
    return look;
}

class TwainWizard : public TwainBatch {
protected:
    void TearDown() override
    {
        // Clearing returns how many responders were left, so one call both checks that each
        // expected dialog came and keeps leftovers from answering a dialog of the next test.
        EXPECT_EQ(glimmora::automation::ClearDialogResponders(), 0u)
            << "a dialog the test expected never came";
        TwainBatch::TearDown();
    }
};

TEST_F(TwainWizard, TheWizardScansTheFeederIntoTheFolderThroughTheScenario)
{
    const std::string out = HomePath("Album scans");
    CreateFolderPath(nullptr, out.c_str(), FALSE, FALSE);
    // The wizard is given no parameter bag by this test, unlike AcquireInto, so the feeder is
    // chosen through the stored setting. It must be written before the wizard is built.
    WriteSettingDword("TWAIN", "Flags", 3); // the feeder

    const WizardLook look = RunWizard(out, true);
    EXPECT_EQ(look.result, ID_WIZFINISH);
    ASSERT_EQ(look.titles.size(), 6u);
    for (const std::string& title : look.titles)
        EXPECT_EQ(title.rfind("Acquire multiple - ", 0), 0u) << title;
    EXPECT_FALSE(look.rangeShown) << "the pictures come from the scanner: no range to choose";
    EXPECT_EQ(look.destination, out);
    EXPECT_EQ(look.processed, "10");
    EXPECT_EQ(look.errors, "0");
    EXPECT_EQ(look.message, "Completed successfully.");
    // The caller gets exactly the files the run wrote, each a picture.
    std::set<std::string> reported;
    // The caller gets full paths while FilesIn gives bare names, so the folder is cut off for the
    // comparison. As a set drops duplicates, the count of ten afterwards also rules out one file
    // reported in place of another.
    for (const std::string& path : look.files)
        reported.insert(path.substr(path.rfind('/') + 1));
    EXPECT_EQ(reported, FilesIn(out));
    EXPECT_EQ(reported.size(), 10u);
    for (const std::string& path : look.files) {
        KitFileInfo info {};
        EXPECT_EQ(KitFileInformation(path.c_str(), &info, nullptr), KIT_SUCCESS) << path;
    }
    // Finish stored the scenario and its profile for the next time.
    CScenario stored;
    stored.SetName("Acquire scenario");
    EXPECT_TRUE(LoadScenario("Acquire scenario", "Default", &stored, nullptr));
}

TEST_F(TwainWizard, CancelStoresNothingAndAFailingScannerWritesNothing)
{
    const std::string out = HomePath("scans");
    CreateFolderPath(nullptr, out.c_str(), FALSE, FALSE);
    const WizardLook cancelled = RunWizard(out, false);
    EXPECT_EQ(cancelled.result, IDCANCEL);
    EXPECT_TRUE(cancelled.files.empty());
    CScenario stored;
    // Asked before the loop below, because the runs there press Finish, and Finish stores the
    // scenario under this very name.
    EXPECT_FALSE(LoadScenario("Acquire scenario", "Default", &stored, nullptr));

    struct Row {
        int devices;
        const char* status;
        const char* message;
    };
    // No scanner at all, and one that jams: the run ends fatally, told in the result.
    for (const Row& row : { Row { 0, "Default", "Fatal error - processing stopped." },
             Row { 2, "SANE_STATUS_JAMMED", "Fatal error - processing stopped." },
             Row { 2, "SANE_STATUS_CANCELLED", "Stopped by user." } }) {
        SaneTestScanner scanner;
        scanner.devices = row.devices;
        scanner.readStatus = row.status;
        UseSaneTestScanner(scanner);
        const std::string dest
            = HomePath(std::string("out-") + row.status + std::to_string(row.devices));
        CreateFolderPath(nullptr, dest.c_str(), FALSE, FALSE);
        // Even a run that is bound to fail is walked to Finish, since the scanner is used only
        // then and its failure is read from the result dialog.
        const WizardLook look = RunWizard(dest, true);
        EXPECT_EQ(look.message, row.message) << row.status;
        EXPECT_EQ(look.processed, "0") << row.status;
        EXPECT_TRUE(look.files.empty()) << row.status;
        EXPECT_TRUE(FilesIn(dest).empty()) << row.status;
        // The number of devices changes from row to row, so TWAIN is closed after each run and not
        // just once in TearDown.
        KitTwainClose(nullptr);
    }
}

// ---- an album's values for its new items ----------------------------------------------------

bool RowChecked(HWND list, int row)
{
    // A list view keeps its check boxes as state images: index 1 is unticked, index 2 ticked. The
    // index sits in bits 12 to 15, so a ticked row gives 0x2000 under the mask.
    const UINT state = static_cast<UINT>(
        ::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    return (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

void CheckRow(HWND list, int row)
{
    LVITEM item {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(2);
    ::SendMessage(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

TEST_F(TwainWizard, TheAlbumsScansCarryTheValuesSetOnTheDestinationPage)
{
    namespace automation = glimmora::automation;
    glimmora::test::MasterOnTestThread here; // the album's storage is the master window's to lend
    // Where albums usually are: below a folder whose name has a dot.
    const std::string albumFolder = HomePath(".local/Albums");
    CreateFolderPath(nullptr, albumFolder.c_str(), FALSE, FALSE);
    const std::string albumPath = albumFolder + "/values.kda";
    ASSERT_TRUE(CreateAlbumFile(nullptr, albumPath.c_str()));
    // Adopt takes over the reference that comes with the new document, without adding one, so the
    // document is released when doc goes out of scope.
    const auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    doc->SetPathName(albumPath.c_str(), FALSE);
    ASSERT_TRUE(doc->LoadContents());
    // The custom field and the categories must be in the document before the wizard opens, as the
    // editor's dialog builds its rows from them.
    doc->GetSettings().customFieldNames.Add("Place");
    CStringArray categories;
    categories.Add("Letters");
    categories.Add("Receipts");
    // Ids go with the categories by position: "Letters" is 1 and "Receipts" is 2. Ticking row 1 of
    // the list, counted from 0, therefore has to end up as id 2 on the items.
    CDWordArray ids;
    ids.Add(1);
    ids.Add(2);
    doc->SetCategories(categories, ids);
    InstallBatchCommands();
    SetInitialValuesEditor(&RunInitialValuesDialog);

    bool valuesShown = false, bookmarkShown = false;
    std::vector<std::string> seen; // what the editor showed
    automation::PushDialogResponder([&](HWND sheet) {
        for (int page = 0; page < 12; ++page) {
            glimmora::test::DispatchQueued();
            HWND current = CurrentPage(sheet);
            if (HWND values = Control(current, IDC_DEST_VALUES)) {
                valuesShown = ::IsWindowVisible(values) && ::IsWindowEnabled(values);
                bookmarkShown = ::IsWindowVisible(Control(current, IDC_DEST_BOOKMARK)) != FALSE;
                automation::Click(Control(current, IDC_DEST_BOOKMARK));
                Shot(sheet, "album-destination");
                // Cancel first changes nothing; then OK keeps what was set.
                for (int button : { IDCANCEL, IDOK }) {
                    automation::PushDialogResponder([&, button](HWND dialog) {
                        glimmora::test::DispatchQueued();
                        HWND list = ::GetDlgItem(dialog, IDC_INIT_CATEGORIES);
                        // Reads the dialog before changing it. Both openings have to show "|0", no
                        // keywords and row 1 unticked; after the first one was cancelled, this
                        // proves that its entries were thrown away.
                        seen.push_back(
                            automation::WindowText(::GetDlgItem(dialog, IDC_INIT_KEYWORDS)) + "|"
                            + std::to_string(RowChecked(list, 1)));
                        automation::SetText(::GetDlgItem(dialog, IDC_INIT_KEYWORDS), "paper; 2026");
                        CheckRow(list, 1);
                        HWND fields = ::GetDlgItem(dialog, IDC_INIT_FIELDS);
                        automation::SetText(::GetDlgItem(fields, CEditListView::kEditId), "Bergen");
                        if (button == IDOK)
                            Shot(dialog, "initial-values");
                        glimmora::test::DispatchQueued();
                        automation::Click(::GetDlgItem(dialog, button));
                    });
                    automation::Click(values);
                    glimmora::test::DispatchQueued();
                }
            }
            HWND next = GetDlgItem(sheet, ID_WIZNEXT);
            if (!::IsWindowVisible(next) || !::IsWindowEnabled(next))
                break;
            automation::Click(next);
        }
        automation::PushDialogResponder(
            [](HWND done) { automation::Click(GetDlgItem(done, IDOK)); });
        automation::Click(GetDlgItem(sheet, ID_WIZFINISH));
    });
    // Runs the whole wizard, scan included, before it returns, so what the responder noted is
    // complete and the hooks can be taken out right after it.
    EXPECT_TRUE(doc->OnCmdMsg(kCommandTwainBatch, CN_COMMAND, nullptr, nullptr));
    SetInitialValuesEditor(nullptr);
    SetMosaicAcquireWizardHooks(nullptr);
    EXPECT_TRUE(valuesShown) << "an album's destination page offers Set values...";
    EXPECT_TRUE(bookmarkShown);
    EXPECT_EQ(seen, (std::vector<std::string> { "|0", "|0" }));

    CPtrArray items;
    doc->GetAllItems(items);
    EXPECT_GE(items.GetSize(), 1);
    // Every scan is a file of its own in the album's folder, and an item of the album.
    std::set<std::string> scans = FilesIn(albumFolder);
    // The album's own file lies in the same folder as the scans and must not be counted as one.
    scans.erase("values.kda");
    EXPECT_EQ(scans.size(), static_cast<size_t>(items.GetSize()));
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        // GetAllItems's reference
        const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
        const std::string path = item->m_path.GetString();
        EXPECT_EQ(path.rfind(albumFolder + "/", 0), 0u) << path;
        EXPECT_EQ(scans.count(path.substr(path.rfind('/') + 1)), 1u) << path;
        EXPECT_EQ(item->m_fields.keywords, CString("paper; 2026"));
        EXPECT_EQ(item->m_fields.categoryIds.GetSize(), 1);
        // The size check above does not end the test when it fails, so the element is read only
        // when it exists.
        if (item->m_fields.categoryIds.GetSize() == 1)
            EXPECT_EQ(item->m_fields.categoryIds[0], 2u);
        EXPECT_GE(item->m_fields.customValues.GetSize(), 1);
        if (item->m_fields.customValues.GetSize() >= 1)
            EXPECT_EQ(item->m_fields.customValues[0], CString("Bergen"));
        EXPECT_EQ(item->m_bookmark, 1u);
    }
    doc->CloseContents();
}

} // namespace
