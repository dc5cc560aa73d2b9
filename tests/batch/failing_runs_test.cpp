// tests/batch/failing_runs_test.cpp
//
// Runs that meet a world that lets them down: a destination whose disk is full or whose file
// system is read-only (played by the OS call table, for the destination folder alone, so the
// log beside it is still written), and a source file deleted while the run goes on. Each file
// gets its line in the log saying what became of it, and a good older file in the destination
// is never replaced by a half-written one.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/builtin_functions.h"
#include "batch/function_base.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch_test_util.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using glimmora::test::HomePath;

namespace {

// A step that deletes a later item's source while the run is on its way.
class DeleteSourceStep : public CScenarioFunctionBase {
public:
    DeleteSourceStep(std::string when, std::string victim)
        : CScenarioFunctionBase(kFuncExternalCommand)
        , m_when(std::move(when))
        , m_victim(std::move(victim))
    {
    }
    HRESULT ProcessItem(CBatchItem* item, int, CParamBag*, ProgressCallback, ProgressContext*,
        CString*, int*) override
    {
        if (std::string(item->GetSourcePath()) == m_when)
            std::filesystem::remove(m_victim);
        return S_OK;
    }

private:
    std::string m_when, m_victim;
};

struct RunOutcome {
    DWORD processed = 0, errors = 0;
    std::string log;
};

// Save format (PNG) into dest over the sources, after the steps given; one worker, so the
// items go in order.
RunOutcome RunSaveAsPng(const std::vector<std::string>& sources, const std::string& dest,
    std::vector<IScenarioFunction*> before = {})
{
    CScenario scenario;
    for (IScenarioFunction* f : before)
        scenario.AddToEveryImage(f);
    IScenarioFunction* save = nullptr;
    EXPECT_EQ(CreateScenarioFunction(&save, kFuncSaveFormat), S_OK);
    InitStepSaveOptions(static_cast<CSaveFormatFunction*>(save)->saveOptions, KIT_FMT_PNG);
    static_cast<CSaveFormatFunction*>(save)->extension = "png";
    scenario.AddToEveryImage(save);
    CParamBag* bag = CParamBag::Create();
    bag->PutString(kBagDestFolder, dest.c_str());
    bag->PutDword(kBagOverwriteFile, 1);
    CPtrArray items;
    for (const std::string& path : sources)
        items.Add(new CBatchItem(path.c_str()));
    CBatchProcessor processor;
    const std::string log = HomePath("run.log");
    processor.SetLogToFile(TRUE, log.c_str());
    processor.SetParamBag(bag);
    processor.SetWorkerCount(1);
    EXPECT_EQ(processor.Start(&items, &scenario), 0);
    processor.Wait();
    RunOutcome out;
    processor.GetResults(&out.processed, &out.errors, nullptr, nullptr);
    processor.SetParamBag(nullptr);
    DeleteBatchItems(&items);
    out.log = glimmora::test::ReadFileBytes(log);
    return out;
}

std::vector<std::string> MakeSources(int count)
{
    std::vector<std::string> sources;
    for (int i = 0; i < count; ++i) {
        sources.push_back(HomePath("src/photo" + std::to_string(i) + ".png"));
        std::filesystem::create_directories(HomePath("src"));
        EXPECT_TRUE(batch_test::WritePicture(sources.back(), 24, 16, 0x3060C0, KIT_FMT_PNG));
    }
    return sources;
}

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The log's line about the file at path: from its name to the end of the line.
std::string LineAbout(const std::string& log, const std::string& path)
{
    const size_t at = log.find(path);
    if (at == std::string::npos)
        return {};
    const size_t start = log.rfind('\n', at);
    const size_t end = log.find('\n', at);
    return log.substr(start == std::string::npos ? 0 : start + 1,
        (end == std::string::npos ? log.size() : end)
            - (start == std::string::npos ? 0 : start + 1));
}

} // namespace

TEST(FailingRuns, AFullOrReadOnlyDestinationKeepsItsFilesAndTheLogSaysWhyForEachFile)
{
    struct Case {
        const char* what;
        bool full;
        const char* reason; // the system's words for the failure, in each file's log line
    };
    for (const Case& c : { Case { "full disk", true, "There is not enough space on the disk: " },
             Case { "read-only file system", false, "Access is denied: " } }) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(HomePath("src"));
        std::filesystem::remove_all(HomePath("dest"));
        const std::vector<std::string> sources = MakeSources(3);
        const std::string dest = HomePath("dest");
        std::filesystem::create_directories(dest);
        // A good file from an earlier run, which this run would replace.
        glimmora::test::WriteFileBytes(dest + "/photo0.png", "GOOD OLDER FILE");

        RunOutcome run;
        {
            batch_test::RefusingDestination refusing(dest, c.full);
            run = RunSaveAsPng(sources, dest);
        }
        EXPECT_EQ(run.processed, 3u);
        EXPECT_EQ(run.errors, 3u) << run.log;
        EXPECT_EQ(glimmora::test::ReadFileBytes(dest + "/photo0.png"), "GOOD OLDER FILE");
        EXPECT_EQ(FilesIn(dest), std::set<std::string> { "photo0.png" })
            << "no half-written or temporary file is left";
        for (const std::string& source : sources) {
            const std::string line = LineAbout(run.log, source);
            EXPECT_NE(line.find(" - error."), std::string::npos) << line;
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        }
        EXPECT_NE(run.log.find("Files processed 3, errors: 3."), std::string::npos) << run.log;
    }
}

TEST(FailingRuns, ASourceDeletedDuringTheRunIsLoggedAndTheOthersAreWritten)
{
    const std::vector<std::string> sources = MakeSources(3);
    const std::string dest = HomePath("dest");
    std::filesystem::create_directories(dest);
    const RunOutcome run
        = RunSaveAsPng(sources, dest, { new DeleteSourceStep(sources[0], sources[1]) });
    EXPECT_EQ(run.processed, 3u);
    EXPECT_EQ(run.errors, 1u) << run.log;
    EXPECT_EQ(FilesIn(dest), (std::set<std::string> { "photo0.png", "photo2.png" }));
    EXPECT_EQ(LineAbout(run.log, sources[1]), "Reading - " + sources[1] + " - error.\r");
    EXPECT_NE(LineAbout(run.log, sources[0]).find(" - success."), std::string::npos) << run.log;
    EXPECT_NE(LineAbout(run.log, sources[2]).find(" - success."), std::string::npos) << run.log;
}
