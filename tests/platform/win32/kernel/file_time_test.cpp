// tests/platform/win32/kernel/file_time_test.cpp
//
// FILETIME <-> SYSTEMTIME at the edges (1601, leap days, the last valid instant), the
// time_t / timespec helpers, and local-time conversion under fixed zones, around DST.
#include "platform/win32/kernel/kernel.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using glimmora::FileTimeToTicks;
using glimmora::TicksToFileTime;

// Each case is converted to ticks and back, so one table pins both directions. The ticks are
// hand-fixed constants, which catches an error that the two conversions share and that a round
// trip alone would hide.
TEST(FileTime, SystemTimeRoundTrips)
{
    // Ticks are 100 ns units counted from 1601. The 1970 row follows from that: 134774 days of
    // 86400 s are 11644473600 s, times 10,000,000.
    struct Case {
        SYSTEMTIME st; // wDayOfWeek is what the conversion must compute
        ULONGLONG ticks;
    };
    // SYSTEMTIME lists the day of the week before the day of the month, so { 2024, 2, 4, 29, ... }
    // is Thursday, 29 February. Its 23:59:59.999 lies 10000 ticks (1 ms) short of the next
    // midnight.
    const Case kCases[] = {
        { { 1601, 1, 1, 1, 0, 0, 0, 0 }, 0 }, // the epoch, a Monday
        { { 1970, 1, 4, 1, 0, 0, 0, 0 }, 116444736000000000ull }, // Thursday
        { { 2000, 2, 2, 29, 12, 0, 0, 0 }, 125962992000000000ull },
        { { 1900, 3, 4, 1, 0, 0, 0, 0 }, 94405824000000000ull }, // 1900 had no 29 February
        { { 2024, 2, 4, 29, 23, 59, 59, 999 }, 133537247999990000ull },
        { { 9999, 12, 5, 31, 23, 59, 59, 999 }, 2650467743999990000ull },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.st.wYear);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(FileTimeToTicks(ft), c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // The structure is eight WORDs without padding, so a byte comparison is sound and covers
        // wDayOfWeek too.
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0)
            << back.wYear << "-" << back.wMonth << "-" << back.wDay << " dow " << back.wDayOfWeek;
    }
}

TEST(FileTime, InvalidInputsAreRejected)
{
    // Each row breaks a single field and keeps the others valid, so an accepted row points at the
    // missing range check. 29 February fails here only because 2001 is not a leap year.
    const SYSTEMTIME kBad[] = {
        { 1600, 12, 0, 31, 0, 0, 0, 0 },
        { 2001, 2, 0, 29, 0, 0, 0, 0 },
        { 2001, 13, 0, 1, 0, 0, 0, 0 },
        { 2001, 1, 0, 0, 0, 0, 0, 0 },
        { 2001, 1, 0, 1, 24, 0, 0, 0 },
        { 2001, 1, 0, 1, 0, 60, 0, 0 },
        { 2001, 1, 0, 1, 0, 0, 0, 1000 },
    };
    for (const SYSTEMTIME& st : kBad) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // With the top bit set the value would be negative as a signed 64-bit number; it is refused,
    // while the largest value without that bit still converts.
    FILETIME huge = TicksToFileTime(0x8000000000000000ull);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
    FILETIME last = TicksToFileTime(0x7FFFFFFFFFFFFFFFull);
    ASSERT_TRUE(FileTimeToSystemTime(&last, &st));
    EXPECT_EQ(st.wYear, 30828);
    // The two directions have different limits. Ticks can still be turned into a date in 30828,
    // but a date is accepted only up to the end of 30827, so the last part of the tick range
    // cannot make the round trip.
    const SYSTEMTIME lastYear { 30827, 12, 0, 31, 23, 59, 59, 999 };
    EXPECT_TRUE(SystemTimeToFileTime(&lastYear, &last));
    const SYSTEMTIME tooLate { 30828, 1, 0, 1, 0, 0, 0, 0 };
    EXPECT_FALSE(SystemTimeToFileTime(&tooLate, &last));
}

