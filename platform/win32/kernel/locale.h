// platform/win32/kernel/locale.h
//
// The user's locale in the Windows shapes: GetLocaleInfo for the date, time and number
// settings, and GetDateFormat / GetTimeFormat rendering Windows pictures ("dddd, MMMM d,
// yyyy", "h:mm:ss tt"). The user's locale is the POSIX one named by LC_ALL, LC_TIME /
// LC_NUMERIC or LANG; its strftime formats (nl_langinfo) and numeric conventions are
// translated once per process, on first use, into Windows pictures and strings. The C and
// POSIX locales (and C.UTF-8) give the en-US Windows settings.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <string>

using LCID = DWORD;
using LCTYPE = DWORD;

#define LOCALE_NEUTRAL 0x0000u
#define LOCALE_INVARIANT 0x007Fu
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u

// GetLocaleInfo items (the LCTYPE values).
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_SLIST 0x0000000Cu
#define LOCALE_IMEASURE 0x0000000Du
#define LOCALE_SDECIMAL 0x0000000Eu
#define LOCALE_STHOUSAND 0x0000000Fu
#define LOCALE_SGROUPING 0x00000010u
#define LOCALE_SDATE 0x0000001Du
#define LOCALE_STIME 0x0000001Eu
#define LOCALE_SSHORTDATE 0x0000001Fu
#define LOCALE_SLONGDATE 0x00000020u
#define LOCALE_IDATE 0x00000021u
#define LOCALE_ITIME 0x00000023u
#define LOCALE_S1159 0x00000028u
#define LOCALE_S2359 0x00000029u
#define LOCALE_SDAYNAME1 0x0000002Au // Monday; ...7 is Sunday
#define LOCALE_SABBREVDAYNAME1 0x00000031u
#define LOCALE_SMONTHNAME1 0x00000038u // January; ...12 at 0x43
#define LOCALE_SABBREVMONTHNAME1 0x00000044u
#define LOCALE_STIMEFORMAT 0x00001003u
#define LOCALE_SYEARMONTH 0x00001006u

// GetDateFormat flags.
#define DATE_SHORTDATE 0x00000001u
#define DATE_LONGDATE 0x00000002u
#define DATE_YEARMONTH 0x00000008u

// GetTimeFormat flags.
#define TIME_NOMINUTESORSECONDS 0x00000001u
#define TIME_NOSECONDS 0x00000002u
#define TIME_NOTIMEMARKER 0x00000004u
#define TIME_FORCE24HOURFORMAT 0x00000008u

// Locale is LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT or LOCALE_NEUTRAL (all the user's
// POSIX locale), or LOCALE_INVARIANT / 0x0409 (en-US); others fail with
// ERROR_INVALID_PARAMETER. Size rules as on Windows: a size of 0 returns the size needed
// including the terminator; a buffer too small fails with ERROR_INSUFFICIENT_BUFFER; the
// return value counts the terminator. An unknown LCType fails with ERROR_INVALID_FLAGS.
int GetLocaleInfo(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

// lpDate / lpTime null means now (local time). With lpFormat null the locale's short date
// (DATE_SHORTDATE or no flag), long date (DATE_LONGDATE), year-month (DATE_YEARMONTH) or
// time format is used; a picture together with a date-kind flag fails with
// ERROR_INVALID_FLAGS. A date with a field out of range fails with ERROR_INVALID_PARAMETER
// (the day of the week is computed, not read). Pictures: d dd ddd dddd, M MM MMM MMMM,
// y yy yyyy, g gg, h hh H HH m mm s ss t tt, 'quoted text' ('' for a quote); letters of the
// other kind and every other character are copied as they are. TIME_NOSECONDS and
// TIME_NOTIMEMARKER drop the field together with the separator before it.
int GetDateFormat(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat,
    LPSTR lpDateStr, int cchDate);
int GetTimeFormat(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat,
    LPSTR lpTimeStr, int cchTime);

#define GetLocaleInfoA GetLocaleInfo
#define GetDateFormatA GetDateFormat
#define GetTimeFormatA GetTimeFormat

namespace glimmora {

// A strftime format ("%d.%m.%Y", "%I:%M:%S %p") as a Windows picture ("dd.MM.yyyy",
// "hh:mm:ss tt"); letters outside conversions are quoted. Conversions with no picture
// equivalent (%Z, %j, ...) are dropped. Exposed for the tests of the translation.
std::string WindowsPictureFromStrftime(const char* format);

// Forgets the locale read on first use, so the next call reads the environment again.
// For tests only; must not race with other locale calls.
void ResetLocaleCacheForTesting();

} // namespace glimmora
