// explorer/mosaic_find.cpp
//
// "&New Search..." and "&Current Search..." of a thumbnail window: the Search dialog edits the
// document's criteria, and "OK" searches the document's items (or the chosen ones) with them;
// the thumbnails then show what was found. The document keeps its criteria in its stored form
// (stream "SEARCH"); a browser keeps them in "srcparam.sav" like the search window.
#include "explorer/mosaic_find.h"

#include "album/document_helpers.h"
#include "album/mosaic_document.h"
#include "album/mosaic_find.h"
#include "album/saved_settings_files.h"
#include "core/frame/base_frame.h"
#include "core/options.h"
#include "core/string_resources.h"
#include "explorer/album_search.h"
#include "explorer/search_dialog.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/afx/file.h"

#include <vector>

namespace {

constexpr UINT kNewSearchText = 59464; // "New search"

// The document's stored criteria, or fresh ones when it keeps none (or they do not read).
void LoadDocumentCriteria(CMosaicDoc& doc, CSearchParams& out)
{
    const CStoredBlob& stored = doc.GetSettings().searchCriteria;
    if (stored.bytes.empty())
        return;
    std::vector<BYTE> bytes = stored.bytes;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        if (stored.version >= 0x10008)
            out.Serialize(ar);
        else
            out.SerializeOlderForm(ar, stored.version);
    } catch (CException* e) {
        e->Delete();
        out.Reset(doc.IsAlbum());
    }
    ar.Close();
    file.Detach();
}

void StoreDocumentCriteria(CMosaicDoc& doc, CSearchParams& criteria)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        criteria.Serialize(ar);
        ar.Close();
    }
    const UINT length = static_cast<UINT>(file.GetLength());
    BYTE* data = file.Detach();
    CStoredBlob& stored = doc.GetSettings().searchCriteria;
    stored.bytes.assign(data, data + length);
    stored.version = kSearchRecordVersion;
    free(data);
}

CMosaicBaseView* MosaicViewOf(CMosaicDoc& doc)
{
    auto* frame = dynamic_cast<CBaseFrame*>(doc.GetFrame());
    return frame ? dynamic_cast<CMosaicBaseView*>(frame->GetMosaicView()) : nullptr;
}

// The found list names items by id: an item a folder mosaic has not stored yet gets its id
// now from the storage, as storing would give it.
void GiveIds(CMosaicDoc& doc, const CPtrArray& items)
{
    CAlbumStorage* storage = doc.GetStorage();
    if (!storage)
        return;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        if (!item || item->m_id != 0)
            continue;
        const DWORD id = storage->NewItemId();
        if (id == 0 || id == static_cast<DWORD>(-1))
            return; // no write storage: the items keep no id
        item->m_id = id;
        item->m_dirty = 1;
        item->m_thumbDirty = 1;
    }
}

// The ids of the items that meet the criteria, in the items' order.
void SearchItems(
    CMosaicDoc& doc, const CPtrArray& items, CSearchParams& criteria, CDWordArray& found)
{
    CWaitCursor wait;
    PrepareCriteriaForDocument(criteria, &doc);
    criteria.ReleasePrepared();
    criteria.PrepareText();
    if (criteria.m_useLooksLike)
        criteria.PrepareSimilarImage();
    const BOOL readMetadata = criteria.m_useText && criteria.m_exifFields;
    found.RemoveAll();
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        if (!item)
            continue;
        CString path;
        doc.ResolveItemPath(path, item->m_path);
        CString lower = path;
        lower.MakeLower();
        if (criteria.m_useAttributes && !criteria.MatchPathNames(lower))
            continue;
        if (!criteria.MatchFileTimeAndSize(item->m_fileTime, item->m_fileSize))
            continue;
        if (criteria.m_useLooksLike && !criteria.MatchSimilarImage(path, item))
            continue;
        if (criteria.m_useText) {
            if (readMetadata && item->GetMetadataState() == 0)
                item->ReadMetadata(path, &doc);
            if (!criteria.MatchText(item, TRUE))
                continue;
        }
        if (!criteria.MatchCategories(item))
            continue;
        found.Add(item->m_id);
    }
    criteria.ReleasePrepared();
    criteria.ReleaseSimilarImage();
}

// The view shows only the found items.
void ShowFound(CMosaicDoc& doc, CMosaicBaseView& view)
{
    if (PaneRecord* pane = view.GetPaneRecord())
        pane->foundFilterB = 1;
    doc.GetSettings().foundFilterB = 1;
    view.Refill(TRUE);
    view.UpdateStatusBar();
}

void MosaicFindReleaseItems(CPtrArray& items)
{
    ReleaseItems(items);
    items.RemoveAll();
}

} // namespace

void RunMosaicFind(CMosaicDoc& doc, BOOL current)
{
    CMosaicBaseView* view = MosaicViewOf(doc);
    if (!view)
        return;
    const BOOL browser = doc.IsBrowser() != 0;
    const BOOL album = doc.IsAlbum();
    CSearchParams criteria;
    if (current) {
        LoadDocumentCriteria(doc, criteria);
        if (g_LastSearchProfile == LoadResString(kNewSearchText)) {
            if (browser)
                LoadGlobalSearchParams(&criteria);
        } else if ((doc.GetCurrentResultsName().IsEmpty() || browser)
            && !g_LastSearchProfile.IsEmpty()) {
            LoadSavedSearch(g_LastSearchProfile, criteria);
        }
    } else {
        criteria.Reset(album);
    }
    if (album)
        criteria.m_pCategoryMap = &doc.GetCategoryMap();

    const CString resultsName = !browser ? doc.GetCurrentResultsName() : CString();
    CSearchDlg dialog(current, criteria, &doc.GetCustomFieldNames(), album,
        resultsName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(resultsName),
        &doc.GetCategoryNames(), doc.GetFrame());
    dialog.m_toFound = g_SearchInFound ? 1 : 0;
    const INT_PTR answer = dialog.DoModal();
    criteria.m_pCategoryMap = nullptr;
    if (answer == IDCANCEL)
        return;
    criteria.Copy(dialog.m_criteria);
    criteria.m_pCategoryMap = nullptr;
    g_SearchInFound = dialog.m_toFound != 0;

    if (answer == kSearchDialogOk) {
        CPtrArray items;
        if (g_SearchInFound)
            doc.Notify(nullptr, kHintCollectChosenItems, reinterpret_cast<DWORD_PTR>(&items));
        else
            doc.GetAllItems(items);
        CDWordArray found;
        if (album)
            criteria.m_pCategoryMap = &doc.GetCategoryMap();
        GiveIds(doc, items);
        SearchItems(doc, items, criteria, found);

        criteria.m_pCategoryMap = nullptr;
        doc.SetFoundList(found);
        ShowFound(doc, *view);
        if (!browser)
            doc.SetCurrentResultsName("");
        doc.SaveFoundList();
        MosaicFindReleaseItems(items);
    }
    StoreDocumentCriteria(doc, criteria);
    if (browser)
        SaveGlobalSearchParams(&criteria);
    else if (CAlbumStorage* storage = doc.GetStorage())
        storage->SaveSearch(doc.GetSettings().searchCriteria);
}
