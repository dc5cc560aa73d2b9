// tests/imageedit/selection_test.cpp
//
// Selection shapes and the selection region: the list rules (mode 0 clears, the exclusive-or
// rectangle taken away again), the region a list makes on a small bitmap pixel by pixel,
// the stored form, cloning, and the copy of the selected part.
#include "imageedit/selection/selection_region.h"
#include "imageedit/selection/selection_shape.h"

#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives selection regions through their list of shapes and checks the outcome on small bitmaps.
// SelectionBitmap owns the bitmap a test works on and frees it at the end of the scope, NewRegion
// supplies an empty region, and SelectionPicture lets the region write itself into a mask and
// turns that into text rows. Most tests add shapes with a mode number and then compare either the
// length of the list or those rows. The rest take a region through a property set, a clone or a
// copied bitmap and look at what survives.
struct SelectionBitmap {
    KitBitmap b {};
    SelectionBitmap(LONG w, LONG h, int bits = 24)
    {
        EXPECT_EQ(KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, w, h, bits, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
    }
    ~SelectionBitmap() { KitFreeBitmap(&b); }
};

ComPtr<ISelectionRegion> NewRegion()
{
    ISelectionRegion* r = nullptr;
    EXPECT_EQ(CreateSelectionRegion(&r), S_OK);
    return ComPtr<ISelectionRegion>::Adopt(r);
}

// The region as rows of '#' (inside) and '.' (outside); "" when the bitmap has no region.
std::string SelectionPicture(ISelectionRegion* region, const KitBitmap& b)
{
    CBitmapRegion mask;
    EXPECT_EQ(region->AddToBitmap(&b, &mask), S_OK);
    // Having no region is kept apart from having one without pixels, which would come out as rows
    // of dots.
    if (!mask.HasRegion())
        return "";
    std::string s;
    for (LONG y = 0; y < b.Height; ++y) {
        for (LONG x = 0; x < b.Width; ++x)
            s += mask.Contains(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(SelectionRegion, NewRegionIsEmptyAndMakesNoRegion)
{
    SelectionBitmap b(4, 4);
    auto r = NewRegion();
    // Without a bitmap the question is about the list alone; with one it is about the pixels the
    // shapes select there. A new region is empty in both senses.
    EXPECT_EQ(r->IsEmpty(nullptr), 1);
    EXPECT_EQ(r->IsEmpty(&b.b), 1);
    EXPECT_EQ(SelectionPicture(r.Get(), b.b), "");
    EXPECT_EQ(CreateSelectionRegion(nullptr), E_INVALIDARG);
    void* out = nullptr;
    EXPECT_EQ(r->QueryInterface(IID_IUnknown, &out), E_NOTIMPL);
}

TEST(SelectionRegion, CombineModesOnPixels)
{
    SelectionBitmap b(6, 3);
    // Left covers columns 0 to 3 and right columns 2 to 5, so columns 2 and 3 are shared. This
    // tells the modes apart: 1 keeps left without right, 2 the shared columns, 3 both, 4 both
    // without the shared columns, and 5 right without left. Mode 6 gives the same picture as 1,
    // and the unknown 9 the same as 0.
    const RECT left { 0, 0, 4, 3 }, right { 2, 0, 6, 3 };
    struct Case {
        DWORD mode;
        const char* row; // every row is the same
    };
    // left is added with mode 0, then right with the mode of the case.
    const Case cases[] = {
        { 0, "..####" },
        { 1, "##...." },
        { 2, "..##.." },
        { 3, "######" },
        { 4, "##..##" },
        { 5, "....##" },
        { 6, "##...." },
        { 9, "..####" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto r = NewRegion();
        r->AddRectangle(&left, 0);
        r->AddRectangle(&right, c.mode);
        // Both rectangles span the full height of three rows, so one row repeated three times is
        // the whole picture.
        const std::string row = std::string(c.row) + "\n";
        EXPECT_EQ(SelectionPicture(r.Get(), b.b), row + row + row);
    }
}

TEST(SelectionRegion, ModeZeroStartsANewList)
{
    auto r = NewRegion();
    const RECT a { 0, 0, 2, 2 };
    r->AddRectangle(&a, 0);
    r->AddEllipse(&a, 3);
    r->AddColorRegion(0, 4);
    EXPECT_EQ(r->GetShapeCount(), 3);
    // Mode 0 drops the three shapes gathered so far before adding its own, which leaves a count of
    // 1 and not 4.
    r->AddRectangle(&a, 0);
    EXPECT_EQ(r->GetShapeCount(), 1);
}

TEST(SelectionRegion, ExclusiveOrOfTheSameRectangleTwiceTakesItAway)
{
    auto r = NewRegion();
    const RECT a { 0, 0, 2, 2 }, b { 1, 1, 3, 3 };
    r->AddRectangle(&a, 0);
    r->AddRectangle(&b, 4);
    // The repeated rectangle removes its twin instead of joining it, so the count goes from 1 to 2
    // and back to 1.
    r->AddRectangle(&b, 4);
    EXPECT_EQ(r->GetShapeCount(), 1);
    // After an ellipse of the same box the rectangle is appended.
    r->AddEllipse(&b, 4);
    // The last entry is now an ellipse, and an equal box does not make it a twin of the rectangle.
    // Nothing is removed and the list grows from 2 to 3.
    r->AddRectangle(&b, 4);
    EXPECT_EQ(r->GetShapeCount(), 3);
}

TEST(SelectionRegion, ShapesThatCancelOutAreEmptyOnlyWithTheBitmap)
{
    SelectionBitmap b(8, 8);
    auto r = NewRegion();
    const RECT e { 1, 1, 7, 7 };
    r->AddEllipse(&e, 4);
    r->AddEllipse(&e, 4);
    // Two equal ellipses both stay in the list, unlike two equal rectangles, so the list is not
    // empty. Only working out the pixels shows that they cancel.
    EXPECT_EQ(r->IsEmpty(nullptr), 0);
    EXPECT_EQ(r->IsEmpty(&b.b), 1);
    // So is a selection drawn outside the picture.
    auto outside = NewRegion();
    // The box begins at 20 while the bitmap ends at 8, so no pixel is selected although the list
    // holds a shape.
    const RECT far { 20, 20, 30, 30 };
    outside->AddRectangle(&far, 0);
    EXPECT_EQ(outside->IsEmpty(&b.b), 1);
}

TEST(SelectionRegion, EllipseAndPolygonPixels)
{
    SelectionBitmap b(5, 5);
    auto r = NewRegion();
    const RECT box { 0, 0, 5, 5 };
    r->AddEllipse(&box, 0);
    EXPECT_EQ(SelectionPicture(r.Get(), b.b), ".###.\n#####\n#####\n#####\n.###.\n");
    const POINT triangle[] = { { 0, 0 }, { 5, 0 }, { 0, 5 } };
    // Mode 0 replaces the ellipse. Row y keeps 4 - y pixels, because those with x + y = 4 have
    // their centres exactly on the slanted edge and are left out: the centre of (4, 0) is 4.5 +
    // 0.5 = 5.
    r->AddPolygon(triangle, 3, POLYGON_ALTERNATE, 0);
    EXPECT_EQ(SelectionPicture(r.Get(), b.b), "####.\n###..\n##...\n#....\n.....\n");
}

TEST(SelectionRegion, PolygonWithoutPointsFreesTheRegion)
{
    SelectionBitmap b(4, 4);
    auto r = NewRegion();
    const RECT a { 0, 0, 2, 2 };
    r->AddRectangle(&a, 0);
    // A polygon without points takes the earlier rectangle with it even in mode 3, which otherwise
    // adds to the selection.
    r->AddPolygon(nullptr, 0, POLYGON_ALTERNATE, 3);
    EXPECT_EQ(SelectionPicture(r.Get(), b.b), "");
}

TEST(SelectionRegion, SingleRectangleOnlyForOneBoxShapeOfModeZero)
{
    const RECT a { 1, 2, 3, 4 }, moved { 5, 6, 7, 8 };
    RECT out { 9, 9, 9, 9 };
    auto r = NewRegion();
    r->AddRoundRectangle(&a, 2, 2, 0);
    EXPECT_TRUE(r->GetSingleRectangle(&out));
    EXPECT_EQ(out.left, 1);
    EXPECT_EQ(out.bottom, 4);
    // Moving works on the box of the shape already in the list, here a rounded rectangle, and the
    // next query must report the new place.
    EXPECT_TRUE(r->SetSingleRectangle(&moved));
    EXPECT_TRUE(r->GetSingleRectangle(&out));
    EXPECT_EQ(out.left, 5);

    r->AddEllipse(&a, 3);
    EXPECT_FALSE(r->GetSingleRectangle(&out)); // two shapes
    auto three = NewRegion();
    three->AddRectangle(&a, 3);
    EXPECT_FALSE(three->GetSingleRectangle(&out)); // mode 3
    auto polygon = NewRegion();
    const POINT p[] = { { 0, 0 }, { 1, 0 }, { 0, 1 } };
    polygon->AddPolygon(p, 3, POLYGON_WINDING, 0);
    // The nines show that a refused query leaves the caller's rectangle alone.
    out = RECT { 9, 9, 9, 9 };
    EXPECT_FALSE(polygon->GetSingleRectangle(&out));
    EXPECT_EQ(out.left, 9);
}

TEST(SelectionRegion, StoredFormReproducesKindsModesAndGeometry)
{
    SelectionBitmap b(12, 12);
    auto r = NewRegion();
    const RECT a { 1, 1, 9, 8 }, c { 3, 2, 11, 11 };
    const POINT p[] = { { 0, 0 }, { 11, 3 }, { 4, 11 }, { 2, 5 } };
    // Five kinds of shape with five different modes, so a mix-up of kind, mode or order in the
    // stored form is likely to change the picture or one of the counts.
    r->AddRectangle(&a, 0);
    r->AddEllipse(&c, 4);
    r->AddRoundRectangle(&c, 10, 20, 3);
    r->AddPolygon(p, 4, POLYGON_WINDING, 5);
    r->AddColorRegion(0x000000, 6);

    ComPtr<IPropertySet> set;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    EXPECT_EQ(r->SaveToPropertySet(set.Get()), 5);
    // Through the stored bytes as well.
    std::vector<BYTE> bytes(set->GetSaveSize());
    // The set is written to plain bytes and read into a fresh one, so the copy cannot lean on
    // anything kept only in the first set.
    ASSERT_TRUE(set->SaveToMemory(bytes.data(), DWORD(bytes.size())));
    ComPtr<IPropertySet> back;
    ASSERT_EQ(CreatePropertySet(back.GetAddressOf()), S_OK);
    ASSERT_TRUE(back->LoadFromMemory(bytes.data(), DWORD(bytes.size())));

    auto copy = NewRegion();
    EXPECT_EQ(copy->LoadFromPropertySet(back.Get()), 5);
    EXPECT_EQ(copy->GetShapeCount(), 5);
    EXPECT_EQ(SelectionPicture(copy.Get(), b.b), SelectionPicture(r.Get(), b.b));

    // The rounded rectangle keeps mode and corners.
    PropertyValue* v = nullptr;
    // Index 2 is the third shape added, since the shapes are stored in list order.
    ASSERT_TRUE(back->GetAt(2, &v));
    ASSERT_EQ(v->kind, PVK_PROPERTY_SET);
    auto shape = CreateShapeFromPropertySet(v->set);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetKind(), SHAPE_ROUND_RECTANGLE);
    EXPECT_EQ(shape->GetMode(), 3u);
    ComPtr<IPropertySet> again;
    ASSERT_EQ(CreatePropertySet(again.GetAddressOf()), S_OK);
    // The corner sizes are read by saving the rebuilt shape into a set of its own and looking at
    // the fields there.
    shape->SaveToPropertySet(again.Get());
    EXPECT_EQ(again->GetUInt32ById(PID_SHAPE_CORNER_WIDTH), 10u);
    EXPECT_EQ(again->GetUInt32ById(PID_SHAPE_CORNER_HEIGHT), 20u);
}

TEST(SelectionShape, FactoryRefusesUnknownKindsAndIncompleteSets)
{
    EXPECT_EQ(CreateSelectionShape(5, 0), nullptr);
    ComPtr<IPropertySet> set;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    set->SetUInt32ById(PID_SHAPE_KIND, SHAPE_RECTANGLE);
    // A missing mode is refused while a stored 0 is accepted two lines on, so it is the presence
    // of the field that counts and not its value.
    EXPECT_EQ(CreateShapeFromPropertySet(set.Get()), nullptr); // no mode
    set->SetUInt32ById(PID_SHAPE_MODE, 0);
    EXPECT_NE(CreateShapeFromPropertySet(set.Get()), nullptr);
    set->SetUInt32ById(PID_SHAPE_KIND, 7);
    EXPECT_EQ(CreateShapeFromPropertySet(set.Get()), nullptr);
}

TEST(SelectionShape, DamagedPolygonCountIsRefusedWithoutAllocating)
{
    ComPtr<IPropertySet> set;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    set->SetUInt32ById(PID_SHAPE_KIND, SHAPE_POLYGON);
    set->SetUInt32ById(PID_SHAPE_MODE, 0);
    // The count claims over four thousand million points while the block below holds three pairs,
    // 24 bytes. The shape is still made, so the count cannot have been taken at its word.
    set->SetUInt32ById(PID_SHAPE_POINT_COUNT, 0xFFFFFFF0u);
    const LONG pts[] = { 0, 0, 4, 0, 0, 4 };
    set->SetBinaryById(PID_SHAPE_POINTS, pts, sizeof pts);
    auto shape = CreateShapeFromPropertySet(set.Get());
    ASSERT_NE(shape, nullptr);
    // A short block with a sane count fills the missing points with zeros.
    set->SetUInt32ById(PID_SHAPE_POINT_COUNT, 5);
    shape = CreateShapeFromPropertySet(set.Get());
    ASSERT_NE(shape, nullptr);
    ComPtr<IPropertySet> out;
    ASSERT_EQ(CreatePropertySet(out.GetAddressOf()), S_OK);
    shape->SaveToPropertySet(out.Get());
    // The count stays 5 although only three points were stored; the other two were filled in.
    EXPECT_EQ(out->GetUInt32ById(PID_SHAPE_POINT_COUNT), 5u);
}

TEST(SelectionRegion, CloneIsIndependent)
{
    auto r = NewRegion();
    const RECT a { 0, 0, 2, 2 };
    r->AddRectangle(&a, 0);
    r->AddEllipse(&a, 3);
    ISelectionRegion* c = nullptr;
    ASSERT_EQ(r->Clone(&c), S_OK);
    auto clone = ComPtr<ISelectionRegion>::Adopt(c);
    EXPECT_EQ(clone->GetShapeCount(), 2);
    // Emptying the clone must leave both shapes in the source, which shows that the two lists are
    // separate.
    clone->Clear();
    EXPECT_EQ(r->GetShapeCount(), 2);
    EXPECT_EQ(r->Clone(nullptr), E_INVALIDARG);
}

TEST(SelectionRegion, CopyOfTheSelectionIsTheBoundingBoxWithAllItsPixels)
{
    SelectionBitmap b(8, 6);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 8; ++x)
            KitPutPixelColor(&b.b, y, x, RGB(x * 10, y * 10, 7));
    auto r = NewRegion();
    const RECT e { 2, 1, 7, 5 };
    r->AddEllipse(&e, 0);
    KitBitmap copy {};
    // The ellipse's box runs from column 2 to 7 and row 1 to 5, hence a copy of 5 by 4. Its pixel
    // (0, 0) is source column 2, row 1, coloured 20, 10, 7; its last is column 6, row 4, coloured
    // 60, 40, 7. The pixel functions take the row before the column.
    ASSERT_TRUE(CopySelectionBitmap(&b.b, r.Get(), &copy));
    EXPECT_EQ(copy.Width, 5);
    EXPECT_EQ(copy.Height, 4);
    // The corners lie outside the ellipse and are copied all the same.
    EXPECT_EQ(KitGetPixelColor(&copy, 0, 0), RGB(20, 10, 7));
    EXPECT_EQ(KitGetPixelColor(&copy, 3, 4), RGB(60, 40, 7));
    KitFreeBitmap(&copy);

    auto empty = NewRegion();
    EXPECT_FALSE(CopySelectionBitmap(&b.b, empty.Get(), &copy));
    EXPECT_FALSE(CopySelectionBitmap(nullptr, r.Get(), &copy));
    const RECT far { 50, 50, 60, 60 };
    // Mode 0 puts the far rectangle in place of the ellipse, so the selection has no pixel in
    // common with the bitmap and there is nothing to copy.
    r->AddRectangle(&far, 0);
    EXPECT_FALSE(CopySelectionBitmap(&b.b, r.Get(), &copy));
}

} // namespace
