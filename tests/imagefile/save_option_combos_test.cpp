// The save dialog's fillers: which entries each combo offers for a format and depth, what it
// selects, what the options take back, and when the control is enabled.
#include "imagefile/image_saving.h"

#include "platform/win32/user/user.h"

#include "platform/imaging/kit.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SaveCombos : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_combo = CreateWindowEx(0, WC_COMBOBOX, "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 200,
            nullptr, nullptr, nullptr, nullptr);
        m_check = CreateWindowEx(0, "Button", "", WS_POPUP | BS_AUTOCHECKBOX, 0, 0, 50, 20, nullptr,
            nullptr, nullptr, nullptr);
        ASSERT_NE(m_combo, nullptr);
        ASSERT_NE(m_check, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_combo);
        DestroyWindow(m_check);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        const int count = int(SendMessage(m_combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[256] = {};
            SendMessage(m_combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }
    bool Offers(const std::string& text) const
    {
        const std::vector<std::string> texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    LONG_PTR SelectedId() const
    {
        const LRESULT i = SendMessage(m_combo, CB_GETCURSEL, 0, 0);
        return LONG_PTR(SendMessage(m_combo, CB_GETITEMDATA, WPARAM(i), 0));
    }
    HWND m_combo = nullptr;
    HWND m_check = nullptr;
};

using Entries = std::vector<std::string>;

TEST_F(SaveCombos, SubformatsAndDepths)
{
    CImageSaveOptions options;
    options.SelectFormat(3, 24, nullptr); // TIFF
    options.FillSubformatCombo(m_combo);
    EXPECT_GE(Texts().size(), 2u);
    EXPECT_EQ(SelectedId(), 3);
    EXPECT_TRUE(IsWindowEnabled(m_combo));
    options.SelectFormat(75, 24, nullptr); // PNG: one sub-format, shown as "Standard"
    options.FillSubformatCombo(m_combo);
    EXPECT_EQ(Texts(), (Entries { "Standard" }));
    EXPECT_FALSE(IsWindowEnabled(m_combo));

    options.SelectFormat(3, 24, nullptr);
    options.FillColorDepthCombo(m_combo, 12, TRUE);
    EXPECT_EQ(options.m_bitsPerPixel, 16);
    EXPECT_EQ(SelectedId(), 16);
    options.FillColorDepthCombo(m_combo, 48, TRUE);
    EXPECT_EQ(options.m_bitsPerPixel, 32);

    // JPEG's 8 bits are grey: skipped when grey is not allowed.
    options.SelectFormat(10, 8, nullptr);
    options.FillColorDepthCombo(m_combo, 8, TRUE);
    EXPECT_EQ(options.m_bitsPerPixel, 8);
    EXPECT_NE(Texts()[0].find("GrayScale"), std::string::npos);
    options.FillColorDepthCombo(m_combo, 8, FALSE);
    EXPECT_EQ(options.m_bitsPerPixel, 24);
}

TEST_F(SaveCombos, PalettesAndDitherings)
{
    CImageSaveOptions options;
    options.SelectFormat(3, 1, nullptr);
    options.m_paletteType = kPaletteOptimized;
    options.FillPaletteCombo(m_combo, 24);
    EXPECT_EQ(Texts(), (Entries { "Black and White", "Optimized palette" }));
    EXPECT_EQ(options.m_paletteType, kPaletteOptimized);
    EXPECT_TRUE(IsWindowEnabled(m_combo));
    options.SelectFormat(25, 1, nullptr); // a bitonal row forces black and white
    options.m_paletteType = kPaletteOptimized;
    options.FillPaletteCombo(m_combo, 24);
    EXPECT_EQ(options.m_paletteType, kPaletteBlackAndWhite);

    options.FillDitheringCombo(m_combo, 24); // halftones only with black and white
    EXPECT_TRUE(Offers("Halftone for printing"));
    options.SelectFormat(3, 8, nullptr);
    options.FillPaletteCombo(m_combo, 24);
    EXPECT_EQ(Texts(),
        (Entries { "Optimized palette", "Fixed palette", "Netscape palette", "GrayScale" }));
    options.m_paletteType = kPaletteGrayScale;
    options.FillDitheringCombo(m_combo, 24);
    EXPECT_FALSE(Offers("Halftone for printing"));
    EXPECT_FALSE(IsWindowEnabled(m_combo)); // grey at 8 bits is never dithered
    options.SelectFormat(3, 24, nullptr);
    options.FillPaletteCombo(m_combo, 24); // nothing to reduce
    EXPECT_FALSE(IsWindowEnabled(m_combo));

    WORD palette = 99, dithering = 99;
    FillPaletteCombo(m_combo, 4, &palette);
    EXPECT_EQ(palette, kPaletteOptimized); // the first entry when the value is not offered
    FillDitheringCombo(m_combo, 4, palette, &dithering);
    EXPECT_EQ(dithering, 0);
    FillDitheringCombo(m_combo, 24, palette, &dithering);
    EXPECT_FALSE(IsWindowEnabled(m_combo));
}

TEST_F(SaveCombos, QualityPassesAndStamp)
{
    CImageSaveOptions options;
    // The only row with presets is the kit's own compressed format, which is never offered
    // for saving here (no writer of it): its row is set straight.
    options.SelectFormat(5, 24, nullptr);
    EXPECT_NE(options.m_format, 5u);
    options.SelectFormat(76, 24, nullptr); // a Photoshop picture is offered a format written
    EXPECT_TRUE(KitIsSaveFormat(int(options.m_format)));
    options.SelectFormatCode(5);
    FillQualityPresetCombo(m_combo);
    options.m_useKitQFactor = 1;
    options.m_kitQFactor = -4;
    options.InitQualityPresetCombo(m_combo);
    EXPECT_EQ(SelectedId(), -4);
    EXPECT_TRUE(IsWindowEnabled(m_combo));
    options.m_useKitQFactor = 0;
    options.InitQualityPresetCombo(m_combo);
    EXPECT_FALSE(IsWindowEnabled(m_combo));
    options.SelectFormat(10, 24, nullptr); // JPEG takes a quality factor, no preset
    options.m_useKitQFactor = 1;
    options.InitQualityPresetCombo(m_combo);
    EXPECT_FALSE(IsWindowEnabled(m_combo));
    options.SelectFormat(10, 24, nullptr);

    FillPassesCombo(m_combo);
    options.m_progressive = 42;
    options.InitPassesCombo(m_combo);
    EXPECT_EQ(options.m_progressive, 0); // not offered: the first entry, "None"
    EXPECT_TRUE(IsWindowEnabled(m_combo));
    options.SelectFormat(75, 24, nullptr);
    options.InitPassesCombo(m_combo);
    EXPECT_FALSE(IsWindowEnabled(m_combo));

    options.m_saveWithStamp = 1;
    options.InitStampCheck(m_check);
    EXPECT_EQ(SendMessage(m_check, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    EXPECT_FALSE(IsWindowEnabled(m_check)); // PNG holds no stamp
    options.SelectFormat(98, 24, nullptr);
    options.m_saveWithStamp = 1;
    options.InitStampCheck(m_check);
    EXPECT_TRUE(IsWindowEnabled(m_check));
}

} // namespace
