// mosaic/grid_commands.cpp
//
// The grid's commands on its items that reach outside the view: Cut and its marks, the
// item's sound and its mail, the folder or album an item comes from, the album's main item,
// the link to the parking window and its clearing, the tool bar's style cycle, the
// presentations (through the hooks the slideshow layer installs) and the context menu from
// the keyboard. The transfers to other folders and albums are in transfer_commands.cpp.
#include "album/album_document.h"
#include "album/document_helpers.h"
#include "album/mosaic_frame.h"
#include "core/file_functions.h"
#include "core/frame/master_frame.h"
#include "core/mail_sending.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/frame_wnd.h"
#include "platform/media/media.h"
#include "platform/win32/user/user.h"

#include <map>
#include <memory>
#include <mutex>
#include <strings.h>

namespace {

constexpr UINT kUnableToOpen = 59461; // "Unable to open %1!"
constexpr UINT kAllSoundFiles = 59618;
constexpr UINT kSingleSoundTypes = 59416;

std::mutex g_presentationLock;
MosaicPresentationHooks g_presentation {}; // guarded by g_presentationLock

// The sound a document plays: one at a time, its end told to the view that started it. A
// document's views may live on one thread only, so the channel is used on that thread; the
// map itself is shared by every window thread.
struct DocumentSound {
    std::unique_ptr<glimmora::SoundChannel> channel;
    HWND window = nullptr;
};
std::mutex g_soundsLock;
std::map<const CDocument*, DocumentSound> g_sounds; // guarded by g_soundsLock

void StopSoundOf(const CDocument* doc)
{
    std::unique_ptr<glimmora::SoundChannel> channel;
    {
        std::lock_guard<std::mutex> guard(g_soundsLock);
        auto found = g_sounds.find(doc);
        if (found == g_sounds.end())
            return;
        channel = std::move(found->second.channel);
        g_sounds.erase(found);
    }
    channel->Stop();
    channel->Close();
}

void Broadcast(HWND sender, DWORD code, LPCTSTR path, const DWORD* value = nullptr)
{
    auto* record = new BroadcastRecord;
    record->strings.Add(path);
    if (value)
        record->values.Add(*value);
    if (!::PostBroadcast(code, sender, record))
        delete record;
}

BOOL IsExistingFolder(LPCTSTR path)
{
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The full path of an item's sound: a bare name lives in the document's sound folder.
CString SoundPath(CMosaicDoc* doc, const CImageItem* item)
{
    const CString sound = item->m_fields.sound;
    if (sound.IsEmpty() || sound.Find('/') >= 0)
        return sound;
    const LPCTSTR folder = doc->GetSoundFolder();
    if (folder && *folder)
        return CombinePath(folder, sound);
    CString full;
    doc->ResolveItemPath(full, sound);
    return full;
}

// A copy of a row's item for a presentation: the document's item kind, the item's data and
// its full path.
CImageItem* PresentationCopy(CMosaicDoc* doc, CImageItem* item)
{
    CImageItem* copy = doc->CreateItem();
    if (!copy)
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        copy->CopyFrom(*item);
        copy->CopyMetadata(*item);
    }
    doc->ResolveItemPath(copy->m_path, item->m_path);
    return copy;
}

} // namespace

void SetMosaicPresentationHooks(const MosaicPresentationHooks* hooks)
{
    std::lock_guard<std::mutex> guard(g_presentationLock);
    g_presentation = hooks ? *hooks : MosaicPresentationHooks {};
}

MosaicPresentationHooks GetMosaicPresentationHooks()
{
    std::lock_guard<std::mutex> guard(g_presentationLock);
    return g_presentation;
}

// ---- Cut ------------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdateEditCut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelectedCount() > 0 && CanChangeItems());
}

void CMosaicBaseView::OnEditCut()
{
    MarkCut(FALSE);
    CopySelectionToClipboard(TRUE);
    // The marks are set even when the clipboard would not open: the rows show what was asked.
    MarkCut(TRUE);
}

void CMosaicBaseView::MarkCut(BOOL set)
{
    if (set)
        MarkSelectedAsCut();
    else
        ClearCutMarks();
}

void CMosaicBaseView::ClearCutMarks()
{
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        if (CImageItem* item = GetItemData(i); item && item->m_cutMark) {
            item->m_cutMark = 0;
            RedrawItem(i, FALSE);
        }
}

