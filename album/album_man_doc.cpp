// album/album_man_doc.cpp
//
// CAlbumManDoc and CAlbumManFrame: the album manager's document, which follows the focused
// album, and its frame's broadcasts. See album_man_doc.h.
#include "album/album_man_doc.h"

#include "album/new_album_wizard.h"
#include "core/frame/master_frame.h"
#include "core/open_request.h"
#include "core/string_resources.h"
#include "resources/corvan/album_manager_resources.h"

#include <cstring>
#include <strings.h>

IMPLEMENT_DYNCREATE(CAlbumManDoc, CAlbumDoc)
IMPLEMENT_DYNCREATE(CAlbumManFrame, CAlbumFrame)

BEGIN_MESSAGE_MAP(CAlbumManFrame, CAlbumFrame)
ON_COMMAND(ID_ALBUM_MAN_NEW, OnNewAlbum)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_NEW, OnUpdateAlways)
ON_COMMAND(ID_ALBUM_MAN_RESTORE, OnRestoreNewAlbum)
ON_UPDATE_COMMAND_UI(ID_ALBUM_MAN_RESTORE, OnUpdateAlways)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kAlbumManagerLayout = 0x30000;

bool AnyPaneShowsList(const CWindowLayout& layout, int panes)
{
    for (int i = 0; i < panes; ++i)
        if (layout.panes[i].viewStyle == kViewStyleAlbumList)
            return true;
    return false;
}

} // namespace

void CorrectAlbumManagerLayout(CWindowLayout& layout)
{
    DWORD& code = layout.layoutMosaic;
    auto listFirst = [&] { layout.panes[0].viewStyle = kViewStyleAlbumList; };
    if (code >= 0x4000E) {
        listFirst();
    } else if (code >= 0x40000) {
        if (!AnyPaneShowsList(layout, 4))
            listFirst();
    } else if (code >= 0x30000 && code <= 0x30005) {
        if (!AnyPaneShowsList(layout, 3))
            listFirst();
    } else if (code >= 0x20002) {
        listFirst();
    } else if (code == 0x20001) {
        if (!AnyPaneShowsList(layout, 2))
            listFirst();
    } else if (code == 0x20000) {
        // Two panes: the first and the third.
        if (layout.panes[0].viewStyle != kViewStyleAlbumList
            && layout.panes[2].viewStyle != kViewStyleAlbumList)
            listFirst();
    } else if (code == 0x10000) {
        // One pane would be the list alone: the thumbnails come beside it.
        code = 0x20000;
        listFirst();
        layout.panes[2].viewStyle = 1;
    } else {
        listFirst();
    }
}

// ---- CAlbumManDoc -------------------------------------------------------------------------------

CAlbumManDoc::CAlbumManDoc()
{
    // A browsing document: its window layout is the manager's, never the album's.
    m_browser = 1;
    m_layout.layoutMosaic = kAlbumManagerLayout;
}

const CMosaicDoc::KindSettings& CAlbumManDoc::GetKindSettings() const
{
    static const KindSettings kAlbumMan { "AlbumMan", kAlbumManagerLayout,
        { kViewStyleAlbumList, 4, 0, 5 } };
    return kAlbumMan;
}

void CAlbumManDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    (void)bAddToMRU;
    CMosaicDoc::SetPathName(lpszPathName, FALSE);
}

void CAlbumManDoc::LoadSettings()
{
    CMosaicDoc::LoadSettings();
    CorrectAlbumManagerLayout(m_layout);
}

void CAlbumManDoc::UpdateTitle(LPCTSTR name)
{
    CString title = LoadResString(59516);
    if (name && *name) {
        title += " - ";
        title += name;
    }
    SetTitle(title);
}

CString CAlbumManDoc::GetTitleName()
{
    return m_strPathName.IsEmpty() ? CString() : CAlbumDoc::GetTitleName();
}

void CAlbumManDoc::OpenWindowForKind(int kind, LPCTSTR path)
{
    if (!path || !*path)
        return;
    if (kind == 4) {
        Notify(nullptr, kHintAlbumListSelect, reinterpret_cast<DWORD_PTR>(path));
        return;
    }
    CAlbumDoc::OpenWindowForKind(kind, path);
}

BOOL CAlbumManDoc::LoadContents()
{
    if (m_strPathName.IsEmpty())
        return FALSE;
    const BOOL got = CAlbumDoc::LoadContents();
    if (got && GetFrame())
        UpdateTitle(GetTitleName());
    return got;
}

void CAlbumManDoc::SaveContents()
{
    // The window's layout is the manager's and lives in its section, with or without an
    // album shown; the album keeps only its own contents.
    SaveSettings();
    if (m_pStorage)
        CAlbumDoc::SaveContents();
}

