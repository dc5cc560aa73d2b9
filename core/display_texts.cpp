// core/display_texts.cpp
//
// File times and sizes for display. Two caches of locale strings, each filled once under
// its own lock and only read afterwards:
//   date cache   long date, short date and time pictures (at most 63 characters each)
//   size cache   the thousands separator (at most 7 characters)
// An item the locale cannot give stays empty, and the locale's own default is used instead.
#include "core/display_texts.h"

#include "platform/win32/kernel/kernel.h"

#include <mutex>

namespace {

struct DateCache {
    std::mutex lock; // guards everything below until filled is set
    bool filled = false;
    char long_date[64] = {};
    char short_date[64] = {};
    char time[64] = {};
};

struct SizeCache {
    std::mutex lock; // guards everything below until filled is set
    bool filled = false;
    char thousand[8] = {};
};

DateCache g_date_cache;
SizeCache g_size_cache;

void ReadLocaleItem(LCTYPE item, char* buffer, int size)
{
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, item, buffer, size) <= 0)
        buffer[0] = '\0';
}

const DateCache& Dates()
{
    std::lock_guard guard(g_date_cache.lock);
    if (!g_date_cache.filled) {
        ReadLocaleItem(LOCALE_SLONGDATE, g_date_cache.long_date, sizeof g_date_cache.long_date);
        ReadLocaleItem(LOCALE_SSHORTDATE, g_date_cache.short_date, sizeof g_date_cache.short_date);
        ReadLocaleItem(LOCALE_STIMEFORMAT, g_date_cache.time, sizeof g_date_cache.time);
        g_date_cache.filled = true;
    }
    return g_date_cache;
}

const char* ThousandSeparator()
{
    std::lock_guard guard(g_size_cache.lock);
    if (!g_size_cache.filled) {
        ReadLocaleItem(LOCALE_STHOUSAND, g_size_cache.thousand, sizeof g_size_cache.thousand);
        g_size_cache.filled = true;
    }
    return g_size_cache.thousand;
}

// Null for an empty picture, so the locale's own default is used.
const char* PictureOrNull(const char* picture)
{
    return picture && *picture ? picture : nullptr;
}

CString FormatNumber(ULONGLONG n)
{
    CString digits;
    digits.Format("%llu", static_cast<unsigned long long>(n));
    const char* separator = ThousandSeparator();
    if (!*separator || digits.GetLength() < 4)
        return digits;
    CString out;
    int len = digits.GetLength();
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace

CString FormatFileTimeText(const FILETIME& fileTime, DWORD flags, LPCTSTR customFormat)
{
    FILETIME ft = fileTime;
    if ((flags & FTT_LOCAL) && !FileTimeToLocalFileTime(&fileTime, &ft))
        return CString();
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&ft, &st))
        return CString();

    const DateCache& cache = Dates();
    bool custom = (flags & FTT_CUSTOM) && customFormat && *customFormat;
    CString text;
    char buffer[256];
    if (flags & FTT_DATE) {
        const char* picture = custom
            ? customFormat
            : PictureOrNull((flags & FTT_LONGDATE) ? cache.long_date : cache.short_date);
        DWORD kind = picture ? 0 : ((flags & FTT_LONGDATE) ? DATE_LONGDATE : DATE_SHORTDATE);
        if (GetDateFormat(LOCALE_USER_DEFAULT, kind, &st, picture, buffer, sizeof buffer) > 0)
            text = buffer;
    }
    if (flags & FTT_TIME) {
        const char* picture = custom ? customFormat : PictureOrNull(cache.time);
        DWORD time_flags = (flags & FTT_SECONDS) ? 0 : TIME_NOSECONDS;
        if (GetTimeFormat(LOCALE_USER_DEFAULT, time_flags, &st, picture, buffer, sizeof buffer)
            > 0) {
            if (!text.IsEmpty())
                text += ' ';
            text += buffer;
        }
    }
    return text;
}

CString FormatFileDateTime(const FILETIME& fileTime, BOOL longDate)
{
    return FormatFileTimeText(fileTime,
        longDate ? (FTT_DATE | FTT_TIME | FTT_LONGDATE | FTT_LOCAL)
                 : (FTT_DATE | FTT_TIME | FTT_LOCAL));
}

CString FormatSizeText(ULONGLONG bytes, BOOL exact)
{
    if (bytes >= 1024 && !exact) {
        ULONGLONG kilobytes = bytes / 1024 + (bytes % 1024 >= 512 ? 1 : 0);
        return FormatNumber(kilobytes) + " KB";
    }
    return FormatNumber(bytes) + " bytes";
}

CString FormatKilobytesText(ULONGLONG bytes)
{
    CString text;
    text.Format("%.1fK", static_cast<double>(bytes) / 1024.0);
    return text;
}

namespace glimmora {

void ResetDisplayTextCachesForTesting()
{
    {
        std::lock_guard guard(g_date_cache.lock);
        g_date_cache.filled = false;
    }
    std::lock_guard guard(g_size_cache.lock);
    g_size_cache.filled = false;
}

} // namespace glimmora
