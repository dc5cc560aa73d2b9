// explorer/data_item_commands.cpp
//
// The data window's commands on the record's file: its sound, mailing it, printing it, and
// copying it to a folder or linking it into an album. They act on the file the window shows (the
// document's path) and on a fresh record of it taken from its source, so that the edits of the form
// are stored in the source first and travel with the link.
#include "album/album_document.h"
#include "album/document_helpers.h"
#include "core/file_functions.h"
#include "core/file_operations.h"
#include "core/look_alike_search.h"
#include "core/mail_sending.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/string_resources.h"
#include "explorer/data_doc.h"
#include "explorer/data_frame.h"
#include "mosaic/mosaic_print.h"
#include "platform/media/media.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

namespace {

constexpr UINT kUnableToOpen = 59461; // "Unable to open %1!"
constexpr UINT kCopyToTitle = 59552; // "Copy selected files to:"

// The full path of the record's sound: a bare name lies beside the album, or in the picture's
// folder.
CString SoundPathOf(CDataDoc* doc)
{
    CImageItem* item = doc ? doc->GetCurrentItem() : nullptr;
    if (!item)
        return CString();
    CString sound;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        sound = item->m_fields.sound;
    }
    if (sound.IsEmpty() || sound[0] == '/')
        return sound;
    const CString source = doc->GetSource();
    return CombinePath(GetFileFolder(source.IsEmpty() ? doc->GetPathName() : source), sound);
}

} // namespace

BOOL IsDataItemCommand(UINT id)
{
    return id == kCommandDataPlaySound || id == kCommandDataSend
        || (id >= kCommandDataCopyToFirst && id <= kCommandDataCopyToBrowse)
        || (id >= kCommandDataLinkToFirst && id <= kCommandDataLinkToLast)
        || id == kCommandDataLinkToParking || id == kCommandDataPrint;
}

// ---- printing the record ---------------------------------------------------------------------

void CDataFrame::OnUpdatePrint(CCmdUI* pCmdUI)
{
    CDataDoc* doc = GetDataDoc();
    CImageItem* item = doc ? doc->GetCurrentItem() : nullptr;
    pCmdUI->Enable(HasMosaicPrintHooks() && item && !item->m_albumFile);
}

void CDataFrame::OnPrint()
{
    constexpr DWORD kHintQueryShownPage = 74; // the picture pane answers with its page
    MosaicPrintHooks hooks {};
    CDataDoc* doc = GetDataDoc();
    CImageItem* item = doc ? doc->GetCurrentItem() : nullptr;
    if (!GetMosaicPrintHooks(&hooks) || !item || item->m_albumFile)
        return;
    PrintImageRequest request;
    const auto copy = ComPtr<CImageItem>::Adopt(new CImageItem);
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        copy->CopyFrom(*item);
    }
    doc->ResolveItemPath(copy->m_path, item->m_path);
    if (copy->m_path.IsEmpty())
        copy->m_path = doc->GetPathName();
    request.item = copy.Get();
    doc->Notify(nullptr, kHintQueryShownPage, reinterpret_cast<DWORD_PTR>(&request.page));
    PrintImageRequestArray requests { request };
    // The dialog is modal: the window may close while it shows, and the document with it.
    const ComPtr<CDataDoc> keep(doc);
    const BOOL album = doc->IsAlbum();
    // A folder's field masks are every folder window's: the stored ones are the current ones,
    // and what the dialog changes is stored for the others.
    if (!album)
        doc->LoadFieldMasks();
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    const HRESULT hr = hooks.printImages(m_hWnd, &requests, doc, masks, album ? 1 : 0);
    if (!album && hr >= 0)
        doc->SaveFieldMasks();
}

// ---- the record's sound -------------------------------------------------------------------------

void CDataFrame::StopSound()
{
    if (m_sound)
        m_sound->Close();
    m_sound.reset();
}

void CDataFrame::OnUpdatePlaySound(CCmdUI* pCmdUI)
{
    const BOOL playing = m_sound && m_sound->State() == 2;
    pCmdUI->Enable(playing || !SoundPathOf(GetDataDoc()).IsEmpty());
    pCmdUI->SetCheck(playing ? 1 : 0);
}

void CDataFrame::OnPlaySound()
{
    if (m_sound) {
        StopSound();
        return;
    }
    const CString path = SoundPathOf(GetDataDoc());
    if (path.IsEmpty())
        return;
    auto channel = std::make_unique<glimmora::SoundChannel>(glimmora::SoundChannel::Kind::Mci);
    channel->SetNotifyWindow(m_hWnd, 0);
    if (!IsExistingFile(path) || FAILED(channel->Open(path)) || FAILED(channel->Play())) {
        channel->Close();
        AppMessageBox(m_hWnd, FormatResString(kUnableToOpen, path), MB_ICONSTOP);
        return;
    }
    m_sound = std::move(channel);
}

