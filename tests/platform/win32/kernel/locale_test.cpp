// tests/platform/win32/kernel/locale_test.cpp
//
// The C locale's en-US settings, Windows size rules, date and time pictures, time flags,
// and the strftime -> picture translation used for other POSIX locales.
#include "platform/win32/kernel/kernel.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// GetLocaleInfo counts the terminator in its result, hence n - 1 characters. A failure gives
// "<error>", so it shows up as a mismatch in the caller's comparison instead of as an empty
// setting.
std::string Info(LCTYPE type)
{
    char buf[128];
    int n = GetLocaleInfo(LOCALE_USER_DEFAULT, type, buf, sizeof buf);
    return n > 0 ? std::string(buf, n - 1) : "<error>";
}

class Locale : public ::testing::Test {
protected:
    // LC_ALL outranks LANG and the single LC_ variables, so the user's own locale cannot affect
    // these tests. The reset has to follow the change, or settings read under an earlier locale
    // could still be in use.
    void SetUp() override
    {
        setenv("LC_ALL", "C", 1);
        glimmora::ResetLocaleCacheForTesting();
    }
};

TEST_F(Locale, CLocaleGivesEnUsSettings)
{
    struct Case {
        LCTYPE type;
        const char* value;
    };
    // The day constants run from Monday, so + 6 is Sunday; the month constants run from January,
    // so + 11 is December.
    const Case kCases[] = {
        { LOCALE_SSHORTDATE, "M/d/yyyy" },
        { LOCALE_SLONGDATE, "dddd, MMMM d, yyyy" },
        { LOCALE_STIMEFORMAT, "h:mm:ss tt" },
        { LOCALE_STHOUSAND, "," },
        { LOCALE_SDECIMAL, "." },
        { LOCALE_SGROUPING, "3;0" },
        { LOCALE_SDAYNAME1, "Monday" },
        { LOCALE_SDAYNAME1 + 6, "Sunday" },
        { LOCALE_SABBREVMONTHNAME1 + 11, "Dec" },
        { LOCALE_S2359, "PM" },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Info(c.type), c.value) << c.type;

    // Size rules: 0 asks for the size with the terminator; too small fails.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0), 9);
    // Four bytes are too few for "M/d/yyyy", which needs eight characters and the terminator. The
    // call fails rather than return a shortened text.
    char small[4];
    EXPECT_EQ(GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_SSHORTDATE, small, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The same small buffer is passed with an unknown type, and the error now names the type and
    // not the size.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0x7777, small, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST_F(Locale, DatePictures)
{
    const SYSTEMTIME st { 2008, 2, 0, 29, 15, 4, 5, 0 }; // a Friday; wDayOfWeek is ignored
    struct Case {
        DWORD flags;
        const char* picture;
        const char* expected;
    };
    // Without a picture the flags choose one of the locale's own. In a picture, the number of
    // letters selects the form: "d" and "dd" are the day number, "ddd" and "dddd" the weekday
    // name. Quoted text is copied as it stands, a doubled quote gives one apostrophe, so "''yy"
    // becomes '08, and an open quote runs to the end.
    const Case kCases[] = {
        { 0, nullptr, "2/29/2008" },
        { DATE_LONGDATE, nullptr, "Friday, February 29, 2008" },
        { DATE_YEARMONTH, nullptr, "February 2008" },
        { 0, "d dd ddd dddd", "29 29 Fri Friday" },
        { 0, "M MM MMM MMMM", "2 02 Feb February" },
        { 0, "y yy yyyy", "8 08 2008" },
        { 0, "'Day' d 'of' MMMM, ''yy", "Day 29 of February, '08" },
        { 0, "yyyy-MM-dd", "2008-02-29" },
        { 0, "'unterminated", "unterminated" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.picture ? c.picture : "(locale)");
        char buf[64];
        int n = GetDateFormat(LOCALE_USER_DEFAULT, c.flags, &st, c.picture, buf, sizeof buf);
        // Must stop here on failure: with n at 0 the length n - 1 below would turn into a huge
        // size.
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(buf, n - 1), c.expected);
    }
    char buf[64];
    const SYSTEMTIME bad { 2007, 2, 0, 29, 0, 0, 0, 0 };
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &bad, nullptr, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A flag that asks for a standard picture contradicts an explicit one, so the pair is refused
    // instead of one silently winning.
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, "d", buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    // A null buffer of size 0 only asks for the size: four digits and the terminator.
    EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, "yyyy", nullptr, 0), 5);
    // A null date stands for today, so only success can be checked, not the text.
    EXPECT_GT(GetDateFormat(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buf, sizeof buf), 0);
}

