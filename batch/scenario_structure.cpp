// batch/scenario_structure.cpp
//
// The scenario structure check: four flags over the page order, then one verdict.
#include "batch/scenario_structure.h"

#include "batch/internal/batch_texts.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/scenario_function.h"
#include "platform/win32/user/user.h"

#include <memory>

namespace {

// Kinds of the function table read here.
constexpr DWORD kKindSaves = 2;
constexpr DWORD kKindChanges = 4;
constexpr DWORD kKindBuildsName = 8;
constexpr DWORD kKindFileOperation = 32;
constexpr DWORD kKindMakesFiles = 64; // gallery, contact sheet, multi-page file, slideshow

constexpr const char* kChangedNotSaved
    = "ERROR IN SCENARIO STRUCTURE:\nImage will be changed by function \"%1\" and it will not "
      "be saved.\nUse function \"Save format\" to save new image content to file or arrange "
      "functions in correct order.";
constexpr const char* kNameNotPermanent
    = "ERROR IN SCENARIO STRUCTURE:\nFile name will be changed by function \"%1\" and there is "
      "no operation to make the changes permanent.\nUse function \"File operations\" or  \"Save "
      "format\" or arrange functions in correct order\nNote, that \"Save format\" function "
      "changes image contents and it has some limitation concerning changing name of the file.";
constexpr const char* kNoDestination
    = "ERROR IN SCENARIO STRUCTURE:\nThe function \"%1\" requires the destination folder to be "
      "set.\nUse \"Destination folder\" function to specify the destination folder.";
constexpr const char* kNothingWritten
    = "ERROR IN SCENARIO STRUCTURE:\nNo function of the scenario writes a file, so the run "
      "would leave every image as it is.\nUse function \"Save format\" to save the images to "
      "the destination folder.";
constexpr const char* kFileOperationWarning
    = "WARNING!\nYou use \"File operations\" function in the scenario.\nIt cannot copy attached "
      "data. If you select \"Move\" operation the data will be lost. To keep the attached data "
      "use predefined scenarios.\nWould you like to continue?\n";

// An id with no row in the function table gives an empty name, so the message that takes it has
// nothing to put at its %1.
CString TableName(DWORD id)
{
    const ScenarioFunctionInfo* row = FindScenarioFunctionInfo(id);
    return row ? CString(row->name) : CString();
}

// A null step, or one whose name is null, gives an empty string.
CString StepName(IScenarioFunction* f)
{
    return f && f->GetName() ? CString(f->GetName()) : CString();
}

} // namespace

// Each step updates flags that describe what is still pending at that point, so the verdict
// depends on order. Change then save leaves changed FALSE and passes that test; save then change
// leaves it TRUE and ends in kChangedNotSaved. A null scenario comes back as sound.
ScenarioStructure AnalyzeScenarioStructure(CScenario* scenario, CParamBag* bag)
{
    ScenarioStructure verdict;
    if (!scenario)
        return verdict;
    BOOL changed = FALSE, nameChanged = FALSE, saved = FALSE, fileOperation = FALSE;
    // Steps that leave files behind without a kind that says so: a command's own output.
    BOOL writes = FALSE;
    IScenarioFunction* lastChanger = nullptr;
    IScenarioFunction* lastNamer = nullptr;
    // NextOrdered() takes no position, so the scenario itself holds the place of the walk. It is
    // reset before the loop to start at the first step, and again after it so the next walk does
    // not begin at the end.
    scenario->ResetOrdered();
    while (IScenarioFunction* f = scenario->NextOrdered()) {
        ScenarioFunctionInfo* copy = nullptr;
        f->GetInfo(&copy);
        // GetInfo hands over a structure that is freed here at the end of every pass. When none is
        // given, the kind is 0, which matches no kind below.
        const std::unique_ptr<ScenarioFunctionInfo> info(copy);
        const DWORD kind = info ? info->kind : 0;
        // Kinds are compared whole, not as bits, so a step takes at most one branch.
        if (kind == kKindChanges) {
            changed = TRUE;
            lastChanger = f;
        } else if (kind == kKindSaves) {
            // A save settles both the changed picture and the built name that came before it.
            changed = FALSE;
            nameChanged = FALSE;
            saved = TRUE;
        } else if (kind == kKindBuildsName) {
            nameChanged = TRUE;
            // A name built after a save needs another step to use it, so the earlier save no
            // longer counts: save then name ends in kNameNotPermanent when there is no file
            // operation.
            saved = FALSE;
            lastNamer = f;
        } else if (kind == kKindFileOperation) {
            fileOperation = TRUE;
            nameChanged = FALSE;
        } else if (kind == kKindMakesFiles || f->GetId() == kFuncExternalCommand) {
            writes = TRUE;
        }
    }
    scenario->ResetOrdered();

    // Fills the captured verdict and returns a copy of it. Its fileOperation is still FALSE then,
    // as it is set only on the way to the sound result at the end.
    auto fail = [&](ScenarioStructure::Fault fault, LPCTSTR pattern, const CString& name) {
        verdict.fault = fault;
        verdict.message = batch_text::Inserted(pattern, name);
        return verdict;
    };
    // The tests run from the most specific to the most general and the first that applies is
    // reported: a scenario with both an unsaved change and an unused name names the step that
    // changed the picture last.
    if (changed)
        return fail(ScenarioStructure::kChangedNotSaved, kChangedNotSaved, StepName(lastChanger));
    if (nameChanged && !saved && !fileOperation)
        return fail(ScenarioStructure::kNameNotPermanent, kNameNotPermanent, StepName(lastNamer));
    if (!nameChanged && !saved && !fileOperation) {
        // Nothing is saved, so no destination is needed; but something must come of the run.
        if (!writes)
            return fail(ScenarioStructure::kNothingWritten, kNothingWritten, CString());
        return verdict;
    }
    // From here on a step needs the destination folder. A null bag counts as no folder, and the
    // message blames "Save format" when a save is in force, otherwise "File operations".
    CString destination;
    if (!bag || bag->GetString(kBagDestFolder, destination) != S_OK)
        return fail(ScenarioStructure::kNoDestination, kNoDestination,
            TableName(saved ? kFuncSaveFormat : kFuncFileOperations));
    verdict.fileOperation = fileOperation;
    return verdict;
}

// The warning comes only after a sound verdict, so the person never has to answer it and then meet
// an error. With a fault the result is FALSE whatever the button.
BOOL CheckScenarioStructure(CScenario* scenario, HWND owner, CParamBag* bag)
{
    const ScenarioStructure verdict = AnalyzeScenarioStructure(scenario, bag);
    if (verdict.fault != ScenarioStructure::kSound) {
        AppMessageBox(owner, verdict.message, MB_ICONSTOP);
        return FALSE;
    }
    if (verdict.fileOperation)
        return AppMessageBox(owner, kFileOperationWarning, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    return TRUE;
}
