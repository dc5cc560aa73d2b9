// mosaic/drag_source.cpp
//
// The drag source of the mosaic views: the selected rows offered as CF_HDROP (their files),
// "GlimmoraThumbnailFormat" (their records) and "CorvaDataSourceType" (the kind of window),
// the document marked as the drag's source while it runs, so that its other views refuse the
// data, and the rows of an album taken out after a move to somewhere else.
#include "mosaic/drag_source.h"

#include "album/album_document.h"
#include "album/thumbnail_format.h"
#include "core/clipboard_formats.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/afx/ole_drag_drop.h"

#include <vector>

namespace {

HGLOBAL MakeRecords(CMosaicBaseView* view, const std::vector<int>& rows)
{
    CMosaicDoc* doc = view->GetMosaicDoc();
    CPtrArray items;
    for (int row : rows)
        if (CImageItem* item = view->GetItemData(row))
            items.Add(item);
    if (items.GetSize() == 0)
        return nullptr;
    ThumbnailFormatSource source;
    source.album = doc->IsAlbum();
    if (source.album) {
        source.albumPath = doc->GetPathName();
        if (auto* album = dynamic_cast<CAlbumDoc*>(doc))
            source.itemRoot = album->GetCurrentRoot();
    } else {
        source.folder = doc->GetPathName();
    }
    return MakeThumbnailFormatData(items, source);
}

} // namespace

BOOL StartThumbnailDrag(CMosaicBaseView* view)
{
    CMosaicDoc* doc = view ? view->GetMosaicDoc() : nullptr;
    if (!doc)
        return FALSE;
    const std::vector<int> rows = view->GetSelectedRows();
    if (rows.empty() || static_cast<int>(rows.size()) != view->GetSelectedCount())
        return FALSE;
    CStringArray paths;
    view->GetSelectedPaths(paths);
    HGLOBAL files = paths.GetSize() > 0 ? MakeDropFilesHandle(paths) : nullptr;
    HGLOBAL records = MakeRecords(view, rows);
    if (!files && !records)
        return FALSE;
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, files);
    source.CacheGlobalData(static_cast<CLIPFORMAT>(g_cfThumbnailFormat), records);
    source.CacheGlobalData(
        static_cast<CLIPFORMAT>(g_cfDataSourceType), MakeDataSourceTypeData(view->GetSourceKind()));

    view->m_bDroppedHere = FALSE;
    view->m_bDragging = TRUE;
    doc->BeginUpdate();
    doc->SetDragSource(TRUE);
    const DROPEFFECT effect
        = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    doc->SetDragSource(FALSE);
    doc->EndUpdate();
    view->m_bDragging = FALSE;
    if ((effect & DROPEFFECT_MOVE) && !view->m_bDroppedHere) {
        doc->BeginUpdate();
        view->RemoveItemsFromAlbum(rows);
        doc->EndUpdate();
        view->OnSelectionChanged(TRUE);
    }
    return TRUE;
}
