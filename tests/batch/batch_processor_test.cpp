// tests/batch/batch_processor_test.cpp
//
// Scripted runs of the processor: each row gives the items with the outcome a scripted step
// reports for them and the counts, summary and stages the run must show; a run stopped while
// a step works; a run without items; a multi-page item; and the same rows on several workers,
// whose log must read exactly as the one-worker run's.
#include "album/item_records.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/function_base.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch_test_util.h"
#include "core/path_functions.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/user.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace {

// State shared by one run and its test: the test fills outcomes and blockOn before the start, and
// the steps write the rest while the run goes on, perhaps from several workers, hence the atomics
// and the lock. The steps keep a bare pointer to it, so it must outlive the run.
struct Script {
    std::map<std::string, int> outcomes; // by file name; missing: 0
    std::atomic<int> everyImageCalls { 0 };
    std::atomic<int> allImagesCalls { 0 };
    std::atomic<int> resultCalls { 0 };
    // Set just before the blocked step starts to wait, so that RunScenario stops the run only when
    // a step is really at work.
    std::atomic<bool> working { false };
    std::string blockOn; // a file whose step waits for the stop
    std::mutex lock;
    std::vector<std::string> resultsSeen;
};

// Plays the per-image step: for each page it logs a line, names a result file and reports the
// outcome scripted for the item's file name.
class EveryImageStep : public CScenarioFunctionBase {
public:
    explicit EveryImageStep(Script* s)
        : CScenarioFunctionBase(16017)
        , m_script(s)
    {
    }
    HRESULT ProcessItem(CBatchItem* item, int page, CParamBag*, ProgressCallback callback,
        ProgressContext* context, CString* message, int* outcome) override
    {
        // Counted once per page, not per item: a three-page item adds 3.
        ++m_script->everyImageCalls;
        const std::string name = (LPCTSTR)GetFileName(item->GetSourcePath());
        CString line;
        line.Format("%s page %d\r\n", name.c_str(), page);
        *message += line;
        if (name == m_script->blockOn) {
            m_script->working = true;
            // The callback's -1 is the only way out of this loop, so a script with blockOn needs a
            // Stop from the test or the run would not end.
            while (callback(0, 0, context) != -1)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            *outcome = kOutcomeStopped;
            // Leaves before SetResultFile, so the blocked page has no result file.
            return S_OK;
        }
        CString result;
        result.Format("%s.%d.out", name.c_str(), page);
        // Set before the outcome is looked up, so an item scripted to fail names a result file
        // too. That lets ScriptedRuns show that the results stage passes over items by outcome,
        // not for want of a file.
        item->SetResultFile(result, 0, page);
        // find rather than operator[], which would insert missing names into a map that several
        // workers read at once.
        auto it = m_script->outcomes.find(name);
        *outcome = it == m_script->outcomes.end() ? 0 : it->second;
        // A scripted failure still returns S_OK, because it travels in outcome and not in the
        // return code.
        return S_OK;
    }

private:
    Script* m_script;
};

// Counts how often the all-images stage runs: once after a run that reaches its end, even one
// without items, and not at all after a fatal or stopped one.
class AllImagesStep : public CScenarioFunctionBase {
public:
    explicit AllImagesStep(Script* s)
        : CScenarioFunctionBase(16012)
        , m_script(s)
    {
    }
    HRESULT ProcessAll(CPtrArray*, CParamBag*, CStringArray*, ProgressCallback, ProgressContext*,
        CString* message, int*) override
    {
        ++m_script->allImagesCalls;
        *message += "all images\r\n";
        return S_OK;
    }

private:
    Script* m_script;
};

// Records the source path for each call of the results stage, in the order the calls come, so that
// two runs can be compared.
class ResultsStep : public CScenarioFunctionBase {
public:
    explicit ResultsStep(Script* s)
        : CScenarioFunctionBase(16013)
        , m_script(s)
    {
    }
    HRESULT ProcessItem(CBatchItem* item, int, CParamBag*, ProgressCallback, ProgressContext*,
        CString*, int*) override
    {
        ++m_script->resultCalls;
        std::lock_guard<std::mutex> guard(m_script->lock);
        m_script->resultsSeen.push_back((LPCTSTR)item->GetSourcePath());
        return S_OK;
    }

private:
    Script* m_script;
};

