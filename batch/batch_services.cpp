// batch/batch_services.cpp
//
// Joins batch processing to the main library's start: the frames' "&Batch Scenarios" popup
// lists the scenarios the user saved, and the core cannot name this layer, so a loader added
// to the core's settings installs the list when libCorvan.so is loaded.
#include "batch/batch_services.h"

#include "batch/scenario_store.h"
#include "core/frame/frame_hooks.h"
#include "core/start_entry.h"

namespace {

constexpr INT_PTR kMenuScenarios = 100;

// The first hundred saved scenarios that are not predefined ones, in store order.
void ListSavedScenarioNames(CStringArray* names)
{
    CPtrArray predefined;
    CPtrArray saved;
    AddPredefinedScenarios(&predefined);
    AddSavedScenarios(&saved, nullptr);
    for (INT_PTR i = 0; i < saved.GetSize() && i < kMenuScenarios; ++i) {
        const CString& name = static_cast<ScenarioListEntry*>(saved[i])->name;
        BOOL isPredefined = FALSE;
        for (INT_PTR k = 0; k < predefined.GetSize() && !isPredefined; ++k)
            isPredefined = static_cast<ScenarioListEntry*>(predefined[k])->name == name;
        if (!isPredefined)
            names->Add(name);
    }
    DeleteScenarioListEntries(&predefined);
    DeleteScenarioListEntries(&saved);
}

} // namespace

void LoadBatchSettings()
{
    FrameCommandHooks hooks;
    hooks.listSavedScenarios = &ListSavedScenarioNames;
    InstallFrameCommandHooks(&hooks);
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadBatchSettings), true);

} // namespace
