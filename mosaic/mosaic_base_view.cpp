// mosaic/mosaic_base_view.cpp
//
// The list abstraction over the list view, the fill and sort of a view from its document,
// the selection report to the other views and the view's colours.
#include "mosaic/mosaic_base_view.h"
#include "album/document_helpers.h"
#include "mosaic/drag_source.h"
#include "mosaic/item_dialog_commands.h"
#include "mosaic/mosaic_commands.h"
#include "platform/media/media.h"

#include "core/frame/base_frame.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/ole_drag_drop.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <unordered_set>

// Connects the list control's reflected notices and the menu commands to the view, and wraps the
// list view messages in calls that work on row indexes. Each row keeps a counted reference to its
// CImageItem in lParam, taken when the row is inserted and given up at LVN_DELETEITEM. Refill and
// SortBy hold references of their own while they empty the rows, order the items and insert them
// again, with the thumbnail worker suspended meanwhile. Selection changes restart a timer, and its
// second tick sends one SelectionReport through the document. m_bFilling and m_bSyncing keep
// changes made by a refill or a sync from being reported as new ones.
IMPLEMENT_DYNAMIC(CMosaicBaseView, CCtrlView)

BEGIN_MESSAGE_MAP(CMosaicBaseView, CCtrlView)
ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnItemDeleted)
ON_NOTIFY_REFLECT(NM_RCLICK, OnRightClick)
ON_NOTIFY_REFLECT(NM_RETURN, OnReturn)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_REGISTERED_MESSAGE(WM_CORVA_UPDATE_THUMB, OnUpdateThumb)
ON_COMMAND_RANGE(ID_SORT_CUSTOM, ID_SORT_DATE, OnSortCommand)
ON_COMMAND_RANGE(ID_SORT_TYPE, ID_SORT_TYPE, OnSortCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_SORT_CUSTOM, ID_SORT_DATE, OnUpdateSortCommand)
ON_UPDATE_COMMAND_UI(ID_SORT_TYPE, OnUpdateSortCommand)
ON_COMMAND(ID_SORT_ASCENDING, OnSortAscending)
ON_UPDATE_COMMAND_UI(ID_SORT_ASCENDING, OnUpdateSortAscending)
ON_COMMAND(ID_SORT_MODE_CYCLE, OnSortModeCycle)
ON_UPDATE_COMMAND_UI(ID_SAVE_ORDER, OnUpdateSaveOrder)
ON_COMMAND(ID_SAVE_ORDER, OnSaveOrder)
ON_COMMAND_RANGE(ID_SAVED_ORDER_NONE, ID_SAVED_ORDER_LAST, OnSavedOrder)
ON_UPDATE_COMMAND_UI_RANGE(ID_SAVED_ORDER_NONE, ID_SAVED_ORDER_LAST, OnUpdateSavedOrder)
ON_COMMAND_RANGE(ID_SORT_FIELD_FIRST, ID_SORT_FIELD_LAST, OnSortOtherField)
ON_UPDATE_COMMAND_UI_RANGE(ID_SORT_FIELD_FIRST, ID_SORT_FIELD_LAST, OnUpdateSortOtherField)
ON_COMMAND(ID_SAVE_SEARCH_RESULTS, OnSaveSearchResults)
ON_UPDATE_COMMAND_UI(ID_SAVE_SEARCH_RESULTS, OnUpdateSaveSearchResults)
ON_COMMAND_RANGE(ID_SAVED_RESULTS_NONE, ID_SAVED_RESULTS_LAST, OnSavedResults)
ON_UPDATE_COMMAND_UI_RANGE(ID_SAVED_RESULTS_NONE, ID_SAVED_RESULTS_LAST, OnUpdateSavedResults)
ON_COMMAND(ID_BOOKMARK_TOGGLE, OnBookmarkToggle)
ON_UPDATE_COMMAND_UI(ID_BOOKMARK_TOGGLE, OnUpdateBookmarkToggle)
ON_COMMAND(ID_BOOKMARK_NEXT, OnBookmarkNext)
ON_COMMAND(ID_BOOKMARK_PREVIOUS, OnBookmarkPrevious)
ON_COMMAND(ID_BOOKMARK_CLEAR_ALL, OnBookmarkClearAll)
ON_UPDATE_COMMAND_UI_RANGE(ID_BOOKMARK_CLEAR_ALL, ID_BOOKMARK_PREVIOUS, OnUpdateNeedsRows)
ON_COMMAND(ID_SHOW_SELECTED_ONLY, OnShowSelectedOnly)
ON_UPDATE_COMMAND_UI(ID_SHOW_SELECTED_ONLY, OnUpdateShowSelectedOnly)
ON_COMMAND(ID_SHOW_FOUND_ONLY, OnShowFoundOnly)
ON_UPDATE_COMMAND_UI(ID_SHOW_FOUND_ONLY, OnUpdateShowFoundOnly)
ON_COMMAND(ID_RESCAN, OnRescan)
ON_UPDATE_COMMAND_UI(ID_RESCAN, OnUpdateRescan)
ON_COMMAND(ID_EXPORT, OnExport)
ON_UPDATE_COMMAND_UI(ID_EXPORT, OnUpdateExport)
ON_COMMAND(ID_PRINT_IMAGE, OnPrintImage)
ON_COMMAND(ID_PRINT_PHOTOS, OnPrintPhotos)
ON_COMMAND(ID_PRINT_THUMBNAILS, OnPrintThumbnails)
ON_UPDATE_COMMAND_UI(ID_PRINT_IMAGE, OnUpdatePrintImage)
ON_UPDATE_COMMAND_UI(ID_PRINT_PHOTOS, OnUpdatePrintRows)
ON_UPDATE_COMMAND_UI(ID_PRINT_THUMBNAILS, OnUpdatePrintRows)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateHasSelection)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateNeedsRows)
ON_COMMAND(ID_INVERT_SELECTION, OnInvertSelection)
ON_UPDATE_COMMAND_UI(ID_INVERT_SELECTION, OnUpdateNeedsRows)
ON_COMMAND(ID_NEXT_IMAGE, OnNextImage)
ON_UPDATE_COMMAND_UI(ID_NEXT_IMAGE, OnUpdateNextImage)
ON_COMMAND(ID_PREVIOUS_IMAGE, OnPreviousImage)
ON_UPDATE_COMMAND_UI(ID_PREVIOUS_IMAGE, OnUpdatePreviousImage)
ON_COMMAND(ID_CURRENT_ITEM, OnCurrentItem)
ON_UPDATE_COMMAND_UI(ID_CURRENT_ITEM, OnUpdateHasCaret)
ON_COMMAND_RANGE(ID_SELECT_BOOKMARKED, ID_SELECT_BOOKMARKED, OnSelectFlagged)
ON_COMMAND_RANGE(ID_SELECT_BROKEN_LINKS, ID_SELECT_BROKEN_LINKS, OnSelectFlagged)
ON_COMMAND(ID_FIND_BROKEN_LINK, OnFindBrokenLink)
ON_UPDATE_COMMAND_UI(ID_FIND_BROKEN_LINK, OnUpdateFindBrokenLink)
ON_COMMAND_RANGE(ID_ROTATE_RIGHT, ID_ROTATE_RIGHT, OnRotate)
ON_COMMAND_RANGE(ID_ROTATE_LEFT, ID_ROTATE_LEFT, OnRotate)
ON_COMMAND_RANGE(ID_ROTATE_180, ID_ROTATE_180, OnRotate)
ON_UPDATE_COMMAND_UI(ID_ROTATE_RIGHT, OnUpdateRotate)
ON_UPDATE_COMMAND_UI(ID_ROTATE_LEFT, OnUpdateRotate)
ON_UPDATE_COMMAND_UI(ID_ROTATE_180, OnUpdateRotate)
ON_COMMAND(ID_ITEM_SAVE_AS, OnItemSaveAs)
ON_UPDATE_COMMAND_UI(ID_ITEM_SAVE_AS, OnUpdateItemSaveAs)
ON_COMMAND(ID_ITEM_PROPERTIES, OnItemProperties)
ON_UPDATE_COMMAND_UI(ID_ITEM_PROPERTIES, OnUpdateItemProperties)
ON_COMMAND(ID_JPEG_TRANSFORMATIONS, OnJpegTransformations)
ON_UPDATE_COMMAND_UI(ID_JPEG_TRANSFORMATIONS, OnUpdateJpegTransformations)
ON_COMMAND(ID_EDIT_EXIF_FIELDS, OnEditExifFields)
ON_UPDATE_COMMAND_UI(ID_EDIT_EXIF_FIELDS, OnUpdateEditExifFields)
ON_COMMAND(ID_FILE_ATTRIBUTES, OnFileAttributes)
ON_UPDATE_COMMAND_UI(ID_FILE_ATTRIBUTES, OnUpdateFileAttributes)
ON_COMMAND(ID_LOOKS_LIKE, OnLooksLike)
ON_UPDATE_COMMAND_UI(ID_LOOKS_LIKE, OnUpdateLooksLike)
ON_COMMAND(ID_SET_FRAME_AS_THUMBNAIL, OnSetFrameAsThumbnail)
ON_COMMAND_RANGE(ID_STYLE_FIRST, ID_STYLE_LAST, OnViewStyle)
ON_UPDATE_COMMAND_UI_RANGE(ID_STYLE_FIRST, ID_STYLE_LAST, OnUpdateViewStyle)
ON_COMMAND(ID_CUSTOMIZE_PANE, OnCustomizePane)
ON_COMMAND(ID_FIELDS, OnFields)
ON_UPDATE_COMMAND_UI(ID_FIELDS, OnUpdateFields)
ON_COMMAND(ID_REFRESH_THUMBNAIL, OnRefreshThumbnail)
ON_UPDATE_COMMAND_UI(ID_REFRESH_THUMBNAIL, OnUpdateHasSelection)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateHasSelection)
ON_COMMAND(ID_EDIT_IMAGE, OnEditImage)
ON_UPDATE_COMMAND_UI(ID_EDIT_IMAGE, OnUpdateEditImage)
ON_COMMAND(ID_FORM, OnForm)
ON_UPDATE_COMMAND_UI(ID_FORM, OnUpdateHasSelection)
ON_COMMAND_RANGE(ID_SHELL_OPEN, ID_SHELL_OPEN, OnShellCommand)
ON_COMMAND_RANGE(ID_SHELL_EXPLORE, ID_SHELL_EXPLORE, OnShellCommand)
ON_COMMAND_RANGE(ID_SHELL_COMMAND_FIRST, ID_SHELL_COMMAND_LAST, OnShellCommand)
ON_UPDATE_COMMAND_UI(ID_SHELL_OPEN, OnUpdateOneSelected)
ON_UPDATE_COMMAND_UI(ID_SHELL_EXPLORE, OnUpdateOneSelected)
ON_UPDATE_COMMAND_UI_RANGE(ID_SHELL_COMMAND_FIRST, ID_SHELL_COMMAND_LAST, OnUpdateOneSelected)
ON_COMMAND(ID_EDIT_DELETE, OnEditDelete)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE, OnUpdateEditDelete)
ON_COMMAND(ID_RENAME, OnRename)
ON_COMMAND(ID_RENAME_BUTTON, OnRename)
ON_UPDATE_COMMAND_UI(ID_RENAME, OnUpdateRename)
ON_UPDATE_COMMAND_UI(ID_RENAME_BUTTON, OnUpdateRename)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDoubleClick)
ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnGetItemName)
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
ON_NOTIFY_REFLECT(LVN_BEGINDRAG, OnBeginDrag)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMessage)
ON_NOTIFY(TTN_GETDISPINFO, kItemTipToolId, OnItemTipText)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownMessage)
ON_MESSAGE(WM_SYSKEYDOWN, OnKeyDownMessage)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMessage)
ON_MESSAGE(MM_MCINOTIFY, OnSoundNotice)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCut)
ON_COMMAND_RANGE(ID_COPY_TO_FIRST, ID_COPY_TO_BROWSE, OnCopyTo)
ON_UPDATE_COMMAND_UI_RANGE(ID_COPY_TO_FIRST, ID_COPY_TO_BROWSE, OnUpdateTransfer)
ON_COMMAND_RANGE(ID_MOVE_TO_FIRST, ID_MOVE_TO_LAST, OnMoveTo)
ON_COMMAND_RANGE(ID_MOVE_TO_BROWSE, ID_MOVE_TO_BROWSE, OnMoveTo)
ON_UPDATE_COMMAND_UI_RANGE(ID_MOVE_TO_FIRST, ID_MOVE_TO_LAST, OnUpdateTransfer)
ON_UPDATE_COMMAND_UI(ID_MOVE_TO_BROWSE, OnUpdateTransfer)
ON_COMMAND_RANGE(ID_LINK_TO_FIRST, ID_LINK_TO_LAST, OnLinkTo)
ON_UPDATE_COMMAND_UI_RANGE(ID_LINK_TO_FIRST, ID_LINK_TO_LAST, OnUpdateLinkTo)
ON_COMMAND(ID_LINK_TO_PARKING, OnLinkToParking)
ON_UPDATE_COMMAND_UI(ID_LINK_TO_PARKING, OnUpdateLinkToParking)
ON_COMMAND(ID_CLEAR_PARKING, OnClearParking)
ON_UPDATE_COMMAND_UI(ID_CLEAR_PARKING, OnUpdateClearParking)
ON_COMMAND(ID_SEND, OnSend)
ON_UPDATE_COMMAND_UI(ID_SEND, OnUpdateHasSelection)
ON_COMMAND(ID_PLAY_SOUND, OnPlaySound)
ON_UPDATE_COMMAND_UI(ID_PLAY_SOUND, OnUpdatePlaySound)
ON_COMMAND(ID_ATTACH_SOUND, OnAttachSound)
ON_UPDATE_COMMAND_UI(ID_ATTACH_SOUND, OnUpdateRename)
ON_COMMAND_RANGE(ID_OPEN_SOURCE_FOLDER, ID_OPEN_ITEM_ALBUM, OnOpenContainer)
ON_UPDATE_COMMAND_UI_RANGE(ID_OPEN_SOURCE_FOLDER, ID_OPEN_ITEM_ALBUM, OnUpdateOpenContainer)
ON_COMMAND(ID_MAIN_ITEM, OnMainItem)
ON_UPDATE_COMMAND_UI(ID_MAIN_ITEM, OnUpdateMainItem)
ON_COMMAND(ID_VIEW_STYLE_CYCLE, OnViewStyleCycle)
ON_UPDATE_COMMAND_UI(ID_VIEW_STYLE_CYCLE, OnUpdateViewStyleCycle)
ON_COMMAND(ID_SLIDESHOW, OnSlideshow)
ON_COMMAND(ID_FULL_SCREEN, OnFullScreen)
ON_COMMAND(ID_SLIDESHOW_SETUP, OnSlideshowSetup)
ON_UPDATE_COMMAND_UI(ID_SLIDESHOW, OnUpdatePresentation)
ON_UPDATE_COMMAND_UI(ID_FULL_SCREEN, OnUpdatePresentation)
ON_UPDATE_COMMAND_UI(ID_SLIDESHOW_SETUP, OnUpdatePresentation)
END_MESSAGE_MAP()

