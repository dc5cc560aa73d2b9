// explorer/folder_tree_view.h
//
// CDirView: the folder tree of the explorer window (view style 6), a tree control over the
// shell's places rooted at the desktop: the desktop holds Computer and the desktop folder's
// own folders, Computer holds the file system's root, and every folder below lists its
// subfolders when it is first expanded. Choosing a folder tells the document (kHintFolderChosen),
// and the explorer document shows that folder in its grid. The tree also creates, renames and
// deletes folders, rebuilds itself when folders change elsewhere, keeps the folder history
// of its window, and takes files dropped onto its folders (folder_tree_drop.cpp).
//
// Each item keeps its absolute item id list as its data (freed when the item goes): the
// lists of a virtual place and of the file-system folders below it cannot be joined, so the
// absolute list is the one form every item can hold.
#pragma once

#include "core/view_hints.h"
#include "explorer/folder_history.h"
#include "platform/afx/ole_drag_drop.h"
#include "platform/afx/views.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"

#include <memory>

class CMosaicDoc;
class COleDataObject;
struct DropData;

// Commands of the folder tree.
inline constexpr UINT ID_DIR_CREATE_FOLDER = 32781;
inline constexpr UINT ID_DIR_DELETE_FOLDER = 32783;
inline constexpr UINT ID_DIR_RENAME_FOLDER = 32784;
inline constexpr UINT ID_DIR_UP_ONE_LEVEL = 36424;
inline constexpr UINT ID_DIR_CREATE_ALBUM = 36542;
inline constexpr UINT ID_DIR_EXPLORE = 36767;
inline constexpr UINT ID_DIR_RESCAN = 33417;
inline constexpr UINT ID_DIR_PASTE = 57637;

// The drop effects of the tree (DROPEFFECT_*).
inline constexpr DWORD kTreeDropNone = 0;
inline constexpr DWORD kTreeDropCopy = 1;
inline constexpr DWORD kTreeDropMove = 2;

class CDirView : public CTreeView, public IFolderTreeSelector {
    DECLARE_DYNCREATE(CDirView)
public:
    CDirView();
    ~CDirView() override;

    // ---- the tree ---------------------------------------------------------------------------
    // Inserts the children of item (null: the desktop at the tree's root, expanded when asked);
    // the number inserted.
    int FillChildren(HTREEITEM item, BOOL expand);
    // A new copy of the item's absolute id list (ILFree it); null for no item.
    LPITEMIDLIST GetItemIdList(HTREEITEM item) const;
    // The item's file-system path; empty for a virtual place.
    CString GetItemPath(HTREEITEM item) const;
    // The shell attributes of the item among mask (SFGAO_*); 0 for the root.
    DWORD GetItemAttributes(HTREEITEM item, DWORD mask) const;
    // The child of parent whose label equals text (ignoring case), or null.
    HTREEITEM FindChildByText(HTREEITEM parent, LPCTSTR text) const;
    BOOL IsRootItem(HTREEITEM item) const;

    // ---- navigation -------------------------------------------------------------------------
    // Selects the folder of the path, expanding the way to it; an empty path selects the
    // root. FALSE when the way ends before the folder (the deepest folder found stays
    // expanded).
    BOOL SelectFolderByPath(LPCTSTR path) override;
    HWND GetTreeWindow() const override { return m_hWnd; }
    BOOL SelectFolderByPidl(PCIDLIST_ABSOLUTE pidl);
    // The document is told of the item's folder (kHintFolderChosen) and shows it.
    void OnFolderSelected(HTREEITEM item);
    CFolderHistory& GetHistory() { return m_history; }