LRESULT CDataFrame::OnSoundNotice(WPARAM wParam, LPARAM lParam)
{
    if (!m_sound)
        return 0;
    bool ended = false;
    m_sound->TakeNotices(MM_MCINOTIFY, wParam, lParam, [&](glimmora::SoundNotice notice) {
        ended = ended || notice == glimmora::SoundNotice::Complete
            || notice == glimmora::SoundNotice::Aborted || notice == glimmora::SoundNotice::Failed;
    });
    if (ended)
        StopSound();
    return 0;
}

// ---- mail -----------------------------------------------------------------------------------

void CDataFrame::OnUpdateSend(CCmdUI* pCmdUI)
{
    CDataDoc* doc = GetDataDoc();
    pCmdUI->Enable(doc && !doc->GetPathName().IsEmpty());
}

void CDataFrame::OnSend()
{
    CDataDoc* doc = GetDataDoc();
    if (!doc || doc->GetPathName().IsEmpty())
        return;
    const CString path = doc->GetPathName();
    if (!IsExistingFile(path)) {
        AppMessageBox(m_hWnd, FormatResString(kUnableToOpen, path), MB_ICONSTOP);
        return;
    }
    CStringArray paths;
    paths.Add(path);
    SendFilesByMail(m_hWnd, paths);
}

// ---- copies and links ---------------------------------------------------------------------------

void CDataFrame::OnUpdateCopyTo(CCmdUI* pCmdUI)
{
    // The popup is filled from the recent list as it opens (its first item is asked first).
    if (pCmdUI->m_hMenu && pCmdUI->m_nIndex == 0)
        FillRecentMenu(kRecentCopyFolders, pCmdUI->m_hMenu);
    CDataDoc* doc = GetDataDoc();
    pCmdUI->Enable(doc && doc->GetCurrentItem() && !doc->GetPathName().IsEmpty());
}

void CDataFrame::OnCopyTo(UINT id)
{
    CDataDoc* doc = GetDataDoc();
    if (!doc || !doc->GetCurrentItem() || doc->GetPathName().IsEmpty())
        return;
    const CString path = doc->GetPathName();
    if (!IsExistingFile(path)) {
        AppMessageBox(m_hWnd, FormatResString(kUnableToOpen, path), MB_ICONSTOP);
        return;
    }
    const CString folder = id == kCommandDataCopyToBrowse
        ? BrowseForFolderPath(m_hWnd, LoadResString(kCopyToTitle))
        : GetRecentMenuPath(kRecentCopyFolders, id);
    if (folder.IsEmpty())
        return;
    if (PerformFileOperationOne(m_hWnd, kFileOpCopy, path, folder, nullptr, 0) == 1)
        UpdateRecentList(kRecentCopyFolders, folder, FALSE);
}

void CDataFrame::OnUpdateLinkTo(CCmdUI* pCmdUI)
{
    CDataDoc* doc = GetDataDoc();
    const BOOL has = doc && doc->GetCurrentItem() && !doc->GetPathName().IsEmpty();
    if (pCmdUI->m_nID == kCommandDataLinkToParking) {
        pCmdUI->Enable(has && !IsParkingAlbumPath(doc->GetSource()));
        return;
    }
    BOOL listed = !m_linkCommands.IsEmpty();
    if (pCmdUI->m_hMenu && pCmdUI->m_nIndex == 0)
        listed = FillLinkToAlbumMenu(pCmdUI->m_hMenu, m_linkCommands);
    pCmdUI->Enable(has && listed);
}

void CDataFrame::OnLinkTo(UINT id)
{
    CDataDoc* doc = GetDataDoc();
    if (!doc || !doc->GetCurrentItem() || doc->GetPathName().IsEmpty())
        return;
    const CString source = doc->GetSource();
    if (id == kCommandDataLinkToParking && IsParkingAlbumPath(source))
        return;
    // The form's edits go to the source first: the link carries the record as it is now.
    doc->Notify(nullptr, kHintStoreEdits, 0);
    doc->StoreItem(doc->GetCurrentItem());
    auto record = ComPtr<CImageItem>::Adopt(GetItemForFile(
        doc->GetPathName(), source.IsEmpty() ? nullptr : source.GetString(), nullptr));
    if (!record)
        return;
    // An album's record carries its category and field names, so that the target album can
    // map them.
    if (doc->IsAlbum()) {
        std::lock_guard<std::recursive_mutex> guard(record->m_lock);
        record->m_fields.carriedCategoryNames.RemoveAll();
        doc->ExportCategoryNames(record.Get(), record->m_fields.carriedCategoryNames);
        doc->ExportFieldNames(record.Get());
    }
    CPtrArray items;
    items.Add(record.Get());
    LinkItemsToAlbum(m_hWnd, nullptr, m_linkCommands, items, id); // the record has a full path
    if (id == kCommandDataLinkToParking)
        RequestOpenWindow(kOpenParking, nullptr, nullptr, 0);
}