CMosaicBaseView::CMosaicBaseView(LPCTSTR lpszClass, DWORD dwStyle)
    : CCtrlView(lpszClass, dwStyle)
{
    // The locks and events are made with the object rather than with the window, so they exist
    // before a worker can start and last until the destructor.
    InitializeCriticalSection(&m_workerLock);
    InitializeCriticalSection(&m_queueLock);
    // Manual reset: once set it stays set for every wait until it is reset explicitly. The abandon
    // and idle events are made the same way.
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Auto reset: one set releases one wait and the event clears itself, so a wake is used up by
    // the wait that sees it.
    m_hWakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hAbandonEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hIdleEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CMosaicBaseView::~CMosaicBaseView()
{
    // The thread was stopped before (kHintStopViewWork or WM_DESTROY); stop it here too rather than
    // leave it running on a deleted view.
    StopThumbnailWorker();
    // The handles and locks may go only after StopThumbnailWorker: a thread still waiting on a
    // closed event or a deleted critical section has undefined behaviour.
    CloseHandle(m_hStopEvent);
    CloseHandle(m_hWakeEvent);
    CloseHandle(m_hAbandonEvent);
    CloseHandle(m_hIdleEvent);
    DeleteCriticalSection(&m_queueLock);
    DeleteCriticalSection(&m_workerLock);
}

// Null both when no document is attached and when the document is of another class, so callers
// test the result before use.
CMosaicDoc* CMosaicBaseView::GetMosaicDoc() const
{
    return dynamic_cast<CMosaicDoc*>(GetDocument());
}

// Null without a mosaic document. Getters built on it fall back to a default and setters then
// store nothing.
PaneRecord* CMosaicBaseView::GetPaneRecord() const
{
    CMosaicDoc* doc = GetMosaicDoc();
    return doc ? doc->m_layout.GetPane(m_nPane) : nullptr;
}

// Limits the stored style to 0..7, so a record holding 9 gives 7; without a pane the style is 2.
// The value is unsigned, so a stored -1 also ends up as 7.
DWORD CMosaicBaseView::GetThumbStyle() const
{
    PaneRecord* pane = GetPaneRecord();
    return pane ? std::min<DWORD>(pane->thumbStyle, 7) : 2;
}

// ---- colours ------------------------------------------------------------------------------

void CMosaicBaseView::ApplyColors()
{
    // The colours come from one of three sources: a fixed green on black set for style 3, the
    // document's own colours for styles 0, 4 and 5, and the system colours otherwise. The
    // selection fills and the light edge are the same system colours for each style, so they are
    // set before the branches.
    const DWORD style = GetThumbStyle();
    CMosaicDoc* doc = GetMosaicDoc();
    m_clrSelActive = GetSysColor(COLOR_HIGHLIGHT);
    m_clrSelInactive = GetSysColor(COLOR_BTNSHADOW);
    m_clrLight = GetSysColor(COLOR_3DHILIGHT);
    m_clrShadow = GetSysColor(COLOR_BTNSHADOW);
    // This branch also replaces the shadow colour set above, so it has to come after the common
    // assignments.
    if (style == 3) {
        m_clrText = RGB(0, 127, 0);
        m_clrSelText = RGB(255, 255, 255);
        m_clrNumber = RGB(0, 255, 0);
        m_clrBk = m_clrCellBk = RGB(0, 0, 0);
        m_clrShadow = m_clrGrid = RGB(0, 127, 0);
        return;
    }
    if ((style == 0 || style == 4 || style == 5) && doc) {
        // Document colours 0 ColorBk, 1 ColorText, 2 ColorSelText, 3 ColorNumber, 4 ColorGrid.
        const DWORD bk = doc->GetColor(0), text = doc->GetColor(1), selText = doc->GetColor(2),
                    number = doc->GetColor(3), grid = doc->GetColor(4);
        // An unset colour is all bits set, which no RGB() value can equal because its top byte is
        // zero.
        const DWORD unset = static_cast<DWORD>(-1);
        // The document's colours are taken together or not at all. With four of the five set, the
        // system colours below are used, so a chosen text colour never meets a background it was
        // not chosen for.
        if (bk != unset && text != unset && selText != unset && number != unset && grid != unset) {
            m_clrText = text;
            m_clrSelText = selText;
            m_clrNumber = number;
            m_clrBk = m_clrCellBk = bk;
            m_clrGrid = grid;
            return;
        }
        m_clrText = GetSysColor(COLOR_WINDOWTEXT);
        m_clrSelText = GetSysColor(COLOR_HIGHLIGHTTEXT);
        m_clrNumber = GetSysColor(COLOR_BTNTEXT);
        m_clrGrid = GetSysColor(COLOR_BTNSHADOW);
        // Here cells and background share one colour, so cells do not stand out from the view; the
        // last branch puts window-coloured cells on a button-face background instead.
        m_clrBk = m_clrCellBk
            = GetSysColor(doc->GetViewStyle(m_nPane) == 3 ? COLOR_WINDOW : COLOR_BTNFACE);
        return;
    }
    // Reached by styles 1, 2, 6 and 7, and by 0, 4 and 5 when there is no document.
    m_clrText = GetSysColor(COLOR_WINDOWTEXT);
    m_clrSelText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_clrNumber = GetSysColor(COLOR_BTNTEXT);
    m_clrBk = GetSysColor(COLOR_BTNFACE);
    m_clrCellBk = GetSysColor(COLOR_WINDOW);
    m_clrGrid = GetSysColor(COLOR_BTNSHADOW);
}

// ---- the list abstraction over the list view ------------------------------------------------

int CMosaicBaseView::GetTopIndex()
{
    return static_cast<int>(SendMessage(LVM_GETTOPINDEX, 0, 0));
}

BOOL CMosaicBaseView::GetSortDescending()
{
    PaneRecord* pane = GetPaneRecord();
    return pane ? pane->descending != 0 : FALSE;
}

// Records the direction as 0 or 1 and leaves the rows as they are; the order changes when Refill
// or SortBy next reads it through GetSortDescending.
void CMosaicBaseView::SetSortDescending(BOOL descending)
{
    if (PaneRecord* pane = GetPaneRecord())
        pane->descending = descending ? 1 : 0;
}

int CMosaicBaseView::GetItemCount()
{
    return static_cast<int>(SendMessage(LVM_GETITEMCOUNT, 0, 0));
}

// Appends while m_nInsertIndex is negative, otherwise inserts there and moves the position on, so
// a run of items keeps its order: starting at 3, two items land in rows 3 and 4. A failed
// insertion leaves the position where it was.
int CMosaicBaseView::InsertItem(CImageItem* item)
{
    if (!item)
        return -1;
    int at = m_nInsertIndex >= 0 ? m_nInsertIndex : GetItemCount();
    int index = InsertItemAt(at, item);
    // Steps on from the index the control returned, not from the one asked for, because the
    // control may place the row elsewhere, for instance when the index is beyond the end.
    if (index >= 0 && m_nInsertIndex >= 0)
        m_nInsertIndex = index + 1;
    return index;
}

int CMosaicBaseView::InsertItemAt(int index, CImageItem* item)
{
    if (!item)
        return -1;
    LVITEM lvi {};
    // The row's text is the item's name, asked for when needed (type-ahead, the label editor).
    lvi.mask = LVIF_PARAM | LVIF_TEXT;
    lvi.pszText = LPSTR_TEXTCALLBACK;
    lvi.iItem = index;
    lvi.lParam = reinterpret_cast<LPARAM>(item);
    // The reference is taken before the message because the control can send notices about the row
    // during the call. If the insertion fails it is not detached, and the ComPtr releases it on
    // return.
    ComPtr<CImageItem> rowReference(item);
    // Counted before the message and not taken back on failure, so a different number means that
    // the rows may have changed, not that they did.
    ++m_nRowsChanged;
    int at = static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&lvi)));
    if (at >= 0)
        (void)rowReference.Detach(); // the row keeps it until LVN_DELETEITEM
    return at;
}

