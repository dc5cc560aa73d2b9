// changer/internal/schedule.h
//
// One event's schedule (ChangerSchedule): its kinds, when it is due, and its stream form. All
// times are UTC.
#pragma once

#include "platform/ole/ole.h"

#include <string>

namespace corvace {

enum ScheduleKind : ULONG {
    kScheduleNever = 0,
    kScheduleOnce = 1,
    kScheduleEveryMinutes = 2,
    kScheduleDaily = 3,
    kScheduleWeekly = 4,
    kScheduleMonthly = 5,
    kScheduleYearly = 6,
};

inline constexpr ULONG kSchedulePending = 0x1u;

struct ChangerSchedule {
    ULONG id = 0;
    ULONG pending = 0; // not persisted
    ULONG kind = kScheduleNever;
    ULONG minutes = 60;
    BYTE atStartup = 0;
    SYSTEMTIME reference {}; // the moment of creation unless set
    SYSTEMTIME lastFired {}; // all zero: never
    std::u16string description;
};

// A schedule whose reference is now (UTC).
ChangerSchedule NewSchedule(ULONG kind);

bool NeverFired(const SYSTEMTIME& lastFired);

// A schedule's UTC time as the local time people see and set, and back; a time that does not
// convert comes back as it was.
SYSTEMTIME ToLocal(const SYSTEMTIME& utc);
SYSTEMTIME ToUtc(const SYSTEMTIME& local);

// Whether s applies at now and, when it does, the seconds from now to its due moment (negative
// when overdue). A reference or last-fired time that is no valid date makes the schedule not
// applicable; an interval of 0 minutes counts as 1, so a damaged record can't fire without
// pause.
bool SecondsUntilDue(const ChangerSchedule& s, const SYSTEMTIME& now, LONGLONG& seconds);

// Kind 1 that has fired or whose reference lies before now.
bool ScheduleExpired(const ChangerSchedule& s, const SYSTEMTIME& now);

HRESULT ReadSchedule(IStream* stream, ChangerSchedule& s);
HRESULT WriteSchedule(IStream* stream, const ChangerSchedule& s);

} // namespace corvace
