// tests/print/contact_sheet_command_test.cpp
//
// The way in to contact sheets: the thumbnail window's "Contact Sheet" command of its Batch
// Scenarios menu walks the batch wizard through the contact sheet's pages over a folder of
// photos that fills more than two sheets, and the sheets are written and printed into a PDF.
#include "batch/batch_commands.h"
#include "batch/batch_services.h"
#include "core/file_functions.h"
#include "core/frame/ui_threads.h"
#include "core/settings.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_batch.h"
#include "mosaic/mosaic_windows.h"
#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit_file.h"
#include "platform/spool/spool.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "print/contact_sheet_function.h"
#include "print/printer_settings.h"
#include "resources/corvan/batch_dialogs.h"
#include "resources/corvan/contact_sheet_dialogs.h"
#include "tests/core/master_test_support.h"
#include "tests/support/pump_until.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using glimmora::test::FilesIn;
using glimmora::test::HomePath;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

HWND Control(HWND under, int id)
{
    return automation::FindWindowByControlId(under, id);
}

void Tick(HWND under, int id, bool on)
{
    HWND button = Control(under, id);
    ::SendMessage(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessage(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(button));
}

// The grid: the view of the frame's first pane (splitters hold it under the same id).
HWND FirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

void ClickAndRun(HWND button)
{
    ASSERT_TRUE(automation::Click(button)) << automation::WindowText(button);
    glimmora::test::DispatchQueued();
}

// Next through the wizard, act on each page, Finish on the last.
void WalkToFinish(HWND sheet, const std::function<void(HWND page)>& act)
{
    for (int guard = 0; guard < 20; ++guard) {
        HWND page = CurrentPage(sheet);
        act(page);
        HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
        if (automation::IsVisible(finish) && automation::IsEnabled(finish)) {
            ClickAndRun(finish);
            return;
        }
        ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
    }
    ADD_FAILURE() << "the wizard never offered Finish";
}

// The batch commands, their settings and the contact sheet step, as the start installs them.
void InstallContactSheetCommand()
{
    automation::ClearDialogResponders();
    InstallBatchCommands();
    LoadBatchSettings();
    LoadImageFileSettings();
    RegisterMosaicWindowKinds();
    RegisterContactSheetFunction();
}

// A thumbnail window on the folder, once it lists its photos; null when it never does.
HWND OpenPhotosWindow(
    glimmora::test::MasterOnTestThread& app, const std::string& folder, int photos)
{
    StartMosaicWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == 1; }, 120000))
        return nullptr;
    app.Barrier();
    const HWND frame = app.Frames().back();
    const bool listed = app.PumpUntil(
        [&] { return ::SendMessage(FirstPane(frame), LVM_GETITEMCOUNT, 0, 0) == photos; }, 120000);
    return listed ? frame : nullptr;
}

TEST(ContactSheetCommand, PhotosOfSeveralSheetsThroughThePagesBecomeAPdfOfSheets)
{
    if (!glimmora::test::HaveTool("pdfinfo"))
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    InstallContactSheetCommand();
    // The sheets print to the PDF printer into a file.
    PrinterList list;
    list.Enumerate();
    PrinterSettings printer;
    ASSERT_TRUE(printer.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
    printer.SetResolution(100, 100);
    printer.Save(nullptr);
    const std::string pdf = HomePath("sheets.pdf");
    WriteSettingDword("PrintImages_ContactSheet", "PrintToFile", 1);
    WriteSettingString("PrintImages_ContactSheet", "PrintToFileName", pdf.c_str());

    // Three by three a sheet: two full sheets and a last one part filled, so that the run
    // goes on from sheet to sheet and ends one that is not full.
    constexpr int kColumns = 3, kRows = 3, kPhotos = 2 * kColumns * kRows + 4, kSheets = 3;
    const std::string folder = HomePath("Photos"), sheets = HomePath("Sheets");
    fs::create_directories(folder);
    fs::create_directories(sheets);
    for (int i = 0; i < kPhotos; ++i) {
        KitBitmapPtr b = NewBitmap(48, 36, 24, RGB((i * 37) % 256, (i * 91) % 256, 120), nullptr);
        char name[32];
        std::snprintf(name, sizeof name, "/photo %03d.jpg", i);
        ASSERT_EQ(KitSaveFile((folder + name).c_str(), b.Get(), KIT_FMT_JFIF, 24, 0, 0, nullptr),
            KIT_SUCCESS);
    }
    {
        glimmora::test::MasterOnTestThread app;
        const HWND frame = OpenPhotosWindow(app, folder, kPhotos);
        ASSERT_NE(frame, nullptr);

        std::vector<std::string> titles;
        std::atomic<bool> done { false };
        std::string processed;
        automation::PushDialogResponder([&](HWND sheet) {
            automation::PushDialogResponder([](HWND) {}); // the progress, left to the run
            automation::PushDialogResponder([&](HWND result) {
                processed = automation::WindowText(GetDlgItem(result, IDC_RESULT_PROCESSED));
                ClickAndRun(GetDlgItem(result, IDOK));
                done = true;
            });
            WalkToFinish(sheet, [&](HWND page) {
                titles.push_back(automation::WindowText(sheet));
                if (HWND dest = Control(page, IDC_CS_DEST_FOLDER)) {
                    automation::SetText(dest, sheets);
                    automation::SetText(Control(page, IDC_CS_PREFIX), "sheet");
                }
                if (Control(page, IDC_CS_COLUMNS)) {
                    automation::SetText(Control(page, IDC_CS_COLUMNS), std::to_string(kColumns));
                    automation::SetText(Control(page, IDC_CS_ROWS), std::to_string(kRows));
                }
                if (Control(page, IDC_CS_PRINT_SHEETS)) {
                    Tick(page, IDC_CS_SHOW_FIRST, false);
                    Tick(page, IDC_CS_OPEN_MAP, false);
                    Tick(page, IDC_CS_PRINT_SHEETS, true);
                }
            });
        });
        // "Contact Sheet" of the window's Batch menu.
        ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_CONTACT_SHEET));
        ASSERT_TRUE(app.PumpUntil([&] { return done.load(); }, 600000));
        EXPECT_EQ(automation::ClearDialogResponders(), 0u);
        ASSERT_GE(titles.size(), 7u);
        EXPECT_EQ(titles[1], "Contact Sheet - Output");
        EXPECT_EQ(titles.back(), "Contact Sheet - Post process action");
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    SetMosaicBatchHooks(nullptr);

    // A sheet file for each sheet, and each sheet a page of the PDF.
    int sheetFiles = 0;
    for (const std::string& name : FilesIn(sheets))
        sheetFiles += name.rfind("sheet", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sheetFiles, kSheets);
    std::string info;
    ASSERT_EQ(glimmora::test::RunTool({ "pdfinfo", pdf }, &info), 0) << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), std::to_string(kSheets));
}