// The pointer is borrowed from the row's reference and may die with the row, so a caller that
// deletes rows needs a reference of its own. A negative index or one past the end gives null,
// which lets callers pass on the -1 of a failed search.
CImageItem* CMosaicBaseView::GetItemData(int index)
{
    LVITEM lvi {};
    lvi.mask = LVIF_PARAM;
    lvi.iItem = index;
    if (index < 0 || !SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&lvi)))
        return nullptr;
    return reinterpret_cast<CImageItem*>(lvi.lParam);
}

// Returns 0 on success and -1 on failure, unlike InsertItemAt, which returns the row's index.
int CMosaicBaseView::SetItemData(int index, CImageItem* item)
{
    LVITEM lvi {};
    // The row's text is the item's name, asked for when needed (type-ahead, the label editor).
    lvi.mask = LVIF_PARAM | LVIF_TEXT;
    lvi.pszText = LPSTR_TEXTCALLBACK;
    lvi.iItem = index;
    lvi.lParam = reinterpret_cast<LPARAM>(item);
    ComPtr<CImageItem> rowReference(item);
    ++m_nRowsChanged;
    if (!SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&lvi)))
        return -1;
    (void)rowReference.Detach(); // the row keeps it until LVN_DELETEITEM
    return 0;
}

int CMosaicBaseView::GetFocusedItem()
{
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

// The index must name a real row, since -1 addresses every row in LVM_SETITEMSTATE and would
// select them all. The old selection is cleared first, so it is lost even when the second call
// fails and -1 comes back.
int CMosaicBaseView::SelectOnly(int index)
{
    SetItemSelected(-1, FALSE);
    LVITEM lvi {};
    lvi.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    lvi.state = LVIS_FOCUSED | LVIS_SELECTED;
    return SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lvi))
        ? 0
        : -1;
}