void CMosaicBaseView::MarkSelectedAsCut()
{
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item)
            continue;
        if (item->m_cutMark) {
            item->m_cutMark = 0;
            RedrawItem(i, FALSE);
        }
        if (IsItemSelected(i)) {
            item->m_cutMark = 1;
            RedrawItem(i, FALSE);
        }
    }
}

BOOL CMosaicBaseView::RemoveCutRows()
{
    std::vector<int> rows;
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        if (CImageItem* item = GetItemData(i); item && item->m_cutMark)
            rows.push_back(i);
    CMosaicDoc* doc = GetMosaicDoc();
    if (rows.empty() || !doc || !doc->IsAlbum())
        return FALSE;
    doc->BeginUpdate();
    RemoveItemsFromAlbum(rows);
    doc->EndUpdate();
    doc->SetLayoutModified();
    OnSelectionChanged(TRUE);
    return TRUE;
}

// ---- the item's sound ---------------------------------------------------------------------------

BOOL CMosaicBaseView::IsSoundPlaying()
{
    std::lock_guard<std::mutex> guard(g_soundsLock);
    auto found = g_sounds.find(GetDocument());
    return found != g_sounds.end() && found->second.channel->State() == 2;
}

void CMosaicBaseView::OnUpdatePlaySound(CCmdUI* pCmdUI)
{
    CImageItem* item = GetSelectedCount() == 1 ? GetItemData(GetCaretIndex()) : nullptr;
    const BOOL playing = IsSoundPlaying();
    // A playing sound can always be stopped.
    pCmdUI->Enable(playing || (item && !item->m_fields.sound.IsEmpty()));
    pCmdUI->SetCheck(playing ? 1 : 0);
}

void CMosaicBaseView::OnPlaySound()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    // A second click stops the sound.
    if (IsSoundPlaying()) {
        StopSoundOf(doc);
        doc->Notify(nullptr, kHintSoundEnded, 0);
        return;
    }
    StopSoundOf(doc);
    CImageItem* item = GetSelectedCount() == 1 ? GetItemData(GetCaretIndex()) : nullptr;
    if (!item || item->m_fields.sound.IsEmpty())
        return;
    const CString path = SoundPath(doc, item);
    auto channel = std::make_unique<glimmora::SoundChannel>(glimmora::SoundChannel::Kind::Mci);
    channel->SetNotifyWindow(m_hWnd, 0);
    if (!IsExistingFile(path) || FAILED(channel->Open(path)) || FAILED(channel->Play())) {
        channel->Close();
        AppMessageBox(GetOwnerWindow(), FormatResString(kUnableToOpen, path), MB_ICONSTOP);
        return;
    }
    std::lock_guard<std::mutex> guard(g_soundsLock);
    g_sounds[doc].channel = std::move(channel);
    g_sounds[doc].window = m_hWnd;
}

LRESULT CMosaicBaseView::OnSoundNotice(WPARAM wParam, LPARAM lParam)
{
    CDocument* doc = GetDocument();
    bool ended = false;
    {
        std::lock_guard<std::mutex> guard(g_soundsLock);
        auto found = g_sounds.find(doc);
        if (found == g_sounds.end() || found->second.window != m_hWnd)
            return 0;
        found->second.channel->TakeNotices(
            MM_MCINOTIFY, wParam, lParam, [&](glimmora::SoundNotice notice) {
                if (notice == glimmora::SoundNotice::Complete
                    || notice == glimmora::SoundNotice::Aborted
                    || notice == glimmora::SoundNotice::Failed)
                    ended = true;
            });
    }
    if (ended) {
        StopSoundOf(doc);
        if (CMosaicDoc* mosaic = GetMosaicDoc())
            mosaic->Notify(nullptr, kHintSoundEnded, 0);
    }
    return 0;
}

void CMosaicBaseView::StopDocumentSound()
{
    CDocument* doc = GetDocument();
    bool mine = false;
    {
        std::lock_guard<std::mutex> guard(g_soundsLock);
        auto found = g_sounds.find(doc);
        mine = found != g_sounds.end() && found->second.window == m_hWnd;
    }
    if (mine)
        StopSoundOf(doc);
}

