// mosaic/print_commands.cpp
//
// The Print menu of the mosaic views: the items gathered into print entries and the job
// started through the hook the print layer installs when the program starts.
#include "album/document_helpers.h"
#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "core/file_functions.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_print.h"
#include "platform/afx/frame_wnd.h"
#include "platform/ole/com_ptr.h"

#include <mutex>

namespace {

std::mutex g_printCommandsHooksLock;
MosaicPrintHooks g_printCommandsHooks {};
BOOL g_hooksSet = FALSE;

BOOL GetHooks(MosaicPrintHooks& out)
{
    std::lock_guard<std::mutex> guard(g_printCommandsHooksLock);
    out = g_printCommandsHooks;
    return g_hooksSet;
}

// An album-file item's picture, only when that file is there.
CString AlbumImagePath(CImageItem* item, const CString& fullPath)
{
    CString image;
    if (!item->m_albumFile)
        return image;
    item->GetAlbumCoverPath(image, fullPath);
    if (!image.IsEmpty() && !IsExistingFile(image))
        image.Empty();
    return image;
}

// A folder mosaic shares its field masks with every window of its kind: the stored ones
// are the current ones.
BOOL SharesSettings(CMosaicDoc* doc)
{
    return !doc->IsAlbum();
}

} // namespace

void SetMosaicPrintHooks(const MosaicPrintHooks* hooks)
{
    std::lock_guard<std::mutex> guard(g_printCommandsHooksLock);
    g_hooksSet = hooks && hooks->printItems && hooks->printImages;
    g_printCommandsHooks = g_hooksSet ? *hooks : MosaicPrintHooks {};
}

BOOL GetMosaicPrintHooks(MosaicPrintHooks* out)
{
    MosaicPrintHooks hooks;
    if (!out || !GetHooks(hooks))
        return FALSE;
    *out = hooks;
    return TRUE;
}

BOOL HasMosaicPrintHooks()
{
    std::lock_guard<std::mutex> guard(g_printCommandsHooksLock);
    return g_hooksSet;
}

void CMosaicBaseView::CollectPrintEntries(PrintEntryArray& out)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    CPtrArray items;
    CollectItems(&items, FALSE, FALSE, TRUE);
    out.reserve(out.size() + static_cast<size_t>(items.GetSize()));
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        PrintEntry entry;
        entry.item = item; // the collected reference goes with the entry
        entry.selected = item->m_savedSelection ? 1 : 0;
        doc->ResolveItemPath(entry.path, item->m_path);
        entry.albumImagePath = AlbumImagePath(item, entry.path);
        out.push_back(std::move(entry));
    }
}

void CMosaicBaseView::ReleasePrintEntries(PrintEntryArray& entries)
{
    // Each entry holds the reference collected with its item.
    for (PrintEntry& entry : entries)
        ComPtr<CBaseItem>::Adopt(std::exchange(entry.item, nullptr)).Reset();
    entries.clear();
}

void CMosaicBaseView::OnUpdatePrintImage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasMosaicPrintHooks() && GetMosaicDoc() && GetSelectedCount() > 0);
}

void CMosaicBaseView::OnUpdatePrintRows(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasMosaicPrintHooks() && GetMosaicDoc() && GetItemCount() > 0);
}

void CMosaicBaseView::OnPrintThumbnails()
{
    PrintItems(static_cast<int>(MosaicPrintJob::Thumbnails));
}

void CMosaicBaseView::OnPrintPhotos()
{
    PrintItems(static_cast<int>(MosaicPrintJob::Photos));
}

void CMosaicBaseView::PrintItems(int job)
{
    MosaicPrintHooks hooks;
    CMosaicDoc* doc = GetMosaicDoc();
    if (!GetHooks(hooks) || !doc || GetItemCount() <= 0)
        return;
    PrintEntryArray entries;
    CollectPrintEntries(entries);
    // The job's dialog is modal: the window, and with it its reference on the document, may
    // close while it shows. The command keeps the document until it is done with it.
    const ComPtr<CMosaicDoc> keep(doc);
    const BOOL shared = SharesSettings(doc);
    if (shared)
        doc->LoadFieldMasks();
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    const BYTE album = doc->IsAlbum() ? 1 : 0;
    CString title;
    if (album)
        title = doc->GetTitleName();
    else
        doc->GetPath(title);
    CFrameWnd* frame = GetParentFrame();
    const HRESULT hr = hooks.printItems(static_cast<MosaicPrintJob>(job),
        frame ? frame->GetSafeHwnd() : GetSafeHwnd(), &entries, doc, masks, album, title);
    // The job's dialog may have changed which fields print; other windows of the kind read them.
    if (shared && hr >= 0)
        doc->SaveFieldMasks();
    ReleasePrintEntries(entries);
}

void CMosaicBaseView::OnPrintImage()
{
    MosaicPrintHooks hooks;
    CMosaicDoc* doc = GetMosaicDoc();
    if (!GetHooks(hooks) || !doc || GetSelectedCount() <= 0)
        return;
    CPtrArray items;
    CollectItems(&items, TRUE, FALSE, TRUE);
    PrintImageRequestArray requests;
    requests.reserve(static_cast<size_t>(items.GetSize()));
    std::vector<ComPtr<CImageItem>> copies; // the requests' items
    copies.reserve(requests.capacity());
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        CString full;
        doc->ResolveItemPath(full, item->m_path);
        PrintImageRequest request;
        const auto& copy = copies.emplace_back(ComPtr<CImageItem>::Adopt(new CImageItem));
        copy->CopyFrom(*item);
        copy->m_path = full;
        request.item = copy.Get();
        doc->Notify(nullptr, kHintQueryPage, reinterpret_cast<DWORD_PTR>(&request.page));
        request.albumImagePath = AlbumImagePath(item, full);
        requests.push_back(std::move(request));
    }
    const ComPtr<CMosaicDoc> keep(doc); // as for the other print jobs: held across the modal dialog
    const BOOL shared = SharesSettings(doc);
    if (shared)
        doc->LoadFieldMasks();
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    CFrameWnd* frame = GetParentFrame();
    const HRESULT hr = hooks.printImages(frame ? frame->GetSafeHwnd() : GetSafeHwnd(), &requests,
        doc, masks, doc->IsAlbum() ? 1 : 0);
    if (shared && hr >= 0)
        doc->SaveFieldMasks();
    ReleaseItems(items);
}