TEST(FileTime, UnixHelpersAndCompare)
{
    EXPECT_EQ(FileTimeToTicks(glimmora::FileTimeFromTimeT(0)), glimmora::kFileTimeUnixEpoch);
    struct timespec ts {
        1700000000, 123456700
    };
    // The nanoseconds are a multiple of 100, the size of one tick; a finer value could not come
    // back unchanged.
    FILETIME ft = glimmora::FileTimeFromTimespec(ts);
    struct timespec back = glimmora::TimespecFromFileTime(ft);
    EXPECT_EQ(back.tv_sec, ts.tv_sec);
    EXPECT_EQ(back.tv_nsec, ts.tv_nsec);
    EXPECT_EQ(glimmora::TimeTFromFileTime(ft), 1700000000);
    // Before 1970: seconds round down, nanoseconds stay positive.
    FILETIME early = TicksToFileTime(glimmora::kFileTimeUnixEpoch - 5);
    back = glimmora::TimespecFromFileTime(early);
    // Five ticks are 500 ns, so the instant is -1 s plus 999999500 ns. Truncating toward zero
    // would give 0 s and a negative remainder.
    EXPECT_EQ(back.tv_sec, -1);
    EXPECT_EQ(back.tv_nsec, 999999500);
    EXPECT_EQ(FileTimeToTicks(glimmora::FileTimeFromTimeT(-20000000000LL)), 0u); // before 1601

    // The low half of a is larger and the high half of b is larger, so a comparison that looked at
    // the low DWORDs first would give the wrong order.
    FILETIME a = TicksToFileTime(1), b = TicksToFileTime(0x100000000ull);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);

    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME st;
    GetSystemTime(&st);
    EXPECT_GE(st.wYear, 2020);
}

// Callers must avoid the hour that repeats in autumn: under the zone used below, 05:30 and 06:30
// UTC on 7 November 2021 both show as 01:30, so the way back could not restore both.
SYSTEMTIME Local(const SYSTEMTIME& utc)
{
    FILETIME u, l;
    EXPECT_TRUE(SystemTimeToFileTime(&utc, &u));
    EXPECT_TRUE(FileTimeToLocalFileTime(&u, &l));
    SYSTEMTIME out;
    FileTimeToSystemTime(&l, &out);
    // And back.
    FILETIME again;
    EXPECT_TRUE(LocalFileTimeToFileTime(&l, &again));
    EXPECT_EQ(CompareFileTime(&again, &u), 0);
    return out;
}

TEST(FileTime, LocalTimeUsesTheRulesOfTheInstant)
{
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    // The C library takes over a changed TZ here; without this call the conversions could go on
    // using the earlier zone.
    tzset();
    struct Case {
        SYSTEMTIME utc;
        WORD localDay, localHour;
    };
    // January and July must differ within one run, so the offset has to come from the converted
    // date and not from the day on which the test runs.
    const Case kCases[] = {
        { { 2021, 1, 0, 15, 12, 0, 0, 0 }, 15, 7 }, // winter: UTC-5
        { { 2021, 7, 0, 15, 12, 0, 0, 0 }, 15, 8 }, // summer: UTC-4
        { { 2021, 3, 0, 14, 6, 59, 0, 0 }, 14, 1 }, // a minute before spring-forward
        { { 2021, 3, 0, 14, 7, 0, 0, 0 }, 14, 3 }, // at it: 02:00 never shows
        { { 2021, 1, 0, 1, 2, 0, 0, 0 }, 31, 21 }, // back into the previous year
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.utc.wMonth * 100 + c.utc.wDay);
        SYSTEMTIME local = Local(c.utc);
        EXPECT_EQ(local.wDay, c.localDay);
        EXPECT_EQ(local.wHour, c.localHour);
    }

    // A second zone in the same process shows that the offset is not kept from the first
    // conversions.
    setenv("TZ", "UTC", 1);
    tzset();
    SYSTEMTIME local = Local({ 2021, 7, 0, 15, 12, 0, 0, 0 });
    EXPECT_EQ(local.wHour, 12);
}

} // namespace