void CMosaicBaseView::OnAttachSound()
{
    CString filter = LoadResString(kAllSoundFiles);
    filter += "|";
    filter += LoadResString(kSingleSoundTypes);
    filter += "|";
    CFileDialog dialog(
        TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, GetParentFrame());
    if (dialog.DoModal() != IDOK)
        return;
    AttachSound(dialog.GetPathName());
}

BOOL CMosaicBaseView::AttachSound(LPCTSTR path)
{
    CMosaicDoc* doc = GetMosaicDoc();
    CImageItem* item = GetItemData(GetCaretIndex());
    if (!doc || !item || !path || !*path || GetSelectedCount() != 1 || !CanChangeItems())
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        item->m_fields.sound = path;
        item->m_dirty = 1;
    }
    doc->WriteItem(item);
    CPtrArray changed;
    changed.Add(item);
    doc->Notify(nullptr, kHintItemsChanged, reinterpret_cast<DWORD_PTR>(&changed));
    CString full;
    doc->ResolveItemPath(full, item->m_path);
    Broadcast(GetOwnerWindow(), kBroadcastItemChanged, full);
    return TRUE;
}

// ---- mail ---------------------------------------------------------------------------------------

void CMosaicBaseView::OnSend()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    CPtrArray items;
    CollectItems(&items, TRUE, FALSE, TRUE);
    CStringArray paths;
    CString missing;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        CString path;
        doc->ResolveItemPath(path, static_cast<CImageItem*>(items[i])->m_path);
        if (missing.IsEmpty() && !IsExistingFile(path))
            missing = path;
        paths.Add(path);
    }
    ReleaseItems(items);
    // A file that is gone is told, and nothing is sent: a message without it would be a
    // different message.
    if (!missing.IsEmpty()) {
        AppMessageBox(GetOwnerWindow(), FormatResString(kUnableToOpen, missing), MB_ICONSTOP);
        return;
    }
    SendFilesByMail(GetOwnerWindow(), paths);
}

// ---- where an item comes from ---------------------------------------------------------------

namespace {

// The folder (which 0) or album (which 1) of the item that the document can open; empty when
// it cannot. The album family knows both (an album's item is in that album); a search result
// knows an item's album only when the item was found in one, the parking window never; a
// folder mosaic is itself the item's folder.
CString ItemContainer(CMosaicDoc* doc, CImageItem* item, UINT which)
{
    if (!doc || !item || !doc->IsAlbum())
        return CString();
    if (which == 0) {
        CString full;
        doc->ResolveItemPath(full, item->m_path);
        return GetFileFolder(full);
    }
    // The parking window's items come from many albums and do not say which.
    if (doc->IsParkingDocument())
        return CString();
    if (IsSearchResultDocument(doc)) {
        auto* found = dynamic_cast<CSearchItem*>(item);
        return found && IsAlbumFile(found->m_foundIn) ? found->m_foundIn : CString();
    }
    return doc->GetPathName();
}

} // namespace

void CMosaicBaseView::OnUpdateOpenContainer(CCmdUI* pCmdUI)
{
    const UINT which = pCmdUI->m_nID == ID_OPEN_ITEM_ALBUM ? 1 : 0;
    CImageItem* item = GetSelectedCount() == 1 ? GetItemData(GetFocusedItem()) : nullptr;
    pCmdUI->Enable(!ItemContainer(GetMosaicDoc(), item, which).IsEmpty());
}

void CMosaicBaseView::OnOpenContainer(UINT nID)
{
    const UINT which = nID == ID_OPEN_ITEM_ALBUM ? 1 : 0;
    CImageItem* item = GetSelectedCount() == 1 ? GetItemData(GetFocusedItem()) : nullptr;
    const CString container = ItemContainer(GetMosaicDoc(), item, which);
    if (container.IsEmpty())
        return;
    // An album's item may lie on a disc that is out: the album asks for it, and shows the file
    // in the explorer, selected among its neighbours.
    if (auto* album = dynamic_cast<CAlbumDoc*>(GetMosaicDoc()); album && which == 0) {
        album->ShowItemInFolder(item);
        return;
    }
    const BOOL there = which == 1 ? IsExistingFile(container) : IsExistingFolder(container);
    if (!there) {
        AppMessageBox(GetOwnerWindow(), FormatResString(kUnableToOpen, container), MB_ICONSTOP);
        return;
    }
    RequestOpenWindow(which == 1 ? kOpenAlbum : kOpenMosaic, container, nullptr, 0);
}

