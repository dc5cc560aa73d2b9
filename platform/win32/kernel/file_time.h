// platform/win32/kernel/file_time.h
//
// Time in the Windows shapes: FILETIME (100-ns units since 1601-01-01 UTC) and SYSTEMTIME
// (broken-down, Gregorian, proleptic before 1582 as Windows has it), the system clock in
// both, and the UTC <-> local conversions, which use the zone rules in force at the instant
// being converted (localtime_r), so a summer date keeps its summer offset in winter.
// The glimmora helpers convert to and from time_t and struct timespec for the file layer.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <ctime>

using PFILETIME = FILETIME*;
using PSYSTEMTIME = SYSTEMTIME*;

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
void GetLocalTime(LPSYSTEMTIME lpSystemTime);

// Fails with ERROR_INVALID_PARAMETER for a FILETIME above 0x7FFFFFFFFFFFFFFF (as Windows
// does) and for a SYSTEMTIME field out of range (month 13, 30 February, year < 1601 ...).
// wDayOfWeek is computed, never read.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);

// -1, 0 or 1 as the first time is earlier than, equal to or later than the second.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

namespace glimmora {

// 100-ns ticks between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ull;

inline ULONGLONG FileTimeToTicks(const FILETIME& ft)
{
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME TicksToFileTime(ULONGLONG ticks)
{
    return FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
}

// time_t and timespec <-> FILETIME. Instants before 1601 clamp to 0; the reverse
// conversions are exact for every FILETIME (sub-second ticks kept in tv_nsec).
FILETIME FileTimeFromTimeT(time_t t);
time_t TimeTFromFileTime(const FILETIME& ft);
FILETIME FileTimeFromTimespec(const struct timespec& ts);
struct timespec TimespecFromFileTime(const FILETIME& ft);

} // namespace glimmora
