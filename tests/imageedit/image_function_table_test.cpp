// tests/imageedit/image_function_table_test.cpp
//
// The image function table and the factory, checked by property over every row: ids unique,
// flags consistent, the factory answering each row with an object that reports that row.
#include "imageedit/image_function.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Ids that no row carries. 399 and 401 sit on both sides of the real id 400, 1492 follows the real
// 1491, and 0 and 0xFFFFFFFF are the ends of the DWORD range, so a lookup that settled for the
// nearest row would be caught.
const DWORD kUnknownIds[] = { 0, 1, 399, 401, 1492, 1620, 0xFFFFFFFF };

TEST(ImageFunctionTable, IdsAreUniqueAndFindReturnsTheirRow)
{
    std::set<DWORD> seen;
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        const ImageFunctionInfo* info = GetImageFunctionInfo(i);
        // An assertion and not an expectation, because the row is dereferenced right after.
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(seen.insert(info->id).second) << info->id;
        // Compares addresses: the lookup has to return the table's own row. Two rows sharing an id
        // would fail here too, since one id can lead to only one of them.
        EXPECT_EQ(FindImageFunctionInfo(info->id), info);
    }
    for (DWORD id : kUnknownIds)
        EXPECT_EQ(FindImageFunctionInfo(id), nullptr) << id;
}

TEST(ImageFunctionTable, FlagsAreConsistent)
{
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        const ImageFunctionInfo& info = *GetImageFunctionInfo(i);
        SCOPED_TRACE(info.name);
        ASSERT_NE(info.name, nullptr);
        ASSERT_NE(info.description, nullptr);
        EXPECT_GT(std::strlen(info.name), 0u);
        EXPECT_GT(std::strlen(info.description), 0u);
        EXPECT_LE(info.selectionUse, 2u);
        // The flags are DWORDs, so a value such as 2 would count as true and still fail the
        // comparison with 1 made for geometric below.
        for (DWORD flag : { info.reportsProgress, info.hasParameters, info.geometric,
                 info.changesSize, info.hiddenFromScenarios })
            EXPECT_LE(flag, 1u);
        // A function that can change the size moves pixels.
        if (info.changesSize)
            EXPECT_EQ(info.geometric, 1u);
    }
}

// A lookup that relied on ascending ids, such as a binary search, could miss this row.
TEST(ImageFunctionTable, RowsOutOfIdOrderAreFoundByIdAlone)
{
    // Crop by selection sits among the trims, between ids it does not fall between.
    const ImageFunctionInfo* info = FindImageFunctionInfo(1491);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Crop by selection");
    EXPECT_EQ(info->selectionUse, SELECTION_REQUIRED);
}

TEST(ImageFunctionTable, ScenarioListLeavesOutSelectionAndHiddenFunctions)
{
    int offered = 0;
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        const ImageFunctionInfo& info = *GetImageFunctionInfo(i);
        if (info.selectionUse != SELECTION_REQUIRED && !(info.hiddenFromScenarios & 1))
            ++offered;
    }
    // A fixed count: adding, hiding or removing a row that scenarios can offer means changing this
    // number as well. Rows where a selection is optional are counted.
    EXPECT_EQ(offered, 41);
}

TEST(ImageFunctionFactory, AnswersEveryRowWithAnObjectOfThatRow)
{
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        const ImageFunctionInfo& info = *GetImageFunctionInfo(i);
        SCOPED_TRACE(info.name);
        ComPtr<IImageFunction> f;
        ASSERT_EQ(CreateImageFunction(f.GetAddressOf(), info.id), S_OK);
        ASSERT_NE(f.Get(), nullptr);
        EXPECT_EQ(f->GetId(), info.id);
        EXPECT_EQ(f->GetName(), info.name);
        EXPECT_EQ(f->GetDescription(), info.description);
        EXPECT_EQ(f->GetSelectionUse(), info.selectionUse);
        EXPECT_EQ(f->ReportsProgress(), info.reportsProgress);
        EXPECT_EQ(f->HasParameters(), info.hasParameters);
        EXPECT_EQ(f->IsGeometric(), info.geometric);
        EXPECT_EQ(f->ChangesSize(), info.changesSize);
        EXPECT_EQ(f->GetLastKitResult(), KIT_SUCCESS);
        EXPECT_EQ(f->GetLastResult(), S_OK);
        // The out pointer starts at a local variable, so any write by the refused QueryInterface,
        // even of null, would show.
        int marker = 0;
        void* out = &marker;
        EXPECT_EQ(f->QueryInterface(IID_IUnknown, &out), E_NOTIMPL);
        EXPECT_EQ(out, &marker);
        int can = 0;
        // With no picture given, every function answers that it can apply. Only the missing result
        // pointer is an error.
        EXPECT_EQ(f->CanApply(nullptr, &can), S_OK);
        EXPECT_EQ(can, 1);
        EXPECT_EQ(f->CanApply(nullptr, nullptr), E_INVALIDARG);
        PropertyValue v;
        EXPECT_FALSE(f->GetParameter(1, v));
        EXPECT_EQ(f.Reset(), 0u); // the one reference handed out was the only one
    }
}

TEST(ImageFunctionFactory, DestroyingNoDialogDoesNothing)
{
    EXPECT_EQ(DestroyParameterDialog(nullptr), FALSE);
}

TEST(ImageFunctionFactory, UnknownIdsAreNotRegistered)
{
    for (DWORD id : kUnknownIds) {
        // A junk, non-null start value that is never dereferenced: finding null afterwards proves
        // that the factory clears the pointer when it fails.
        IImageFunction* f = reinterpret_cast<IImageFunction*>(0x1);
        EXPECT_EQ(CreateImageFunction(&f, id), HRESULT(0x80040154)) << id;
        EXPECT_EQ(f, nullptr);
    }
    // 400 is a valid id, so the refusal can only come from the null out pointer.
    EXPECT_EQ(CreateImageFunction(nullptr, 400), E_INVALIDARG);
}

TEST(ImageFunctionFactory, EveryListedFunctionIsMadeWithItsOwnRow)
{
    // A row added to the catalogue without its function would make the editor offer a
    // command that can do nothing.
    ASSERT_GT(GetImageFunctionCount(), 0);
    for (int i = 0; i < GetImageFunctionCount(); ++i) {
        const ImageFunctionInfo& info = *GetImageFunctionInfo(i);
        SCOPED_TRACE(info.name);
        EXPECT_TRUE(IsImageFunctionBuilt(info.id));
        ComPtr<IImageFunction> f;
        ASSERT_EQ(CreateImageFunction(f.GetAddressOf(), info.id), S_OK);
        EXPECT_EQ(f->GetId(), info.id);
        // A missing bitmap has to be refused by each function, whatever its selection use or
        // parameters.
        EXPECT_EQ(f->Execute(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    }
}

} // namespace
