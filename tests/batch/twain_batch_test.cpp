// tests/batch/twain_batch_test.cpp
//
// Batch acquisition from SANE's test scanner: the feeder's pages become the run's items
// "001", "002", ... that the scenario saves as files; a cancelled scan ends the run as
// stopped with nothing written, a failing one as fatal with the error in the log, and no
// message box either way.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/twain_batch.h"
#include "batch_test_util.h"
#include "core/file_functions.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_twain.h"
#include "platform/win32/user/automation.h"
#include "tests/support/sane_test_scanner.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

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
    holder.bag->AddRef();
    processor.SetParamBag(holder.bag);
    CPtrArray items;
    processor.SetItems(&items);
    Outcome run;
    run.result = AcquireTwainBatch(nullptr, &processor, &scenario);
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        run.items.emplace_back(static_cast<CBatchItem*>(items[i])->GetSourcePath());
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
        glimmora::automation::ClearShownMessageBoxes();
        UseSaneTestScanner(SaneTestScanner {});
    }
    void TearDown() override
    {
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
        EXPECT_NEAR(info.Width, 80 / 25.4 * 50, 1.5) << name;
    }

    // Without the feeder flag one page from the glass.
    const Outcome glass = AcquireInto(HomePath("glass"), 0);
    EXPECT_EQ(glass.result, 0);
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
        SaneTestScanner scanner;
        scanner.readStatus = row.status;
        UseSaneTestScanner(scanner);
        const std::string out = HomePath(std::string("out-") + row.status);
        const Outcome run = AcquireInto(out, 3);
        EXPECT_EQ(run.result, row.result) << row.status;
        EXPECT_TRUE(run.items.empty());
        EXPECT_TRUE(FilesIn(out).empty()) << row.status;
        if (row.result == -2) {
            EXPECT_NE(run.log.find("Description: DS or DSM reported error"), std::string::npos)
                << run.log;
            EXPECT_NE(run.log.find("Fatal error"), std::string::npos) << run.log;
        }
    }
}

} // namespace
