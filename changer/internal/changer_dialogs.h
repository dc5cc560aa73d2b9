// changer/internal/changer_dialogs.h
//
// The changer's own dialogs: the periodic event (202), the calendar event (203), the settings
// page (204) and the choice of an event producer (205). Each editing dialog works on a copy
// of a schedule, given back only on OK.
#pragma once

#include "changer/internal/schedule.h"
#include "platform/win32/user/user.h"

#include <string>
#include <vector>

namespace corvace {

enum : UINT {
    IDD_CHANGER_PERIODIC = 202,
    IDD_CHANGER_CALENDAR = 203,
    IDD_CHANGER_PAGE = 204,
    IDD_CHANGER_PRODUCER = 205,
};

enum : WORD {
    // The periodic event.
    IDC_PERIODIC_NEVER = 205,
    IDC_PERIODIC_EVERY = 206,
    IDC_PERIODIC_DAILY = 207,
    IDC_PERIODIC_WEEKLY = 208,
    IDC_PERIODIC_MONTHLY = 209,
    IDC_PERIODIC_MINUTES = 210,
    IDC_PERIODIC_MINUTES_SPIN = 211,
    IDC_AT_STARTUP = 212,
    IDC_PERIODIC_DAILY_TIME = 214,
    IDC_PERIODIC_WEEKDAY = 217,
    IDC_PERIODIC_WEEKLY_TIME = 218,
    IDC_PERIODIC_DAY = 219,
    IDC_PERIODIC_MONTHLY_TIME = 220,
    IDC_PERIODIC_MINUTES_LABEL = 221,
    IDC_PERIODIC_WEEKLY_AT = 222,
    IDC_PERIODIC_MONTHLY_AT = 223,
    IDC_PERIODIC_DAY_LABEL = 224,
    IDC_PERIODIC_SUMMARY = 225,
    // The calendar event.
    IDC_CALENDAR_DATE = 228,
    IDC_CALENDAR_AT = 230,
    IDC_CALENDAR_TIME = 231,
    IDC_CALENDAR_YEARLY = 232,
    IDC_CALENDAR_DESCRIPTION = 233,
    // The page.
    IDC_PAGE_EVENTS = 234,
    IDC_PAGE_ADD = 235,
    IDC_PAGE_CONFIGURE = 236,
    IDC_PAGE_DELETE = 237,
    IDC_PRODUCER_LIST = 238,
    IDC_PAGE_ACTION = 239,
    IDC_PAGE_ACTION_CONFIGURE = 240,
    IDC_PAGE_IMAGE_LABEL = 241,
    IDC_PAGE_IMAGE = 242,
    IDC_PAGE_IMAGE_SET = 243,
    IDC_PAGE_IMAGE_FIND = 244,
};

// The longest interval the periodic event takes, in minutes (five days).
inline constexpr ULONG kMaxPeriodicMinutes = 7200;

// The template of one of the dialogs above, or null.
const DLGTEMPLATE* FindChangerDialog(UINT id);
// What a control of the settings page does, as Shift+F1 on it tells; null for another id.
const char* ChangerPageHelpText(int controlId);

// The changer's messages: the caption of its message boxes and the texts the dialogs show.
inline constexpr const char* kChangerCaption = "Glimmora Wallpaper Changer";

// Dialog 202 on a copy of s; TRUE on OK, with s holding what the user set.
BOOL EditPeriodicSchedule(HWND parent, ChangerSchedule& s);
// Dialog 203 on a copy of s; TRUE on OK.
BOOL EditCalendarSchedule(HWND parent, ChangerSchedule& s);
// Dialog 205 with the names; the index chosen, or -1 for Cancel or no choice.
int ChooseEventProducer(HWND parent, const std::vector<std::string>& names);

} // namespace corvace
