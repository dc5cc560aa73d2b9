// tests/print/print_engine_test.cpp
//
// The print engine over the test spooler (page ranges, stopping, progress, every failure
// text) and the print job's start, dialog and printing to the PDF printer.
#include "print/print_job.h"

#include "tests/print/test_spooler.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

using glimmora::test::TestPrinterScope;

namespace {

// What one run on the test printer leaves behind, copied out so that it can be checked after the
// engine is gone.
struct Outcome {
    HRESULT hr;
    CString error;
    std::vector<int> progress; // page indexes reported
};

// Prints pages on the test printer; progress answers 0 at index stopAt (-1: never).
Outcome PrintOnTestPrinter(PrintPageList& pages, const PageRange& range, int stopAt = -1,
    bool abortCallback = false, bool abortSaysStop = false)
{
    // The engine is given pointers to the settings, pages and range, so all three are kept alive
    // until Print has returned.
    PrinterSettings settings = glimmora::test::TestPrinterSettings();
    ComPtr<IPrintEngine> engine;
    EXPECT_EQ(CreatePrintEngine(engine.GetAddressOf()), S_OK);
    engine->SetPrinterSettings(&settings);
    engine->SetPages(&pages);
    engine->SetPageRange(&range);
    // The lambdas below capture nothing, so what they read and record travels through their void*
    // argument. Both get the same Data.
    struct Data {
        Outcome run;
        int stopAt;
        bool stop;
    } data { {}, stopAt, abortSaysStop };
    PrintProgressCallback progress = [](IPrintEngine*, void* d, int page, int count) -> BOOL {
        auto* data = static_cast<Data*>(d);
        data->run.progress.push_back(page);
        // The page is an index from 0, so it has to stay below the count.
        EXPECT_GT(count, page);
        return page != data->stopAt;
    };
    PrintAbortCallback abort
        = [](IPrintEngine*, void* d, int) -> BOOL { return !static_cast<Data*>(d)->stop; };
    // Without abortCallback the engine gets a null abort procedure, so most tests also show that
    // it can print without one.
    data.run.hr = engine->Print(abortCallback ? abort : nullptr, &data, progress, &data, nullptr);
    data.run.error = engine->GetErrorText();
    return data.run;
}

} // namespace

TEST(PrintEngine, PrintsOnlyThePagesOfTheRange)
{
    TestPrinterScope scope;
    PrintPageList pages;
    glimmora::test::AddTestPages(pages, 5);
    // Of the five pages only those with indexes 1 and 2 are printed. Progress reports the index in
    // the whole list, not a position within the range, which would have given 0 and 1.
    const Outcome run = PrintOnTestPrinter(pages, PageRange { 1, 2, 3 });
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.progress, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(scope.spooler.Count("Page"), 2);
    EXPECT_EQ(scope.spooler.Count("EndDoc"), 1);
}

TEST(PrintEngine, AnEmptyListPrintsAnEmptyDocument)
{
    TestPrinterScope scope;
    PrintPageList pages;
    const Outcome run = PrintOnTestPrinter(pages, PageRange {});
    EXPECT_EQ(run.hr, S_OK);
    // The document is opened and closed even though no page comes between, and the result is a
    // success without a message.
    EXPECT_EQ(scope.spooler.calls, (std::vector<std::string> { "StartDoc", "EndDoc" }));
    EXPECT_TRUE(run.error.IsEmpty());
}

