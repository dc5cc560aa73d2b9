// platform/win32/kernel/file_time.cpp
//
// FILETIME / SYSTEMTIME arithmetic is done on day numbers (days since 1970-01-01, the
// civil-from-days algorithm), not through timegm, so every year Windows accepts (1601 to
// 30827) converts the same on every C library. Local time asks localtime_r for the offset
// in force at the instant; tm_gmtoff carries it, including DST.
#include "platform/win32/kernel/file_time.h"

#include "platform/win32/kernel/system.h"

#include <cstdint>
#include <ctime>

namespace glimmora {

namespace {

constexpr LONGLONG kTicksPerSecond = 10000000;
constexpr LONGLONG kTicksPerDay = kTicksPerSecond * 86400;
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<LONGLONG>(yoe) + era * 400 + (m <= 2);
}

bool IsLeapYear(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(unsigned y, unsigned m)
{
    static const unsigned kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days between 1601-01-01 and 1970-01-01.
constexpr LONGLONG kDays1601To1970 = 134774;

// Ticks since 1601 -> SYSTEMTIME. ticks must be within 0..kMaxFileTime.
SYSTEMTIME TicksToSystemTime(ULONGLONG ticks)
{
    const LONGLONG days = static_cast<LONGLONG>(ticks / kTicksPerDay);
    const ULONGLONG rest = ticks % kTicksPerDay;
    LONGLONG y;
    unsigned m, d;
    CivilFromDays(days - kDays1601To1970, y, m, d);
    SYSTEMTIME st {};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    st.wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60) % 60);
    st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
    st.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
    return st;
}

// Signed seconds offset east of UTC in force at unix second t (0 when the C library cannot
// say, which only happens far outside any zone table).
long UtcOffsetAt(time_t t)
{
    struct tm tmv { };
    if (!localtime_r(&t, &tmv))
        return 0;
    return tmv.tm_gmtoff;
}

// Floor division of signed ticks into unix seconds.
time_t UnixSecondsOfTicks(ULONGLONG ticks)
{
    LONGLONG rel = static_cast<LONGLONG>(ticks) - static_cast<LONGLONG>(kFileTimeUnixEpoch);
    LONGLONG s = rel / kTicksPerSecond;
    if (rel % kTicksPerSecond < 0)
        --s;
    return static_cast<time_t>(s);
}

bool AddTicks(ULONGLONG ticks, LONGLONG delta, ULONGLONG& out)
{
    LONGLONG v = static_cast<LONGLONG>(ticks);
    if ((delta > 0 && v > static_cast<LONGLONG>(kMaxFileTime) - delta) || (delta < 0 && v < -delta))
        return false;
    out = static_cast<ULONGLONG>(v + delta);
    return true;
}

} // namespace

FILETIME FileTimeFromTimeT(time_t t)
{
    struct timespec ts {
        t, 0
    };
    return FileTimeFromTimespec(ts);
}

time_t TimeTFromFileTime(const FILETIME& ft)
{
    return UnixSecondsOfTicks(FileTimeToTicks(ft));
}

FILETIME FileTimeFromTimespec(const struct timespec& ts)
{
    const LONGLONG minSeconds = -static_cast<LONGLONG>(kFileTimeUnixEpoch / kTicksPerSecond);
    const LONGLONG maxSeconds
        = static_cast<LONGLONG>((kMaxFileTime - kFileTimeUnixEpoch) / kTicksPerSecond) - 1;
    LONGLONG s = ts.tv_sec;
    if (s < minSeconds)
        return TicksToFileTime(0);
    if (s > maxSeconds)
        return TicksToFileTime(kMaxFileTime);
    LONGLONG ticks = (s - minSeconds) * kTicksPerSecond + ts.tv_nsec / 100;
    return TicksToFileTime(static_cast<ULONGLONG>(ticks < 0 ? 0 : ticks));
}

struct timespec TimespecFromFileTime(const FILETIME& ft)
{
    const ULONGLONG ticks = FileTimeToTicks(ft);
    struct timespec ts { };
    ts.tv_sec = UnixSecondsOfTicks(ticks);
    LONGLONG rel = static_cast<LONGLONG>(ticks) - static_cast<LONGLONG>(kFileTimeUnixEpoch);
    LONGLONG frac = rel - static_cast<LONGLONG>(ts.tv_sec) * kTicksPerSecond;
    ts.tv_nsec = static_cast<long>(frac * 100);
    return ts;
}

} // namespace glimmora

using namespace glimmora;

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    if (!lpSystemTimeAsFileTime)
        return;
    struct timespec ts { };
    clock_gettime(CLOCK_REALTIME, &ts);
    *lpSystemTimeAsFileTime = FileTimeFromTimespec(ts);
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    *lpSystemTime = TicksToSystemTime(FileTimeToTicks(ft));
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    if (!lpSystemTime)
        return;
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    if (!FileTimeToLocalFileTime(&utc, &local))
        local = utc;
    *lpSystemTime = TicksToSystemTime(FileTimeToTicks(local));
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (!lpFileTime || !lpSystemTime || FileTimeToTicks(*lpFileTime) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpSystemTime = TicksToSystemTime(FileTimeToTicks(*lpFileTime));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    if (!lpSystemTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& st = *lpSystemTime;
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1
        || st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59
        || st.wSecond > 59 || st.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
    const ULONGLONG ticks = static_cast<ULONGLONG>(days) * kTicksPerDay
        + (static_cast<ULONGLONG>(st.wHour) * 3600 + st.wMinute * 60u + st.wSecond)
            * kTicksPerSecond
        + static_cast<ULONGLONG>(st.wMilliseconds) * 10000;
    if (ticks > kMaxFileTime) { // cannot happen below year 30828; kept as a guard
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFileTime = TicksToFileTime(ticks);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG ticks = FileTimeToTicks(*lpFileTime);
    const long offset = UtcOffsetAt(UnixSecondsOfTicks(ticks));
    ULONGLONG out;
    if (ticks > kMaxFileTime || !AddTicks(ticks, offset * kTicksPerSecond, out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpLocalFileTime = TicksToFileTime(out);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    if (!lpLocalFileTime || !lpFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG local = FileTimeToTicks(*lpLocalFileTime);
    if (local > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset depends on the UTC instant we are looking for: guess with the offset at
    // the local reading taken as UTC, then correct once with the offset at the guess. A
    // reading in the hour a DST change repeats has two right answers and gets one of them;
    // a reading in the hour it skips has none and lands an hour to one side.
    const time_t localSeconds = UnixSecondsOfTicks(local);
    long offset = UtcOffsetAt(localSeconds - UtcOffsetAt(localSeconds));
    long second = UtcOffsetAt(localSeconds - offset);
    if (second != offset && UtcOffsetAt(localSeconds - second) == second)
        offset = second;
    ULONGLONG out;
    if (!AddTicks(local, -static_cast<LONGLONG>(offset) * kTicksPerSecond, out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFileTime = TicksToFileTime(out);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    if (!lpFileTime1 || !lpFileTime2)
        return 0;
    const ULONGLONG a = FileTimeToTicks(*lpFileTime1);
    const ULONGLONG b = FileTimeToTicks(*lpFileTime2);
    return a < b ? -1 : (a > b ? 1 : 0);
}