TEST(ContactSheetCommand, TheFirstSheetOpensAfterTheResultAndTheMapLeadsToThePhotos)
{
    // A desktop without any application for web pages: the map cannot be opened.
    const std::string desktop = HomePath("desktop");
    fs::create_directories(desktop + "/data");
    fs::create_directories(desktop + "/config");
    ::setenv("XDG_DATA_HOME", (desktop + "/data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (desktop + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (desktop + "/config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (desktop + "/config").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    InstallContactSheetCommand();

    constexpr int kPhotos = 3;
    const std::string folder = HomePath("Photos/Mine"), sheets = HomePath("contact");
    fs::create_directories(folder);
    for (int i = 0; i < kPhotos; ++i) {
        KitBitmapPtr b = NewBitmap(48, 36, 24, RGB(40 * i, 200, 120), nullptr);
        const std::string name = folder + "/p" + std::to_string(i + 1) + ".jpg";
        ASSERT_EQ(KitSaveFile(name.c_str(), b.Get(), KIT_FMT_JFIF, 24, 0, 0, nullptr), KIT_SUCCESS);
    }
    {
        glimmora::test::MasterOnTestThread app;
        const HWND frame = OpenPhotosWindow(app, folder, kPhotos);
        ASSERT_NE(frame, nullptr);

        std::atomic<bool> boxShown { false }, openedUnderBox { false }, done { false };
        std::string note;
        automation::PushDialogResponder([&](HWND sheet) {
            automation::PushDialogResponder([](HWND) {}); // the progress, left to the run
            automation::PushDialogResponder([&](HWND result) {
                note = automation::WindowText(GetDlgItem(result, IDC_RESULT_MESSAGE));
                boxShown = true;
                // A window that opens while the box is up is seen within this bound.
                glimmora::test::WaitUntil(
                    [&] { return openedUnderBox.load(); }, std::chrono::seconds(5));
                ClickAndRun(GetDlgItem(result, IDOK));
                done = true;
            });
            WalkToFinish(sheet, [&](HWND page) {
                if (HWND dest = Control(page, IDC_CS_DEST_FOLDER)) {
                    automation::SetText(dest, sheets);
                    automation::SetText(Control(page, IDC_CS_PREFIX), "sheet");
                    Tick(page, IDC_CS_IMAGE_MAP, true);
                    automation::SetText(Control(page, IDC_CS_MAP_NAME), "map.htm");
                }
                if (Control(page, IDC_CS_PRINT_SHEETS)) {
                    Tick(page, IDC_CS_SHOW_FIRST, true);
                    Tick(page, IDC_CS_OPEN_MAP, true);
                    Tick(page, IDC_CS_PRINT_SHEETS, false);
                }
            });
        });
        ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_CONTACT_SHEET));
        ASSERT_TRUE(app.PumpUntil(
            [&] {
                if (boxShown && !done && app.Frames().size() > 1)
                    openedUnderBox = true;
                return done.load();
            },
            600000));
        EXPECT_EQ(automation::ClearDialogResponders(), 0u);
        EXPECT_FALSE(openedUnderBox.load()) << "the sheet's window covered the result box";
        // Once the person has seen the result, the first sheet opens.
        EXPECT_TRUE(app.PumpUntil([&] { return app.Frames().size() == 2; }, 120000));
        // The map could not be opened, and the box said why and where it is.
        EXPECT_NE(note.find("could not be opened"), std::string::npos) << note;
        EXPECT_NE(note.find(sheets + "/map1.htm"), std::string::npos) << note;
        EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    }
    SetMosaicBatchHooks(nullptr);

    // Every area of the map leads from the sheet's folder to its photo.
    const std::string map = glimmora::test::ReadFileBytes(sheets + "/map1.htm");
    size_t links = 0;
    for (size_t at = 0; (at = map.find("href=\"", at)) != std::string::npos; ++links) {
        at += 6;
        const std::string href = map.substr(at, map.find('"', at) - at);
        EXPECT_EQ(href.rfind("../Photos/Mine/p", 0), 0u) << href;
        EXPECT_TRUE(fs::exists(sheets + "/" + href)) << href;
    }
    EXPECT_EQ(links, static_cast<size_t>(kPhotos));
}

} // namespace