TEST(PrintEngine, StoppingEndsWithAbortDocAndNoMessage)
{
    // Each way of stopping gets its own scope, so the spooler's counts belong to one run.
    for (bool byAbortProc : { false, true }) {
        TestPrinterScope scope;
        PrintPageList pages;
        glimmora::test::AddTestPages(pages, 3);
        // Either the abort procedure answers FALSE while progress would go on, or there is no
        // abort procedure and progress answers 0 at the first page. Both take effect before a page
        // is printed, and both return S_OK because a stop is not a failure.
        const Outcome run = byAbortProc ? PrintOnTestPrinter(pages, PageRange {}, -1, true, true)
                                        : PrintOnTestPrinter(pages, PageRange {}, 0);
        EXPECT_EQ(run.hr, S_OK) << byAbortProc;
        EXPECT_TRUE(run.error.IsEmpty()) << byAbortProc;
        EXPECT_EQ(scope.spooler.Count("Page"), 0) << byAbortProc;
        EXPECT_EQ(scope.spooler.Count("AbortDoc"), 1) << byAbortProc;
        EXPECT_EQ(scope.spooler.Count("EndDoc"), 0) << byAbortProc;
    }
    // An abort procedure that lets the job go on changes nothing.
    TestPrinterScope scope;
    PrintPageList pages;
    glimmora::test::AddTestPages(pages, 2);
    EXPECT_EQ(PrintOnTestPrinter(pages, PageRange {}, -1, true, false).hr, S_OK);
    EXPECT_EQ(scope.spooler.Count("Page"), 2);
}

// Each row makes one spooler call fail with one code and checks the text, the result and how far
// the printing got.
TEST(PrintEngine, SpoolerFailuresGiveTheirMessages)
{
    struct Case {
        const char* call;
        int code;
        const char* message; // empty: no failure reported
    };
    // The rows with an empty message are failures the user already knows about. SP_USERABORT and
    // SP_APPABORT are cancellations. A code without the SP_NOTREPORTED bit means the spooler has
    // told the user itself, so the same SP_OUTOFDISK gives a text with the bit set and none with
    // it cleared.
    const Case cases[] = {
        { "StartDoc", SP_ERROR, "Printer error while starting document." },
        { "StartPage", SP_ERROR, "Printer error while starting page." },
        { "EndPage", SP_OUTOFDISK, "Not enough disk space is currently available for spooling." },
        { "EndPage", SP_OUTOFMEMORY, "Not enough memory is available for spooling." },
        { "EndPage", SP_ERROR, "An error was occurred while printing." },
        { "EndPage", SP_OUTOFDISK & ~SP_NOTREPORTED, "" },
        { "EndPage", SP_USERABORT, "" },
        { "EndPage", SP_APPABORT, "" },
        { "EndDoc", SP_ERROR, "An error was occurred while printing." },
        { "EndDoc", SP_OUTOFDISK, "Not enough disk space is currently available for spooling." },
    };
    for (const auto& c : cases) {
        TestPrinterScope scope;
        scope.spooler.failCall = c.call;
        scope.spooler.failCode = c.code;
        // The first page gets through and the second one fails. With three pages in the list, a
        // count of one printed page also shows that the third is not tried after the failure.
        scope.spooler.failAtPage = 1;
        PrintPageList pages;
        glimmora::test::AddTestPages(pages, 3);
        const Outcome run = PrintOnTestPrinter(pages, PageRange {});
        EXPECT_STREQ(run.error, c.message) << c.call << " " << c.code;
        // The text and the result go together: E_FAIL comes with a message, S_OK with an empty
        // one.
        EXPECT_EQ(run.hr, *c.message ? E_FAIL : S_OK) << c.call << " " << c.code;
        if (std::string(c.call) == "StartDoc")
            EXPECT_TRUE(run.progress.empty()) << "no page is tried";
        else if (std::string(c.call) != "EndDoc")
            EXPECT_EQ(scope.spooler.Count("Page"), 1) << c.call << ": the page before it printed";
    }
}

