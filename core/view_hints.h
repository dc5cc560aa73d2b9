// core/view_hints.h
//
// The codes of the hints documents send their views: the code of the ViewHint record that
// CCorvaDoc::Notify hands every view but the sender as the lHint of OnUpdate, and that
// CCorvaDoc::QueryView hands one view to read its answer back from the record's param.
//
// A code means one thing wherever it is sent. A few codes were given to two families of
// documents for different things: those carry one name per meaning, side by side, and a note
// that they share the code; a view answers such a code only in the meaning of its own family.
// The views' switches rely on these values, so a value never changes.
#pragma once

#include "platform/win32/kernel/kernel.h"

// ---- Every document and its frame ------------------------------------------------------------

// The document's items are read (the window just opened, or a reload ended): views fill
// themselves. param 0.
inline constexpr DWORD kHintReloadFinished = 6;
// The panes' layout or the display settings changed: views take their pane's look again and
// refill. param 0.
inline constexpr DWORD kHintDisplayChanged = 5;
// Asks the view's pane bit (1 the first pane, where a window's list is); answered in param,
// or by the entry form into the DWORD* param when one is given.
inline constexpr DWORD kHintQueryPane = 13;
// Asks the view's style (0..3 the mosaic lists, 4 image, 5 entry form, 6 tree, 7 album list,
// 8 search form, 9 changer form); answered in param, or into the DWORD* param of the form.
inline constexpr DWORD kHintQueryViewStyle = 14;
// Tells the view its pane bit. param: the bit.
inline constexpr DWORD kHintSetPane = 15;
// Each view adds its status panes, menus and bars. param: FrameChrome*.
inline constexpr DWORD kHintFrameChrome = 41;
// Asks a form view for its full size. param: RECT* whose right and bottom the view sets.
inline constexpr DWORD kHintQueryFormSize = 47;
// Select the item of this path and make the view active. param: LPCTSTR the item's path.
inline constexpr DWORD kHintFocusItem = 68;
// The display gamma changed: views paint anew. param 0.
inline constexpr DWORD kHintGammaChanged = 71;
// A search for similar images is set up. param: CStringArray* {folder, sample|page}.
inline constexpr DWORD kHintPrepareSimilarSearch = 72;
// Views let go of the files they show (movies close): the files are about to be moved,
// deleted or shown elsewhere, or the windows hide. param 0.
inline constexpr DWORD kHintFilesBusy = 75;
// The files of kHintFilesBusy are free again: views open them again. param 0.
inline constexpr DWORD kHintFilesFree = 76;
// The document closes: views store their settings and stop their work. param 0.
inline constexpr DWORD kHintClosing = 84;
// Shown images are decoded anew (the raw development settings changed). param 0.
inline constexpr DWORD kHintRefresh = 93;
// The sound of an item ended playing. param 0.
inline constexpr DWORD kHintSoundEnded = 95;

// ---- Mosaic documents (albums, folders, search results, changer, data window) and views ----

