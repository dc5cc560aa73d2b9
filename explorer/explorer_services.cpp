// explorer/explorer_services.cpp
//
// Installs the explorer's file operation and the search window's classes into the core when
// libCorvan.so starts: the core cannot name this layer, so the loader is added to the core's
// settings loaders when the library is loaded.
#include "explorer/explorer_services.h"

#include "core/file_operations.h"
#include "core/start_entry.h"
#include "core/ui_threads.h"
#include "explorer/data_doc.h"
#include "explorer/data_entry_view.h"
#include "explorer/data_frame.h"
#include "explorer/explorer_doc.h"
#include "explorer/file_operation.h"
#include "explorer/record_list.h"
#include "explorer/search_doc.h"
#include "explorer/search_frame.h"
#include "explorer/search_view.h"

int RunExplorerFileOperation(HWND owner, UINT operation, const CStringArray& sources,
    LPCTSTR destination, CMapStringToString* renames, DWORD flags)
{
    CFileOperation run(owner, operation, sources, destination, renames, flags);
    return run.Run();
}

// The template ids of the explorer, search and data windows in the core's window kinds.
constexpr UINT kExplorerWindowTemplate = 2;
constexpr UINT kSearchWindowTemplate = 4;
constexpr UINT kDataWindowTemplate = 414;

namespace {

// The data window holds one record of its source album or folder (the request's argument).
void PrepareDataWindow(CCorvaDoc* doc, CString& path, const CString& argument)
{
    auto* data = dynamic_cast<CDataDoc*>(doc);
    if (!data)
        return;
    data->LoadSettings();
    data->SetSourcePath(argument);
    data->AttachItem(path);
}

void FinishDataWindow(CCorvaDoc* doc, CFrameWnd* frame, const CString& path)
{
    doc->SetPathName(path, FALSE);
    frame->RecalcLayout();
    if (auto* data = dynamic_cast<CDataDoc*>(doc))
        data->RefreshViews();
}

} // namespace

void LoadExplorerSettings()
{
    SetFileOperationEngine(&RunExplorerFileOperation);
    WindowKindClasses search;
    search.document = RUNTIME_CLASS(CSearchDoc);
    search.frame = RUNTIME_CLASS(CSearchFrame);
    search.view = RUNTIME_CLASS(CSearchView);
    SetWindowKindClasses(kSearchWindowTemplate, search);
    WindowKindClasses data;
    data.document = RUNTIME_CLASS(CDataDoc);
    data.frame = RUNTIME_CLASS(CDataFrame);
    data.view = RUNTIME_CLASS(CDataEntryView);
    data.prepare = &PrepareDataWindow;
    data.finish = &FinishDataWindow;
    SetWindowKindClasses(kDataWindowTemplate, data);
    RegisterDataListView();
    WindowKindClasses explorer = ExplorerWindowKind();
    SetWindowKindClasses(kExplorerWindowTemplate, explorer);
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadExplorerSettings), true);

} // namespace
