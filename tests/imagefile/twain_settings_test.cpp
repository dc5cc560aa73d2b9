// The TWAIN settings record: defaults when nothing is stored, a save read back, the reset,
// and the error texts.
#include "imagefile/acquisition/twain_settings.h"

#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TwainSettings, LoadSaveAndReset)
{
    TwainSettings settings;
    // Must run before anything is saved, as the checks below expect the built-in defaults: -1 for
    // a value left open and flags 3.
    ASSERT_EQ(LoadTwainSettings(settings), 1);
    EXPECT_STREQ(settings.manufacturer, "Corvan Software");
    EXPECT_STREQ(settings.productFamily, "Image cataloging program");
    // Only the beginning is compared, so the product name may carry more text behind it.
    EXPECT_EQ(std::string(settings.productName).rfind("Glimmora", 0), 0u);
    EXPECT_STREQ(settings.sourceName, "");
    for (int value : { settings.pixelType, settings.bits, settings.resolution, settings.x,
             settings.y, settings.width, settings.height, settings.orientation })
        EXPECT_EQ(value, -1);
    EXPECT_EQ(settings.brightness, kTwainDefaultLevel);
    EXPECT_EQ(settings.contrast, kTwainDefaultLevel);
    EXPECT_EQ(settings.words[0], 2);
    EXPECT_EQ(settings.prefix, "Image");
    EXPECT_EQ(settings.flags, 3u);

    std::strcpy(settings.sourceName, "Flatbed");
    settings.bits = 16;
    settings.width = 12240; // 8.5 inches
    settings.brightness = -300;
    settings.prefix = "Scan";
    settings.flags = 5;
    SaveTwainSettings(settings);
    // A second record is used so that the values can come only from the store.
    TwainSettings back;
    LoadTwainSettings(back);
    EXPECT_STREQ(back.sourceName, "Flatbed");
    EXPECT_EQ(back.bits, 16);
    EXPECT_EQ(back.width, 12240);
    EXPECT_EQ(back.brightness, -300);
    EXPECT_EQ(back.prefix, "Scan");
    EXPECT_EQ(back.flags, 5u);

    // Reset is not the same as loading the defaults: it also clears the manufacturer and the
    // words, and leaves flags 7 instead of 3.
    back.Reset();
    EXPECT_STREQ(back.sourceName, "");
    EXPECT_STREQ(back.manufacturer, "");
    EXPECT_EQ(back.bits, -1);
    EXPECT_EQ(back.contrast, kTwainDefaultLevel);
    EXPECT_EQ(back.words[1], 0);
    EXPECT_EQ(back.flags, 7u);
}

TEST(TwainSettings, ErrorTexts)
{
    // Starts filled, so the cancelled case shows that the text is cleared.
    CString text = "old";
    EXPECT_EQ(TwainErrorText(kTwainCancelled, text, "Acquire image"), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(TwainErrorText(-82, text, "Acquire image"), -48);
    EXPECT_EQ(text, "Description: No Data Source\r\nFunction: Acquire image");
    // A null function name leaves out the Function line, and no line break is left behind.
    EXPECT_EQ(TwainErrorText(-79, text, nullptr), -48);
    EXPECT_EQ(text, "Description: Source manager not found");
    // An unknown code gives -1 and only its number; the function name is ignored.
    EXPECT_EQ(TwainErrorText(-5, text, "Select source"), -1);
    EXPECT_EQ(text, "Error code -5");
}

} // namespace
