// mosaic/mosaic_base_view.h
//
// CMosaicBaseView: the one face every view of a mosaic document shows the rest of the program.
// Over its control it offers a list abstraction (items, selection, focus, rectangles), so
// that the documents and the commands work the same on every view kind; it owns the view's
// thumbnail worker (a background thread that makes the thumbnails of the view's items, from
// the top of the view first), answers the document's view hints, reports selection changes
// to the other views (coalesced by a short timer) and keeps the per-pane state in the
// document's window layout.
//
// The list-view realisation of the abstraction is here; a list-box view overrides it.
#pragma once

#include "album/mosaic_document.h"
#include "core/album_list.h"
#include "core/view_hints.h"
#include "mosaic/mosaic_print.h"
#include "platform/afx/views.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <memory>
#include <vector>

class COleDropTarget;

// A search window's document: an album of results gathered from many albums and folders.
BOOL IsSearchResultDocument(const CObject* doc);

// What the grid writes under an item: its label when it has one, else its file name as the
// file system spells it.
CString ItemCaption(const CImageItem* item);

// The record of kHintSelectionReport: the selected items, then the focused one.
struct SelectionReport {
    CPtrArray items; // CImageItem*, no references
    CImageItem* focused = nullptr;
};

// "Save Search Results..." of the Data menu.
constexpr UINT ID_SAVE_SEARCH_RESULTS = 36903;

// The timer ids of the views.
constexpr UINT_PTR kBlinkTimer = 1;
constexpr UINT_PTR kSelectionTimer = 1024;

// The one tool of a view's item tip; it moves to the row under the pointer.
inline constexpr UINT kItemTipToolId = 1;

class CMosaicBaseView : public CCtrlView {
    DECLARE_DYNAMIC(CMosaicBaseView)
public:
    CMosaicBaseView(LPCTSTR lpszClass, DWORD dwStyle);
    ~CMosaicBaseView() override;

    CMosaicDoc* GetMosaicDoc() const;
    DWORD GetPane() const { return m_nPane; }
    // The pane record of this view in the document's window layout, or null.
    PaneRecord* GetPaneRecord() const;
    // The pane's thumbnail style, 2 without a pane record.
    DWORD GetThumbStyle() const;

    // ---- the list abstraction (list view realisation) ---------------------------------------
    virtual void RedrawSelection() { }
    virtual int GetTopIndex();
    virtual BOOL GetSortDescending();
    virtual void SetSortDescending(BOOL descending);
    virtual void OnSelectionChanged(BOOL notifyFocus);
    virtual void RestoreScrollPosition() { }
    virtual void SaveScrollPosition() { }
    virtual BOOL Refill(BOOL startWorker);
    virtual void DeleteAllRows() { DeleteAllItems(); }
    virtual void GetCellSize(SIZE* size) { *size = SIZE { 0, 0 }; }
    virtual void ApplyColorsAgain() { ApplyColors(); }
    virtual void ApplyColors();
    virtual void SetCellMetrics(int cx, int cy, BOOL showNumber, BOOL showName, BOOL drawGrid)
    {
        (void)cx, (void)cy, (void)showNumber, (void)showName, (void)drawGrid;
    }
    virtual void CreateStateImages() { }
    virtual void ItemChanged(CImageItem* item) = 0;
    virtual void ReloadColumns() { }
    virtual void SuspendThumbnailWorker();
    virtual void StartThumbnailWorker();
    virtual void StopThumbnailWorker();
    virtual void BeginFill(int count) = 0;
    virtual void EndFill() = 0;
    virtual DWORD GetViewStyle() = 0;
    virtual void InvalidateItem(int index) { (void)index; }
    virtual void ScrollIntoView(int index) { (void)index; }
    virtual void FocusItem(CImageItem* item);
    virtual int GetItemCount();
    virtual int InsertItem(CImageItem* item);
    virtual int InsertItemAt(int index, CImageItem* item);
    virtual CImageItem* GetItemData(int index);
    virtual int SetItemData(int index, CImageItem* item);
    virtual int GetFocusedItem();
    virtual int SelectOnly(int index);
    virtual int SetFocusedItem(int index, BOOL flag);
    virtual BOOL GetItemRect(int index, RECT* rect);
    virtual int GetSelectedCount();
    virtual int GetSelectedItems(int max, int* indexes);
    virtual int DeleteItem(int index);
    virtual BOOL IsItemSelected(int index);
    virtual BOOL SetItemSelected(int index, BOOL select);
    virtual BOOL DeleteAllItems();
    virtual int GetCaretIndex() { return GetFocusedItem(); }
    virtual int EnsureVisible(int index);
    virtual void RedrawItem(int index, BOOL notifyOthers);
    // What the worker does with one queued item (its queue index), asked on one of the
    // decoding workers just before the item's turn; it may do small work of its own (the file
    // information) and must not touch the control.
    enum WorkChoice : BYTE {
        kWorkNothing, // nothing new
        kWorkChanged, // the choice itself changed the item
        kWorkShow, // the item has its thumbnail, this pane has not drawn it yet
        kWorkMake, // the thumbnail is made (an embedded preview may serve)
        kWorkMakeWhole // the thumbnail is made again from the whole image
    };
    virtual WorkChoice ChooseItemWork(CImageItem* item, int index)
    {
        (void)item, (void)index;
        return kWorkNothing;
    }
    // Decoding workers of the thumbnail worker's passes; 0 (the default) = one per processor.
    void SetThumbnailWorkers(int workers) { m_nDecodeWorkers = workers; }
    virtual BOOL ThumbnailsWanted() { return TRUE; }
    virtual CImageItem* ItemFromPoint(POINT pt, int* index);
    virtual void UpdateSortMark() { }
    // The item's state bits as the views mark them (kItemState*: bookmarked, adjusted, the
    // album's cover, with a sound).
    DWORD GetItemStateFlags(CImageItem* item);
    // The item is the picture item of its album (not in a parking or changer window).
    BOOL IsCoverItem(const CImageItem* item);

