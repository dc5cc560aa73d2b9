// core/display_texts.h
//
// Dates, times and sizes as the user reads them, in the user's locale. The locale's date
// and time pictures and its thousands separator are read once per process, on first use,
// and kept (a change of locale shows after a restart, as the rest of the product does).
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// FormatFileTimeText flags.
#define FTT_DATE 0x01u // the date part
#define FTT_TIME 0x02u // the time part
#define FTT_LONGDATE 0x04u // long date picture (else short)
#define FTT_LOCAL 0x08u // convert from UTC to local time first
#define FTT_CUSTOM 0x10u // the custom picture for both parts
#define FTT_SECONDS 0x20u // the time shows seconds

// Date and/or time of a file time, joined by one blank; "" for a time that cannot be
// converted. customFormat is a Windows picture ("dd.MM.yyyy"), used only with FTT_CUSTOM.
CString FormatFileTimeText(const FILETIME& fileTime, DWORD flags, LPCTSTR customFormat = nullptr);
// Local date and time, long or short date, without seconds.
CString FormatFileDateTime(const FILETIME& fileTime, BOOL longDate);

// "1,023 bytes", "2 KB": from 1024 bytes on (unless exact) whole kilobytes rounded half up;
// groups of three digits split by the locale's thousands separator.
CString FormatSizeText(ULONGLONG bytes, BOOL exact);
// "1.5K": kilobytes with one decimal.
CString FormatKilobytesText(ULONGLONG bytes);

namespace glimmora {
// Forgets both locale caches so the next call reads the locale again (tests only; must not
// race with the functions above).
void ResetDisplayTextCachesForTesting();
} // namespace glimmora