// ---- the album's main item ---------------------------------------------------------------------

void CMosaicBaseView::OnUpdateMainItem(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    CImageItem* item = GetSelectedCount() == 1 ? GetItemData(GetCaretIndex()) : nullptr;
    const BOOL album = doc && doc->IsAlbum() && !IsSearchResultDocument(doc)
        && !doc->IsWallpaperChangerDocument();
    const BOOL isMain = album && item && item->m_id && doc->GetSettings().pictureItem == item->m_id;
    pCmdUI->Enable(album && item && item->m_id && !isMain && CanChangeItems());
    pCmdUI->SetCheck(isMain ? 1 : 0);
}

void CMosaicBaseView::OnMainItem()
{
    SetMainItem();
}

BOOL CMosaicBaseView::SetMainItem()
{
    CMosaicDoc* doc = GetMosaicDoc();
    CImageItem* item = GetSelectedCount() == 1 ? GetItemData(GetCaretIndex()) : nullptr;
    if (!doc || !item || !item->m_id || !doc->IsAlbum() || !CanChangeItems())
        return FALSE;
    doc->GetSettings().pictureItem = item->m_id;
    doc->GetStorage()->SaveSettings(doc->GetSettings());
    doc->Notify(nullptr, kHintRedrawAll, reinterpret_cast<DWORD_PTR>(item));
    const DWORD id = item->m_id;
    Broadcast(GetOwnerWindow(), kBroadcastMainItem, doc->GetPathName(), &id);
    return TRUE;
}

// ---- the parking window ---------------------------------------------------------------------

void CMosaicBaseView::OnUpdateLinkToParking(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    pCmdUI->Enable(doc && !doc->IsParkingDocument() && GetSelectedCount() > 0);
}

void CMosaicBaseView::OnLinkToParking()
{
    OnLinkTo(ID_LINK_TO_PARKING);
    RequestOpenWindow(kOpenParking, nullptr, nullptr, 0);
}

void CMosaicBaseView::OnUpdateClearParking(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    pCmdUI->Enable(doc && doc->IsParkingDocument() && !doc->IsStorageReadOnly());
}

void CMosaicBaseView::OnClearParking()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !doc->IsParkingDocument())
        return;
    // Only the records go: the parking window never deletes files.
    std::vector<int> rows(static_cast<size_t>(GetItemCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    doc->BeginUpdate();
    RemoveItemsFromAlbum(rows);
    if (auto* album = dynamic_cast<CAlbumDoc*>(doc))
        album->PostBroadcast(kBroadcastAlbumChanged, doc->GetPathName());
    doc->EndUpdate();
    doc->SetLayoutModified();
    OnSelectionChanged(TRUE);
}

// ---- the tool bar's style cycle
// ------------------------------------------------------------------

void CMosaicBaseView::OnUpdateViewStyleCycle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(dynamic_cast<CMosaicFrame*>(GetParentFrame()) != nullptr);
}

void CMosaicBaseView::OnViewStyleCycle()
{
    // 0 -> 1 -> 2 -> 3 -> 0, passing over a style without a view.
    const DWORD current = GetViewStyle();
    for (DWORD step = 1; step < 4; ++step) {
        const DWORD style = (current + step) % 4;
        if (GetMosaicViewClass(style)) {
            OnViewStyle(ID_STYLE_FIRST + style);
            return;
        }
    }
}

// ---- presentations
// --------------------------------------------------------------------------------

void CMosaicBaseView::OnUpdatePresentation(CCmdUI* pCmdUI)
{
    const MosaicPresentationHooks hooks = GetMosaicPresentationHooks();
    switch (pCmdUI->m_nID) {
    case ID_SLIDESHOW:
        pCmdUI->Enable(hooks.startShow && GetItemCount() > 0);
        break;
    case ID_FULL_SCREEN:
        pCmdUI->Enable(hooks.startFullScreen && GetItemCount() > 0);
        break;
    default:
        // The setup edits the settings whether or not a show can start from here.
        pCmdUI->Enable(hooks.editSlideshowSettings != nullptr);
        break;
    }
}

