// tests/core/display_texts_test.cpp
//
// Sizes and file times for display. Each test forces the locale through the environment
// before the caches are filled: C.UTF-8 has the en-US settings ("," and M/d/yyyy).
#include "core/display_texts.h"

#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void UseLocale(const char* name)
{
    setenv("LC_ALL", name, 1);
    glimmora::ResetLocaleCacheForTesting();
    glimmora::ResetDisplayTextCachesForTesting();
}

FILETIME UtcFileTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME st { year, month, 0, day, hour, minute, second, 0 };
    FILETIME ft {};
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    return ft;
}

} // namespace

TEST(DisplayTexts, FormatSizeText)
{
    UseLocale("C.UTF-8");
    struct Case {
        ULONGLONG bytes;
        BOOL exact;
        const char* expected;
    };
    const Case kCases[] = {
        { 0, FALSE, "0 bytes" }, { 999, FALSE, "999 bytes" }, { 1023, FALSE, "1,023 bytes" },
        { 1024, FALSE, "1 KB" }, { 1535, FALSE, "1 KB" }, // remainder 511 rounds down
        { 1536, FALSE, "2 KB" }, // remainder 512 rounds up
        { 1536, TRUE, "1,536 bytes" }, { 1234567, TRUE, "1,234,567 bytes" },
        { 1048576000, FALSE, "1,024,000 KB" },
        { 5368709120ull, FALSE, "5,242,880 KB" }, // past 4 GB
    };
    for (const auto& c : kCases)
        EXPECT_STREQ(FormatSizeText(c.bytes, c.exact), c.expected) << c.bytes;
}

TEST(DisplayTexts, FormatKilobytesText)
{
    EXPECT_STREQ(FormatKilobytesText(1536), "1.5K");
    EXPECT_STREQ(FormatKilobytesText(0), "0.0K");
    EXPECT_STREQ(FormatKilobytesText(1024 * 1024), "1024.0K");
}

TEST(DisplayTexts, FormatFileTimeTextFlags)
{
    UseLocale("C.UTF-8");
    setenv("TZ", "UTC", 1);
    tzset();
    FILETIME ft = UtcFileTime(2024, 3, 5, 14, 7, 9);
    struct Case {
        DWORD flags;
        const char* custom;
        const char* expected;
    };
    // en-US: short date M/d/yyyy, long date dddd, MMMM d, yyyy, time h:mm:ss tt.
    const Case kCases[] = {
        { FTT_DATE, nullptr, "3/5/2024" },
        { FTT_DATE | FTT_LONGDATE, nullptr, "Tuesday, March 5, 2024" },
        { FTT_TIME, nullptr, "2:07 PM" },
        { FTT_TIME | FTT_SECONDS, nullptr, "2:07:09 PM" },
        { FTT_DATE | FTT_TIME, nullptr, "3/5/2024 2:07 PM" },
        { FTT_DATE | FTT_TIME | FTT_LOCAL, nullptr, "3/5/2024 2:07 PM" }, // TZ is UTC
        { FTT_DATE | FTT_CUSTOM, "yyyy-MM-dd", "2024-03-05" },
        // Each part renders the letters of its own kind and copies the others.
        { FTT_DATE | FTT_TIME | FTT_CUSTOM, "dd.MM HH:mm", "05.03 HH:mm dd.MM 14:07" },
        { FTT_DATE, "yyyy-MM-dd", "3/5/2024" }, // custom ignored without its flag
        { 0, nullptr, "" },
    };
    for (const auto& c : kCases)
        EXPECT_STREQ(FormatFileTimeText(ft, c.flags, c.custom), c.expected) << c.flags;
    EXPECT_STREQ(FormatFileDateTime(ft, FALSE), "3/5/2024 2:07 PM");
    EXPECT_STREQ(FormatFileDateTime(ft, TRUE), "Tuesday, March 5, 2024 2:07 PM");

    FILETIME invalid { 0xFFFFFFFFu, 0xFFFFFFFFu };
    EXPECT_STREQ(FormatFileTimeText(invalid, FTT_DATE | FTT_TIME), "");
}

TEST(DisplayTexts, LocaleWithoutSeparatorGroupsNothing)
{
    // A locale may be missing on the machine; only then is the separator the en-US one.
    UseLocale("de_DE.UTF-8");
    char sep[8] = {};
    GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, sizeof sep);
    CString text = FormatSizeText(1234567, TRUE);
    EXPECT_STREQ(text, (std::string("1") + sep + "234" + sep + "567 bytes").c_str());
}