    // Sorts the view's items by key (1 custom order, 2 to 5 fields 0 to 3, f + 6 field f),
    // keeping the selection and the focused item in sight.
    void SortBy(DWORD key);
    // ---- sorting ------------------------------------------------------------------------------
    DWORD GetSortKey();
    // Marks the document's settings changed and re-sorts by key.
    void SortByKey(DWORD key);
    // Sorts by the field of the report-list use whose name is name exactly; nothing for none.
    void SortByFieldName(LPCTSTR name);

    // ---- saved orders and search results (saved_orders.cpp) -----------------------------------
    // The order saved under name becomes the pane's custom order: the items it names first,
    // in its order, the others after them as they stand; the name becomes the current one.
    void ApplySavedOrder(LPCTSTR name);
    // The search result saved under name becomes the pane's subset.
    void ShowSavedResults(LPCTSTR name);
    // The text of the frame's menu entry with the command id ("" without one).
    CString GetMenuEntryText(UINT id);
    // The ids of the shown rows' items, in row order.
    std::vector<DWORD> GetShownItemIds();

    // ---- bookmarks and filtered panes -----------------------------------------------------------
    void StopBookmarkBlink();
    // The bookmark mark of the blinking cell, drawn on a window DC; nothing in the base.
    virtual void DrawBlink() { }
    // The pane shows only a subset or only the search result.
    BOOL IsFilteredView();
    BOOL IsShowingSubset();
    int GetBlinkIndex() const { return m_nBlinkIndex; }

    // The index showing item, -1 when none.
    virtual int FindItemIndex(const CImageItem* item);
    // The frame's status panes: selected count, document and view counts.
    void UpdateStatusBar();
    // The document reloads or this view refills: selection reports wait.
    BOOL IsReloading() const;