TEST(PrintEngine, APrinterThatCannotBeOpenedIsNamed)
{
    PrinterSettings settings;
    settings.ResetToDefault("Gone Printer");
    PrintPageList pages;
    ComPtr<IPrintEngine> engine;
    ASSERT_EQ(CreatePrintEngine(engine.GetAddressOf()), S_OK);
    // Null settings and null pages are refused at once with E_INVALIDARG, before Print is called.
    EXPECT_EQ(engine->SetPrinterSettings(nullptr), E_INVALIDARG);
    EXPECT_EQ(engine->SetPages(nullptr), E_INVALIDARG);
    engine->SetPrinterSettings(&settings);
    engine->SetPages(&pages);
    // All callbacks are null here. The failure comes from opening the printer, and its text is
    // read from the engine afterwards.
    EXPECT_EQ(engine->Print(nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_STREQ(engine->GetErrorText(),
        "Current printer is unavailable.\r\nReinstall this printer or choose another one.\r\n"
        "Device: Gone Printer\r\nNT detected: yes\r\nError 1801");
    void* other = nullptr;
    // The engine hands out no interface through QueryInterface, not even IUnknown, so callers have
    // to keep the pointer that CreatePrintEngine gave them.
    EXPECT_EQ(engine->QueryInterface(IID_IUnknown, &other), E_NOTIMPL);
}

TEST(PrintJob, StartRunsTheDialogOnceAndSavesTheSettings)
{
    EXPECT_EQ(CreatePrintJob(nullptr), E_INVALIDARG);
    struct Case {
        DWORD result;
        HRESULT hr;
        int saves;
    };
    // Dialog result 2 with S_OK saves the settings and ends without pages. Result 1 goes on to lay
    // out and print, as the next test shows, but here it comes with E_ABORT, which Start passes on
    // without saving.
    const Case cases[] = { { 2, S_OK, 1 }, { 1, E_ABORT, 0 } };
    for (const auto& c : cases) {
        ComPtr<IPrintJob> job;
        ASSERT_EQ(CreatePrintJob(job.GetAddressOf()), S_OK);
        int saves = 0;
        const auto source = ComPtr<IPrintSource>::Adopt(
            glimmora::test::CreateTestSource(2, c.result, c.hr, &saves));
        // A refused null source does not use up the job's one start: the call after it still runs
        // the dialog. That call does use it up, even when the dialog is aborted.
        EXPECT_EQ(job->Start(nullptr, nullptr, nullptr), E_INVALIDARG);
        EXPECT_EQ(job->Start(nullptr, source.Get(), nullptr), c.hr);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(job->GetPages(), nullptr) << "nothing was laid out";
        EXPECT_EQ(job->Start(nullptr, source.Get(), nullptr), E_FAIL) << "a job starts once";
        BYTE stopped = 0;
        EXPECT_EQ(job->Stop(&stopped), E_NOTIMPL);
        // The first Stop sets the flag to 1 although it returns E_NOTIMPL, so the result alone
        // doesn't tell whether the flag was written. A second Stop gives E_FAIL.
        EXPECT_EQ(stopped, 1);
        EXPECT_EQ(job->Stop(&stopped), E_FAIL);
        EXPECT_EQ(job->Run(), E_NOTIMPL);
    }
}

TEST(PrintJob, PrintingToThePdfPrinterGivesADocumentOfTheLaidOutPages)
{
    if (!glimmora::test::HaveTool("pdfinfo"))
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    // The job's printer: the PDF printer, stored as the one to use.
    PrinterList list;
    list.Enumerate();
    PrinterSettings chosen;
    ASSERT_TRUE(chosen.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
    // The job is handed no printer. It finds this one in the stored settings, so they are saved
    // before the job is made.
    chosen.Save(nullptr);

    ComPtr<IPrintJob> job;
    ASSERT_EQ(CreatePrintJob(job.GetAddressOf()), S_OK);
    const auto source
        = ComPtr<IPrintSource>::Adopt(glimmora::test::CreateTestSource(3, 1, S_OK, nullptr));
    const std::string out = glimmora::test::HomePath("job.pdf");
    // The output path reaches the job through its source.
    source->SetPrintToFile(out.c_str());
    ASSERT_EQ(job->Start(nullptr, source.Get(), nullptr), S_OK);
    ASSERT_NE(job->GetPages(), nullptr);
    // Start has done the layout and the printing by the time it returns, so the pages and the file
    // can be checked right away.
    EXPECT_EQ(job->GetPages()->GetCount(), 3);
    EXPECT_STREQ(job->PrinterSettingsPtr()->m_deviceName, glimmora::spool::kPdfPrinterName);
    std::string info;
    ASSERT_EQ(glimmora::test::RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), "3");
    // PDF points are 1/72 inch: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_EQ(glimmora::test::ToolField(info, "Page size"), "612 x 792 pts (letter)");
}
