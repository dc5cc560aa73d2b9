// tests/batch/settings_steps_test.cpp
//
// What the settings steps put into the run's bag: the destination and its rules (never a
// kept folder structure for an album), the General step's subfolder choice and wildcard, the
// thumbnail export choice and the scanner flags; and the log file named by the tick count
// when no name is set.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch_test_util.h"
#include "core/corva_doc.h"
#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using batch_test::BagHolder;
using batch_test::StepHolder;

namespace {

// A document that answers only the question these steps are tested on, whether it is an album. It
// is made with new and adopted by a ComPtr, which releases it.
class Document : public CCorvaDoc {
public:
    explicit Document(BOOL album)
        : m_album(album)
    {
    }
    BOOL IsAlbum() override { return m_album; }

private:
    BOOL m_album;
};

} // namespace

TEST(SettingsSteps, DestinationRulesReachTheBag)
{
    struct Row {
        BOOL album;
        DWORD retain;
        // Null leaves the key out of the bag, while "" stores an empty string. Both must end with
        // the stored folder.
        const char* init;
        DWORD expectedRetain;
        const char* expectedFolder;
    };
    const Row rows[] = {
        { FALSE, 1, nullptr, 1, "/stored" },
        { TRUE, 1, nullptr, 0, "/stored" }, // an album keeps no folder structure
        { FALSE, 0, "", 0, "/stored" }, // an empty initial folder leaves the stored one
        { FALSE, 0, "/camera", 0, "/camera" },
    };
    for (const Row& row : rows) {
        // Declared before the bag holder and so destroyed after it: the document is still there
        // for as long as the bag has its pointer.
        const auto document = ComPtr<Document>::Adopt(new Document(row.album));
        BagHolder holder;
        holder.bag->PutPointer(kBagDocument, document.Get());
        if (row.init)
            holder.bag->PutString(kBagDestFolderInit, row.init);
        StepHolder<CDestFolderFunction> f(kFuncDestFolder);
        f->destFolder = "/stored";
        f->existingFiles = 2;
        f->retainFolderStructure = row.retain;
        f->Prepare(holder.bag, nullptr);
        // The fallback 9 is no expected value, so a key that Prepare failed to set cannot pass for
        // a right answer.
        EXPECT_EQ(holder.bag->GetDwordOr(kBagRetainFolderStructure, 9), row.expectedRetain);
        EXPECT_EQ(f->retainFolderStructure, row.retain); // the stored choice is kept
        // Prepare has already named the folder in the bag. Taking it out shows that ProcessItem
        // puts it there again by itself.
        holder.bag->Remove(kBagDestFolder);
        // The bag is all this step needs here; it runs without an item or the other arguments.
        f->ProcessItem(nullptr, 0, holder.bag, nullptr, nullptr, nullptr, nullptr);
        CString folder;
        EXPECT_EQ(holder.bag->GetString(kBagDestFolder, folder), S_OK);
        EXPECT_EQ(CString(row.expectedFolder), folder);
        EXPECT_EQ(holder.bag->GetDwordOr(kBagOverwriteFile, 9), 2u);
    }
}

TEST(SettingsSteps, GeneralStepSubfoldersAndWildcard)
{
    // With an empty stored wildcard the step must fall back to "*.*". The setting is written
    // before Prepare, and a value left from elsewhere would change the result.
    WriteSettingString("BatchProcessor", "IncSubFWildCard", "");
    for (BOOL album : { FALSE, TRUE }) {
        const auto document = ComPtr<Document>::Adopt(new Document(album));
        BagHolder holder;
        holder.bag->PutPointer(kBagDocument, document.Get());
        StepHolder<CGeneralFunction> f(kFuncGeneral);
        f->includeSubfolders = 1;
        f->Prepare(holder.bag, nullptr);
        // For an album the step turns subfolders off only in the effective value. The field that
        // belongs to the scenario stays 1, so the choice is not lost.
        EXPECT_EQ(f->effectiveIncludeSubfolders, album ? 0u : 1u);
        EXPECT_EQ(f->includeSubfolders, 1u);
        EXPECT_EQ(CString("*.*"), f->wildcard);
    }
}

TEST(SettingsSteps, ThumbnailChoiceAndScannerFlags)
{
    BagHolder holder;
    StepHolder<CThumbExportTypeFunction> exportType(kFuncThumbExportType);
    exportType->defaultThumb = 1;
    exportType->ProcessItem(nullptr, 0, holder.bag, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(holder.bag->GetDwordOr(kBagDefaultThumb, 9), 1u);

    {
        StepHolder<CTwainGeneralFunction> twain(kFuncTwainGeneral);
        twain->twainFlags = 0x30;
        // Puts the flags where they outlast this step, which is destroyed at the closing brace.
        twain->SaveTwainFlags();
    }
    // Another scenario's step shares the same flags: they live in the registry.
    StepHolder<CTwainGeneralFunction> other(kFuncTwainGeneral);
    // This step's own flags were never assigned, so the 0x30 found in the bag must come from the
    // shared store.
    other->ProcessItem(nullptr, 0, holder.bag, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(holder.bag->GetDwordOr(kBagTwainFlags, 0), 0x30u);
}

TEST(SettingsSteps, TakeInitialFileGoesBackToTheSource)
{
    CBatchItem item("/photos/a.jpg");
    // Slot 0 holds the item's current file and slot 3 the file its name is taken from. The step
    // must undo the first, back to /photos/a.jpg, and leave the second.
    item.SetResultFile("/out/a_new.jpg", 0, 0);
    item.SetResultFile("/photos/renamed.jpg", 3, 0);
    StepHolder<CTakeInitialFileFunction> f(kFuncTakeInitialFile);
    f->ProcessItem(&item, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(CString("/photos/a.jpg"), item.GetCurrentFile(0));
    EXPECT_EQ(CString("/photos/renamed.jpg"), item.GetNameSourceFile(0)); // slot 3 stays
    EXPECT_EQ(f->ProcessAll(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST(BatchProcessorLog, AnEmptyLogNameUsesTheTickCountInTheTemporaryFolder)
{
    // Both settings must be in place before Start, or the run would not use them to choose its
    // log.
    WriteSettingDword("General", "LogToFile", 1);
    WriteSettingString("General", "LogFileName", "");
    CBatchProcessor processor;
    CScenario scenario;
    CPtrArray items;
    // There are no items and no steps, and still the run has to make its log file.
    ASSERT_EQ(processor.Start(&items, &scenario), 0);
    // The results and the file are looked at only once the run has ended.
    processor.Wait();
    CString name;
    processor.GetResults(nullptr, nullptr, &name, nullptr);
    const std::string path = (LPCTSTR)name;
    // The tick count cannot be known beforehand, so only the fixed parts of the name are checked:
    // "/corva" and the ending ".log".
    EXPECT_NE(path.find("/corva"), std::string::npos) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".log");
    EXPECT_TRUE(std::filesystem::exists(path));
    std::remove(path.c_str());
}
