// tests/print/print_options_test.cpp
//
// The options every layout shares: margin checks and their texts, inches from the dialogs,
// print-to-file, and the settings values.
#include "print/print_options.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// US Letter in twips, 1440 to the inch: 8.5 x 1440 = 12240 and 11 x 1440 = 15840.
const PageInfo kLetter { nullptr, 12240, 15840, FALSE };
// Landscape keeps the portrait numbers and sets only the flag, so the margin check has to swap
// width and height itself.
const PageInfo kLetterLandscape { nullptr, 12240, 15840, TRUE };

} // namespace

TEST(PrintOptions, MarginChecksGiveTheFirstFault)
{
    struct Case {
        LONG left, top, right, bottom;
        const PageInfo* page;
        BOOL skipPage;
        const char* message; // empty: passes
    };
    // A sum equal to the page size already fails: 6000 + 6240 = 12240 is refused on Letter, while
    // 6239 leaves one twip and passes. In landscape the same 12240 fits the 15840 width but fails
    // against the 12240 height. With two negative margins, left is reported before top. Without a
    // page, or with skipPage, only the signs are checked, so margins of 90000 pass.
    const Case cases[] = {
        { 720, 720, 720, 720, &kLetter, FALSE, "" },
        { 6000, 720, 6240, 720, &kLetter, FALSE,
            "Sum of left and right margins exceeds page width." },
        { 6000, 720, 6239, 720, &kLetter, FALSE, "" },
        { 6000, 720, 6240, 720, &kLetterLandscape, FALSE, "" },
        { 720, 8000, 720, 7840, &kLetter, FALSE,
            "Sum of top and bottom margins exceeds page height." },
        { 720, 6000, 720, 6240, &kLetterLandscape, FALSE,
            "Sum of top and bottom margins exceeds page height." },
        { -1, -1, 720, 720, &kLetter, FALSE, "Left margin is negative." },
        { 0, -1, 0, 0, nullptr, FALSE, "Top margin is negative." },
        { 0, 0, -5, 0, nullptr, TRUE, "Right margin is negative." },
        { 0, 0, 0, -5, nullptr, TRUE, "Bottom margin is negative." },
        { 90000, 90000, 90000, 90000, &kLetter, TRUE, "" },
        { 90000, 90000, 90000, 90000, nullptr, FALSE, "" },
    };
    for (const auto& c : cases) {
        PrintOptions options;
        options.m_marginLeft = c.left;
        options.m_marginTop = c.top;
        options.m_marginRight = c.right;
        options.m_marginBottom = c.bottom;
        // The old text shows that a check which passes empties the message instead of leaving it
        // alone.
        CString message("left over");
        const BOOL passed = options.CheckMargins(&message, c.page, c.skipPage);
        EXPECT_EQ(passed, *c.message == '\0') << c.message;
        EXPECT_STREQ(message, c.message);
    }
}

TEST(PrintOptions, DialogInchesRoundToTwips)
{
    PrintOptions options;
    PrintOptionsDialogData data;
    options.ToDialog(&data);
    EXPECT_DOUBLE_EQ(data.marginTop, 0.5);
    data.marginLeft = 0.3334;
    data.marginTop = 0.5;
    data.marginRight = -0.25;
    data.marginBottom = 1.0;
    // 0.3334 inch is 480.096 twips and becomes 480. The negative margin is converted like the
    // others, -0.25 to -360; refusing it is left to CheckMargins.
    options.FromDialog(&data);
    EXPECT_EQ(options.m_marginLeft, 480);
    EXPECT_EQ(options.m_marginTop, 720);
    EXPECT_EQ(options.m_marginRight, -360);
    EXPECT_EQ(options.m_marginBottom, 1440);
    // 1/2880 inch is exactly 0.5 twip, the value on which rounding and truncation differ.
    EXPECT_EQ(InchesToTwips(1.0 / 2880), 1) << "half a twip rounds away from zero";
    EXPECT_EQ(InchesToTwips(-1.0 / 2880), -1);
}

TEST(PrintOptions, PrintToFileKeepsTheNameWhenSwitchedOff)
{
    PrintOptions options;
    char buffer[260] = "untouched";
    EXPECT_FALSE(options.GetPrintToFile(buffer));
    options.SetPrintToFile("/tmp/out.prn");
    EXPECT_TRUE(options.GetPrintToFile(buffer));
    EXPECT_STREQ(buffer, "/tmp/out.prn");
    options.SetPrintToFile(nullptr);
    // The call before wrote the path into the buffer, so it is refilled to show that the next one
    // writes nothing.
    std::strcpy(buffer, "untouched");
    EXPECT_FALSE(options.GetPrintToFile(buffer));
    EXPECT_STREQ(buffer, "untouched");
    // Switching off clears only the flag; the name stays for the next time.
    EXPECT_STREQ(options.m_fileName, "/tmp/out.prn");
    EXPECT_STREQ(PrintOptions().m_fileName, "Glimmora.prn");
}

TEST(PrintOptions, SettingsComeBackAsSaved)
{
    PrintOptions saved;
    saved.SetPrintToFile("/tmp/x.prn");
    saved.m_pictureMethod = 3;
    saved.m_marginLeft = 100;
    saved.m_marginBottom = 2000;
    saved.m_font.font.lfHeight = -20;
    saved.m_font.color = RGB(10, 20, 30);
    saved.Save("PrintImages_Test");
    PrintOptions loaded;
    EXPECT_EQ(loaded.Load("PrintImages_Test"), 0);
    EXPECT_TRUE(loaded.m_printToFile);
    EXPECT_STREQ(loaded.m_fileName, "/tmp/x.prn");
    EXPECT_EQ(loaded.m_pictureMethod, 3u);
    EXPECT_EQ(loaded.m_marginLeft, 100);
    // This margin and the face name below were not changed before saving, so they come back with
    // their defaults.
    EXPECT_EQ(loaded.m_marginTop, 720);
    EXPECT_EQ(loaded.m_marginBottom, 2000);
    EXPECT_EQ(loaded.m_font.font.lfHeight, -20);
    EXPECT_STREQ(loaded.m_font.font.lfFaceName, "Arial");
    EXPECT_EQ(loaded.m_font.color, RGB(10, 20, 30));

    PrintOptions untouched;
    untouched.m_marginTop = 5;
    // Nothing was saved under this section name, so Load finds no value to take over.
    untouched.Load("Nothing stored");
    EXPECT_EQ(untouched.m_marginTop, 5) << "missing values keep the current ones";
}

TEST(PrintOptions, LineHeightScalesWithThePointSize)
{
    LOGFONT twelve;
    InitPrintLogFont(&twelve);
    LOGFONT twentyFour = twelve;
    // The height is in points, negative as GDI writes an em height, so this font is twice the
    // 12-point one.
    twentyFour.lfHeight = -24;
    const LONG a = PrintFontLineHeightTwips(&twelve);
    const LONG b = PrintFontLineHeightTwips(&twentyFour);
    // A 12-point em is 12 x 20 = 240 twips; the line adds some spacing to that. The tolerance of 4
    // twips below allows for rounding.
    EXPECT_GT(a, 240) << "a line is taller than the 12-point em";
    EXPECT_LT(a, 400);
    EXPECT_NEAR(b, 2 * a, 4);
}
