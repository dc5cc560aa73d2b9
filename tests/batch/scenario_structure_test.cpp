// tests/batch/scenario_structure_test.cpp
//
// The check of a scenario's order of steps, over the shapes a person builds: a change that is
// saved or not, a built name made permanent or not, a writing step with or without a
// destination, and a scenario that would write nothing at all.
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/scenario_structure.h"
#include "tests/batch/batch_test_util.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// The same factory makes a step for this id, and the messages call it "Resize".
constexpr DWORD kResize = 1400;

struct StructureCase {
    const char* what;
    // An initializer_list only refers to its elements. They live as long as the table below, so a
    // row copied out of that function would point at nothing.
    std::initializer_list<DWORD> everyImage;
    std::initializer_list<DWORD> allImages;
    ScenarioStructure::Fault fault;
    const char* named; // a step the message names ("" none)
    BOOL fileOperation;
};

} // namespace

TEST(ScenarioStructure, EveryShapeGetsItsVerdict)
{
    // General is not listed because the loop adds it to every scenario first. Order within a row
    // matters: resize, destination, save is sound, while the same three with resize last is
    // kChangedNotSaved, since nothing writes the change after it is made.
    const StructureCase kCases[] = {
        { "resize, then only a destination", { kResize, kFuncDestFolder }, {},
            ScenarioStructure::kChangedNotSaved, "\"Resize\"", FALSE },
        { "resize after the save", { kFuncDestFolder, kFuncSaveFormat, kResize }, {},
            ScenarioStructure::kChangedNotSaved, "\"Resize\"", FALSE },
        { "a thumbnail never saved", { kFuncDestFolder, kFuncThumbnail }, {},
            ScenarioStructure::kChangedNotSaved, "\"Create thumbnail\"", FALSE },
        { "resize, destination, save", { kResize, kFuncDestFolder, kFuncSaveFormat }, {},
            ScenarioStructure::kSound, "", FALSE },
        { "a name nothing uses", { kFuncOutputName, kFuncDestFolder }, {},
            ScenarioStructure::kNameNotPermanent, "\"Construct output filename\"", FALSE },
        { "a name the file operation uses", { kFuncOutputName, kFuncDestFolder },
            { kFuncFileOperations }, ScenarioStructure::kSound, "", TRUE },
        { "a save with nowhere to go", { kResize, kFuncSaveFormat }, {},
            ScenarioStructure::kNoDestination, "\"Save format\"", FALSE },
        { "a destination alone", { kFuncDestFolder }, {}, ScenarioStructure::kNothingWritten,
            "\"Save format\"", FALSE },
        { "General alone", {}, {}, ScenarioStructure::kNothingWritten, "", FALSE },
        { "a command makes its own files", { kFuncExternalCommand }, {}, ScenarioStructure::kSound,
            "", FALSE },
        { "one multi-page file", { kFuncMultiPage }, {}, ScenarioStructure::kSound, "", FALSE },
    };
    for (const StructureCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Bag and scenario are new for each row. A destination folder left over from an earlier
        // row would hide the kNoDestination fault of the save with nowhere to go.
        batch_test::BagHolder holder;
        CScenario scenario;
        // One variable serves for all the steps: each pointer is handed to the scenario before the
        // next call overwrites it.
        IScenarioFunction* f = nullptr;
        ASSERT_EQ(CreateScenarioFunction(&f, kFuncGeneral), S_OK);
        scenario.AddToEveryImage(f);
        for (DWORD id : c.everyImage) {
            ASSERT_EQ(CreateScenarioFunction(&f, id), S_OK) << id;
            scenario.AddToEveryImage(f);
        }
        for (DWORD id : c.allImages) {
            ASSERT_EQ(CreateScenarioFunction(&f, id), S_OK) << id;
            scenario.AddToAllImages(f);
        }
        scenario.Prepare(holder.bag); // a destination step names its folder in the bag
        const ScenarioStructure verdict = AnalyzeScenarioStructure(&scenario, holder.bag);
        EXPECT_EQ(verdict.fault, c.fault);
        EXPECT_EQ(verdict.fileOperation, c.fileOperation);
        const std::string message = verdict.message.GetString();
        // The message is empty exactly when the scenario is sound, so a fault without a text fails
        // here, as does a text without a fault.
        EXPECT_EQ(message.empty(), c.fault == ScenarioStructure::kSound) << message;
        // For a row that names no step, find("") gives 0 and the check passes with any message.
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        // Searching backwards from position 0 can only match at the start, so a result of 0 means
        // the message begins with this heading.
        if (c.fault != ScenarioStructure::kSound)
            EXPECT_EQ(message.rfind("ERROR IN SCENARIO STRUCTURE:\n", 0), 0u) << message;
    }
}