// Copies of the counts and the log text, which stay usable after the processor and the items are
// gone.
struct RunResult {
    DWORD processed = 0, errors = 0;
    int result = 0;
    std::string log;
};

// Runs the names and extra items through one step of each stage and gathers what the run reports.
// Names get the prefix "/src/"; extraItems go in as they are, for items that need a real file. All
// of them are handed to DeleteBatchItems at the end, so callers pass items made with new and do
// not touch them afterwards.
RunResult RunScenario(Script& script, const std::vector<std::string>& names, int workers,
    const std::vector<CBatchItem*>& extraItems = {})
{
    CScenario scenario;
    scenario.AddToEveryImage(new EveryImageStep(&script));
    scenario.AddToAllImages(new AllImagesStep(&script));
    scenario.AddToResults(new ResultsStep(&script));
    CPtrArray items;
    for (const auto& name : names)
        items.Add(new CBatchItem(("/src/" + name).c_str()));
    for (CBatchItem* item : extraItems)
        items.Add(item);
    CBatchProcessor processor;
    const std::string log = glimmora::test::HomePath("run.log");
    processor.SetLogToFile(TRUE, log.c_str());
    processor.SetParamBag(CParamBag::Create());
    processor.SetWorkerCount(workers);
    EXPECT_EQ(processor.Start(&items, &scenario), 0);
    // A blocked step ends only on a stop, so Wait alone would hang here. No Wait follows Stop: the
    // results are read straight away, which relies on Stop coming back only when the run has
    // ended.
    if (!script.blockOn.empty()) {
        EXPECT_TRUE(glimmora::test::WaitUntil([&] { return script.working.load(); }));
        processor.Stop();
    } else {
        processor.Wait();
    }
    RunResult r;
    CString logName;
    processor.GetResults(&r.processed, &r.errors, &logName, &r.result);
    EXPECT_EQ(CString(log.c_str()), logName);
    // Read into memory now, because the next run in the same test logs to the same path.
    r.log = glimmora::test::ReadFileBytes(log);
    processor.SetParamBag(nullptr);
    DeleteBatchItems(&items);
    return r;
}

// The log without its two time lines.
std::string Body(const std::string& log)
{
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // One past the newline, so each kept line keeps its ending; a last line without one runs
        // to the end of the log.
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(start, end - start);
        if (line.rfind("Started at: ", 0) != 0 && line.rfind("Finished at: ", 0) != 0)
            out += line;
        start = end;
    }
    return out;
}

// One scripted run and what it must show. Names absent from outcomes end with 0, and summaryTail
// must match the very end of the log, line break included.
struct Row {
    const char* what;
    std::vector<std::string> names;
    std::map<std::string, int> outcomes;
    DWORD processed, errors;
    int result;
    int allImagesCalls;
    const char* summaryTail;
};

const std::vector<Row>& Rows()
{
    // The outcome codes differ in what they count: 1000 is processed and an error, 4000 an error
    // only, 3000 neither. In the fatal row a ends with 0 and b with 2000, so two are processed
    // with one error, c is not reached and the result is -2.
    static const std::vector<Row> rows = {
        { "all succeed", { "a", "b", "c" }, {}, 3, 0, 0, 1, "errors: 0.\r\n" },
        { "one error", { "a", "b", "c" }, { { "b", 1000 } }, 3, 1, 1000 * 0, 1, "errors: 1.\r\n" },
        { "skipped is an error, not processed", { "a", "b" }, { { "a", 4000 } }, 1, 1, 0, 1,
            "errors: 1.\r\n" },
        { "fatal ends the run after the item", { "a", "b", "c" }, { { "b", 2000 } }, 2, 1, -2, 0,
            "errors: 1.\r\nFatal error - processing stopped.\r\n" },
        { "stopped outcome", { "a", "b", "c" }, { { "a", 3000 } }, 0, 0, 1, 0,
            "errors: 0.\r\nStopped by user.\r\n" },
        { "zero items", {}, {}, 0, 0, 0, 1, "Files processed 0, errors: 0.\r\n" },
    };
    return rows;
}

} // namespace

