// tests/mosaic/drop_target_test.cpp
//
// The drop effect a mosaic view offers, case by case (where the drag comes from, what the
// document is, the sort order, the keys held), and the selection snapshot that carries the
// selection, caret and top row across a reload that replaces every row.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "mosaic/drop_target.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace mosaic_test;

namespace {

// Checks the drop effect as a pure table lookup, then saves and restores a selection on a live
// view. FolderView, AlbumView and ParkingView build on one another, so a table row states only the
// flags that set it apart. ComputeDropEffect sees nothing but that context and the keys, so those
// tests need no window. The snapshot tests give the items ids before the view opens, save, empty
// the selection with a refill and then restore; the ids tie the saved rows to the refilled ones.
constexpr DWORD kNoKeys = 0;
constexpr DWORD kCtrl = MK_CONTROL;
constexpr DWORD kShift = MK_SHIFT;

// The base context: writable storage with both storage flags set explicitly. They are separate
// fields, so a read-only case has to flip the two together.
DropContext FolderView()
{
    DropContext c;
    c.storageReadOnly = FALSE;
    c.storageWritable = TRUE;
    return c;
}

DropContext AlbumView()
{
    DropContext c = FolderView();
    c.album = TRUE;
    c.acceptsItems = TRUE;
    return c;
}

// Inherits acceptsItems and the writable storage from AlbumView; source is the kind of place the
// drag came from, which decides the effect here.
DropContext ParkingView(DWORD source)
{
    DropContext c = AlbumView();
    c.parking = TRUE;
    c.sourceKind = source;
    return c;
}

// The context is a callable so that each row can start from a helper and change a few fields in
// place; the loop builds it once and uses it for all the key states.
struct DropCase {
    const char* what;
    std::function<DropContext()> context;
    DWORD none, ctrl, shift; // the effect with no key, with Ctrl, with Shift
};

TEST(DropEffect, EachSourceAndTargetOffersItsEffect)
{
    const DropCase cases[] = {
        { "inside a view sorted by name: refused, copy with a key",
            [] {
                DropContext c = FolderView();
                c.fromThisView = TRUE;
                return c;
            },
            kDropEffectNone, kDropEffectCopy, kDropEffectCopy },
        { "inside a view in custom order: a reorder",
            [] {
                DropContext c = FolderView();
                c.fromThisView = TRUE;
                // Sort key 1 is the custom order. It changes only the drop without keys, from
                // refused to a move; Ctrl and Shift still copy, as in the case above.
                c.sortKey = 1;
                return c;
            },
            kDropEffectMove, kDropEffectCopy, kDropEffectCopy },
        { "from the other pane of the same document",
            [] {
                DropContext c = AlbumView();
                // Refused whatever the key, even though AlbumView accepts items and is writable.
                c.fromOtherView = TRUE;
                return c;
            },
            kDropEffectNone, kDropEffectNone, kDropEffectNone },
        { "shell files onto an album", [] { return AlbumView(); }, kDropEffectLink, kDropEffectCopy,
            kDropEffectMove },
        { "virtual files onto an album",
            [] {
                DropContext c = AlbumView();
                c.virtualFilesOnly = TRUE;
                return c;
            },
            kDropEffectCopy, kDropEffectCopy, kDropEffectCopy },
        { "shell files onto a read-only album",
            [] {
                DropContext c = AlbumView();
                // Only Shift differs from the writable album: the move becomes a copy, while
                // linking and copying stay on offer. A read-only folder, further down, refuses all
                // three.
                c.storageReadOnly = TRUE;
                c.storageWritable = FALSE;
                return c;
            },
            kDropEffectLink, kDropEffectCopy, kDropEffectCopy },
        { "album items onto the parking window", [] { return ParkingView(kDropSourceAlbum); },
            kDropEffectCopy, kDropEffectMove, kDropEffectCopy },
        { "album items onto the parking window that moves them",
            [] {
                DropContext c = ParkingView(kDropSourceAlbum);
                // Swaps the two effects of the previous case: copy, move, copy becomes move, copy,
                // move.
                c.moveLinkToParking = TRUE;
                return c;
            },
            kDropEffectMove, kDropEffectCopy, kDropEffectMove },
        { "folder items onto the parking window", [] { return ParkingView(kDropSourceFolder); },
            kDropEffectLink, kDropEffectLink, kDropEffectLink },
        { "parked items onto an album",
            [] {
                DropContext c = AlbumView();
                c.sourceKind = kDropSourceParking;
                return c;
            },
            kDropEffectMove, kDropEffectCopy, kDropEffectCopy },
        { "parked items onto a folder",
            [] {
                DropContext c = FolderView();
                c.sourceKind = kDropSourceParking;
                c.virtualFilesOnly = TRUE; // never looked at for parked items
                return c;
            },
            kDropEffectMove, kDropEffectCopy, kDropEffectMove },
        { "shell files onto a folder", [] { return FolderView(); }, kDropEffectMove,
            kDropEffectCopy, kDropEffectMove },
        { "shell files onto a folder on a read-only medium",
            [] {
                DropContext c = FolderView();
                c.storageWritable = FALSE;
                c.storageReadOnly = TRUE;
                return c;
            },
            kDropEffectNone, kDropEffectNone, kDropEffectNone },
    };
    for (const DropCase& c : cases) {
        const DropContext context = c.context();
        EXPECT_EQ(ComputeDropEffect(context, kNoKeys), c.none) << c.what;
        EXPECT_EQ(ComputeDropEffect(context, kCtrl), c.ctrl) << c.what << " (Ctrl)";
        EXPECT_EQ(ComputeDropEffect(context, kShift), c.shift) << c.what << " (Shift)";
        // The effect is always one effect, never a combination.
        for (DWORD keys : { kNoKeys, kCtrl, kShift, kCtrl | kShift }) {
            // Ctrl with Shift has no column in the table, so this loop is its only check:
            // whichever effect wins, it must be a single one.
            const DWORD e = ComputeDropEffect(context, keys);
            EXPECT_TRUE(e == kDropEffectNone || e == kDropEffectCopy || e == kDropEffectMove
                || e == kDropEffectLink)
                << c.what;
        }
    }
}

TEST(DropEffect, DataWithoutAKindIsNeverTakenForTheLastDragsKind)
{
    EXPECT_EQ(SourceKindOfDrag(TRUE, kDropSourceParking), kDropSourceParking);
    EXPECT_EQ(SourceKindOfDrag(FALSE, kDropSourceParking), kDropSourceBase);
    EXPECT_EQ(SourceKindOfDrag(TRUE, 77), kDropSourceBase) << "a kind out of range";
    // Shell files after a drag from the parking window are shell files: an album links them.
    DropContext c = AlbumView();
    // A leftover parking kind would show here, since parked items dropped on an album without keys
    // give a move, not a link.
    c.sourceKind = SourceKindOfDrag(FALSE, kDropSourceParking);
    EXPECT_EQ(ComputeDropEffect(c, kNoKeys), kDropEffectLink);
}

class SnapshotTest : public MosaicViewTest {
protected:
    void GiveIds()
    {
        CPtrArray items;
        doc->GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            // GetAllItems's reference
            const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
            // Skips the eight characters of "picture " and reads the number: "picture 007.jpg"
            // gets id 107. Taking it from the name keeps the id independent of the order
            // GetAllItems returns.
            item->m_id = static_cast<DWORD>(100 + atoi(item->m_path.GetString() + 8));
        }
    }
    // A reload: the rows filled again from the document, every selection gone.
    void Refill()
    {
        // Index -1 addresses every row. Clearing first means that a selection seen after Restore
        // can only have come from the snapshot.
        view->SetItemSelected(-1, FALSE);
        view->Refill(FALSE);
        Pump(10);
    }
};