// Moves the focus only; the mask leaves the selection as it was. A nonzero flag scrolls until the
// whole row shows, while FALSE accepts a row that is partly visible, because the message takes the
// opposite flag.
int CMosaicBaseView::SetFocusedItem(int index, BOOL flag)
{
    LVITEM lvi {};
    lvi.stateMask = LVIS_FOCUSED;
    lvi.state = LVIS_FOCUSED;
    if (!SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lvi)))
        return -1;
    SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), !flag);
    return 0;
}

BOOL CMosaicBaseView::GetItemRect(int index, RECT* rect)
{
    // The message reads the wanted part of the row from the left field and then overwrites it with
    // the result. On failure the rectangle holds no usable position, so the return value must be
    // checked.
    rect->left = LVIR_BOUNDS;
    return SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))
        != 0;
}

int CMosaicBaseView::GetSelectedCount()
{
    return static_cast<int>(SendMessage(LVM_GETSELECTEDCOUNT, 0, 0));
}

// The array needs room for max entries. Each search starts after the last row found, so the
// indexes come in ascending order: with rows 2, 5, 9 and 11 selected and max 3, it writes 2, 5, 9
// and returns 3. The result can be smaller than max, and callers loop to the result.
int CMosaicBaseView::GetSelectedItems(int max, int* indexes)
{
    int n = 0;
    for (int i = -1; n < max;) {
        i = static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
        if (i < 0)
            break;
        indexes[n++] = i;
    }
    return n;
}