    // ---- commands on items ----------------------------------------------------------------------
    // Appends the items of the selected rows (ascending) or of all rows (view order), each
    // with a reference the caller releases; the skips leave out album files and movies.
    void CollectItems(CPtrArray* out, BOOL selectedOnly, BOOL skipAlbumFiles, BOOL skipMovies);
    // The entries of a thumbnail or photo job: every row's item but movies, each holding a
    // reference the caller releases (ReleasePrintEntries).
    void CollectPrintEntries(PrintEntryArray& out);
    static void ReleasePrintEntries(PrintEntryArray& entries);
    // Opens each selected row's item as the default action for items in a list says.
    void OpenSelectedItems();
    // The context menu of the document's kind at a client point, commands to the frame.
    void ShowContextMenu(POINT client);
    // The client point of the context menu being shown.
    POINT m_ptContextMenu {};
    // The drag state: columns scrolled during a drag out of this view, and where a drop goes
    // (before the row m_nDropIndex when m_bInsertBefore).
    int m_nDragScrollColumns = 0;
    BOOL m_bInsertBefore = FALSE;
    int m_nDropIndex = -1;
    // Set by a reorder: the rows no longer stand in the order last saved under a name.
    BOOL m_bCustomOrderChanged = FALSE;
    // The frame's accelerator table while a label is being edited, null otherwise.
    HACCEL m_hSavedAccel = nullptr;
    // Renames the caret row's file (exactly one row selected) to name, keeping its extension
    // when name has none; a name ending in "." leaves the file without one. Without a name
    // the "Rename file" dialog asks for it. TRUE when done.
    BOOL RenameSelectedItem(LPCTSTR name);
    // Opens the label editor over the caret row with its file name; its end renames.
    void EditSelectedItemName();
    // Deletes the selected rows' files (to the trash as the options say); an album asks
    // first and drops the records, a parking album drops only the records.
    void DeleteSelectedItems();
    // ---- clipboard ----------------------------------------------------------------------------
    // The selected rows, ascending; the full paths of their items' files.
    std::vector<int> GetSelectedRows();
    void GetSelectedPaths(CStringArray& out);
    // The window that owns what the commands show: the frame, or the view without one.
    HWND GetOwnerWindow();
    // The kind of window this view's items come from, as the clipboard carries it.
    DWORD GetSourceKind();
    // The "GlimmoraThumbnailFormat" block of the rows' items, or NULL when it cannot be made:
    // an album's items go with its category and custom field names.
    HGLOBAL MakeThumbnailFormatData(const std::vector<int>& rows);
    // Puts the selected items on the clipboard: their files, their records, their paths as
    // text and the kind of window they come from.
    // Cut (drop effect 2) leaves the file list out for an album's items: their files stay
    // where they are.
    BOOL CopySelectionToClipboard(BOOL cut = FALSE);
    // Takes the clipboard's records (InsertThumbnailData) or files (InsertDroppedFiles) into
    // the document, in front of the caret row.
    BOOL PasteFromClipboard();
    // Brings files into the document by the drop effect: copy (1) or move (2) into its
    // default folder, link (4) where they are; an album records them. FALSE when the file
    // operation failed or was cancelled.
    BOOL InsertDroppedFiles(const CStringArray& paths, DWORD effect);
    // The kind of window the data last pasted or dropped here came from.
    DWORD m_nSourceKind = 0;
    // Removes the rows' records from an album (the rows ascending; nothing for a folder,
    // whose rows go when its watch sees the files gone).
    void RemoveItemsFromAlbum(const std::vector<int>& rows);