TEST_F(SnapshotTest, TheSelectionAndTheCaretComeBackAfterAReload)
{
    MakeDocument(30);
    GiveIds();
    OpenView(500, 300);
    view->SelectOnly(4);
    view->SetItemSelected(7, TRUE);
    view->SetItemSelected(9, TRUE);
    // The caret sits on the middle selected row, neither the first nor the last, so restoring it
    // from either end of the selection would fail.
    view->SetFocusedItem(7, TRUE);
    SelectionSnapshot snapshot;
    snapshot.Save(view);
    EXPECT_EQ(snapshot.selectedIds.GetSize(), 3);
    EXPECT_EQ(snapshot.focusId, 107u);

    Refill();
    ASSERT_TRUE(Selected().empty());
    snapshot.Restore(view);
    EXPECT_EQ(Selected(), (std::vector<int> { 4, 7, 9 }));
    EXPECT_EQ(view->GetCaretIndex(), 7);
}

TEST_F(SnapshotTest, ACaretRowThatWentFallsBackToTheNewLastRow)
{
    MakeDocument(10);
    GiveIds();
    OpenView(500, 300);
    view->SelectOnly(9);
    view->SetFocusedItem(9, TRUE);
    SelectionSnapshot snapshot;
    // Must come before the items are unmapped: the snapshot then holds id 109, which no remaining
    // row has.
    snapshot.Save(view);
    // The last three items leave the document.
    for (int i = 7; i < 10; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "picture %03d.jpg", i);
        doc->UnmapItem(name);
    }
    Refill();
    // Rows 0 to 6 remain, so the last row is 6, the index expected below for both the caret and
    // the selection.
    ASSERT_EQ(view->GetItemCount(), 7);
    snapshot.Restore(view);
    EXPECT_EQ(view->GetCaretIndex(), 6);
    EXPECT_EQ(Selected(), (std::vector<int> { 6 }));
}

} // namespace
