// album/album_man_doc.h
//
// The album manager window's document and frame.
//
// CAlbumManDoc: an album document bound to no album of its own. It holds the album whose row
// has the focus in the manager's list, so that the window's other panes (thumbnails, image,
// data entry) show and edit that album; with no row focused it holds none. Its settings live
// under "AlbumMan", its window is never in the open-window list (the album-manager frame
// pointer finds it), and its title is "Album Manager - <album name>".
//
// CAlbumManFrame: the one album manager window of the process (kind 5, resource 3). It follows
// the broadcasts about albums: renamed albums retitle their rows, connected albums gain one,
// and a changed albums list is read again.
#pragma once

#include "album/album_document.h"
#include "album/album_frame.h"
#include "core/view_hints.h"

// The view style of the album list.
constexpr DWORD kViewStyleAlbumList = 7;

// The pane layout a stored "AlbumMan" layout becomes so that the album list (view style 7)
// is always one of the panes shown.
void CorrectAlbumManagerLayout(CWindowLayout& layout);

class CAlbumManDoc : public CAlbumDoc {
    DECLARE_DYNCREATE(CAlbumManDoc)
public:
    CAlbumManDoc();
    ~CAlbumManDoc() override = default;

    // Stores the path only: no recent list, no open-window list; the title follows.
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    void LoadSettings() override;
    void UpdateTitle(LPCTSTR name) override;
    // The shown album's name; nothing while no album is shown.
    CString GetTitleName() override;
    BOOL IsAlbumManagerDocument() override { return TRUE; }
    BOOL AcceptsItems() override { return !m_strPathName.IsEmpty(); }
    // Kind 4 (an album): the list chooses the album's row, or asks for an album window when
    // the album is not listed. Other kinds as any document.
    void OpenWindowForKind(int kind, LPCTSTR path) override;
    // Nothing without an album; an album that cannot be opened leaves the document empty.
    BOOL LoadContents() override;
    // The manager's own settings (its window's place among them), then the album shown.
    void SaveContents() override;

    // The document follows the focused row: the album shown is saved and let go, then path
    // is loaded (empty: no album). The album list calls this; FALSE when path could not be
    // opened (the document then holds no album).
    BOOL ShowAlbum(LPCTSTR path);
    // The album's name in the document and its title; the album is saved.
    void RenameCurrentAlbum(LPCTSTR name);

protected:
    // Section "AlbumMan": pane layout 0x30000, view styles 7 (album list), 4, 0, 5.
    const KindSettings& GetKindSettings() const override;
};

class CAlbumManFrame : public CAlbumFrame {
    DECLARE_DYNCREATE(CAlbumManFrame)
public:
    DWORD GetWindowKind() const override { return 5; }
    UINT GetResourceId() const override { return 3; }
    UINT GetTitleStringId() const override { return 59556; }

    void OnBroadcast(DWORD code, const BroadcastRecord& record) override;
    // The album list's own commands reach it whichever pane is active.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    // The album list of the window, or null.
    CView* GetAlbumListView();

    // "New...": the new-album wizard; the album made gets a row, chosen, and its own window.
    void OnNewAlbum();
    // "Restore...": a new album restored from a backup the person chooses; it gets a row,
    // chosen, and its own window.
    void OnRestoreNewAlbum();
    void OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

protected:
    // The album at path listed (a row, chosen) and opened in its window.
    void ShowNewAlbum(const CString& path);

    DECLARE_MESSAGE_MAP()
};
