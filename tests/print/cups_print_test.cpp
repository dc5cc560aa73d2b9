// tests/print/cups_print_test.cpp
//
// A thumbnail sheet printed through the print dialogs to a CUPS queue of the test's own cupsd
// (tests/support/cups_test_server.h): what the dialogs chose (copies, landscape, the header's text)
// is what the queue received, read back with poppler's tools and from the server's record of the
// job; a queue that refuses jobs, or one removed while a job prints, gets the printer's error
// message and nothing of the job is left behind. Skipped, saying why, where cupsd or poppler is missing.
#include "core/settings.h"
#include "platform/display/surface.h"
#include "platform/spool/spool.h"
#include "platform/win32/user/automation.h"
#include "print/print_dialogs.h"
#include "print/print_sources.h"
#include "print/printer_settings.h"
#include "resources/corvan/print_dialogs.h"
#include "tests/print/layout_fixtures.h"
#include "tests/support/cups_test_server.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <thread>
#include <sys/stat.h>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::RunTool;
using glimmora::test::ToolField;

namespace {

const char* const kQueue = "GlimmoraAlbum";

HWND Item(HWND dialog, int id)
{
    return ::GetDlgItem(dialog, id);
}

// A dialog run over another window is answered through its buttons' notices (its owner is
// disabled while it runs, and automation's clicks go only to windows that take input).
void Press(HWND dialog, int id)
{
    ::SendMessage(
        dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}
void Tick(HWND dialog, int id)
{
    ::SendMessage(Item(dialog, id), BM_SETCHECK, BST_CHECKED, 0);
    Press(dialog, id);
}
// Types into an edit and leaves it, as a person tabbing on.
void TypeAndLeave(HWND dialog, int id, const char* text)
{
    automation::SetText(Item(dialog, id), text);
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
        reinterpret_cast<LPARAM>(Item(dialog, id)));
}

// The spooler's temporary job files left in the runtime folder.
int LeftoverJobFiles()
{
    int n = 0;
    if (DIR* dir = opendir((glimmora::test::TempHome() + "/run").c_str())) {
        while (dirent* e = readdir(dir))
            n += std::string(e->d_name).rfind("print-job-", 0) == 0;
        closedir(dir);
    }
    return n;
}

class CupsPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!server.Start(&why))
            GTEST_SKIP() << why;
        std::string said;
        if (!server.AddFileQueue(kQueue, "album.pdf", &said))
            GTEST_SKIP() << "cupsd did not take a queue: " << said;
        setenv("CUPS_SERVER", server.Socket().c_str(), 1);
        glimmora::spool::RefreshPrinters();
        InstallPrintDialogs();
        // The queue is the printer the print dialogs start with.
        PrinterList list;
        list.Enumerate();
        PrinterSettings printer;
        ASSERT_TRUE(printer.SelectPrinter(&list, kQueue));
        printer.SetResolution(150, 150);
        printer.Save(nullptr);
    }
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        unsetenv("CUPS_SERVER");
        glimmora::spool::RefreshPrinters();
        server.Stop();
    }

    // Photos on thumbnail sheets, through the print dialog as the responders answer.
    void PrintThumbnails(int count = 4)
    {
        glimmora::test::PhotoSet photos(count, 80, 60);
        const CPrintItemArray items = photos.Items();
        ComPtr<IPrintJob> job;
        ASSERT_GE(StartPrintThumbnailsJob(
                      nullptr, &items, nullptr, nullptr, 0, "Harbour", job.GetAddressOf()),
            0);
        ASSERT_NE(job.Get(), nullptr);
        job->Run();
    }

    glimmora::test::CupsTestServer server;
};