TEST(BatchProcessor, ScriptedRuns)
{
    for (const Row& row : Rows()) {
        Script script;
        script.outcomes = row.outcomes;
        RunResult r = RunScenario(script, row.names, 1);
        EXPECT_EQ(r.processed, row.processed) << row.what;
        EXPECT_EQ(r.errors, row.errors) << row.what;
        EXPECT_EQ(r.result, row.result) << row.what;
        EXPECT_EQ(script.allImagesCalls.load(), row.allImagesCalls) << row.what;
        EXPECT_NE(r.log.find("Started at: "), std::string::npos) << row.what;
        EXPECT_NE(r.log.find("Finished at: "), std::string::npos) << row.what;
        const std::string tail = row.summaryTail;
        // Without this check a log shorter than the tail would wrap the unsigned subtraction
        // below, and substr would throw.
        ASSERT_GE(r.log.size(), tail.size()) << row.what;
        EXPECT_EQ(r.log.substr(r.log.size() - tail.size()), tail) << row.what;
        // Items that ended with 0 give their result file to the "For results" stage.
        if (row.allImagesCalls) {
            // Being listed in outcomes counts as not succeeding, so rows must list only nonzero
            // outcomes. In "one error" b is listed, which leaves a and c, 2 calls.
            int succeeded = 0;
            for (const auto& name : row.names)
                succeeded += row.outcomes.count(name) ? 0 : 1;
            EXPECT_EQ(script.resultCalls.load(), succeeded) << row.what;
        }
    }
}

// The one-worker run is the reference. An error at f7 and a skipped item at f20 put both kinds of
// failure in the middle of the order that six workers must reproduce.
TEST(BatchProcessor, SeveralWorkersLogInItemOrder)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("f" + std::to_string(i));
    Script one;
    one.outcomes = { { "f7", 1000 }, { "f20", 4000 } };
    RunResult single = RunScenario(one, names, 1);
    Script many;
    many.outcomes = one.outcomes;
    RunResult parallel = RunScenario(many, names, 6);
    EXPECT_EQ(Body(parallel.log), Body(single.log));
    EXPECT_EQ(parallel.processed, single.processed);
    EXPECT_EQ(parallel.errors, single.errors);
    // Compares order as well as content: the 38 items that ended with 0, in the same sequence.
    EXPECT_EQ(many.resultsSeen, one.resultsSeen);
}

// With three workers other items may be under way or done when b blocks, so the processed count is
// not checked. The later stages must stay out even if a already has its result file.
TEST(BatchProcessor, StopWhileAStepWorks)
{
    for (int workers : { 1, 3 }) {
        Script script;
        script.blockOn = "b";
        RunResult r = RunScenario(script, { "a", "b", "c", "d" }, workers);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(script.allImagesCalls.load(), 0);
        EXPECT_EQ(script.resultCalls.load(), 0);
        const std::string tail = "Stopped by user.\r\n";
        EXPECT_EQ(r.log.substr(r.log.size() - tail.size()), tail) << workers;
    }
}

