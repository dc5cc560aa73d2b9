// album/album_frame.cpp
//
// CAlbumFrame and CParkFrame: an album's synchronisation on notice and schedule, the album
// broadcasts, and the parking frame's place and attention flash. See album_frame.h.
#include "album/album_frame.h"

#include "album/maintenance/followed_renames.h"

#include "album/album_document.h"
#include "core/frame/master_frame.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <cstring>
#include <strings.h>

IMPLEMENT_DYNCREATE(CAlbumFrame, CMosaicFrame)

BEGIN_MESSAGE_MAP(CAlbumFrame, CMosaicFrame)
ON_WM_TIMER()
END_MESSAGE_MAP()

CAlbumDoc* CAlbumFrame::GetAlbumDoc()
{
    return dynamic_cast<CAlbumDoc*>(GetActiveDocument());
}

void CAlbumFrame::OnFolderNotice(BOOL fromTimer)
{
    if (m_noticeBusy)
        return;
    CAlbumDoc* doc = GetAlbumDoc();
    if (!doc || doc->IsBusy())
        return;
    m_noticeBusy = 1;
    // A notice synchronises the folders that changed; the schedule all of them.
    doc->Synchronise(TRUE, fromTimer);
    m_noticeBusy = 0;
}

void CAlbumFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kAlbumSyncTimer) {
        OnFolderNotice(TRUE);
        return;
    }
    CMosaicFrame::OnTimer(nIDEvent);
}

void CAlbumFrame::OnBroadcast(DWORD code, const BroadcastRecord& record)
{
    CMosaicFrame::OnBroadcast(code, record);
    CAlbumDoc* doc = GetAlbumDoc();
    if (!doc)
        return;
    const INT_PTR strings = record.strings.GetSize();
    const CString& path = doc->GetPathName();
    switch (code) {
    case kBroadcastAlbumRenamed:
        if (strings >= 2 && strcmp(record.strings[0], path) == 0) {
            doc->GetSettings().albumName = record.strings[1];
            doc->SetLayoutModified();
            CString name;
            doc->GetPath(name);
            doc->UpdateTitle(name);
            doc->SaveContents();
        }
        break;
    case kBroadcastAlbumRemoved:
        if (strings >= 1 && strcasecmp(record.strings[0], path) == 0)
            PostMessage(WM_CLOSE, 0, 0); // the album file was deleted
        break;
    case kBroadcastVolumesChanged:
        doc->EndUpdate();
        doc->Notify(nullptr, kHintReannounceFocus, 0);
        break;
    case kBroadcastAlbumChanged:
        if (strings >= 1 && strcmp(record.strings[0], path) == 0)
            doc->Reload(FALSE, 0, FALSE);
        break;
    case kBroadcastCutPasted:
        if (strings >= 1 && strcasecmp(record.strings[0], path) == 0)
            doc->Notify(nullptr, kHintCutItemsPasted, 0);
        break;
    case kBroadcastCustomFieldsChanged:
        if (strings >= 1 && strcmp(record.strings[0], path) == 0) {
            doc->GetSettings().customFieldNames.RemoveAll();
            doc->LoadDocData();
            doc->Notify(nullptr, kHintCustomFieldsChanged, 0);
        }
        break;
    case kBroadcastFileRenamed:
        // The journal holds the rename unless it could not be written (number 0): then the
        // broadcast's own paths are all there is.
        if (doc->FollowRecordedFileRenames() == 0 && strings >= 2 && record.values.GetSize() >= 1
            && record.values[0] == 0 && !doc->IsStorageReadOnly() && !doc->IsAlbumManagerDocument())
            FollowFileRename(*doc, record.strings[0], record.strings[1]);
        break;
    case kBroadcastAlbumItemRemoved:
        if (strings >= 2 && strcmp(record.strings[0], path) == 0 && record.strings[1][0])
            doc->RemoveItem(record.strings[1]);
        break;
    default:
        break;
    }
}

// ---- the parking frame
// ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CParkFrame, CAlbumFrame)

BEGIN_MESSAGE_MAP(CParkFrame, CAlbumFrame)
ON_WM_TIMER()
END_MESSAGE_MAP()

void CParkFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == 1) {
        // The attention flash of a second request has run its time.
        KillTimer(1);
        FLASHWINFO fi { sizeof(FLASHWINFO), m_hWnd, FLASHW_STOP, 0, 0 };
        FlashWindowEx(&fi);
        return;
    }
    CAlbumFrame::OnTimer(nIDEvent);
}