// Returns the number of rows left, or -1 on failure. LVN_DELETEITEM arrives during the call and
// gives up the row's reference, so a pointer read from the row earlier may no longer be valid
// afterwards.
int CMosaicBaseView::DeleteItem(int index)
{
    ++m_nRowsChanged;
    if (!SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index), 0))
        return -1;
    return GetItemCount();
}

BOOL CMosaicBaseView::IsItemSelected(int index)
{
    return (SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED)
               & LVIS_SELECTED)
        != 0;
}

// An index of -1 applies the state to every row; SelectOnly and Refill use that to clear the
// selection in one message.
BOOL CMosaicBaseView::SetItemSelected(int index, BOOL select)
{
    LVITEM lvi {};
    lvi.stateMask = LVIS_SELECTED;
    lvi.state = select ? LVIS_SELECTED : 0;
    return SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lvi))
        != 0;
}

// This class has no handler for LVN_DELETEALLITEMS, so the control goes on to send LVN_DELETEITEM
// for each row, and OnItemDeleted releases its item. A handler that answered TRUE would suppress
// those notices and leave the references held.
BOOL CMosaicBaseView::DeleteAllItems()
{
    ++m_nRowsChanged;
    return SendMessage(LVM_DELETEALLITEMS, 0, 0) != 0;
}