// The item the other panes show: the one the list focused, or one whose record was updated;
// param: CImageItem*, 0 when there is none (also when the album file is gone).
// Shares code 2 with kHintShowItem of the image and data windows.
inline constexpr DWORD kHintCurrentItem = 2;
// The folder is read again from disk. param 0.
inline constexpr DWORD kHintRescan = 4;
// An item's bookmark changed: its cell is drawn anew. param: ItemMark*.
inline constexpr DWORD kHintItemMark = 7;
// These items' records changed: their rows and forms show them anew. param: CPtrArray*.
inline constexpr DWORD kHintItemsChanged = 9;
// The album's categories changed: forms read them again; lists refill when param is 0.
inline constexpr DWORD kHintCategoriesChanged = 10;
// The custom fields changed: columns and forms are built anew. param 0.
inline constexpr DWORD kHintCustomFieldsChanged = 11;
// Forms store their controls' values in the items (the album's setup opens). param 0.
inline constexpr DWORD kHintStoreControls = 17;
// A list's selection changed: the other views take it over. param: SelectionReport*.
inline constexpr DWORD kHintSelectionReport = 18;
// A reload starts (or search results are cleared): lists drop their rows. param 0.
// Shares code 20 with kHintSaveAsking, so an entry form pane offers to save then.
inline constexpr DWORD kHintReloadStarts = 20;
// Entry forms save their edits, asking first. param 0. Shares code 20 with kHintReloadStarts.
inline constexpr DWORD kHintSaveAsking = 20;
// A batch of changes ended: views start their thumbnail work again. param 0.
inline constexpr DWORD kHintEndUpdate = 21;
// A batch of changes begins: views suspend their thumbnail work. param 0.
inline constexpr DWORD kHintBeginUpdate = 22;
// The album's settings or many of its items changed: lists refill. param 0.
inline constexpr DWORD kHintAlbumSettingsChanged = 23;
// Lists add every item they show, AddRef'ed. param: CPtrArray*.
inline constexpr DWORD kHintCollectAllItems = 24;
// Lists add their selected items, AddRef'ed. param: CPtrArray*.
inline constexpr DWORD kHintCollectChosenItems = 25;
// Asks the list's cell size; answered in param, cx in the low word, cy in the high word.
inline constexpr DWORD kHintQueryCellSize = 26;
// Back from the full-screen view: the row shown last is chosen. param: FullScreenReturn*.
inline constexpr DWORD kHintFullScreenReturn = 27;
// An album was removed (search window). param: LPCTSTR the album's path.
inline constexpr DWORD kHintAlbumRemoved = 29;
// An album got a new name. param: PathText* {album path, new name}.
// Shares code 30 with kHintSearchAlbumRenamed of the search window.
inline constexpr DWORD kHintAlbumRenamed = 30;
// An album got a new name (search window). param: CStringArray* {album path, new name}.
// Shares code 30 with kHintAlbumRenamed.
inline constexpr DWORD kHintSearchAlbumRenamed = 30;
// An album was made: the album list adds its row. param: LPCTSTR the album's path.
inline constexpr DWORD kHintAlbumListAdd = 31;
// The search runs or rests. param 0 searching, 1 idle.
inline constexpr DWORD kHintSearchState = 32;
// An item was added: lists put it first. param: CImageItem*.
inline constexpr DWORD kHintItemAdded = 33;
// The list chooses its last row. param 0.
inline constexpr DWORD kHintSelectLast = 34;
// The list chooses its first row. param 0.
inline constexpr DWORD kHintSelectFirst = 37;
// The list scrolls its focused row into view. param 0.
inline constexpr DWORD kHintShowFocus = 38;
// Asks the number of rows; answered in param.
inline constexpr DWORD kHintQueryCount = 39;
// Asks the focused row when it is selected; answered in param, -1 when it is not.
inline constexpr DWORD kHintQueryFocusSelected = 40;
// Another list selected this item. param: CImageItem*.
inline constexpr DWORD kHintSyncSelect = 43;
// Another list deselected this item; forms let it go. param: CImageItem*.
inline constexpr DWORD kHintSyncDeselect = 44;
// A question any view may answer; the first non-zero answer counts. param: the question.
inline constexpr DWORD kHintQueryAny = 45;
// An item was removed: lists drop its row. param: CImageItem*.
inline constexpr DWORD kHintItemRemoved = 46;
// A paste is offered to each view in turn; one answers non-zero in param when it took it.
inline constexpr DWORD kHintQueryPaste = 48;
// Views stop their thumbnail work. param 0.
inline constexpr DWORD kHintStopViewWork = 51;
// This item's cell is drawn anew. param: CImageItem*.
inline constexpr DWORD kHintItemRedraw = 52;
// All cells are drawn anew (a cover changed, broken links were marked). param: 0 or the item.
inline constexpr DWORD kHintRedrawAll = 53;
// The data window's forms edit these items. param: CPtrArray*, or null.
inline constexpr DWORD kHintSetItems = 54;
// The album's custom order changed: lists sorted by it refill. param 0.
inline constexpr DWORD kHintCustomOrderChanged = 55;
// The album manager reads its list again and sorts it. param 0.
inline constexpr DWORD kHintAlbumListReload = 56;
// More items came with a reload. param 0. Shares code 60 with kHintNoItems.
inline constexpr DWORD kHintReloadMore = 60;
// Entry forms edit no items. param 0. Shares code 60 with kHintReloadMore.
inline constexpr DWORD kHintNoItems = 60;
// The folder watch's refresh changed items: lists read the folder again. param 0.
inline constexpr DWORD kHintFolderContentsChanged = 62;
// Items were refreshed: the status bar is shown anew. param 0.
inline constexpr DWORD kHintItemsRefreshed = 63;
// Views store their pending edits without asking (the contents close, or a command needs the
// stored values). param 0.
inline constexpr DWORD kHintStoreEdits = 64;
// The item of this path gets the focus, and the image pane shows this page.
// param: PathValue* {path, page}.
inline constexpr DWORD kHintFocusPath = 66;
// The selected cells are drawn anew. param 0.
inline constexpr DWORD kHintRedrawSelection = 67;
// Cut items were pasted elsewhere: lists drop the rows marked as cut. param 0.
inline constexpr DWORD kHintCutItemsPasted = 69;
// The folder's thumbnails were marked to be made anew. param 0.
inline constexpr DWORD kHintThumbnailsMarked = 70;
// An album's cover changed: its items make their thumbnails anew.
// param: PathValue* {album path, value}.
inline constexpr DWORD kHintAlbumCoverChanged = 78;
// An item's path changed: its cell is drawn anew. param: CImageItem*.
inline constexpr DWORD kHintItemRelinked = 80;
// A link was made for this item: lists put it first and select it. param: CImageItem*.
inline constexpr DWORD kHintNewLink = 81;
// The album manager chooses this album's row. param: LPCTSTR the album's path.
inline constexpr DWORD kHintAlbumListSelect = 83;
// Asks the list's sort key; answered in param.
inline constexpr DWORD kHintQuerySortKey = 85;
// These items' values were read or edited anew: forms editing them show them again.
// param: CPtrArray*.
inline constexpr DWORD kHintMetadataRead = 86;
// Asks the focused item. param: CImageItem** the list sets, AddRef'ed.
inline constexpr DWORD kHintQueryFocusItem = 87;
// The panes were made anew (the changer form makes its engine page). param 0.
inline constexpr DWORD kHintPanesChanged = 88;
// The cells or the window's layout changed: entry forms place their pages anew. param 0.
inline constexpr DWORD kHintLayout = 89;
// The list announces its focused item again (paths changed under it). param 0.
inline constexpr DWORD kHintReannounceFocus = 90;
// The selection's mark is shown (no view acts on it yet). param: the caller's value.
// Shares code 91 with kHintForwardHistoryMenu of the folder tree.
inline constexpr DWORD kHintSelectionMarkOn = 91;
// The selection's mark is taken away (no view acts on it yet). param: the caller's value.
// Shares code 92 with kHintBackHistoryMenu of the folder tree.
inline constexpr DWORD kHintSelectionMarkOff = 92;

