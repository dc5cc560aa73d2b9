// tests/explorer/window_picture.h
//
// The look tests of the explorer's windows and dialogs: a window's picture as the headless
// display drew it, compared with the one kept in tests/data within a share of differing
// pixels. An environment variable names where to keep the new picture (how the kept ones are
// made again, after looking at them).
#pragma once

#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "tests/support/build_folders.h"
#include "tests/support/picture_compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace explorer_test {

// A PNG of one colour, its folder made first.
inline void WritePicture(const std::string& path, LONG width, LONG height, COLORREF color)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    KitFillBitmap(&bitmap, color);
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

// A picture drawn by colour(x, y), a PNG unless another kit format is given, its folder made
// first.
inline void WriteDrawing(const std::string& path, LONG width, LONG height,
    const std::function<COLORREF(LONG x, LONG y)>& colour, int format = KIT_FMT_PNG)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
                  nullptr, KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    std::vector<BYTE> row(static_cast<size_t>(width) * 3);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const COLORREF c = colour(x, y);
            row[static_cast<size_t>(x) * 3] = GetBValue(c);
            row[static_cast<size_t>(x) * 3 + 1] = GetGValue(c);
            row[static_cast<size_t>(x) * 3 + 2] = GetRValue(c);
        }
        KitPutBitmapRow(&bitmap, row.data(), y, row.size());
    }
    ASSERT_EQ(KitSaveFile(path.c_str(), &bitmap, format, 24, 0, 0, nullptr), KIT_SUCCESS);
    KitFreeBitmap(&bitmap);
}

inline void ExpectPictureAsKept(
    const std::string& shot, const char* name, const char* keepVariable, double tolerance)
{
    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    if (const char* keep = std::getenv(keepVariable))
        picture->SavePng(keep);
    auto expected = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/" + name);
    ASSERT_NE(expected, nullptr) << "tests/data/" << name << " is missing";
    ASSERT_EQ(picture->Width(), expected->Width());
    ASSERT_EQ(picture->Height(), expected->Height());
    EXPECT_LT(glimmora::test::DifferentShare(*picture, *expected), tolerance);
}

} // namespace explorer_test
