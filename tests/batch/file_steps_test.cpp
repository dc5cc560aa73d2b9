// tests/batch/file_steps_test.cpp
//
// File operations in a temporary folder (renames that swap names through the postponed pass,
// copies with each existing-file rule, moves that keep the original until the copy is whole)
// and external commands run from an argument vector: a file name with spaces, quotes, ';' or
// "$(...)" reaches the program as one argument and nothing in it is ever run; a stop ends a
// long-running program.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch_test_util.h"
#include "core/file_functions.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using batch_test::BagHolder;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// What one ProcessAll call leaves behind. The results array is handed to the step, which adds the
// files that later stages should see: two after the rename test, none after a copy.
struct OpsRun {
    CString message;
    int outcome = 0;
    CStringArray results;
};

// Progress callback that ignores its arguments and answers 1 on every call, so a step polling it
// is never told to end early.
int NoStop(int, int, ProgressContext*)
{
    return 1;
}

// Runs one file-operations step over the whole list at once, since a rename may depend on what
// later items do. The tests pass operation 0 to copy, 1 to move and 2 to rename. The array holds
// bare pointers, so the caller still owns the items and deletes them after its checks.
OpsRun FileOps(DWORD operation, std::vector<CBatchItem*>& items, CParamBag* bag)
{
    batch_test::StepHolder<CFileOperationsFunction> f(kFuncFileOperations);
    f->operation = operation;
    CPtrArray array;
    for (CBatchItem* item : items)
        array.Add(item);
    ProgressContext context;
    OpsRun run;
    f->ProcessAll(&array, bag, &run.results, NoStop, &context, &run.message, &run.outcome);
    return run;
}

// With an empty target the item gets no result name, and the step builds the path from the bag's
// destination folder and the source's own file name. The caller deletes the item.
CBatchItem* Named(const std::string& source, const std::string& target)
{
    auto* item = new CBatchItem(source.c_str());
    if (!target.empty())
        item->SetResultFile(target.c_str(), 3, 0);
    return item;
}

} // namespace

TEST(FileOperations, RenamesSwapNamesThroughThePostponedPass)
{
    const std::string a = HomePath("a.jpg"), b = HomePath("b.jpg");
    WriteFileBytes(a, "AAA");
    WriteFileBytes(b, "BBB");
    // When the first item's turn comes, b.jpg still exists and holds BBB, so a.jpg cannot simply
    // take that name without losing data. Both contents survive only if a rename is put off until
    // the name is free.
    std::vector<CBatchItem*> items { Named(a, b), Named(b, a) };
    BagHolder holder;
    OpsRun run = FileOps(2, items, holder.bag);
    EXPECT_EQ(ReadFileBytes(a), "BBB");
    EXPECT_EQ(ReadFileBytes(b), "AAA");
    // Each item follows its file to the new name, so the item that began as a.jpg now reports
    // b.jpg.
    EXPECT_EQ(items[0]->GetCurrentFile(0), CString(b.c_str()));
    EXPECT_EQ(items[1]->GetCurrentFile(0), CString(a.c_str()));
    // Renamed files reach the "For results" stage, each once under its final name.
    ASSERT_EQ(run.results.GetSize(), 2);
    EXPECT_EQ(run.message.Find(" - error."), -1) << (LPCTSTR)run.message;
    for (CBatchItem* item : items)
        delete item;
    // Nothing else is left in the folder.
    CStringArray files;
    CollectFilesBelow(glimmora::test::TempHome().c_str(), files);
    int jpgs = 0;
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        jpgs += files[i].Find(".jpg") >= 0 ? 1 : 0;
    EXPECT_EQ(jpgs, 2);
}

