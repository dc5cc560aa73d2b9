// mosaic/album_man_view.h
//
// CAlbumManView: the album manager's list of the connected albums (the albums list file),
// one row per album with its name, date, size and file. Each row owns its list entry. The
// list opens, connects, disconnects (keeping the files or sending them to the trash),
// searches for and renames albums, and tells the manager's document which album has the
// focus, so that the other panes show that album.
//
// A row's state says whether its album can be shown: present, missing, on a removable medium
// or a disc that is not in, or damaged (a file that does not open as an album). Only a present
// album is loaded into the document.
//
// Drag and drop: rows dragged out carry their album files (a move elsewhere takes their rows
// away); a row dropped on another row merges its album into that one; album files dropped
// from elsewhere are connected.
#pragma once

#include "core/album_list.h"
#include "platform/afx/views.h"
#include "platform/win32/comctl/comctl.h"

#include <memory>

class CAlbumManDoc;
class COleDropTarget;
class CScanningDlg;

// What "Create albums" makes: one album per folder that holds files of a known kind.
struct AlbumCreation {
    CString filter = "*.*"; // also decides which subfolders are seen
    BOOL includeSubfolders = TRUE;
    BOOL saveThumbnails = TRUE;
    BOOL putIntoFolder = FALSE; // FALSE: each album in its own folder
    CString destination; // with putIntoFolder
    CStringArray customFieldNames;
};

// The album file and name made for a folder: in place, folder/<last part>.kda named after
// that path; in a destination, destination/<name>.kda named after the folder. Slashes and
// colons of the path become underscores in the name.
void GetCreatedAlbumPath(
    const AlbumCreation& creation, LPCTSTR folder, CString& path, CString& name);

class CAlbumManView : public CCtrlView {
    DECLARE_DYNCREATE(CAlbumManView)
public:
    enum RowState : DWORD {
        kRowPresent = 0,
        kRowMissing = 1,
        kRowRemovableAbsent = 2,
        kRowDiscAbsent = 3,
        kRowDamaged = 4,
    };

    CAlbumManView();
    ~CAlbumManView() override;

    CAlbumManDoc* GetManagerDoc();
    HWND GetOwnerWindow();

    // ---- the rows ---------------------------------------------------------------------------
    // Every row made again from the albums list file, the refreshed entries written back,
    // then sorted.
    void FillList();
    // A row for the album at path unless one names it already; its row, or -1.
    int AddAlbum(LPCTSTR path);
    // The entries of the rows, in row order, into the albums list file.
    BOOL SaveRows();
    void SortRows();
    int RowOfPath(LPCTSTR path);
    const CAlbumListEntry* EntryOf(int row);
    RowState StateOf(int row);
    int GetFocusedRow();
    void FocusRow(int row);

    // ---- commands ---------------------------------------------------------------------------
    void OnOpenAlbum();
    void OnUpdateHasSelection(CCmdUI* pCmdUI);
    void OnViewMode(UINT nID);
    void OnUpdateViewMode(CCmdUI* pCmdUI);
    void OnConnect();
    void OnDisconnect();
    void OnUpdateDisconnect(CCmdUI* pCmdUI);
    void OnSearchForAlbums();
    void OnCopy();
    void OnPaste();
    void OnUpdatePaste(CCmdUI* pCmdUI);
    // Connects and lists every album file among files (others are passed over), then sorts.
    void ConnectAlbumFiles(const CStringArray& files);
    void OnRename();
    void OnRescan();
    void OnCreateAlbums();
    // The selected album's file made smaller; its outcome is told.
    void OnCompact();
    void OnUpdateCompact(CCmdUI* pCmdUI);
    void OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
    // Send > Album: the selected album's file by mail.
    void OnSendAlbum();
    void OnUpdateSendAlbum(CCmdUI* pCmdUI);

    // Connects and lists every album file under folder (and its subfolders with recurse),
    // the folder searched shown in progress, until *cancel is set; how many were added.
    int SearchForAlbums(LPCTSTR folder, BOOL recurse, CScanningDlg* progress = nullptr,
        const BOOL* cancel = nullptr);
    // Takes the rows of the paths away and tells every window (broadcast 16); with
    // keepFiles FALSE the files go to the trash (or are deleted, as the options say).
    void DisconnectAlbums(const CStringArray& paths, BOOL keepFiles);
    // The folder procedure of "Create albums" on folder and, with the subfolders, below it;
    // each album made is connected and listed. progress and cancel may be null. How many
    // albums were listed.
    int CreateAlbumsFromFolder(
        const AlbumCreation& creation, LPCTSTR folder, CScanningDlg* progress, const BOOL* cancel);

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDestroy();

    void OnDoubleClick(NMHDR* pNotify, LRESULT* pResult);
    void OnReturn(NMHDR* pNotify, LRESULT* pResult);
    void OnRightClick(NMHDR* pNotify, LRESULT* pResult);
    void OnColumnClick(NMHDR* pNotify, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult);
    void OnItemChanged(NMHDR* pNotify, LRESULT* pResult);
    void OnDeleteItem(NMHDR* pNotify, LRESULT* pResult);
    void OnBeginDrag(NMHDR* pNotify, LRESULT* pResult);

    // ---- drag and drop ----------------------------------------------------------------------
    DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, POINT point) override;
    DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, POINT point) override;
    void OnDragLeave() override;
    // Always answers no effect: the source keeps what it dragged.
    DWORD OnDropEx(
        COleDataObject* pDataObject, DWORD dropDefault, DWORD dropList, POINT point) override;
    // The row under point, or -1.
    int RowAt(POINT point);
    // The drop mark on row (none with -1); the row marked before loses it.
    void HighlightDropRow(int row);

    void InsertColumns();
    void ApplyColumnWidths();
    void FitDateColumn();
    // Inserts a row for the entry (the row takes it) at index, or at the end with -1.
    int InsertEntry(CAlbumListEntry* entry, int index);
    // The document shows the focused row's album (none when it cannot be shown).
    void ShowFocusedAlbum();
    void SetRowTexts(int row);
    void UpdateSortMark();
    void SelectAfterRemoval(int focused);

    DWORD m_sortColumn = 0;
    DWORD m_sortDir = 1; // greater than 0: ascending
    DWORD m_mode = 1; // 0 large icons, 1 details, 2 small icons, 3 list
    DWORD m_paneBit = 0; // answered to kHintQueryPane, set by kHintSetPane
    BOOL m_columnsApplied = FALSE;
    BOOL m_fitDateColumn = FALSE; // no width kept for the date column: it fits its dates
    BOOL m_filling = FALSE; // rows come and go: no focus reaches the document
    HACCEL m_savedAccel = nullptr; // the frame's keys while a label is edited
    BOOL m_internalDrag = FALSE; // a drag that started in this list runs
    int m_dropRow = -1; // the row that shows the drop mark
    std::unique_ptr<COleDropTarget> m_pDropTarget; // from the first update to the window's end

    DECLARE_MESSAGE_MAP()
};