BOOL CMosaicBaseView::CollectSlideshowItems(CPtrArray* out, BOOL* fromSelection)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !out)
        return FALSE;
    const BOOL selection = GetSelectedCount() >= 2;
    if (fromSelection)
        *fromSelection = selection;
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item || item->m_albumFile || (selection && !IsItemSelected(i)))
            continue;
        if (CImageItem* copy = PresentationCopy(doc, item))
            out->Add(copy);
    }
    return out->GetSize() > 0;
}

void CMosaicBaseView::OnSlideshow()
{
    CMosaicDoc* doc = GetMosaicDoc();
    const MosaicPresentationHooks hooks = GetMosaicPresentationHooks();
    if (!doc || !hooks.startShow)
        return;
    const BOOL shift = GetKeyState(VK_SHIFT) < 0;
    auto* items = new CPtrArray;
    BOOL fromSelection = FALSE;
    if (!CollectSlideshowItems(items, &fromSelection)) {
        delete items;
        return;
    }
    PresentationRequest request;
    request.frame = GetOwnerWindow();
    request.album = doc->IsAlbum();
    request.items = items;
    request.document = doc;
    if (shift) {
        // The show starts at the caret's item (the remembered focus without a caret).
        CImageItem* caret = GetItemData(GetCaretIndex());
        CString wanted;
        if (caret)
            doc->ResolveItemPath(wanted, caret->m_path);
        else
            wanted = m_strFocusName;
        request.start = static_cast<int>(items->GetSize());
        for (INT_PTR i = 0; i < items->GetSize(); ++i)
            if (strcasecmp(static_cast<CImageItem*>(items->GetAt(i))->m_path, wanted) == 0) {
                request.start = static_cast<int>(i);
                break;
            }
    }
    hooks.startShow(request);
}

BOOL CMosaicBaseView::StartFullScreen(DWORD param)
{
    CMosaicDoc* doc = GetMosaicDoc();
    const MosaicPresentationHooks hooks = GetMosaicPresentationHooks();
    if (!doc || !hooks.startFullScreen || GetItemCount() == 0)
        return FALSE;
    auto* items = new CPtrArray;
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        if (CImageItem* item = GetItemData(i))
            if (CImageItem* copy = PresentationCopy(doc, item))
                items->Add(copy);
    PresentationRequest request;
    doc->Notify(nullptr, kHintQueryPage, reinterpret_cast<DWORD_PTR>(&request.page));
    request.selected = GetSelectedRows();
    request.start = GetFocusedItem() >= 0 ? GetFocusedItem() : 0;
    doc->Notify(nullptr, kHintFilesBusy, 0);
    request.frame = GetOwnerWindow();
    request.album = doc->IsAlbum();
    request.items = items;
    request.param = param;
    request.document = doc;
    return hooks.startFullScreen(request);
}

void CMosaicBaseView::OnFullScreen()
{
    StartFullScreen(0);
}

void CMosaicBaseView::OnSlideshowSetup()
{
    const MosaicPresentationHooks hooks = GetMosaicPresentationHooks();
    if (hooks.editSlideshowSettings
        && hooks.editSlideshowSettings(GetMosaicDoc(), GetOwnerWindow(), FALSE))
        OnSlideshow();
}

// ---- the context menu from the keyboard ------------------------------------------------------

void CMosaicBaseView::ShowContextMenuForKeyboard()
{
    POINT at { 4, 4 };
    RECT r {};
    if (const int caret = GetCaretIndex(); caret >= 0 && GetItemRect(caret, &r))
        at = POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    ShowContextMenu(at);
}

LRESULT CMosaicBaseView::OnKeyDownMessage(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)) {
        ShowContextMenuForKeyboard();
        return 0;
    }
    return Default();
}

LRESULT CMosaicBaseView::OnContextMenuMessage(WPARAM, LPARAM lParam)
{
    // (-1, -1): the keyboard asked.
    if (lParam == static_cast<LPARAM>(-1) || lParam == 0xFFFFFFFF) {
        ShowContextMenuForKeyboard();
        return 0;
    }
    POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    ::ScreenToClient(m_hWnd, &at);
    ShowContextMenu(at);
    return 0;
}