BOOL CAlbumManDoc::ShowAlbum(LPCTSTR path)
{
    const CString next = path ? path : "";
    if (next == m_strPathName && (next.IsEmpty() || m_pStorage))
        return TRUE;
    if (IsBusy())
        return FALSE;
    SetBusy(1);
    ComPtr<CAlbumManDoc> keep(this); // the document outlives the switch
    // The album shown is written back before the next one is read.
    if (m_pStorage)
        CloseContents();
    m_settings.albumName.Empty();
    m_settings.customFieldNames.RemoveAll();
    SetPathName(next, FALSE);
    // Reload lets go of the items and the categories and reads the new album, if any.
    Reload(TRUE, 0, TRUE);
    if (next.IsEmpty())
        Notify(nullptr, kHintReloadFinished, 0);
    const BOOL shown = next.IsEmpty() || m_pStorage != nullptr;
    if (!shown) {
        // The album could not be opened: the panes show nothing rather than a stale album.
        SetPathName("", FALSE);
        Notify(nullptr, kHintReloadFinished, 0);
    }
    UpdateTitle(GetTitleName());
    keep.Reset();
    SetBusy(0);
    return shown;
}

void CAlbumManDoc::RenameCurrentAlbum(LPCTSTR name)
{
    m_settings.albumName = name ? name : "";
    SetLayoutModified();
    UpdateTitle(GetTitleName());
    SaveContents();
}

// ---- CAlbumManFrame -----------------------------------------------------------------------------

void CAlbumManFrame::OnBroadcast(DWORD code, const BroadcastRecord& record)
{
    // A disconnected album closes its own windows; the manager only loses the row, which its
    // list has taken away already. A renamed album reaches the list through the mosaic
    // frame's kHintAlbumRenamed.
    if (code != kBroadcastAlbumRemoved)
        CAlbumFrame::OnBroadcast(code, record);
    auto* doc = dynamic_cast<CAlbumManDoc*>(GetActiveDocument());
    if (!doc)
        return;
    const INT_PTR strings = record.strings.GetSize();
    switch (code) {
    case kBroadcastAlbumConnected:
        if (strings == 1)
            doc->Notify(nullptr, kHintAlbumListAdd,
                reinterpret_cast<DWORD_PTR>(record.strings[0].GetString()));
        break;
    case kBroadcastVolumesChanged:
        doc->Notify(nullptr, kHintAlbumListReload, 0);
        break;
    default:
        break;
    }
}

CView* CAlbumManFrame::GetAlbumListView()
{
    auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
    for (POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr; pos;) {
        CView* view = doc->GetNextView(pos);
        if (doc->QueryView(view, kHintQueryViewStyle, 99) == kViewStyleAlbumList)
            return view;
    }
    return nullptr;
}

BOOL CAlbumManFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    // id                          the list's commands, in whichever pane the focus is
    static const UINT kListCommands[] = { ID_ALBUM_MAN_NEW, ID_ALBUM_MAN_OPEN,
        ID_ALBUM_MAN_SMALL_ICONS, ID_ALBUM_MAN_LARGE_ICONS, ID_ALBUM_MAN_LIST, ID_ALBUM_MAN_DETAILS,
        ID_ALBUM_MAN_CONNECT, ID_ALBUM_MAN_DISCONNECT, ID_ALBUM_MAN_SEARCH, ID_ALBUM_MAN_CREATE,
        ID_ALBUM_MAN_RENAME, ID_ALBUM_MAN_RESCAN, ID_ALBUM_MAN_COMPACT, ID_ALBUM_MAN_RESTORE,
        kCommandSendAlbum };
    for (UINT id : kListCommands) {
        if (id != nID)
            continue;
        CView* list = GetAlbumListView();
        if (list && list != GetActiveView() && list->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        break;
    }
    return CAlbumFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CAlbumManFrame::OnNewAlbum()
{
    CString path;
    if (CreateNewAlbum(m_hWnd, path))
        ShowNewAlbum(path);
}

void CAlbumManFrame::OnRestoreNewAlbum()
{
    CString path;
    if (RestoreIntoNewAlbum(m_hWnd, path))
        ShowNewAlbum(path);
}

void CAlbumManFrame::ShowNewAlbum(const CString& path)
{
    // The album list was told nothing: the connection's broadcast skips its sender.
    if (auto* doc = dynamic_cast<CAlbumManDoc*>(GetActiveDocument())) {
        doc->Notify(nullptr, kHintAlbumListAdd, reinterpret_cast<DWORD_PTR>(path.GetString()));
        doc->Notify(nullptr, kHintAlbumListSelect, reinterpret_cast<DWORD_PTR>(path.GetString()));
    }
    RequestOpenWindow(kOpenAlbum, path, nullptr, 0);
}
