// tests/platform/imaging/kit_bitmap_ptr_test.cpp
//
// The bitmap owners: every record it takes is freed exactly once, whichever way it leaves.
// A record freed twice or never is the fault; the sanitizer build reports both (a double
// free at once, a leak when the program ends), so each case ends with every owner empty or
// destroyed.
#include "platform/imaging/kit_bitmap.h"

#include <gtest/gtest.h>

#include <utility>

namespace glimmora::test {
namespace {

// A heap record holding pixels, as the loaders hand them out.
KitBitmap* NewPicture(LONG width = 4, LONG height = 3)
{
    auto* bitmap = new KitBitmap {};
    EXPECT_EQ(KitCreateBitmap(bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    return bitmap;
}

TEST(KitBitmapPtr, AMoveHandsTheRecordOverAndLeavesTheSourceEmpty)
{
    KitBitmap* raw = NewPicture();
    KitBitmapPtr first = KitBitmapPtr::Adopt(raw);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), raw);

    KitBitmapPtr second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), raw);

    // Moving onto an owner that holds a record frees that one, not the moved one.
    KitBitmapPtr third = KitBitmapPtr::Adopt(NewPicture(2, 2));
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(third.Get(), raw);
    EXPECT_EQ(third->Width, 4);

    // Onto itself: nothing is freed.
    KitBitmapPtr& same = third;
    third = std::move(same);
    EXPECT_EQ(third.Get(), raw);
}

TEST(KitBitmapPtr, ResetAttachAndDetachFreeOnlyWhatTheOwnerStillHolds)
{
    KitBitmapPtr owner = KitBitmapPtr::Adopt(NewPicture());
    owner.Reset();
    EXPECT_FALSE(owner);
    owner.Reset(); // empty: nothing to free
    owner = nullptr;

    owner.Attach(NewPicture());
    KitBitmap* same = owner.Get();
    owner.Attach(same); // the held record again: kept, not freed
    EXPECT_EQ(owner.Get(), same);
    owner.Attach(NewPicture(5, 5)); // the old one is freed
    EXPECT_EQ(owner->Width, 5);

    KitBitmap* given = owner.Detach();
    EXPECT_FALSE(owner);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->Width, 5);
    KitFreeBitmap(given); // the caller's now
    delete given;
}

TEST(KitBitmapPtr, OutParametersFreeWhatWasHeldBeforeTheyAreFilled)
{
    // The kit's form: a zeroed record to fill, the old pixels freed first.
    KitBitmapPtr owner = KitBitmapPtr::Adopt(NewPicture(8, 8));
    KitBitmap* record = owner.ReleaseAndGetRecord();
    EXPECT_EQ(record, owner.Get());
    EXPECT_EQ(record->Data, nullptr);
    EXPECT_EQ(record->Width, 0);
    ASSERT_EQ(KitCreateBitmap(record, KIT_MEMORY_CONVENTIONAL, 3, 3, 8, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    EXPECT_EQ(owner->Width, 3);

    // An empty owner gets a record of its own.
    KitBitmapPtr empty;
    KitBitmap* fresh = empty.ReleaseAndGetRecord();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Data, nullptr);
    EXPECT_TRUE(empty);

    // The form that hands out a new record: the one held before is freed, the new one kept.
    KitBitmap** address = owner.ReleaseAndGetAddressOf();
    EXPECT_FALSE(owner);
    *address = NewPicture(6, 1);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->Width, 6);
}

TEST(KitBitmapPtr, NewGivesAZeroedRecordThatMayTakeAMovedPicture)
{
    KitBitmapPtr canvas = KitBitmapPtr::New();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->Data, nullptr);
    KitBitmap* picture = NewPicture();
    // The record moves into the owner's; the emptied shell is the caller's to delete.
    ASSERT_EQ(KitMoveBitmap(canvas.Get(), picture), KIT_SUCCESS);
    delete picture;
    EXPECT_EQ(canvas->Width, 4);
    EXPECT_NE(canvas->Data, nullptr);
}

// The frame's own record: its pixels go with the scope, unless Release or a move handed them
// to a record that owns them from then on.
TEST(KitScopedBitmap, FreesItsPixelsAtTheEndOfTheScopeUnlessHandedOn)
{
    {
        KitScopedBitmap local;
        EXPECT_EQ(local.Data, nullptr);
        ASSERT_EQ(KitCreateBitmap(&local, KIT_MEMORY_CONVENTIONAL, 4, 3, 24, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
    } // a leak here is the fault the sanitizer reports

    KitBitmapPtr owner = KitBitmapPtr::New();
    {
        KitScopedBitmap local;
        ASSERT_EQ(KitCreateBitmap(&local, KIT_MEMORY_CONVENTIONAL, 5, 2, 8, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        ASSERT_EQ(KitMoveBitmap(owner.Get(), &local), KIT_SUCCESS);
        EXPECT_EQ(local.Data, nullptr);
    } // emptied by the move: nothing freed twice
    EXPECT_EQ(owner->Width, 5);
    EXPECT_NE(owner->Data, nullptr);

    KitBitmap plain {};
    {
        KitScopedBitmap local;
        ASSERT_EQ(KitCreateBitmap(&local, KIT_MEMORY_CONVENTIONAL, 2, 2, 24, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        plain = local.Release();
        EXPECT_EQ(local.Data, nullptr);
        EXPECT_EQ(local.Width, 0);
    }
    EXPECT_EQ(plain.Width, 2);
    EXPECT_NE(plain.Data, nullptr);
    KitFreeBitmap(&plain); // the plain record's own
}

} // namespace
} // namespace glimmora::test