// ---- Image and data windows ------------------------------------------------------------------

// Shows this item. param: CImageItem*, or null. Shares code 2 with kHintCurrentItem.
inline constexpr DWORD kHintShowItem = 2;
// Shows this item as a navigation step. param: CImageItem*, or null.
inline constexpr DWORD kHintShowNextItem = 3;
// An image was loaded: the other views follow. param 0.
inline constexpr DWORD kHintImageShown = 61;
// Prints the shown image. param 0.
inline constexpr DWORD kHintPrintImage = 65;
// The shown item is about to be left: a view that must keep it clears the BOOL, forms save,
// asking first. param: BOOL*.
inline constexpr DWORD kHintCanLeave = 73;
// Asks the page shown of a multi-page file. param: int* the image view sets.
inline constexpr DWORD kHintQueryPage = 74;
// Shows this page of a multi-page file. param: the page.
inline constexpr DWORD kHintShowPage = 77;
// Enters or leaves the edit mode. param 1 enter, 0 leave.
inline constexpr DWORD kHintEditMode = 82;
// Asks the shown movie's position. param: double* seconds, set by the image view.
inline constexpr DWORD kHintMoviePosition = 94;

// ---- Explorer: the folder tree ---------------------------------------------------------------

// A folder was chosen in the tree. param: the folder's absolute id list.
inline constexpr DWORD kHintFolderChosen = 1;
// The folder chosen in the tree is read and shown: the lists choose their first file when the
// option says so and report what they show, which they cannot while the reload runs. param 0.
inline constexpr DWORD kHintFolderShown = 96;
// Asks the tree's chosen folder. param: LPITEMIDLIST* the tree sets; the asker frees it.
inline constexpr DWORD kHintQuerySelectedIdList = 8;
// Asks whether the tree's root is chosen; answered in param, 1 when it is.
inline constexpr DWORD kHintQueryRootSelected = 12;
// The tree goes to this folder and answers 1 in param. param: LPCTSTR the folder.
inline constexpr DWORD kHintNavigate = 49;
// The tree chooses this folder and answers 1 in param. param: the absolute id list.
inline constexpr DWORD kHintSelectByIdList = 50;
// The tree fills the Forward menu with its history. param: HMENU. Shares code 91 with
// kHintSelectionMarkOn of the mosaic documents.
inline constexpr DWORD kHintForwardHistoryMenu = 91;
// The tree fills the Back menu with its history. param: HMENU. Shares code 92 with
// kHintSelectionMarkOff.
inline constexpr DWORD kHintBackHistoryMenu = 92;