int CMosaicBaseView::EnsureVisible(int index)
{
    return SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE) ? index : -1;
}

// Does nothing when the item has no row here, as when a filter hides it.
void CMosaicBaseView::FocusItem(CImageItem* item)
{
    int index = FindItemIndex(item);
    if (index < 0)
        return;
    SetFocusedItem(index, TRUE);
    SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

// Compares the pointer in lParam, not the name, and searches from the first row, so its cost grows
// with the row count. Gives -1 for null and for an item that is not shown.
int CMosaicBaseView::FindItemIndex(const CImageItem* item)
{
    if (!item)
        return -1;
    LVFINDINFO find {};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(item);
    return static_cast<int>(
        SendMessage(LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

void CMosaicBaseView::RedrawItem(int index, BOOL notifyOthers)
{
    InvalidateItem(index);
    if (notifyOthers)
        NotifyItemRedrawn(index);
}

// The hint carries an array even for one item. That array lives on the stack, so a receiver must
// be done with it before Notify returns and must not keep its address.
void CMosaicBaseView::NotifyItemRedrawn(int index)
{
    CImageItem* item = GetItemData(index);
    CMosaicDoc* doc = GetMosaicDoc();
    if (!item || !doc)
        return;
    CPtrArray changed;
    changed.Add(item);
    doc->Notify(this, kHintMetadataRead, reinterpret_cast<DWORD_PTR>(&changed));
}

// The point is in client coordinates. The index is written on a miss as well, as -1, and the
// returned item is borrowed from its row.
CImageItem* CMosaicBaseView::ItemFromPoint(POINT pt, int* index)
{
    LVHITTESTINFO hit {};
    hit.pt = pt;
    int i = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index)
        *index = i;
    return i >= 0 ? GetItemData(i) : nullptr;
}

// ---- filling and sorting --------------------------------------------------------------------

void CMosaicBaseView::FillFrom(CPtrArray& items)
{
    // The size counts null entries, which the loop skips, so it is an upper bound on the rows
    // inserted.
    BeginFill(static_cast<int>(items.GetSize()));
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        if (!item)
            continue;
        int index = InsertItem(item);
        // SortBy marks the selected items before it empties the list, and this carries their
        // selection over to the new rows.
        if (index >= 0 && item->m_savedSelection)
            SetItemSelected(index, TRUE);
    }
    EndFill();
    UpdateSortMark();
}

// Builds the rows again from the document and tells whether anything was selected before. With
// startWorker FALSE the worker is left suspended, and starting it again is up to the caller.
BOOL CMosaicBaseView::Refill(BOOL startWorker)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return FALSE;
    SuspendThumbnailWorker();
    // Makes IsReloading true, so the notices raised while rows are removed, inserted and selected
    // neither change the current item nor start the selection timer.
    m_bFilling = TRUE;

    // The selection by item, so that it survives the new order.
    std::vector<ComPtr<CImageItem>> selected;
    const int selCount = GetSelectedCount();
    const BOOL hadSelection = selCount > 0;
    if (hadSelection) {
        std::vector<int> indexes(static_cast<size_t>(selCount));
        int n = GetSelectedItems(selCount, indexes.data());
        for (int i = 0; i < n; ++i)
            if (CImageItem* item = GetItemData(indexes[static_cast<size_t>(i)]))
                selected.emplace_back(item);
    }

    SendMessage(WM_SETREDRAW, FALSE, 0);
    PaneRecord* pane = GetPaneRecord();
    const DWORD key = pane ? pane->sortKey : 2;
    doc->GetSettings().lastSortKey = key;
    CPtrArray items;
    // The array has references of its own, which keep the items alive while no row holds them.
    // ReleaseItems therefore has to follow FillFrom, which gives each new row its reference.
    doc->GetAllItems(items);
    DeleteAllRows();
    FilterItems(items);
    // SortBy passes the pane's previous key as the third argument; the key does not change here,
    // so it is given twice.
    SortItems(items, key, key, GetSortDescending());
    FillFrom(items);
    ReleaseItems(items);

    int current = -1;
    if (hadSelection) {
        // FillFrom may have selected rows from the items' saved marks; those are cleared so that
        // only the selection gathered above counts.
        SetItemSelected(-1, FALSE);
        // A set makes each row one lookup: 10,000 rows with 5,000 selected need 10,000 lookups
        // instead of up to 50 million comparisons. The references in selected keep the old
        // addresses from being reused by other items, so equal pointers mean the same item.
        std::unordered_set<const void*> wanted;
        for (const auto& item : selected)
            wanted.insert(item.Get());
        const int n = GetItemCount();
        for (int i = 0; i < n; ++i) {
            CImageItem* item = GetItemData(i);
            if (!item || !wanted.count(item))
                continue;
            SetItemSelected(i, TRUE);
            if (item == doc->GetCurrentItem())
                current = i;
        }
        selected.clear();
    }
    // Must be reset before the steps below: with it still set, the notice of the new focus would
    // be ignored and OnSelectionChanged would return at once.
    m_bFilling = FALSE;
    SendMessage(WM_SETREDRAW, TRUE, 0);
    m_nPrevFocus = -1;
    if (current >= 0) {
        SetFocusedItem(current, TRUE);
        ScrollIntoView(current);
    } else if (hadSelection) {
        // The current item was not among the reselected rows, so no focus notice will follow and
        // the change is reported directly.
        OnSelectionChanged(TRUE);
    }
    if (startWorker)
        StartThumbnailWorker();
    return hadSelection;
}

void CMosaicBaseView::SortBy(DWORD key)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    // Saved before the rows go and restored as the last step, because FocusItem scrolls as well.
    SaveScrollPosition();
    SuspendThumbnailWorker();
    SendMessage(WM_SETREDRAW, FALSE, 0);
    CPtrArray items;
    // Takes the items from the rows, not from the document as Refill does, so what a filter has
    // hidden stays hidden.
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        if (CImageItem* item = GetItemData(i)) {
            item->m_savedSelection = IsItemSelected(i) ? 1 : 0;
            items.Add(ComPtr<CImageItem>(item).Detach()); // given back by ReleaseItems below
        }
    // Without a focused row the top row stands in for it. In an empty list neither gives an item,
    // and the focus step further down is skipped.
    int keep = GetFocusedItem();
    if (keep < 0)
        keep = GetTopIndex();
    // A reference of its own, since the pointer is still needed after the rows and the array have
    // given up theirs.
    const ComPtr<CImageItem> kept(GetItemData(keep));
    DeleteAllRows();
    PaneRecord* pane = GetPaneRecord();
    // The pane must still hold the old key at this point, which is why the new one is stored only
    // after the sort.
    SortItems(items, key, pane ? pane->sortKey : key, GetSortDescending());
    FillFrom(items);
    // The marks are good for this one fill; left set, they would select rows in a later refill
    // that began with no selection.
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        static_cast<CImageItem*>(items[i])->m_savedSelection = 0;
    ReleaseItems(items);
    SendMessage(WM_SETREDRAW, TRUE, 0);
    if (kept)
        FocusItem(kept.Get());
    if (pane)
        pane->sortKey = key;
    doc->GetSettings().lastSortKey = key;
    // FillFrom has already updated the mark, but while the pane still held the old key.
    UpdateSortMark();
    StartThumbnailWorker();
    RestoreScrollPosition();
}