TEST(FileOperations, CopyWithEachExistingFileRule)
{
    const std::string src = HomePath("in/photo.jpg");
    CreateFolderPath(nullptr, HomePath("in").c_str(), FALSE, FALSE);
    CreateFolderPath(nullptr, HomePath("out").c_str(), FALSE, FALSE);
    WriteFileBytes(src, "NEW");
    const std::string target = HomePath("out/photo.jpg");
    struct Row {
        DWORD existing;
        const char* targetAfter;
        bool warned;
        bool variant;
    };
    // Rule 0 leaves OLD in place and warns, rule 1 overwrites it with NEW, and rule 2 leaves OLD
    // and writes the copy beside it as photo001.jpg.
    const Row rows[]
        = { { 0, "OLD", true, false }, { 1, "NEW", false, false }, { 2, "OLD", false, true } };
    for (const Row& row : rows) {
        // Every row starts from the same folder: rule 1 turns the target into NEW, which would
        // spoil the OLD expected by rule 2. Removing a variant that isn't there fails harmlessly.
        WriteFileBytes(target, "OLD");
        remove(HomePath("out/photo001.jpg").c_str());
        BagHolder holder;
        holder.bag->PutString(kBagDestFolder, HomePath("out").c_str());
        holder.bag->PutDword(kBagOverwriteFile, row.existing);
        std::vector<CBatchItem*> items { Named(src, "") };
        OpsRun run = FileOps(0, items, holder.bag);
        EXPECT_EQ(ReadFileBytes(target), row.targetAfter) << row.existing;
        EXPECT_EQ(run.message.Find("already exists") >= 0, row.warned) << row.existing;
        EXPECT_EQ(IsExistingFile(HomePath("out/photo001.jpg").c_str()), row.variant ? TRUE : FALSE)
            << row.existing;
        EXPECT_EQ(ReadFileBytes(src), "NEW"); // a copy keeps its source
        EXPECT_EQ(run.results.GetSize(), 0); // copies do not reach the results stage
        delete items[0];
    }
}

TEST(FileOperations, AMoveThatCannotCopyKeepsTheOriginal)
{
    const std::string src = HomePath("keep.jpg");
    WriteFileBytes(src, "PRECIOUS");
    // The destination lies below a plain file: no copy can be made there.
    WriteFileBytes(HomePath("blocker"), "x");
    BagHolder holder;
    holder.bag->PutString(kBagDestFolder, HomePath("blocker/sub").c_str());
    // Overwriting is allowed, so the error expected below can come only from the unusable folder
    // and not from the existing-file rule.
    holder.bag->PutDword(kBagOverwriteFile, 1);
    std::vector<CBatchItem*> items { Named(src, "") };
    OpsRun run = FileOps(1, items, holder.bag);
    EXPECT_EQ(ReadFileBytes(src), "PRECIOUS");
    EXPECT_NE(run.message.Find(" - error."), -1);
    delete items[0];

    // The same source and bag with a usable folder: now the original must go, which shows that the
    // first move kept it because the copy failed.
    CreateFolderPath(nullptr, HomePath("moved").c_str(), FALSE, FALSE);
    holder.bag->PutString(kBagDestFolder, HomePath("moved").c_str());
    std::vector<CBatchItem*> again { Named(src, "") };
    run = FileOps(1, again, holder.bag);
    EXPECT_EQ(ReadFileBytes(HomePath("moved/keep.jpg")), "PRECIOUS");
    EXPECT_FALSE(IsExistingFile(src.c_str()));
    delete again[0];
}

