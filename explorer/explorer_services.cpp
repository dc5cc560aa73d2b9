// explorer/explorer_services.cpp
//
// Installs the explorer's file operation, the search window's classes and the favourites the
// frames' menus list and run (and the options dialog organises) into the core when libCorvan.so
// starts: the core cannot name this layer, so the loader is added to the core's settings loaders
// when the library is loaded.
#include "explorer/explorer_services.h"

#include "album/mosaic_find.h"
#include "core/dialogs/options_dialog.h"
#include "core/file_operations.h"
#include "core/frame/frame_hooks.h"
#include "core/frame/ui_threads.h"
#include "core/start_entry.h"
#include "explorer/data_doc.h"
#include "explorer/data_entry_view.h"
#include "explorer/data_frame.h"
#include "explorer/explorer_doc.h"
#include "explorer/favorites.h"
#include "explorer/favorites_commands.h"
#include "explorer/file_operation.h"
#include "explorer/file_operation_dialogs.h"
#include "explorer/mosaic_find.h"
#include "explorer/record_list.h"
#include "explorer/search_doc.h"
#include "explorer/search_frame.h"
#include "explorer/search_view.h"

int RunExplorerFileOperation(HWND owner, UINT operation, const CStringArray& sources,
    LPCTSTR destination, CMapStringToString* renames, DWORD flags)
{
    // A person answers what the run cannot decide alone (a target that exists, a read-only
    // file) and sees how far it got: without its dialogs those questions end the run unseen.
    CFileOperationDialogs dialogs;
    dialogs.SetCopy(operation == kFileOpCopy);
    CFileOperation run(owner, operation, sources, destination, renames, flags, &dialogs);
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

// The favourites' texts for the frames' "Fav&orites" popup; an entry without one gives an
// empty text.
HRESULT ListFavoriteTexts(CStringArray* texts)
{
    FavoriteList list;
    const HRESULT hr = LoadFavorites(&list);
    if (FAILED(hr))
        return hr;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        CString text;
        if (FAILED(GetFavoriteText(static_cast<FavoriteEntry*>(list[i]), &text)))
            text.Empty();
        texts->Add(text);
    }
    ClearFavoriteList(&list);
    return S_OK;
}

// A favourite chosen in a frame's menu: its window kind and resolved path, stored back when
// resolving moved it. An entry that cannot be read opens nothing; one without its link cannot
// be run.
HRESULT ResolveFavoriteAt(HWND owner, INT_PTR index, DWORD* kind, CString* path)
{
    FavoriteEntry entry;
    HRESULT hr = GetFavorite(index, &entry);
    if (hr == E_POINTER)
        return E_FAIL;
    if (FAILED(hr))
        return S_FALSE;
    BYTE changed = 0;
    hr = ResolveFavorite(owner, &entry, path, &changed);
    if (SUCCEEDED(hr) && changed)
        UpdateFavorite(index, &entry);
    *kind = entry.kind;
    return hr;
}

} // namespace

void LoadExplorerSettings()
{
    FrameCommandHooks hooks;
    hooks.listFavorites = &ListFavoriteTexts;
    hooks.resolveFavorite = &ResolveFavoriteAt;
    hooks.addFavorites = &AddFavoritesFromDocument;
    hooks.organizeFavorites = &OrganizeFavorites;
    hooks.chooseFavorite = &ChooseFavoriteToRun;
    InstallFrameCommandHooks(&hooks);
    OptionsDialogHooks options;
    options.organizeFavorites = &OrganizeFavorites;
    InstallOptionsDialogHooks(&options);
    SetFileOperationEngine(&RunExplorerFileOperation);
    SetMosaicFindHandler(&RunMosaicFind);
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