    // ---- commands ---------------------------------------------------------------------------
    void OnCreateNewFolder();
    void OnDeleteFolder();
    void OnRenameFolder();
    void OnUpOneLevel();
    // "Create Album by Folder...": the new-album wizard preset with the folder, then the new
    // album's window.
    void OnCreateAlbumByFolder();
    void OnExplore();
    void OnRescan();
    void OnPaste();
    void OnUpdatePaste(CCmdUI* pCmdUI);
    // Copies the folder history into the explorer document, for a tree built anew.
    void KeepHistory();
    void OnUpdateCreateNewFolder(CCmdUI* pCmdUI);
    void OnUpdateDeleteFolder(CCmdUI* pCmdUI);
    void OnUpdateRenameFolder(CCmdUI* pCmdUI);
    void OnUpdateUpOneLevel(CCmdUI* pCmdUI);
    void OnUpdateCreateAlbumByFolder(CCmdUI* pCmdUI);
    void OnUpdateExplore(CCmdUI* pCmdUI);
    void OnBack();
    void OnForward();
    void OnUpdateBack(CCmdUI* pCmdUI);
    void OnUpdateForward(CCmdUI* pCmdUI);
    void OnHistoryMenuCommand(UINT id);
    // "&History": the history dialog; the folder chosen there is selected.
    void OnHistory();

    // ---- dropping (folder_tree_drop.cpp) ----------------------------------------------------
    // The effect a drag would have: copy for virtual files only or with Ctrl, else move.
    DWORD OnDragEnter(const DropData& data, DWORD keyState, POINT point);
    // The same effect; the folder under the point is highlighted as the target.
    DWORD OnDragOver(const DropData& data, DWORD keyState, POINT point);
    void OnDragLeave() override;
    // Scrolls a line when the point is within 2 pixels of the top or bottom edge.
    DWORD OnDragScroll(DWORD keyState, POINT point) override;
    // Drops onto the highlighted folder; FALSE when it has no path, nothing could be taken
    // from the data or the transfer failed.
    BOOL OnDrop(const DropData& data, DWORD effect, POINT point);
    // The drop into the target folder, under the process-wide file drop lock.
    BOOL HandleDropData(const DropData& data, DWORD effect, LPCTSTR target);
    // The same three for a drag of the program's own (the tree is the window's drop target):
    // the dragged data's blocks taken as a DropData.
    DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, POINT point) override;
    DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, POINT point) override;
    BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, POINT point) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDestroy();
    // Files another program dropped on the tree: dropped onto the folder under the point,
    // copied with Ctrl held, else moved.
    LRESULT OnDropFilesMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcastNotification(WPARAM wParam, LPARAM lParam);

    void OnSelChanged(NMHDR* pNotify, LRESULT* pResult);
    void OnItemExpanding(NMHDR* pNotify, LRESULT* pResult);
    void OnDeleteItem(NMHDR* pNotify, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult);
    void OnRightClick(NMHDR* pNotify, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    CMosaicDoc* GetMosaicDoc() const;
    HWND GetOwnerFrame() const;
    HTREEITEM InsertFolder(HTREEITEM parent, LPITEMIDLIST pidl, HTREEITEM after);
    void SetChildrenIndicator(HTREEITEM item, BOOL on);
    BOOL HasChildrenIndicator(HTREEITEM item) const;
    HTREEITEM ItemAtCaret() const;
    void CollectLoadedFolders(HTREEITEM item, std::vector<LPITEMIDLIST>& out) const;
    void RestoreLoadedFolders(HTREEITEM item, std::vector<LPITEMIDLIST>& loaded,
        LPITEMIDLIST& selection, HTREEITEM& found);
    BOOL DropFiles(
        CStringArray& files, HGLOBAL url, int urlKind, DWORD effect, LPCTSTR target, BOOL transfer);
    BOOL DropThumbnailItems(HGLOBAL thumbnails, DWORD effect, LPCTSTR target);

    DWORD m_paneBit = 0; // set by kHintSetPane, answered to kHintQueryPane
    BOOL m_rebuilding = TRUE; // selection changes are not passed on while set
    HTREEITEM m_dropTarget = nullptr; // the drop-highlighted folder
    std::unique_ptr<COleDropTarget> m_pOleTarget; // from the first update to the window's end
    CFolderHistory m_history;
};
