// explorer/file_attributes_service.cpp
//
// Hands the grid windows and the image window (which cannot name this layer) the "File
// Attributes For" dialog. Installed when the main library loads.
#include "album/item_dialogs.h"
#include "core/start_entry.h"
#include "explorer/file_attributes_dialog.h"

namespace {

void InstallFileAttributesDialog()
{
    ItemDialogHooks hooks;
    hooks.showFileAttributes = &ShowFileAttributesDialog;
    InstallItemDialogHooks(&hooks);
}

// Runs when the library is loaded (the main library links this layer whole).
const bool fileAttributesServiceRegistered
    = (AddSettingsLoader(&InstallFileAttributesDialog), true);

} // namespace
