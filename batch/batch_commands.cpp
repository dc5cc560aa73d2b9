// batch/batch_commands.cpp
//
// The batch commands of a thumbnail window: each builds its predefined scenario (or loads a
// saved one, or lets the user build one in the scenario editor) and runs the batch wizard
// over the window's items. Installed into the mosaic views when the library loads.
#include "batch/batch_commands.h"

#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "batch/acquire_wizard.h"
#include "batch/batch_item.h"
#include "batch/batch_wizard.h"
#include "batch/scenario.h"
#include "batch/scenario_dialogs.h"
#include "batch/scenario_store.h"
#include "batch/step_dialogs.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/start_entry.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_batch.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/frame_wnd.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <mutex>

namespace {

struct BatchCommand {
    UINT id;
    const char* scenario; // the predefined scenario's name; null: the scenario editor
    const char* caption;
};

const BatchCommand kCommands[] = {
    { IDM_BATCH_CONVERT, "Convert format", "Convert format" },
    { IDM_BATCH_EXPORT_THUMBNAILS, "Export thumbnails", "Export thumbnails" },
    { IDM_BATCH_MULTIPAGE, "Create Multipage Image", "Create Multipage Image" },
    { IDM_BATCH_RENAME, "Rename files", "Rename files" },
    { IDM_BATCH_CONTACT_SHEET, "Contact Sheet", "Contact Sheet" },
    { IDM_BATCH_STAMP, "Stamp", "Stamp" },
    { IDM_BATCH_EDGE, "Edge", "Edge" },
    { IDM_BATCH_FRAME, "Frame", "Frame" },
    { IDM_BATCH_SLIDESHOW_CREATOR, "Slideshow Creator", "Slideshow Creator" },
    { IDM_BATCH_HTML, "HTML Generator", "HTML Generator" },
    { IDM_BATCH_SCENARIO_EDITOR, nullptr, "Batch process " },
};

const BatchCommand* FindCommand(UINT id)
{
    for (const BatchCommand& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The saved scenarios the popup numbers from its first entry: stored names that are not
// predefined ones, in store order.
CString SavedScenarioName(UINT id)
{
    CPtrArray predefined, saved;
    AddPredefinedScenarios(&predefined);
    AddSavedScenarios(&saved, nullptr);
    CString name;
    UINT next = IDM_BATCH_SAVED_FIRST;
    for (INT_PTR i = 0; i < saved.GetSize() && name.IsEmpty(); ++i) {
        const CString& stored = static_cast<ScenarioListEntry*>(saved[i])->name;
        if (!IsScenarioNameUnused(&predefined, stored))
            continue;
        if (next++ == id)
            name = stored;
    }
    DeleteScenarioListEntries(&predefined);
    DeleteScenarioListEntries(&saved);
    return name;
}

// Selected items, and whether the run starts from a single one (not with Shift held).
BOOL GetBatchSelectionFlags(CMosaicBaseView* view, BOOL* single)
{
    const int count = view->GetSelectedCount();
    *single = count == 1 && !(GetKeyState(VK_SHIFT) & 0x8000);
    return count > 0;
}

void AddBatchItem(CPtrArray* items, CImageItem* record, CMosaicDoc* doc)
{
    auto* batchItem = new CBatchItem;
    CString path;
    doc->ResolveItemPath(path, record->m_path);
    batchItem->SetSourcePath(path);
    batchItem->SetItem(record);
    batchItem->SetDocument(doc);
    items->Add(batchItem);
}

// The wizard's work list. With subfolders included, every file of the folder's tree that the
// wildcard lets through (nothing for an album); otherwise kind 1 the view's items, 2 the
// selected ones, any other every item of the document (the view's when it shows them all).
void CollectBatchItems(CPtrArray* items, DWORD kind, void* context, BOOL byFolder, LPCTSTR wildcard)
{
    auto* view = static_cast<CMosaicBaseView*>(context);
    CMosaicDoc* doc = view ? view->GetMosaicDoc() : nullptr;
    if (!doc)
        return;
    if (byFolder) {
        std::vector<FolderBatchEntry> entries;
        doc->CollectBatchItems(entries, wildcard);
        for (const FolderBatchEntry& entry : entries)
            AddBatchItem(items, entry.item.Get(), entry.document.Get());
        return;
    }
    CPtrArray records;
    if (kind == 1 || kind == 2 || view->GetItemCount() == doc->GetItemCount()) {
        view->CollectItems(&records, kind == 2, TRUE, FALSE);
    } else {
        CPtrArray all;
        doc->GetAllItems(all);
        for (INT_PTR i = 0; i < all.GetSize(); ++i) {
            auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(all[i]));
            if (!item->m_albumFile)
                records.Add(item.Detach());
        }
    }
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        const auto record = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(records[i]));
        AddBatchItem(items, record.Get(), doc);
    }
}

