// explorer/options_services.cpp
//
// What the options dialog of the core reaches in this layer: the check of the copy-name
// template that file collisions use. Installed when the library loads.
#include "core/dialogs/options_dialog.h"
#include "core/start_entry.h"
#include "explorer/file_operation.h"

namespace {

void LoadExplorerOptionsServices()
{
    OptionsDialogHooks hooks;
    hooks.validateNameTemplate = &ValidateNameTemplate;
    InstallOptionsDialogHooks(&hooks);
}

// Runs when the library is loaded (the main library links this layer whole).
const bool optionsServicesRegistered = (AddSettingsLoader(&LoadExplorerOptionsServices), true);

} // namespace