// ---- selection reports ---------------------------------------------------------------------

void CMosaicBaseView::OnSelectionChanged(BOOL notifyFocus)
{
    // Sends the whole selection to the other views. The timer passes FALSE because
    // NoteSelectionChange has already announced a moved focus; Refill passes TRUE because its
    // notices were ignored.
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || IsReloading())
        return;
    const int focus = GetCaretIndex();
    CImageItem* item = GetItemData(focus);
    if (!item) {
        // With no caret row the other views are told that there is no current item, whatever
        // notifyFocus says.
        doc->Notify(this, kHintCurrentItem, 0);
    } else if (item != doc->GetCurrentItem() && notifyFocus) {
        doc->Notify(this, kHintCurrentItem, reinterpret_cast<DWORD_PTR>(item));
    }
    // Set after the test above, which compares with the previous current item and would otherwise
    // never find a difference.
    doc->SetCurrentItem(item);

    SelectionReport report;
    const int count = GetSelectedCount();
    if (count > 0) {
        std::vector<int> indexes(static_cast<size_t>(count));
        int n = GetSelectedItems(count, indexes.data());
        for (int i = 0; i < n; ++i)
            if (CImageItem* selected = GetItemData(indexes[static_cast<size_t>(i)]))
                report.items.Add(selected);
    } else if (item) {
        // A caret without a selection gets selected, so the report names at least that item. This
        // raises a state notice that can start the timer again; the report after it finds one row
        // selected, skips this branch, and the cycle ends.
        SetItemSelected(focus, TRUE);
        report.items.Add(item);
    }
    report.focused = item;
    // The report is on the stack and its pointers are borrowed, so receivers must use it before
    // Notify returns.
    doc->Notify(this, kHintSelectionReport, reinterpret_cast<DWORD_PTR>(&report));
    UpdateStatusBar();
}

void CMosaicBaseView::UpdateStatusBar()
{
    // Pane 1 says "Total" while the view shows the whole document and "found from" once a
    // search or filter shows fewer; a frame without these panes ignores them.
    auto* frame = dynamic_cast<CBaseFrame*>(GetParentFrame());
    CMosaicDoc* doc = GetMosaicDoc();
    if (!frame || !doc)
        return;
    const int shown = GetItemCount();
    const int total = doc->GetItemCount();
    // The counts are held at zero or above, as a negative one would turn into a huge number in the
    // unsigned cast.
    frame->SetStatusPane(2, static_cast<DWORD_PTR>(std::max(0, GetSelectedCount())), 0);
    // With 40 of 200 items shown the pane gets 200 and 40; with all 200 shown the second value is
    // kStatusTotalOnly.
    frame->SetStatusPane(1, static_cast<DWORD_PTR>(std::max(0, total)),
        shown < total ? static_cast<DWORD_PTR>(std::max(0, shown)) : kStatusTotalOnly);
}