    // ---- drag and drop (drop_target.cpp, drag_source.cpp) -------------------------------------
    // The view's drop target, registered at the initial update and revoked with the window.
    void RegisterDropTarget();
    DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, POINT point) override;
    DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, POINT point) override;
    BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, POINT point) override;
    DWORD OnDragScroll(DWORD dwKeyState, POINT point) override;
    BOOL m_bDragging = FALSE; // a drag of this view's rows runs
    BOOL m_bDroppedHere = FALSE; // that drag was dropped on this view

    // ---- rows reordered and records dropped (thumbnail_drop.cpp) ----------------------------
    // Where a drop lands: the insert-before flag is set and, for a drag that started in this
    // view, the drop index becomes the first row under the client point (the row count when
    // none).
    virtual void HitTestDropPosition(BOOL dragSource, int x, int y);
    // The row whose item is stored under path (a folder mosaic's bare name, an album's full
    // path); the last such row, -1 when none.
    int FindItemIndexByPath(LPCTSTR path);
    // Moves the row of path to the drop index: selected, focused when last, the drop index
    // behind it. The saved-order name no longer applies.
    void MoveItemToDropPosition(LPCTSTR path, BOOL last);
    // Data dropped while a view of this document drags is a reorder of these rows, unless
    // this view is the source and the effect is a copy.
    BOOL IsReorderDrop(DWORD effect);
    // The rows of the paths (full paths or bare names) moved in their order to the drop
    // position; the custom positions renumbered, the order stored, the other views told.
    void ReorderRows(const CStringArray& paths);
    // Marks the layout changed; in custom order an unfiltered pane renumbers its rows.
    void RenumberAfterInsert();
    // Each shown item's custom position becomes its row + 1.
    void RenumberCustomPositions();
    // Takes a "GlimmoraThumbnailFormat" block dropped or pasted at the client point: rows of
    // this view reordered, or the records inserted there as items of the document with their
    // data (the files copied or moved first as the effect says; noFileList: the data came
    // without CF_HDROP). A damaged block changes nothing. TRUE when the items kept their
    // paths (no file operation, or one that succeeded).
    BOOL InsertThumbnailData(HGLOBAL payload, int x, int y, DWORD effect, BOOL noFileList);
    // The category names an album item carries resolved against the album's categories.
    void ResolveDroppedCategories(CImageItem* item);

    // ---- the grid's item commands (grid_commands.cpp, transfer_commands.cpp) ----------------
    // Cut marks: set on the items Cut put on the clipboard, cleared by the next Copy or Cut;
    // each change redraws the row.
    void MarkCut(BOOL set);
    virtual void MarkSelectedAsCut();
    virtual void ClearCutMarks();
    // kHintCutItemsPasted: the rows whose items were cut and pasted elsewhere go; TRUE when any
    // went.
    BOOL RemoveCutRows();
    // The album-link commands of the "&Link To" popup as it was last filled.
    AlbumCommandMap m_linkCommands;

    // The item tool tips: the mode the template is expanded in (thumbnails 0, report list 2),
    // the text for a row (empty when its file cannot be read), and the tip window (null until
    // the pointer first moves over the view with tips on).
    virtual int GetTipMode() const { return 0; }
    CString BuildItemTip(int index);
    HWND GetItemTipWindow() const { return m_itemTip; }
    void DestroyItemTip();
    HWND m_itemTip = nullptr;
    int m_tipIndex = -1; // the row the tip's tool stands on
    CString m_tipText; // the text handed to the tip, kept while it shows

    // Copies the selected items (movies left out) to a recent folder or one the user picks.
    void TransferSelectedItems(UINT nID, BOOL move);
    // The document's sound is playing.
    BOOL IsSoundPlaying();
    // Attaches a sound file to the caret row's item (the file chooser's answer, or path).
    BOOL AttachSound(LPCTSTR path);
    // Makes the single selected item the album's main item.
    BOOL SetMainItem();
    // Stops the document's sound when this view started it (the view goes).
    void StopDocumentSound();
    // The context menu at the caret row (the menu key, Shift+F10), at the top left without one.
    void ShowContextMenuForKeyboard();
    // Copies of the items of the show: every row's with fewer than two selected, else the
    // selected ones; album files left out. TRUE when there is any.
    BOOL CollectSlideshowItems(CPtrArray* out, BOOL* fromSelection);
    // Copies of every row's item handed to the full-screen presentation.
    BOOL StartFullScreen(DWORD param);

    // Commands of the menus that have no handler yet are disabled here, not left to chance.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    // A batch command the batch layer takes (mosaic_batch.h): TRUE when it was handled.
    BOOL RouteBatchCommand(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // ---- framework -------------------------------------------------------------------------
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // The colours of the view, filled by ApplyColors.
    COLORREF m_clrText = 0, m_clrSelText = 0, m_clrNumber = 0, m_clrBk = 0, m_clrCellBk = 0,
             m_clrSelActive = 0, m_clrSelInactive = 0, m_clrLight = 0, m_clrShadow = 0,
             m_clrGrid = 0;

    // What the worker did, for tests: the queue indexes in the order it worked on them.
    struct WorkLog {
        CRITICAL_SECTION lock;
        std::vector<int> indexes;
    };
    void SetWorkLog(WorkLog* log) { m_pWorkLog = log; }
    BOOL IsWorkerIdle() const;

protected:
    // Selection-change notices of the list view (coalesced by the selection timer).
    void OnItemChanged(NMHDR* pNotify, LRESULT* pResult);
    // The selection changed: a row newly focused (-1 none) becomes the document's current
    // item at once; the other views hear of the selection when a burst of changes is over.
    void NoteSelectionChange(int focusedRow);
    void OnItemDeleted(NMHDR* pNotify, LRESULT* pResult);
    // Right click: the context menu at the cursor. Return without Shift, Ctrl or Alt: the
    // selected items open.
    void OnRightClick(NMHDR* pNotify, LRESULT* pResult);
    // Drops the reference a row held on its item (the document forgets it as its current
    // item when the document no longer has it).
    void ReleaseRowItem(CImageItem* item);
    void OnReturn(NMHDR* pNotify, LRESULT* pResult);
    void OnTimer(UINT_PTR nIDEvent);
    void OnSortCommand(UINT nID);
    void OnUpdateSortCommand(CCmdUI* pCmdUI);
    void OnSortAscending();
    void OnUpdateSortAscending(CCmdUI* pCmdUI);
    void OnSortModeCycle();
    void OnUpdateSaveOrder(CCmdUI* pCmdUI);
    // Names the rows' order and stores it; names taken out in the dialog are deleted.
    void OnSaveOrder();
    void OnSavedOrder(UINT nID);
    void OnUpdateSavedOrder(CCmdUI* pCmdUI);
    void OnSortOtherField(UINT nID);
    void OnUpdateSortOtherField(CCmdUI* pCmdUI);
    // Names the rows a filtered pane shows and stores them with the search criteria.
    void OnSaveSearchResults();
    void OnUpdateSaveSearchResults(CCmdUI* pCmdUI);
    BOOL CanSaveSearchResults();
    void OnSavedResults(UINT nID);
    void OnUpdateSavedResults(CCmdUI* pCmdUI);
    // Tells the other windows that the document's folder has new saved orders.
    void PostFolderReloadBroadcast();
    // A broadcast from the view's frame whose one string is path.
    void PostPathBroadcast(DWORD code, LPCTSTR path);
    void OnBookmarkToggle();
    void OnUpdateBookmarkToggle(CCmdUI* pCmdUI);
    void OnBookmarkNext();
    void OnBookmarkPrevious();
    void OnBookmarkClearAll();
    void OnUpdateNeedsRows(CCmdUI* pCmdUI);
    void OnShowSelectedOnly();
    void OnUpdateShowSelectedOnly(CCmdUI* pCmdUI);
    void OnUpdateShowFoundOnly(CCmdUI* pCmdUI);
    void OnShowFoundOnly();
    void OnRescan();
    void OnUpdateRescan(CCmdUI* pCmdUI);
    // Exports the selected items (two or more) or all of them through the first filter of
    // the export list; enabled while the view shows items.
    void OnExport();
    void OnUpdateExport(CCmdUI* pCmdUI);
    void OnPrintImage();
    void OnPrintPhotos();
    void OnPrintThumbnails();
    void OnUpdatePrintImage(CCmdUI* pCmdUI);
    void OnUpdatePrintRows(CCmdUI* pCmdUI);
    void PrintItems(int job);
    void OnEditCopy();
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnSelectAll();
    void OnInvertSelection();
    void OnNextImage();
    void OnPreviousImage();
    void OnUpdateNextImage(CCmdUI* pCmdUI);
    void OnUpdatePreviousImage(CCmdUI* pCmdUI);
    void OnCurrentItem();
    void OnUpdateHasCaret(CCmdUI* pCmdUI);
    void OnUpdateHasSelection(CCmdUI* pCmdUI);
    void OnUpdateOneSelected(CCmdUI* pCmdUI);
    void OnSelectFlagged(UINT nID);
    // Has the shell look for the focused item's moved file (asking the person when nothing
    // of its name is near) and links the item to what it found.
    void OnFindBrokenLink();
    void OnUpdateFindBrokenLink(CCmdUI* pCmdUI);
    void OnRefreshThumbnail();
    // Turns the selected JPEG files by the command's angle, without loss.
    void OnRotate(UINT nID);
    // Shows the pane in the view of another style, keeping the selection.
    void OnViewStyle(UINT nID);
    void OnUpdateViewStyle(CCmdUI* pCmdUI);
    void OnUpdateRotate(CCmdUI* pCmdUI);
    // The commands that open a dialog on items (item_dialog_commands.cpp).
    void OnItemSaveAs();
    void OnUpdateItemSaveAs(CCmdUI* pCmdUI);
    void OnItemProperties();
    void OnUpdateItemProperties(CCmdUI* pCmdUI);
    void OnJpegTransformations();
    void OnUpdateJpegTransformations(CCmdUI* pCmdUI);
    void OnEditExifFields();
    void OnUpdateEditExifFields(CCmdUI* pCmdUI);
    void OnFileAttributes();
    void OnUpdateFileAttributes(CCmdUI* pCmdUI);
    void OnLooksLike();
    void OnUpdateLooksLike(CCmdUI* pCmdUI);
    void OnSetFrameAsThumbnail();
    // The caret row's item and its resolved file, or null.
    CImageItem* GetCaretItemFile(CString& path);
    // A file changed in place: the item's thumbnail and file facts are read again, and the
    // other windows (image windows, the preview pane, other grids of the file) are told.
    void RefreshChangedItem(CImageItem* item, const CString& path);
    void OnFileOpen();
    void OnEditImage();
    void OnUpdateEditImage(CCmdUI* pCmdUI);
    // "Customize..." and "Fields..." of the pane (customize_pane_dialog.cpp,
    // show_fields_dialog.cpp).
    void OnCustomizePane();
    void OnFields();
    void OnUpdateFields(CCmdUI* pCmdUI);
    void OnForm();
    void OnShellCommand(UINT nID);
    void OnEditDelete();
    void OnUpdateEditDelete(CCmdUI* pCmdUI);
    void OnRename();
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnDoubleClick(NMHDR* pNotify, LRESULT* pResult);
    // A row's text: its item's file name.
    void OnGetItemName(NMHDR* pNotify, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult);
    // A row dragged out of the list: its selected rows travel (StartThumbnailDrag).
    void OnBeginDrag(NMHDR* pNotify, LRESULT* pResult);
    // The storage takes changes: it can be written and an album is not read-only.
    BOOL CanChangeItems();
    // Jumps to the next (forward) or previous bookmarked row and starts its blink.
    void FindBookmark(BOOL forward);
    // Sets or clears one row's bookmark and tells the other views.
    void SetBookmark(int index, DWORD flag);
    void OnEditCut();
    void OnUpdateEditCut(CCmdUI* pCmdUI);
    void OnCopyTo(UINT nID);
    void OnMoveTo(UINT nID);
    void OnUpdateTransfer(CCmdUI* pCmdUI);
    void OnLinkTo(UINT nID);
    void OnUpdateLinkTo(CCmdUI* pCmdUI);
    void OnLinkToParking();
    void OnUpdateLinkToParking(CCmdUI* pCmdUI);
    void OnClearParking();
    void OnUpdateClearParking(CCmdUI* pCmdUI);
    void OnSend();
    void OnPlaySound();
    void OnUpdatePlaySound(CCmdUI* pCmdUI);
    void OnAttachSound();
    void OnOpenContainer(UINT nID);
    void OnUpdateOpenContainer(CCmdUI* pCmdUI);
    void OnMainItem();
    void OnUpdateMainItem(CCmdUI* pCmdUI);
    void OnViewStyleCycle();
    void OnUpdateViewStyleCycle(CCmdUI* pCmdUI);
    void OnSlideshow();
    void OnFullScreen();
    void OnSlideshowSetup();
    void OnUpdatePresentation(CCmdUI* pCmdUI);
    LRESULT OnKeyDownMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSoundNotice(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    LRESULT OnUpdateThumb(WPARAM wParam, LPARAM lParam);
    // Item tool tips (item_tips.cpp): the pointer's item becomes the tip's tool, and its text
    // is the tool-tip template expanded for the item when the tip asks for it.
    LRESULT OnMouseMoveMessage(WPARAM wParam, LPARAM lParam);
    void OnItemTipText(NMHDR* pNotify, LRESULT* pResult);
    // Tells the other views that the row's item has new contents (kHintMetadataRead); nothing for a
    // row without an item.
    void NotifyItemRedrawn(int index);
    // Stores the top index in the pane record after a scroll.
    void RememberTopIndex();
    // The wheel over a view: with "TreatWheelAsMoving" and a selection it steps through the
    // pictures and TRUE is returned (the frame got the command); else the view scrolls.
    BOOL WheelBrowsesImages(WPARAM wParam);
    // After the control may have scrolled away from oldTop: the pane remembers the new top
    // and the worker starts there, so the cells now in sight come first.
    void FollowScroll(int oldTop);
    // Fills the control from items (sorted, filtered), selecting the remembered ones.
    void FillFrom(CPtrArray& items);
    // Orders items by key; currentKey is the order they stand in (leaving the custom order
    // keeps it in the items' custom positions).
    void SortItems(CPtrArray& items, DWORD key, DWORD currentKey, BOOL descending);
    // Keeps the items a filtered pane shows (the subset list); the others are released.
    void FilterItems(CPtrArray& items);
    // kHintSelectionReport from another view: take over its selection.
    void TakeOverSelection(const SelectionReport& report);
    // Answers one hint; FALSE for a code the base view does not know.
    BOOL OnHint(CView* pSender, ViewHint& hint);
    // The worker thread's body.
    static UINT WorkerMain(LPVOID param);
    // One pass over the queue from its start round to the item before it, the items decoded
    // on the decoding workers and finished here in the queue's order. TRUE when abandoned.
    BOOL RunWorkerPass();
    // Empties the queue and abandons the pass under way without waiting for it (the caller
    // holds m_workerLock).
    void ClearQueue();
    void EmptyQueue(); // the caller holds m_queueLock
    // The last steps of one item's work: the metadata read once (the item stored when it
    // came), then the view told when anything changed (not when index is -1: the rows changed).
    void FinishItemWork(CImageItem* item, int index, LPCTSTR path, BOOL changed);
    // kHintLayout to the other views before this one changes its appearance.
    void NotifyLayoutChanging();

    DWORD m_nPane = 0;
    BOOL m_bSyncing = FALSE;
    BOOL m_bFilling = FALSE; // a refill is under way
    int m_nBlinkIndex = -1;
    int m_nBlinkTicks = 0;
    int m_nInsertIndex = -1;
    UINT_PTR m_nSelTimer = 0;
    int m_nSelTicks = 0;
    int m_nPrevFocus = -1;
    CString m_strFocusName;

    // The thumbnail worker.
    CRITICAL_SECTION m_workerLock;
    CRITICAL_SECTION m_queueLock;
    std::vector<ComPtr<CImageItem>> m_workQueue; // the rows' items, null for an empty row
    // Copies the document's thumbnail size and compression for the worker (m_queueLock held).
    void TakeWorkerSettings();
    // The document's thumbnail size and compression when the queue was filled (m_queueLock).
    DWORD m_workerThumbCX = 0;
    DWORD m_workerThumbCY = 0;
    DWORD m_workerCompression = 0;
    HANDLE m_hWorkerThread = nullptr;
    int m_nQueueStart = 0;
    HANDLE m_hStopEvent = nullptr; // manual reset: ends the thread
    HANDLE m_hWakeEvent = nullptr; // auto reset: new passes
    // Manual reset, set by the window's thread when the queue changes: leave the pass (the
    // decoding workers stop at it too); reset by the next pass when it takes the queue.
    HANDLE m_hAbandonEvent = nullptr;
    std::atomic<int> m_nDecodeWorkers { 0 };
    HANDLE m_hIdleEvent = nullptr; // manual reset: set while the worker waits
    std::atomic<BOOL> m_bQueueReset { FALSE };
    // Counts the refills of the queue (written under m_queueLock): a pass posts a row's update
    // only while the count is the one it started with.
    std::atomic<unsigned> m_nQueueRowsGeneration { 0 };
    std::atomic<BOOL> m_bPassComplete { FALSE };
    WorkLog* m_pWorkLog = nullptr;
    // Counts every change of the rows; the queue remembers the count it was filled at.
    unsigned m_nRowsChanged = 0;
    unsigned m_nQueueRows = static_cast<unsigned>(-1);
    std::unique_ptr<COleDropTarget> m_pDropTarget;

    DECLARE_MESSAGE_MAP()
};