TEST_F(CupsPrintTest, TheQueueGetsTheCopiesOrientationAndHeaderTheDialogsChose)
{
    if (!glimmora::test::HaveTool("pdfinfo") || !glimmora::test::HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) is not installed";
    std::string printerShown;
    automation::PushDialogResponder([&](HWND dialog) {
        printerShown = automation::WindowText(Item(dialog, IDC_PRN_PRINTERS));
        automation::Select(Item(dialog, IDC_PRN_COLUMNS), 2);
        automation::Select(Item(dialog, IDC_PRN_ROWS), 2);
        TypeAndLeave(dialog, IDC_PRN_COPIES, "2");
        Tick(dialog, IDC_PRN_HEADER);
        Press(dialog, IDC_PRN_EDIT_HEADER);
        Press(dialog, IDC_PRN_SETUP);
        Press(dialog, IDOK);
    });
    automation::PushDialogResponder([](HWND editor) {
        automation::SetText(Item(editor, IDC_HF_CENTER), "Harbour walk");
        Press(editor, IDOK);
    });
    automation::PushDialogResponder([](HWND setup) {
        Tick(setup, IDC_PRN_LANDSCAPE);
        Press(setup, IDOK);
    });

    PrintThumbnails();

    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(printerShown, kQueue);
    const std::string out = server.WaitForOutput(kQueue, "album.pdf");
    ASSERT_FALSE(out.empty()) << "the queue wrote nothing; cupsd said:\n" << server.ErrorLog();
    EXPECT_EQ(server.JobInteger(1, "copies"), 2);
    std::string info;
    ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(ToolField(info, "Pages"), "1");
    // Landscape A4, the queue's paper: 842 x 595 points.
    EXPECT_NE(ToolField(info, "Page size").find("841.89 x 595.276"), std::string::npos) << info;

    // Read back at 72 dpi: the header's text stands in the middle of the top band.
    const std::string png = HomePath("harbour");
    ASSERT_EQ(RunTool({ "pdftoppm", "-r", "72", "-png", "-singlefile", out, png }), 0);
    auto page = glimmora::display::LoadPng(png + ".png");
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->Width(), page->Height());
    const int middle = page->Width() / 2;
    int headerInk = 0;
    for (int y = 0; y < 72; ++y)
        for (int x = middle - 80; x < middle + 80; ++x) {
            const std::uint32_t p = page->Row(y)[x] & 0xFFFFFF;
            headerInk += ((p >> 16) & 0xFF) < 160 && ((p >> 8) & 0xFF) < 160 && (p & 0xFF) < 160;
        }
    EXPECT_GT(headerInk, 20);
    EXPECT_STREQ(ReadSettingString("PrintMosaic", "HeaderCenter", "").GetString(), "Harbour walk");
    EXPECT_EQ(LeftoverJobFiles(), 0);
}

TEST_F(CupsPrintTest, AQueueThatRefusesJobsIsToldAndLeavesNothing)
{
    ASSERT_TRUE(server.RejectJobs(kQueue));
    automation::PushDialogResponder([](HWND dialog) { Press(dialog, IDOK); });
    std::string message, caption;
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        message = box.text;
        caption = box.caption;
        return IDOK;
    });

    PrintThumbnails();

    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(message, "Printer error while starting document.");
    EXPECT_EQ(caption, "Glimmora");
    EXPECT_EQ(LeftoverJobFiles(), 0);
    struct stat st;
    EXPECT_NE(stat((server.Folder() + "/out/album.pdf").c_str(), &st), 0);
    std::string jobs;
    RunTool({ "lpstat", "-h", server.Socket(), "-W", "all", "-o", kQueue }, &jobs);
    EXPECT_EQ(jobs, "") << "no job reached the queue";
}

TEST_F(CupsPrintTest, AQueueRemovedWhileTheJobPrintsIsToldAndLeavesNothing)
{
    automation::PushDialogResponder([](HWND dialog) {
        // One thumbnail a sheet: a job of several pages.
        automation::Select(Item(dialog, IDC_PRN_ROWS), 0);
        automation::Select(Item(dialog, IDC_PRN_COLUMNS), 0);
        Press(dialog, IDOK);
    });
    // Once the pages are printing, the person presses Cancel; while the job waits on the
    // question, the queue goes (as an administrator would remove it) and the person says No,
    // so the job goes on to a queue that is no longer there.
    std::thread person([] {
        HWND progress = nullptr;
        glimmora::test::WaitUntil([&] {
            progress = automation::FindWindowByTitle("Glimmora printing...");
            return progress && automation::WindowText(Item(progress, IDC_PRN_PROGRESS_TEXT))
                                       .rfind("Printing page", 0)
                == 0;
        });
        if (progress)
            ::PostMessage(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(Item(progress, IDCANCEL)));
    });
    bool removed = false;
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord&) {
        removed = server.RemoveQueue(kQueue);
        return IDNO;
    });
    std::string message;
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        message = box.text;
        return IDOK;
    });

    PrintThumbnails(8);
    person.join();

    ASSERT_TRUE(removed) << server.ErrorLog();
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(message, "An error was occurred while printing.");
    EXPECT_EQ(LeftoverJobFiles(), 0);
    struct stat st;
    EXPECT_NE(stat((server.Folder() + "/out/album.pdf").c_str(), &st), 0);
}

} // namespace