void CMosaicBaseView::TakeOverSelection(const SelectionReport& report)
{
    // Each selection change below sends its notice during the call. The flag stops those from
    // starting the timer, which would send this view's own report back and could set two views
    // answering each other.
    m_bSyncing = TRUE;
    const int top = GetTopIndex();
    SendMessage(WM_SETREDRAW, FALSE, 0);
    std::unordered_set<const void*> chosen;
    for (INT_PTR k = 0; k < report.items.GetSize(); ++k)
        chosen.insert(report.items[k]);
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        const BOOL wanted = chosen.count(GetItemData(i)) != 0;
        // Rows already in the wanted state are left alone, which saves a message and a notice for
        // each of them.
        if (wanted != IsItemSelected(i))
            SetItemSelected(i, wanted);
    }
    // Brings the former top row back into view before deciding whether the focused item needs
    // scrolling to.
    EnsureVisible(top);
    // Gives -1 when this view does not show the focused item, and the scroll position then stays.
    int focus = FindItemIndex(report.focused);
    if (focus >= 0) {
        RECT client {}, r {};
        GetClientRect(&client);
        // Scrolls only for a row outside the window: with the top row at 10, row 4 lies above it,
        // and a row ending at 510 in a client area of 500 is cut off below. The worker is started
        // again because other rows are now visible.
        if (focus < top || !GetItemRect(focus, &r) || r.bottom > client.bottom) {
            EnsureVisible(focus);
            StartThumbnailWorker();
        }
    }
    SendMessage(WM_SETREDRAW, TRUE, 0);
    m_bSyncing = FALSE;
}

void CMosaicBaseView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kSelectionTimer) {
        // The report waits for two ticks of 50 ms without a new change. Changes at 0, 30 and 60 ms
        // each restart the timer, so the ticks come at about 110 and 160 ms and one report goes
        // out at the second.
        if (++m_nSelTicks < 2)
            return;
        KillTimer(kSelectionTimer);
        // Cleared before the report, which may itself select a row and start the timer anew;
        // clearing it afterwards would wipe out that new timer's id.
        m_nSelTimer = 0;
        m_nSelTicks = 0;
        OnSelectionChanged(FALSE);
        return;
    }
    if (nIDEvent == kBlinkTimer) {
        // A negative index means that no row is blinking, so a tick that still arrives only stops
        // the timer.
        if (m_nBlinkIndex < 0) {
            KillTimer(kBlinkTimer);
            return;
        }
        DrawBlink();
        // After the eleventh drawing the row is repainted normally. The repaint needs the index,
        // so it comes before the index is reset.
        if (++m_nBlinkTicks >= 11) {
            InvalidateItem(m_nBlinkIndex);
            m_nBlinkTicks = 0;
            m_nBlinkIndex = -1;
            KillTimer(kBlinkTimer);
        }
        return;
    }
    // Timers other than these two are passed on to the control, which runs timers of its own.
    Default();
}

void CMosaicBaseView::OnDestroy()
{
    StopDocumentSound();
    DestroyItemTip();
    // Stopped before the rows are deleted, so no selection report is left waiting for a list that
    // is being emptied.
    if (m_nSelTimer) {
        KillTimer(kSelectionTimer);
        m_nSelTimer = 0;
    }
    // A drop registration belongs to the window handle, so it has to be withdrawn while the window
    // still exists.
    if (m_pDropTarget)
        m_pDropTarget->Revoke();
    // The window goes: the worker ends here, while every part of the view is still there for
    // the decodes it has in flight (a refill only abandons them and goes on).
    StopThumbnailWorker();
    // Done while the control can still send LVN_DELETEITEM, through which each row's reference is
    // released, and after the worker has ended.
    DeleteAllRows();
    Default();
}

// wParam is the row index, and a nonzero lParam also tells the other views. Arriving as a message,
// the redraw runs on the thread that owns the window, whichever thread sent it.
LRESULT CMosaicBaseView::OnUpdateThumb(WPARAM wParam, LPARAM lParam)
{
    RedrawItem(static_cast<int>(wParam), lParam != 0);
    return 0;
}

// Stores the top row in the pane's record, with a negative index stored as 0 because the field is
// unsigned.
void CMosaicBaseView::RememberTopIndex()
{
    if (PaneRecord* pane = GetPaneRecord())
        pane->topItem = static_cast<DWORD>(std::max(0, GetTopIndex()));
}

// TRUE means the wheel message is used up, FALSE leaves it to the caller for scrolling. Each
// message moves one picture whatever its size, so a delta of 240 steps back once, just as 120
// does. The command is posted, so it runs after the wheel message has been handled.
BOOL CMosaicBaseView::WheelBrowsesImages(WPARAM wParam)
{
    const BOOL modifiers = (LOWORD(wParam) & (MK_SHIFT | MK_CONTROL)) != 0;
    if (!g_TreatWheelAsMoving || modifiers || GetSelectedCount() <= 0)
        return FALSE;
    // Away from the user is the previous picture.
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(
            WM_COMMAND, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? ID_PREVIOUS_IMAGE : ID_NEXT_IMAGE, 0);
    return TRUE;
}

// The caller reads the top index before scrolling and passes it in. If the top row is unchanged,
// neither the stored position nor the worker is touched.
void CMosaicBaseView::FollowScroll(int oldTop)
{
    if (!m_hWnd || GetTopIndex() == oldTop)
        return;
    RememberTopIndex();
    StartThumbnailWorker();
}

// ---- framework ------------------------------------------------------------------------------

void CMosaicBaseView::OnInitialUpdate()
{
    ApplyColors();
    RegisterDropTarget();
}

void CMosaicBaseView::OnBeginDrag(NMHDR*, LRESULT* pResult)
{
    StartThumbnailDrag(this);
    *pResult = 0;
}

void CMosaicBaseView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CCtrlView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // The selection fill depends on the view being the active one.
    RedrawSelection();
}

// True during this view's own refill and while the document reloads. The selection code tests it
// so that passing states of the rows are not taken for choices; without a document only the view's
// own flag counts.
BOOL CMosaicBaseView::IsReloading() const
{
    CMosaicDoc* doc = GetMosaicDoc();
    return m_bFilling || (doc && doc->IsReloading());
}