// After Rename Files ended with Finish the records follow their files: a file renamed in its
// own folder keeps its record under the new name (the full path in an album, the name in a
// folder mosaic); one copied or moved into another folder of a folder mosaic takes a copy of
// its record to that folder's document. Items that came from the folder's subfolders belong to
// documents of their own and are left to the rescan. TRUE when the document's items changed.
BOOL FollowRenamedFiles(CMosaicDoc* doc, const CPtrArray& results)
{
    BOOL changed = FALSE;
    CString targetFolder;
    CPtrArray moved; // copies of the records, each with one reference
    for (INT_PTR i = 0; i < results.GetSize(); ++i) {
        const auto* batchItem = static_cast<const CBatchItem*>(results[i]);
        auto* record = batchItem ? dynamic_cast<CImageItem*>(batchItem->GetItemRecord()) : nullptr;
        const CString* written = batchItem ? batchItem->GetResultFile(0, 0) : nullptr;
        if (!record || !written || written->IsEmpty() || batchItem->GetDocument() != doc)
            continue;
        const CString source = batchItem->GetSourcePath();
        if (*written == source)
            continue;
        targetFolder = GetFileFolder(*written);
        if (targetFolder.CompareNoCase(GetFileFolder(source)) == 0) {
            {
                std::lock_guard<std::recursive_mutex> guard(record->m_lock);
                record->m_path = doc->IsAlbum() ? *written : GetFileName(*written);
            }
            doc->WriteItem(record); // stored with an id of its own when it had none
            changed = TRUE;
        } else if (!doc->IsAlbum()) {
            CImageItem* copy = doc->CreateItem();
            copy->CopyFrom(*record);
            copy->m_path = GetFileName(*written);
            moved.Add(copy);
            if (!IsExistingFile(source))
                changed = TRUE;
        }
    }
    if (moved.GetSize() > 0)
        doc->TransferItemData(moved, targetFolder, FALSE, static_cast<DWORD>(-1), FALSE);
    return changed;
}

void RunBatchCommand(CMosaicBaseView* view, UINT id)
{
    CMosaicDoc* doc = view->GetMosaicDoc();
    const BatchCommand* command = FindCommand(id);
    CScenario* scenario = nullptr;
    CString caption;
    if (command) {
        caption = command->caption;
        if (command->scenario) {
            scenario = BuildPredefinedScenario(command->scenario);
            if (!scenario)
                return;
        }
    } else {
        // A saved scenario: its stored default profile, with General first.
        const CString name = SavedScenarioName(id);
        if (name.IsEmpty())
            return;
        scenario = new CScenario;
        scenario->SetName(name);
        if (!LoadScenario(name, "Default", scenario, nullptr)) {
            delete scenario;
            return;
        }
        const auto& ordered = scenario->GetList(CScenario::kOrdered);
        if (ordered.empty() || !ordered.front() || ordered.front()->GetId() != kFuncGeneral) {
            IScenarioFunction* general = nullptr;
            if (SUCCEEDED(CreateScenarioFunction(&general, kFuncGeneral)))
                scenario->InsertIntoEveryImage(0, general);
        }
        scenario->ResetCursors();
        caption = name;
    }
    const BOOL rename = id == IDM_BATCH_RENAME;
    const ComPtr<CMosaicDoc> keep(doc); // the window may close while the wizard runs
    if (doc) {
        doc->BeginUpdate();
        if (rename)
            doc->StopMonitoring();
    }
    BOOL single = FALSE;
    const BOOL hasSelection = GetBatchSelectionFlags(view, &single);
    const BOOL filtered = doc && view->GetItemCount() != doc->GetItemCount();
    INT_PTR result = 0;
    CPtrArray processed; // the run's batch items, kept for Rename Files
    {
        CBatchWizardSheet wizard(view->GetParentFrame());
        result = wizard.Run(&CollectBatchItems, view, caption, scenario, hasSelection, filtered,
            doc, rename ? &processed : nullptr, single);
    }
    delete scenario;
    const BOOL changed
        = doc && rename && result == ID_WIZFINISH && FollowRenamedFiles(doc, processed);
    DeleteBatchItems(&processed);
    if (!doc)
        return;
    doc->EndUpdate();
    if (rename) {
        // Renamed or moved files: the window shows the folder as it now is.
        if (changed && ::IsWindow(view->m_hWnd))
            view->SendMessage(WM_COMMAND, ID_RESCAN, 0);
        else
            doc->StartMonitoring();
    }
}

// The scanner's batch wizard over the predefined acquisition scenario.
void RunTwainBatchWizard(HWND owner, CMosaicDoc* doc, AcquireWizardRun* run)
{
    CScenario* scenario = CreateAcquireScenario(run->initialValues);
    {
        CAcquireWizardSheet wizard(CWnd::FromHandle(owner), run->folder, &run->pictures);
        wizard.Run(scenario, doc);
    }
    delete scenario;
    run->bookmark = GetBatchBookmarkChoice();
}

// The camera wizard over the predefined camera scenario.
void RunCameraWizard(HWND owner, CMosaicDoc* doc, AcquireWizardRun* run)
{
    CScenario* scenario = CreateWiaGetScenario(run->initialValues);
    std::vector<CStringPair> pairs;
    {
        CWiaWizardSheet wizard(CWnd::FromHandle(owner), run->folder, &pairs);
        wizard.Run(scenario, doc);
    }
    delete scenario;
    run->bookmark = GetBatchBookmarkChoice();
    for (const CStringPair& pair : pairs) {
        if (pair.first.IsEmpty())
            continue;
        run->pictures.Add(pair.first);
        run->sounds.Add(pair.second);
    }
}

BOOL HandlesBatchCommand(UINT id)
{
    return FindCommand(id) != nullptr
        || (id >= IDM_BATCH_SAVED_FIRST && id <= IDM_BATCH_SAVED_LAST);
}

void LoadBatchCommands()
{
    InstallBatchCommands();
}

// Runs when the library is loaded (the main library links this layer whole).
const bool installed = (AddSettingsLoader(&LoadBatchCommands), true);

} // namespace

void InstallBatchCommands()
{
    static const MosaicBatchHooks hooks { &HandlesBatchCommand, &RunBatchCommand };
    SetMosaicBatchHooks(&hooks);
    static const MosaicAcquireWizardHooks wizards { &RunTwainBatchWizard, &RunCameraWizard };
    SetMosaicAcquireWizardHooks(&wizards);
}