TEST(ExternalCommand, AFileNameReachesTheProgramAsOneArgument)
{
    const char* const names[] = { "with space.jpg", "quo\"te's.jpg", "semi;colon.jpg",
        "$(touch pwned).jpg", "`touch pwned2`.jpg", "back\\slash.jpg" };
    CreateFolderPath(nullptr, HomePath("src").c_str(), FALSE, FALSE);
    CreateFolderPath(nullptr, HomePath("dst").c_str(), FALSE, FALSE);
    for (const char* name : names) {
        const std::string source = HomePath(std::string("src/") + name);
        // Each file contains its own name, so reading the copy back proves which source the
        // program was given.
        WriteFileBytes(source, name);
        batch_test::StepHolder<CExternalCommandFunction> f(kFuncExternalCommand);
        f->Prepare(nullptr, nullptr);
        // If the path were split at its space, cp would get more than two arguments and the copy
        // would not appear under the expected name.
        f->command = "/bin/cp %1 %2";
        BagHolder holder;
        holder.bag->PutString(kBagDestFolder, HomePath("dst").c_str());
        CBatchItem item(source.c_str());
        ProgressContext context;
        CString message;
        // Starting from -1 shows that the step itself reported 0.
        int outcome = -1;
        f->ProcessItem(&item, 0, holder.bag, NoStop, &context, &message, &outcome);
        EXPECT_EQ(outcome, 0) << name << (LPCTSTR)message;
        EXPECT_EQ(ReadFileBytes(HomePath(std::string("dst/") + name)), name);
        EXPECT_NE(message.Find("exited with code 0x00000000"), -1) << (LPCTSTR)message;
        EXPECT_EQ(item.GetCurrentFile(0), CString(HomePath(std::string("dst/") + name).c_str()));
    }
    // Had a shell expanded the names, touch would have left these files; the relative paths look
    // in the working directory, the others in the temporary home.
    EXPECT_FALSE(IsExistingFile("pwned"));
    EXPECT_FALSE(IsExistingFile(HomePath("pwned").c_str()));
    EXPECT_FALSE(IsExistingFile("pwned2"));
}

TEST(ExternalCommand, MarkersAreReplacedOnceAndOnlyInTheTemplate)
{
    batch_test::StepHolder<CExternalCommandFunction> f(kFuncExternalCommand);
    f->Prepare(nullptr, nullptr);
    // A marker inside a word is replaced, but the second %1 stays as text, as does the %2 that
    // arrives within the source path. Quotes group a word and are dropped, and %3 is the item
    // index plus one, so index 1 gives 2.
    f->command = "prog --in=%1 %1 -o \"%2\" -p %3";
    const auto args = f->BuildArguments("/a/%2 x.jpg", "/out/b.jpg", 1);
    const std::vector<std::string> want { "prog", "--in=/a/%2 x.jpg", "%1", "-o", "/out/b.jpg",
        "-p", "2" };
    EXPECT_EQ(args, want);
    f->command = "prog fixed";
    EXPECT_EQ(f->BuildArguments("/a", "/b", 0), (std::vector<std::string> { "prog", "fixed" }));
}

TEST(ExternalCommand, AStopEndsALongRunningProgram)
{
    CScenario scenario;
    IScenarioFunction* f = nullptr;
    ASSERT_EQ(CreateScenarioFunction(&f, kFuncExternalCommand), S_OK);
    static_cast<CExternalCommandFunction*>(f)->command = "/bin/sleep 60";
    scenario.AddToEveryImage(f);
    CPtrArray items;
    items.Add(new CBatchItem(HomePath("x.jpg").c_str()));
    CBatchProcessor processor;
    processor.SetLogToFile(FALSE, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(processor.Start(&items, &scenario), 0);
    // Gives the worker time to launch the program, so that the stop meets it running.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    processor.Stop();
    int result = 0;
    processor.GetResults(nullptr, nullptr, nullptr, &result);
    EXPECT_EQ(result, 1);
    // Waiting for sleep to finish would take 60 seconds; a limit of half that tells the two cases
    // apart and still tolerates a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    DeleteBatchItems(&items);
}

TEST(ExternalCommand, AProgramThatCannotStartFailsTheItem)
{
    batch_test::StepHolder<CExternalCommandFunction> f(kFuncExternalCommand);
    f->command = "/no/such/program %1";
    CBatchItem item(HomePath("x.jpg").c_str());
    ProgressContext context;
    CString message;
    // Starts at 0, the value a successful command reports, so the check fails if the step leaves
    // it untouched.
    int outcome = 0;
    f->ProcessItem(&item, 0, nullptr, NoStop, &context, &message, &outcome);
    EXPECT_EQ(outcome, kOutcomeError);
    EXPECT_NE(message.Find("Cannot start command '/no/such/program"), -1) << (LPCTSTR)message;
}
