// changer/schedule.cpp
//
// When a schedule is due, and its stream form.
#include "changer/internal/schedule.h"

#include "changer/internal/stream_io.h"
#include "platform/win32/kernel/kernel.h"

namespace corvace {

namespace {

// Works out how many seconds remain until a schedule is due, and moves schedules to and from a
// stream. SecondsUntilDue turns its times into 100-nanosecond ticks for arithmetic and back into
// calendar fields for comparing dates. Times are compared as given, so the reference, the last
// firing and now must share one time base; ToLocal and ToUtc convert between bases. ReadSchedule
// and WriteSchedule depend on the same field order.
bool Ticks(const SYSTEMTIME& t, LONGLONG& ticks)
{
    FILETIME ft {};
    if (!SystemTimeToFileTime(&t, &ft))
        return false;
    // Signed, so that a later subtraction can go below zero instead of wrapping.
    ticks = static_cast<LONGLONG>(glimmora::FileTimeToTicks(ft));
    return true;
}

// Negative once later has passed: 1.9 seconds ahead gives 1, 0.9 seconds behind gives 0.
LONGLONG SecondsBetween(LONGLONG later, LONGLONG earlier)
{
    return (later - earlier) / 10000000; // truncated toward zero
}

// now with its day of week computed (a caller's record may not carry it).
bool Normalised(const SYSTEMTIME& t, SYSTEMTIME& out, LONGLONG& ticks)
{
    if (!Ticks(t, ticks))
        return false;
    // SystemTimeToFileTime ignores wDayOfWeek, and FileTimeToSystemTime fills it in, so the round
    // trip yields the right weekday.
    const FILETIME ft = glimmora::TicksToFileTime(static_cast<ULONGLONG>(ticks));
    return FileTimeToSystemTime(&ft, &out);
}

bool DateBefore(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    if (a.wYear != b.wYear)
        return a.wYear < b.wYear;
    if (a.wMonth != b.wMonth)
        return a.wMonth < b.wMonth;
    return a.wDay < b.wDay;
}

} // namespace

ChangerSchedule NewSchedule(ULONG kind)
{
    ChangerSchedule s;
    s.kind = kind;
    GetSystemTime(&s.reference);
    return s;
}

SYSTEMTIME ToLocal(const SYSTEMTIME& utc)
{
    FILETIME ft {};
    FILETIME local {};
    // Starts as a copy of the input, which is what the caller gets back if a conversion fails.
    SYSTEMTIME out = utc;
    if (SystemTimeToFileTime(&utc, &ft) && FileTimeToLocalFileTime(&ft, &local))
        FileTimeToSystemTime(&local, &out);
    return out;
}

SYSTEMTIME ToUtc(const SYSTEMTIME& local)
{
    FILETIME ft {};
    FILETIME utc {};
    SYSTEMTIME out = local;
    if (SystemTimeToFileTime(&local, &ft) && LocalFileTimeToFileTime(&ft, &utc))
        FileTimeToSystemTime(&utc, &out);
    return out;
}

bool NeverFired(const SYSTEMTIME& lastFired)
{
    // Month 0 and day 0 do not exist in a real date, so an all-zero date can serve as the mark.
    return lastFired.wYear == 0 && lastFired.wMonth == 0 && lastFired.wDay == 0;
}

// False means no due time applies at this moment, and seconds then stays at 3600. On true, zero or
// less means due now or overdue.
bool SecondsUntilDue(const ChangerSchedule& s, const SYSTEMTIME& nowIn, LONGLONG& seconds)
{
    seconds = 3600;
    SYSTEMTIME now {};
    LONGLONG nowTicks = 0;
    if (!Normalised(nowIn, now, nowTicks))
        return false;
    const bool never = NeverFired(s.lastFired);
    SYSTEMTIME last {};
    LONGLONG lastTicks = 0;
    // The never-fired mark must be tested first: its zero month would fail the conversion and end
    // the whole call.
    if (!never && !Normalised(s.lastFired, last, lastTicks))
        return false;
    SYSTEMTIME ref {};
    LONGLONG refTicks = 0;
    const bool refValid = Normalised(s.reference, ref, refTicks);

    switch (s.kind) {
    case kScheduleOnce:
        if (!never || !refValid)
            return false;
        seconds = SecondsBetween(refTicks, nowTicks);
        return true;
    case kScheduleEveryMinutes: {
        if (never) {
            seconds = 0;
            return true;
        }
        const LONGLONG minutes = s.minutes == 0 ? 1 : s.minutes;
        // 64-bit arithmetic holds even the largest 32-bit count of minutes. With 15 minutes and a
        // last firing 10 minutes ago, the result is 300.
        seconds = SecondsBetween(lastTicks + minutes * 60 * 10000000, nowTicks);
        return true;
    }
    case kScheduleDaily:
    case kScheduleWeekly:
    case kScheduleMonthly:
    case kScheduleYearly: {
        if (!refValid)
            return false;
        if (s.kind == kScheduleYearly) {
            // Once per calendar year: a firing in December does not hold back one in January.
            if (!never && last.wYear >= now.wYear)
                return false;
            if (ref.wMonth != now.wMonth || ref.wDay != now.wDay)
                return false;
        } else {
            // Compares dates without the time, so a firing at any hour rules out the rest of that
            // day.
            if (!never && !DateBefore(last, now))
                return false;
            if (s.kind == kScheduleWeekly && ref.wDayOfWeek != now.wDayOfWeek)
                return false;
            if (s.kind == kScheduleMonthly && ref.wDay != now.wDay)
                return false;
        }
        // The calendar checks above still apply; only the time of day is ignored.
        if (s.atStartup) {
            seconds = 0;
            return true;
        }
        // Today's date with the reference's hour and minute. For a reference of 08:30:45, now at
        // 08:29:30 gives 30 and now at 08:31:00 gives -60.
        SYSTEMTIME due = now;
        due.wHour = ref.wHour;
        due.wMinute = ref.wMinute;
        due.wSecond = 0;
        due.wMilliseconds = 0;
        LONGLONG dueTicks = 0;
        if (!Ticks(due, dueTicks))
            return false;
        seconds = SecondsBetween(dueTicks, nowTicks);
        return true;
    }
    default:
        return false;
    }
}

// Only a one-time schedule can expire: by having fired, or by its moment passing unfired. A time
// that cannot be converted counts as not expired.
bool ScheduleExpired(const ChangerSchedule& s, const SYSTEMTIME& now)
{
    if (s.kind != kScheduleOnce)
        return false;
    if (!NeverFired(s.lastFired))
        return true;
    LONGLONG refTicks = 0;
    LONGLONG nowTicks = 0;
    return Ticks(s.reference, refTicks) && Ticks(now, nowTicks) && refTicks < nowTicks;
}

HRESULT ReadSchedule(IStream* stream, ChangerSchedule& s)
{
    // Filled aside and moved into s at the end, so a stream that breaks off leaves the caller's
    // schedule untouched.
    ChangerSchedule read;
    ULONG version = 0;
    HRESULT hr = ReadDword(stream, version);
    if (SUCCEEDED(hr))
        hr = ReadDword(stream, read.id);
    if (SUCCEEDED(hr))
        hr = ReadDword(stream, read.kind);
    if (SUCCEEDED(hr))
        hr = ReadDword(stream, read.minutes);
    if (SUCCEEDED(hr))
        hr = ReadBytes(stream, &read.atStartup, 1);
    if (SUCCEEDED(hr))
        hr = ReadSystemTime(stream, read.reference);
    if (SUCCEEDED(hr))
        hr = ReadSystemTime(stream, read.lastFired);
    std::optional<std::u16string> description;
    if (SUCCEEDED(hr))
        hr = ReadText(stream, description);
    if (FAILED(hr))
        return hr;
    // A description absent from the stream becomes empty text.
    read.description = description.value_or(std::u16string());
    s = std::move(read);
    return S_OK;
}

HRESULT WriteSchedule(IStream* stream, const ChangerSchedule& s)
{
    // The first failure skips the remaining writes and is returned, but what was already written
    // stays in the stream.
    HRESULT hr = WriteDword(stream, kStreamVersion);
    if (SUCCEEDED(hr))
        hr = WriteDword(stream, s.id);
    if (SUCCEEDED(hr))
        hr = WriteDword(stream, s.kind);
    if (SUCCEEDED(hr))
        hr = WriteDword(stream, s.minutes);
    if (SUCCEEDED(hr))
        hr = WriteBytes(stream, &s.atStartup, 1);
    if (SUCCEEDED(hr))
        hr = WriteSystemTime(stream, s.reference);
    if (SUCCEEDED(hr))
        hr = WriteSystemTime(stream, s.lastFired);
    if (SUCCEEDED(hr))
        hr = WriteText(stream, s.description, true);
    return hr;
}

} // namespace corvace
