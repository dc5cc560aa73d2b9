// tests/player/engine/player_helpers_test.cpp
//
// The player's helpers: file sizes at the unit boundaries, how dates and times combine with
// what the text holds, trimming from either end, and the speakers' mute switch.
#include "player/engine/player_helpers.h"

#include "core/display_texts.h"

#include <gtest/gtest.h>

namespace {

// Checks text helpers against fixed strings where the result is fixed, and against
// FormatFileTimeText where dates and times are involved, so no date format is assumed here. The
// helpers differ in how they treat the text passed in: sizes and dates replace it, a time alone is
// appended, and trimming edits it in place. The mixer test at the end changes the real mute switch
// of device 0, so its steps depend on their order.
TEST(PlayerHelpers, FileSizeUnitsAndExactForm)
{
    struct Case {
        ULONGLONG count;
        const char* text;
        const char* exact;
    };
    // The unit is chosen from the count before rounding: 1048575 is below 1 MB and divides to
    // 1023.999, shown as 1024.0 KB. MB is the largest unit, so 5 GB reads 5120.0 MB.
    const Case cases[] = {
        { 0, "0 bytes", "0" },
        { 1023, "1023 bytes", "1023" },
        { 1024, "1.0 KB", "1024" },
        { 1048575, "1024.0 KB", "1048575" },
        { 1048576, "1.0 MB", "1048576" },
        { 5ull << 30, "5120.0 MB", "5368709120" },
    };
    for (const Case& c : cases) {
        CString text = "old";
        FormatFileSize(c.count, 0, text);
        EXPECT_STREQ(text, c.text) << c.count;
        FormatFileSize(c.count, 1, text);
        EXPECT_STREQ(text, c.exact) << c.count;
    }
}

TEST(PlayerHelpers, FileTimeDateReplacesAndTimeAppends)
{
    FILETIME ft {};
    // FILETIME counts 100-nanosecond ticks from 1601, so this is about 421 years later. It is
    // split into two 32-bit halves below.
    ULONGLONG ticks = 133000000000000000ull; // a day in 2022
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    const CString shortDate = FormatFileTimeText(ft, FTT_DATE);
    const CString longDate = FormatFileTimeText(ft, FTT_DATE | FTT_LONGDATE);
    const CString clock = FormatFileTimeText(ft, FTT_TIME);
    const CString clockSeconds = FormatFileTimeText(ft, FTT_TIME | FTT_SECONDS);
    ASSERT_FALSE(shortDate.IsEmpty());
    ASSERT_FALSE(clock.IsEmpty());

    CString text = "Taken";
    // With no date asked for, the time goes behind the existing text after a space.
    FormatFileTime(&ft, PFT_TIME, text);
    EXPECT_EQ(text, CString("Taken ") + clock);

    text = "Taken";
    FormatFileTime(&ft, PFT_SHORTDATE | PFT_TIME, text);
    EXPECT_EQ(text, shortDate + " " + clock);

    text = "";
    // When both date forms are asked for, the long one wins.
    FormatFileTime(&ft, PFT_SHORTDATE | PFT_LONGDATE, text);
    EXPECT_EQ(text, longDate);

    text = "";
    // An empty text gets no leading space.
    FormatFileTime(&ft, PFT_TIME | PFT_SECONDS, text);
    EXPECT_EQ(text, clockSeconds);

    text = "kept";
    FormatFileTime(nullptr, PFT_SHORTDATE, text);
    EXPECT_STREQ(text, "kept");
}

TEST(PlayerHelpers, TrimCharsFromEitherEnd)
{
    CString text = "  \r\nA B \n";
    // TRUE trims the start and FALSE the end. The characters form a set, so their order does not
    // matter, and the space between A and B stays.
    TrimChars(text, TRUE, " \n\r");
    EXPECT_STREQ(text, "A B \n");
    TrimChars(text, FALSE, " \n\r");
    EXPECT_STREQ(text, "A B");

    CString only = " \r\n ";
    TrimChars(only, TRUE, " \n\r");
    EXPECT_TRUE(only.IsEmpty());

    CString kept = "  x  ";
    // A null or empty set trims nothing.
    TrimChars(kept, TRUE, nullptr);
    TrimChars(kept, FALSE, "");
    EXPECT_STREQ(kept, "  x  ");
}

} // namespace

TEST(PlayerHelpers, MuteSwitchOfTheSpeakers)
{
    MIXERCONTROLDETAILS details {};
    EXPECT_TRUE(GetMixerControl(
        0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_MUTE, &details));
    EXPECT_EQ(details.cbStruct, sizeof details);
    EXPECT_EQ(details.cChannels, 1u);
    // A line or a control the mixer does not have.
    EXPECT_FALSE(GetMixerControl(
        0, MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERCONTROL_CONTROLTYPE_MUTE, &details));
    EXPECT_FALSE(GetMixerControl(
        0, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERCONTROL_CONTROLTYPE_MUTE, &details));
    EXPECT_FALSE(GetMixerControl(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0x12345678u, &details));
    EXPECT_FALSE(GetMixerControl(
        0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_MUTE, nullptr));
    // A line without a mute switch reads as not muted.
    EXPECT_FALSE(GetMixerMute(0, MIXERLINE_COMPONENTTYPE_SRC_LINE));

    // The test expects the speakers to start unmuted.
    EXPECT_FALSE(GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    // Any non-zero value mutes, not just 1.
    SetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 7);
    EXPECT_TRUE(GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    SetMixerMute(0, MIXERLINE_COMPONENTTYPE_SRC_LINE, 0); // no such switch: nothing
    EXPECT_TRUE(GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    // Switches the sound back on, which also restores the state the test started from.
    SetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0);
    EXPECT_FALSE(GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
}