TEST_F(Locale, TimePicturesAndFlags)
{
    struct Case {
        SYSTEMTIME st;
        DWORD flags;
        const char* picture;
        const char* expected;
    };
    // On the 12-hour clock 15 becomes 3 and 0 becomes 12. Leaving out a field also removes its
    // separator: "ss:hh:mm" without seconds is "09:07", with no colon in front, and dropping the
    // marker removes the space before it. A single "t" gives just the first letter of AM or PM.
    const Case kCases[] = {
        { { 2000, 1, 0, 1, 15, 4, 5, 0 }, 0, nullptr, "3:04:05 PM" },
        { { 2000, 1, 0, 1, 0, 4, 5, 0 }, 0, nullptr, "12:04:05 AM" },
        { { 2000, 1, 0, 1, 15, 4, 5, 0 }, TIME_NOSECONDS, nullptr, "3:04 PM" },
        { { 2000, 1, 0, 1, 15, 4, 5, 0 }, TIME_NOMINUTESORSECONDS, nullptr, "3 PM" },
        { { 2000, 1, 0, 1, 15, 4, 5, 0 }, TIME_NOTIMEMARKER, nullptr, "3:04:05" },
        { { 2000, 1, 0, 1, 15, 4, 5, 0 }, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, nullptr,
            "15:04:05" },
        { { 2000, 1, 0, 1, 9, 7, 0, 0 }, 0, "HH'h'mm t", "09h07 A" },
        { { 2000, 1, 0, 1, 9, 7, 0, 0 }, TIME_NOSECONDS, "ss:hh:mm", "09:07" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        char buf[64];
        int n = GetTimeFormat(LOCALE_USER_DEFAULT, c.flags, &c.st, c.picture, buf, sizeof buf);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(buf, n - 1), c.expected);
    }
    // Hour 24 is outside the range of 0 to 23 and is not taken as midnight of the next day.
    const SYSTEMTIME bad { 2000, 1, 0, 1, 24, 0, 0, 0 };
    char buf[8];
    EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, 0, &bad, nullptr, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LocaleTranslation, StrftimeFormatsBecomeWindowsPictures)
{
    struct Case {
        const char* strftime;
        const char* picture;
    };
    // Padded fields become doubled letters and unpadded ones single letters, so %d gives "dd" but
    // %e and %-d give "d". Literal letters must be quoted or the picture would read them as
    // fields: the h in "%Hh%M" would become an hour. Spaces and punctuation between fields stay
    // bare, and a dropped %Z takes the space before it along.
    const Case kCases[] = {
        { "%m/%d/%Y", "MM/dd/yyyy" }, // en_US
        { "%d.%m.%Y", "dd.MM.yyyy" }, // de_DE
        { "%d/%m/%y", "dd/MM/yy" }, // en_GB
        { "%Y-%m-%d", "yyyy-MM-dd" }, // sv_SE
        { "%F", "yyyy-MM-dd" },
        { "%r", "hh:mm:ss tt" },
        { "%I:%M:%S %p", "hh:mm:ss tt" },
        { "%T", "HH:mm:ss" },
        { "%H:%M:%S %Z", "HH:mm:ss" }, // no zone field in pictures
        { "%e de %B de %Y", "d' de 'MMMM' de 'yyyy" },
        { "%-d/%-m/%Y", "d/M/yyyy" },
        { "%A, %d. %B %Y", "dddd, dd. MMMM yyyy" },
        { "%Hh%M", "HH'h'mm" },
        { "it's %d", "'it''s 'dd" },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(glimmora::WindowsPictureFromStrftime(c.strftime), c.picture) << c.strftime;
}

// This test does not use the fixture, so it follows each change of LC_ALL with its own reset. The
// second half shows that the C locale with an encoding suffix gets the same settings as plain C.
TEST(LocaleEnvironment, UnknownLocaleFallsBackToEnUs)
{
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    glimmora::ResetLocaleCacheForTesting();
    EXPECT_EQ(Info(LOCALE_SSHORTDATE), "M/d/yyyy");
    setenv("LC_ALL", "C.UTF-8", 1);
    glimmora::ResetLocaleCacheForTesting();
    EXPECT_EQ(Info(LOCALE_STIMEFORMAT), "h:mm:ss tt");
}

} // namespace
