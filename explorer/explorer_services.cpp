// explorer/explorer_services.cpp
//
// Installs the explorer's file operation into the core when libCorvan.so starts: the core
// cannot name this layer, so the loader is added to the core's settings loaders when the
// library is loaded.
#include "explorer/explorer_services.h"

#include "core/file_operations.h"
#include "core/start_entry.h"
#include "explorer/file_operation.h"

int RunExplorerFileOperation(HWND owner, UINT operation, const CStringArray& sources,
    LPCTSTR destination, CMapStringToString* renames, DWORD flags)
{
    CFileOperation run(owner, operation, sources, destination, renames, flags);
    return run.Run();
}

void LoadExplorerSettings()
{
    SetFileOperationEngine(&RunExplorerFileOperation);
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadExplorerSettings), true);

} // namespace