TEST(BatchProcessor, MultiPageItemGivesOneResultPerPage)
{
    const std::string tif = glimmora::test::HomePath("three.tif");
    for (int page = 0; page < 3; ++page) {
        KitBitmap* bitmap = nullptr;
        // p.tif is written anew each round in another colour, 0x102030, 0x204060, then 0x306090,
        // and its picture becomes the next page of three.tif.
        ASSERT_TRUE(batch_test::WritePicture(
            glimmora::test::HomePath("p.tif"), 8, 8, 0x102030u * (page + 1), KIT_FMT_TIF));
        KitBitmap b {};
        ASSERT_EQ(KitLoadBitmap(glimmora::test::HomePath("p.tif").c_str(), &b, 24, 0), KIT_SUCCESS);
        // The first save carries no append flag and starts the file; the next two add their pages
        // to it.
        ASSERT_EQ(
            KitSaveFile(tif.c_str(), &b, KIT_FMT_TIF, 24, 0, page ? KIT_SAVE_APPEND : 0, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&b);
        (void)bitmap;
    }
    auto* item = new CBatchItem(tif.c_str());
    item->SetItem(ComPtr<CImageItem>::Adopt(new CImageItem).Get()); // keeps its own reference
    Script script;
    RunResult r = RunScenario(script, {}, 1, { item });
    EXPECT_EQ(script.everyImageCalls.load(), 3);
    EXPECT_EQ(script.resultCalls.load(), 3);
    // Processed counts items, not pages: 1 here, though the step ran three times.
    EXPECT_EQ(r.processed, 1u);
    EXPECT_NE(r.log.find("three.tif page 2"), std::string::npos);
}

namespace {

struct Notification {
    int code;
    std::string text;
};
// Global because the window procedure has no other way to reach the test; cleared before the run.
std::vector<Notification> g_notifications;

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetBatchProcessNotificationMessage()) {
        const int code = static_cast<int>(wParam);
        // These codes carry a string pointer in lParam, the others a number. Both are stored as
        // text, copied at once so that the record does not depend on how long the pointer stays
        // valid.
        const bool text = code == 1 || code == 2 || code == 3 || code == 6;
        g_notifications.push_back(
            { code, text ? reinterpret_cast<LPCTSTR>(lParam) : std::to_string(lParam) });
        // The code -1 closes the run and ends the test's message loop.
        if (code == -1)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Sends a report of its own through the callback and names the source path plus ".out" as result,
// so "/src/a" must later show up as "/src/a.out".
class ReportingStep : public CScenarioFunctionBase {
public:
    ReportingStep()
        : CScenarioFunctionBase(16017)
    {
    }
    HRESULT ProcessItem(CBatchItem* item, int, CParamBag*, ProgressCallback callback,
        ProgressContext* context, CString*, int*) override
    {
        context->code = 2;
        context->text = "halfway";
        callback(0, 0, context);
        item->SetResultFile(item->GetSourcePath() + ".out", 0, 0);
        return S_OK;
    }
};

} // namespace

// The progress window hears the run in order: the item count, each item with the step being
// applied and the step's own report, then the result files, and the end.
TEST(BatchProcessor, ProgressWindowHearsTheRunInOrder)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = ProgressProc;
    wc.lpszClassName = "BatchProgressTest";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND window = CreateWindowEx(
        0, "BatchProgressTest", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_notifications.clear();

    CScenario scenario;
    scenario.AddToEveryImage(new ReportingStep);
    Script script;
    scenario.AddToResults(new ResultsStep(&script));
    CPtrArray items;
    items.Add(new CBatchItem("/src/a"));
    items.Add(new CBatchItem("/src/b"));
    CBatchProcessor processor;
    processor.SetLogToFile(FALSE, nullptr);
    processor.SetProgressWindow(window);
    ASSERT_EQ(processor.Start(&items, &scenario), 0);
    MSG msg;
    // Pumping comes before Wait, since the window belongs to this thread and its procedure runs
    // only while the thread takes messages.
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    processor.Wait();
    DeleteBatchItems(&items);
    DestroyWindow(window);

    // Pairs of code and text. The result files come only after both items are through: 4 with
    // their number, then a 3 for each.
    const std::vector<std::pair<int, std::string>> want = { { 0, "2" }, { 1, "/src/a" },
        { 6, "/src/a applying: Execute external command" }, { 2, "halfway" }, { 1, "/src/b" },
        { 6, "/src/b applying: Execute external command" }, { 2, "halfway" }, { 5, "0" },
        { 4, "2" }, { 3, "/src/a.out" }, { 3, "/src/b.out" }, { -1, "0" } };
    std::vector<std::pair<int, std::string>> got;
    for (const auto& n : g_notifications)
        got.emplace_back(n.code, n.text);
    EXPECT_EQ(got, want);
}
