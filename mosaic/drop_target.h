// mosaic/drop_target.h
//
// What a mosaic view answers while data is dragged over it, and the selection snapshot that
// carries a view's selection, caret and top row across a reload by the items' record ids.
//
// The drop effect depends on where the drag started (this view, another view of the same
// document, or another window of a kind the data names), what the document is (folder, album,
// parking album; writable or not), the pane's sort order and the keys held.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

class CMosaicBaseView;

// The OLE drop effects and key-state bits the rules use.
constexpr DWORD kDropEffectNone = 0;
constexpr DWORD kDropEffectCopy = 1;
constexpr DWORD kDropEffectMove = 2;
constexpr DWORD kDropEffectLink = 4;

// Kinds of window the dragged data says it comes from.
constexpr DWORD kDropSourceBase = 0; // an image window or a base document
constexpr DWORD kDropSourceFolder = 1;
constexpr DWORD kDropSourceAlbum = 2;
constexpr DWORD kDropSourceParking = 3;

// What the drag-over rules look at.
struct DropContext {
    BOOL fromThisView = FALSE; // the drag started in the view under the pointer
    BOOL fromOtherView = FALSE; // a drag from another view of the same document runs
    DWORD sourceKind = kDropSourceBase;
    DWORD sortKey = 2; // the pane's sort key (1: the custom order)
    BOOL virtualFilesOnly = FALSE; // only file descriptors, no files (as from a mail program)
    BOOL album = FALSE; // the document is of the album family
    BOOL acceptsItems = FALSE; // an album that takes items in
    BOOL storageReadOnly = TRUE; // also TRUE without a storage
    BOOL parking = FALSE;
    BOOL storageWritable = FALSE; // the storage's location can be written
    BOOL moveLinkToParking = FALSE; // the setting "MoveLinkToParking"
};

// Serialises every insertion of pasted or dropped files in the process: the views' pastes and
// drops and the folder tree's drops take it, so two windows never transfer at once.
CRITICAL_SECTION& FileDropLock();

// The drop effect for the keys held (MK_CONTROL, MK_SHIFT bits); the first rule that applies.
DWORD ComputeDropEffect(const DropContext& context, DWORD keyState);

// The source kind for a drag that enters: the kind the data carries, or the neutral kind when
// it carries none (data from other programs never inherits the kind of an earlier drag).
DWORD SourceKindOfDrag(BOOL carriesKind, DWORD carriedKind);

// A view's selection, caret row and top row by record ids (an item without one is stored
// first, so that it has one).
class SelectionSnapshot {
public:
    SelectionSnapshot() = default;
    void Save(CMosaicBaseView* view);
    // Selects the rows whose items carry the saved ids (others keep their state), puts the
    // caret and the top back (a row gone falls back to its index, clamped to the rows there
    // are) and reports the selection.
    void Restore(CMosaicBaseView* view);

    CDWordArray selectedIds;
    DWORD focusId = static_cast<DWORD>(-1);
    int focusIndex = -1;
    DWORD topId = static_cast<DWORD>(-1);
    int topIndex = -1;
};
