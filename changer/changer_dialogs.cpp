// changer/changer_dialogs.cpp
//
// The changer's dialog templates (in dialog units, the 8-point sans font) and the editing
// dialogs of the two event producers: the periodic event (202), which picks one of five
// repeating kinds, and a calendar event (203), a date with a time that may repeat yearly.
// The dialogs show local time and keep UTC; each edits a copy and hands it back on OK only.
#include "changer/internal/changer_dialogs.h"

#include "changer/internal/producers.h"
#include "changer/internal/stream_io.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdlib>
#include <iterator>

namespace corvace {

namespace {

// DS_SETFONT makes the point size and face name in the templates below count. WS_VISIBLE is not
// needed here, since a modal dialog box is shown by the call that runs it.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// DS_CONTROL lets the Tab key walk through the page's controls together with those of the window
// that holds it; the page has no frame or caption of its own.
constexpr DWORD kPage = WS_CHILD | DS_CONTROL | DS_SETFONT;
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPush = kTab | BS_PUSHBUTTON;
constexpr DWORD kDefault = kTab | BS_DEFPUSHBUTTON;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
// An auto radio button clears the others of its group when clicked. CheckedKind relies on that to
// find one checked button.
constexpr DWORD kRadio = kTab | BS_AUTORADIOBUTTON;
// There is no CBS_SORT, so entries stay in the order they are added. The dialogs use the list
// index as the value, and sorting would put "10" right after "1" in the days of the month.
constexpr DWORD kList = kTab | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kTime = kTab | DTS_TIMEFORMAT | DTS_UPDOWN;
// Shared id of the labels that no code looks up. A label that is enabled or disabled at run time
// needs an id of its own.
constexpr WORD kStatic = 0xFFFF;

// Takes the array by reference, so the length comes from its type and a template's item count
// follows when a row is added or removed. A plain pointer does not compile here.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    return static_cast<WORD>(N);
}

// ---- 202 Periodic Event ----------------------------------------------------------------------

const DLGITEMTEMPLATE kPeriodicItems[] = {
    { "Button", "&Never", IDC_PERIODIC_NEVER, kRadio | WS_GROUP, 0, 8, 8, 80, 10 },
    { "Button", "&Every", IDC_PERIODIC_EVERY, kRadio, 0, 8, 24, 40, 10 },
    { "Edit", "", IDC_PERIODIC_MINUTES, kEdit | ES_NUMBER, 0, 54, 22, 40, 12 },
    { "msctls_updown32", "", IDC_PERIODIC_MINUTES_SPIN,
        kVisible | UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 94, 22, 10, 12 },
    { "Static", "minutes", IDC_PERIODIC_MINUTES_LABEL, kVisible, 0, 108, 24, 40, 8 },
    { "Button", "Every &day at", IDC_PERIODIC_DAILY, kRadio, 0, 8, 42, 64, 10 },
    { "SysDateTimePick32", "", IDC_PERIODIC_DAILY_TIME, kTime, 0, 150, 40, 50, 13 },
    { "Button", "E&very", IDC_PERIODIC_WEEKLY, kRadio, 0, 8, 60, 40, 10 },
    { "ComboBox", "", IDC_PERIODIC_WEEKDAY, kList, 0, 54, 58, 76, 100 },
    { "Static", "&at", IDC_PERIODIC_WEEKLY_AT, kVisible, 0, 136, 60, 12, 8 },
    { "SysDateTimePick32", "", IDC_PERIODIC_WEEKLY_TIME, kTime, 0, 150, 58, 50, 13 },
    { "Button", "Eve&ry", IDC_PERIODIC_MONTHLY, kRadio, 0, 8, 78, 40, 10 },
    { "ComboBox", "", IDC_PERIODIC_DAY, kList, 0, 54, 76, 30, 100 },
    { "Static", "day of month", IDC_PERIODIC_DAY_LABEL, kVisible, 0, 88, 78, 46, 8 },
    { "Static", "a&t", IDC_PERIODIC_MONTHLY_AT, kVisible, 0, 136, 78, 12, 8 },
    { "SysDateTimePick32", "", IDC_PERIODIC_MONTHLY_TIME, kTime, 0, 150, 76, 50, 13 },
    { "Button", "At &startup", IDC_AT_STARTUP, kCheck | WS_GROUP, 0, 8, 98, 90, 10 },
    { "Static", "", IDC_PERIODIC_SUMMARY, kVisible | SS_SUNKEN, 0, 8, 114, 192, 12 },
    { "Button", "OK", IDOK, kDefault | WS_GROUP, 0, 96, 134, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 150, 134, 50, 14 },
};
// The order of the items matters. WS_GROUP on the first radio button and again on the startup box
// puts all five radio buttons in one group, whatever stands between them. UDS_AUTOBUDDY ties the
// arrows to the control just before them, so they must directly follow the minutes box. The width
// is the summary's 192 units plus a margin of 8 on both sides: 208.
const DLGTEMPLATE kPeriodic = { kDialog, 0, "Periodic Event", 8, "Sans", 0, 0, 208, 154,
    kPeriodicItems, Count(kPeriodicItems) };

// ---- 203 Calendar Event ----------------------------------------------------------------------

const DLGITEMTEMPLATE kCalendarItems[] = {
    { "Static", "&Date:", kStatic, kVisible, 0, 8, 10, 30, 8 },
    // Wide enough for the longest long date ("Wednesday, September 30, 2026").
    { "SysDateTimePick32", "", IDC_CALENDAR_DATE, kTab | DTS_LONGDATEFORMAT, 0, 40, 8, 132, 13 },
    { "Static", "&at", IDC_CALENDAR_AT, kVisible, 0, 178, 10, 12, 8 },
    { "SysDateTimePick32", "", IDC_CALENDAR_TIME, kTime, 0, 192, 8, 50, 13 },
    { "Button", "At &startup", IDC_AT_STARTUP, kCheck, 0, 8, 28, 90, 10 },
    { "Button", "&Repeat every year", IDC_CALENDAR_YEARLY, kCheck, 0, 104, 28, 110, 10 },
    { "Static", "Description:", kStatic, kVisible, 0, 8, 46, 60, 8 },
    { "Edit", "", IDC_CALENDAR_DESCRIPTION, kEdit, 0, 8, 56, 234, 12 },
    { "Button", "OK", IDOK, kDefault, 0, 138, 78, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 192, 78, 50, 14 },
};
// A label's access key moves the focus to the next control that can take it, so "&Date:" and "&at"
// must stay directly before their pickers. The description box ends at 8 + 234 = 242, which leaves
// a margin of 8 in the width of 250.
const DLGTEMPLATE kCalendar = { kDialog, 0, "Calendar Event", 8, "Sans", 0, 0, 250, 98,
    kCalendarItems, Count(kCalendarItems) };

// ---- 204 the settings page -------------------------------------------------------------------

const DLGITEMTEMPLATE kPageItems[] = {
    { "SysListView32", "", IDC_PAGE_EVENTS,
        kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0, 0, 300, 96 },
    { "Button", "&Add", IDC_PAGE_ADD, kPush, 0, 0, 100, 54, 14 },
    { "Button", "&Configure", IDC_PAGE_CONFIGURE, kPush | WS_DISABLED, 0, 58, 100, 54, 14 },
    { "Button", "&Delete", IDC_PAGE_DELETE, kPush | WS_DISABLED, 0, 116, 100, 54, 14 },
    { "Static", "Ac&tion:", kStatic, kVisible, 0, 0, 122, 34, 8 },
    { "ComboBox", "", IDC_PAGE_ACTION, kList | WS_DISABLED, 0, 36, 120, 204, 100 },
    { "Button", "C&onfigure", IDC_PAGE_ACTION_CONFIGURE, kPush | WS_DISABLED, 0, 246, 119, 54, 14 },
    { "Static", "Image:", IDC_PAGE_IMAGE_LABEL, kVisible | WS_DISABLED, 0, 0, 140, 34, 8 },
    { "Edit", "", IDC_PAGE_IMAGE, kEdit | ES_READONLY | WS_DISABLED, 0, 36, 138, 164, 12 },
    { "Button", "Set", IDC_PAGE_IMAGE_SET, kPush | WS_DISABLED, 0, 204, 137, 46, 14 },
    { "Button", "Find", IDC_PAGE_IMAGE_FIND, kPush | WS_DISABLED, 0, 254, 137, 46, 14 },
};
// Whatever needs a selected event starts disabled, so before a selection only the list and Add can
// be used. The items start at 0 and fill the width of 300, leaving margins to the window around
// the page.
const DLGTEMPLATE kPageTemplate
    = { kPage, 0, "Wallpaper Changer", 8, "Sans", 0, 0, 300, 152, kPageItems, Count(kPageItems) };

// Pairs a control id with its text. The texts are string literals, so a pointer handed out stays
// valid as long as the module is loaded.
struct PageHelpText {
    int control;
    const char* text;
};
// A page control without a row here has no help text: the lookup gives null for it, as for the
// "Image:" label.
const PageHelpText kPageHelpTexts[] = {
    { IDC_PAGE_EVENTS,
        "The events that change the wallpaper: when each comes (a period, a date, logging on "
        "...) and what it does. Select one to choose its action below." },
    { IDC_PAGE_ADD, "Adds an event: you choose the kind of event, then set it up." },
    { IDC_PAGE_CONFIGURE, "Sets up the selected event: its period, date or time." },
    { IDC_PAGE_DELETE, "Deletes the selected event, after a question." },
    { IDC_PAGE_ACTION,
        "What the selected event does to the wallpaper: show the next picture of the album, a "
        "picture at random, or a picture you name." },
    { IDC_PAGE_ACTION_CONFIGURE, "Sets up the chosen action, for actions that have settings." },
    { IDC_PAGE_IMAGE, "The picture the chosen action puts on the desktop." },
    { IDC_PAGE_IMAGE_SET,
        "Takes the picture selected in the window as the picture of the chosen action." },
    { IDC_PAGE_IMAGE_FIND, "Shows the action's picture in the window's list of pictures." },
};

// ---- 205 Select Event Producer ---------------------------------------------------------------

const DLGITEMTEMPLATE kProducerItems[] = {
    { "ComboBox", "", IDC_PRODUCER_LIST, kList, 0, 8, 8, 150, 80 },
    { "Button", "OK", IDOK, kDefault, 0, 54, 30, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 108, 30, 50, 14 },
};
// The list's height of 80 counts its dropped part, which is why it may reach to 8 + 80 = 88 in a
// dialog only 52 high and seem to cover the buttons.
const DLGTEMPLATE kProducer = { kDialog, 0, "Select Event Producer", 8, "Sans", 0, 0, 166, 52,
    kProducerItems, Count(kProducerItems) };

// Serves lookups by id from outside. The dialogs run in this file use their templates directly, so
// a change of id here does not affect them.
const glimmora::user::DialogResource kDialogs[] = {
    { IDD_CHANGER_PERIODIC, &kPeriodic },
    { IDD_CHANGER_CALENDAR, &kCalendar },
    { IDD_CHANGER_PAGE, &kPageTemplate },
    { IDD_CHANGER_PRODUCER, &kProducer },
};

// The position is the value: it matches wDayOfWeek of SYSTEMTIME, where Sunday is 0, and the list
// index is stored as it is. Another order would change the meaning of saved schedules.
const char* const kWeekdays[]
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

// ---- time in the dialogs: local on screen, UTC in the record ---------------------------------

// A reference that is no date (a damaged record) is shown as now, never as garbage.
SYSTEMTIME ShownReference(const SYSTEMTIME& reference)
{
    FILETIME ft {};
    // The conversion serves only as a test of the date, and its result is dropped. It fails for a
    // month of 0 or 13, for example, but ignores wDayOfWeek, so a weekday that does not fit the
    // date does no harm.
    if (SystemTimeToFileTime(&reference, &ft))
        return ToLocal(reference);
    // Local time, not UTC, since the caller puts the result straight into the pickers.
    SYSTEMTIME now {};
    GetLocalTime(&now);
    return now;
}

// A null format keeps the one from the template's style, as the long date needs. The whole date
// and time go in even when the picker shows only hours and minutes, so GetPicker gets a date back
// too, which the conversion to UTC needs.
void SetPicker(HWND dialog, int id, const SYSTEMTIME& local, const char* format)
{
    HWND picker = GetDlgItem(dialog, id);
    if (format)
        SendMessage(picker, DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(format));
    SYSTEMTIME value = local;
    SendMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
}

// Returns what the picker holds, in local time. The value starts zeroed, so a picker that does not
// answer yields zeros and not leftover memory.
SYSTEMTIME GetPicker(HWND dialog, int id)
{
    SYSTEMTIME value {};
    SendMessage(GetDlgItem(dialog, id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value));
    return value;
}

void Enable(HWND dialog, int id, BOOL on)
{
    EnableWindow(GetDlgItem(dialog, id), on);
}

// ---- the periodic dialog ------------------------------------------------------------------------

struct PeriodicState {
    // Stays as it was handed in until OK replaces it. The summary is worked out from it and the
    // controls without writing back.
    ChangerSchedule schedule; // the copy the dialog edits
};

// Runs parallel to kKindOfButton: the same index must name the button and its kind, so both change
// together.
constexpr int kKindButtons[] = { IDC_PERIODIC_NEVER, IDC_PERIODIC_EVERY, IDC_PERIODIC_DAILY,
    IDC_PERIODIC_WEEKLY, IDC_PERIODIC_MONTHLY };
constexpr ULONG kKindOfButton[]
    = { kScheduleNever, kScheduleEveryMinutes, kScheduleDaily, kScheduleWeekly, kScheduleMonthly };

// Turns the checked radio button into a schedule kind by its index in the two tables.
ULONG CheckedKind(HWND dialog)
{
    for (size_t i = 0; i < std::size(kKindButtons); ++i)
        if (IsDlgButtonChecked(dialog, kKindButtons[i]) == BST_CHECKED)
            return kKindOfButton[i];
    // Reached when no button is checked, as after opening a schedule whose kind is not in the
    // table. Confirming the dialog then stores the kind that never comes.
    return kScheduleNever;
}

// The minutes as typed; false for an empty or non-numeric text or one outside 1..7200.
bool ReadMinutes(HWND dialog, ULONG& minutes)
{
    char text[32] = {};
    GetDlgItemText(dialog, IDC_PERIODIC_MINUTES, text, sizeof text);
    char* end = nullptr;
    // The wide type matters: the range is tested before the value is narrowed. 4294967297 would
    // become 1 in 32 bits, but is refused here. A number too long even for this type comes back as
    // its maximum and fails the same test.
    const unsigned long long value = std::strtoull(text, &end, 10);
    // An end that did not move means no digits were read, as with an empty box; a character left
    // at the end refuses input such as "12x".
    if (end == text || *end != '\0' || value < 1 || value > kMaxPeriodicMinutes)
        return false;
    minutes = static_cast<ULONG>(value);
    return true;
}

// What the controls say now, on top of the copy; the minutes only when they read well.
ChangerSchedule ReadPeriodic(HWND dialog, const ChangerSchedule& base)
{
    // Starting from the base keeps what the dialog does not show, such as the description, and the
    // minutes of a schedule that is now of another kind.
    ChangerSchedule s = base;
    s.kind = CheckedKind(dialog);
    s.atStartup = IsDlgButtonChecked(dialog, IDC_AT_STARTUP) == BST_CHECKED ? 1 : 0;
    if (s.kind == kScheduleEveryMinutes) {
        ULONG minutes = 0;
        // Half-typed minutes leave the base's value, which is enough for the summary. PeriodicProc
        // checks the text itself before it stores anything.
        if (ReadMinutes(dialog, minutes))
            s.minutes = minutes;
    }
    // Zero means the kind has no time of day; the reference then stays as the base has it.
    int picker = 0;
    if (s.kind == kScheduleDaily)
        picker = IDC_PERIODIC_DAILY_TIME;
    else if (s.kind == kScheduleWeekly)
        picker = IDC_PERIODIC_WEEKLY_TIME;
    else if (s.kind == kScheduleMonthly)
        picker = IDC_PERIODIC_MONTHLY_TIME;
    if (picker) {
        SYSTEMTIME local = GetPicker(dialog, picker);
        // Seconds are cleared before and after the conversion, so the reference falls on a whole
        // minute whatever the conversion returns. With a local time two hours ahead of UTC,
        // 14:30:45 becomes 12:30:00.
        local.wSecond = 0;
        local.wMilliseconds = 0;
        s.reference = ToUtc(local);
        s.reference.wSecond = 0;
        s.reference.wMilliseconds = 0;
    }
    // The chosen day must be written after the time, because the conversion above replaces the
    // whole reference. It is stored as picked, without a shift to UTC, and InitPeriodic selects it
    // again the same way.
    if (s.kind == kScheduleWeekly) {
        const LRESULT day = SendDlgItemMessage(dialog, IDC_PERIODIC_WEEKDAY, CB_GETCURSEL, 0, 0);
        // With nothing selected the list answers -1; the weekday from the conversion then stays.
        if (day >= 0 && day < 7)
            s.reference.wDayOfWeek = static_cast<WORD>(day);
    }
    if (s.kind == kScheduleMonthly) {
        const LRESULT day = SendDlgItemMessage(dialog, IDC_PERIODIC_DAY, CB_GETCURSEL, 0, 0);
        // Index 0 is day 1 and index 30 is day 31.
        if (day >= 0 && day < 31)
            s.reference.wDay = static_cast<WORD>(day + 1);
    }
    return s;
}

// Brings the controls and the summary line in step with the current choice. It runs once at the
// end of InitPeriodic and again after each change the user makes; the base is only read.
void RenewPeriodic(HWND dialog, const ChangerSchedule& base)
{
    const ULONG kind = CheckedKind(dialog);
    const BOOL startup = IsDlgButtonChecked(dialog, IDC_AT_STARTUP) == BST_CHECKED;
    Enable(dialog, IDC_PERIODIC_MINUTES, kind == kScheduleEveryMinutes);
    Enable(dialog, IDC_PERIODIC_MINUTES_SPIN, kind == kScheduleEveryMinutes);
    Enable(dialog, IDC_PERIODIC_MINUTES_LABEL, kind == kScheduleEveryMinutes);
    // An event tied to startup has no use for a time of day, so the time is greyed while the
    // weekday or the day of the month remains open to choice.
    Enable(dialog, IDC_PERIODIC_DAILY_TIME, kind == kScheduleDaily && !startup);
    Enable(dialog, IDC_PERIODIC_WEEKDAY, kind == kScheduleWeekly);
    Enable(dialog, IDC_PERIODIC_WEEKLY_AT, kind == kScheduleWeekly && !startup);
    Enable(dialog, IDC_PERIODIC_WEEKLY_TIME, kind == kScheduleWeekly && !startup);
    Enable(dialog, IDC_PERIODIC_DAY, kind == kScheduleMonthly);
    Enable(dialog, IDC_PERIODIC_DAY_LABEL, kind == kScheduleMonthly);
    Enable(dialog, IDC_PERIODIC_MONTHLY_AT, kind == kScheduleMonthly && !startup);
    Enable(dialog, IDC_PERIODIC_MONTHLY_TIME, kind == kScheduleMonthly && !startup);
    // Disabling the box leaves its check mark, so a user who tries "Every" minutes and returns to
    // a daily schedule finds it as it was.
    Enable(dialog, IDC_AT_STARTUP, kind != kScheduleNever && kind != kScheduleEveryMinutes);
    // Shows the schedule as OK would store it, except that minutes which do not read well appear
    // as the base's number.
    const std::string summary = Utf8FromText(FormatScheduleText(ReadPeriodic(dialog, base)));
    SetDlgItemText(dialog, IDC_PERIODIC_SUMMARY, summary.c_str());
}

// Fills the dialog from the schedule. The lists must have their entries before a selection is set,
// and the renewal comes last because it reads all the controls.
void InitPeriodic(HWND dialog, const ChangerSchedule& s)
{
    for (size_t i = 0; i < std::size(kKindButtons); ++i)
        CheckDlgButton(dialog, kKindButtons[i], kKindOfButton[i] == s.kind ? BST_CHECKED : 0);
    for (const char* day : kWeekdays)
        SendDlgItemMessage(
            dialog, IDC_PERIODIC_WEEKDAY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(day));
    for (int day = 1; day <= 31; ++day) {
        const std::string text = std::to_string(day);
        SendDlgItemMessage(
            dialog, IDC_PERIODIC_DAY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    const SYSTEMTIME local = ShownReference(s.reference);
    // A schedule has a single reference, so all three pickers start with the same time. Later each
    // keeps its own, and only that of the checked kind is read.
    for (int id : { IDC_PERIODIC_DAILY_TIME, IDC_PERIODIC_WEEKLY_TIME, IDC_PERIODIC_MONTHLY_TIME })
        SetPicker(dialog, id, local, "HH:mm");
    // Bounds the arrows only; a typed number can still lie outside, which is why ReadMinutes tests
    // the range itself.
    SendDlgItemMessage(dialog, IDC_PERIODIC_MINUTES_SPIN, UDM_SETRANGE32, 1, kMaxPeriodicMinutes);
    // Setting the text raises EN_CHANGE, so the summary may be renewed here already, before the
    // rest is filled in. The final renewal corrects what that showed.
    SetDlgItemInt(dialog, IDC_PERIODIC_MINUTES, s.minutes, FALSE);
    // A damaged record may hold a day no list has: the list is then left without a choice.
    if (s.reference.wDayOfWeek < 7)
        SendDlgItemMessage(dialog, IDC_PERIODIC_WEEKDAY, CB_SETCURSEL, s.reference.wDayOfWeek, 0);
    // Day 1 is at index 0, hence the subtraction; the test before it keeps a day of 0 from
    // wrapping round.
    if (s.reference.wDay >= 1 && s.reference.wDay <= 31)
        SendDlgItemMessage(dialog, IDC_PERIODIC_DAY, CB_SETCURSEL, s.reference.wDay - 1u, 0);
    CheckDlgButton(dialog, IDC_AT_STARTUP, s.atStartup ? BST_CHECKED : 0);
    RenewPeriodic(dialog, s);
}

// Runs the periodic dialog on the PeriodicState passed in lParam. The window keeps only a pointer,
// so the state must outlive the dialog.
INT_PTR CALLBACK PeriodicProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored it, and some messages come earlier; the cases below test
    // for that.
    auto* state = reinterpret_cast<PeriodicState*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        // Stored before the controls are filled, because filling them already sends notifications
        // that look for the state.
        SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
        InitPeriodic(dialog, reinterpret_cast<PeriodicState*>(lParam)->schedule);
        return TRUE;
    case WM_NOTIFY:
        // A changed time affects the summary, so a picker's notice renews it just as a command
        // does.
        if (state && reinterpret_cast<NMHDR*>(lParam)->code == DTN_DATETIMECHANGE)
            RenewPeriodic(dialog, state->schedule);
        return FALSE;
    case WM_COMMAND: {
        if (!state)
            return FALSE;
        const WORD id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (id == IDOK) {
            ULONG minutes = 0;
            // The minutes are checked only when their kind is chosen; bad text in the greyed box
            // does not keep a daily schedule from being confirmed.
            if (CheckedKind(dialog) == kScheduleEveryMinutes && !ReadMinutes(dialog, minutes)) {
                // An interval of 0, of years, or of letters is refused here, not stored.
                MessageBox(dialog, "Enter a number of minutes from 1 to 7200.", kChangerCaption,
                    MB_OK | MB_ICONEXCLAMATION);
                SetFocus(GetDlgItem(dialog, IDC_PERIODIC_MINUTES));
                // Returns without ending the dialog, so the user can correct the number and
                // nothing entered is lost.
                return TRUE;
            }
            // The one place where the state is written; Cancel leaves it untouched.
            state->schedule = ReadPeriodic(dialog, state->schedule);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        // The buttons are tested as a range of ids: the radio buttons and the startup box must all
        // be numbered from IDC_PERIODIC_NEVER to IDC_AT_STARTUP, or a click would not renew the
        // dialog.
        if ((id == IDC_PERIODIC_MINUTES && code == EN_CHANGE)
            || ((id == IDC_PERIODIC_WEEKDAY || id == IDC_PERIODIC_DAY) && code == CBN_SELENDOK)
            || (code == BN_CLICKED && id >= IDC_PERIODIC_NEVER && id <= IDC_AT_STARTUP))
            RenewPeriodic(dialog, state->schedule);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// ---- the calendar dialog ------------------------------------------------------------------------

void RenewCalendar(HWND dialog)
{
    // Only the time is greyed for a startup event; its date still decides on which day it comes.
    const BOOL startup = IsDlgButtonChecked(dialog, IDC_AT_STARTUP) == BST_CHECKED;
    Enable(dialog, IDC_CALENDAR_AT, !startup);
    Enable(dialog, IDC_CALENDAR_TIME, !startup);
}

// Works directly on the ChangerSchedule passed in lParam, with no state around it. That is the
// private copy made by EditCalendarSchedule, and only OK writes to it.
INT_PTR CALLBACK CalendarProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = reinterpret_cast<ChangerSchedule*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
        s = reinterpret_cast<ChangerSchedule*>(lParam);
        const SYSTEMTIME local = ShownReference(s->reference);
        // Both pickers get the same moment, one showing its date and the other its time; OK joins
        // the two again.
        SetPicker(dialog, IDC_CALENDAR_DATE, local, nullptr);
        SetPicker(dialog, IDC_CALENDAR_TIME, local, "HH:mm");
        CheckDlgButton(dialog, IDC_AT_STARTUP, s->atStartup ? BST_CHECKED : 0);
        CheckDlgButton(dialog, IDC_CALENDAR_YEARLY, s->kind == kScheduleYearly ? BST_CHECKED : 0);
        // This limits what the user types; a text set by the program, as on the next line, is not
        // cut by it.
        SendDlgItemMessage(dialog, IDC_CALENDAR_DESCRIPTION, EM_LIMITTEXT, 254, 0);
        SetDlgItemText(dialog, IDC_CALENDAR_DESCRIPTION, Utf8FromText(s->description).c_str());
        RenewCalendar(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!s)
            return FALSE;
        const WORD id = LOWORD(wParam);
        if (id == IDOK) {
            s->atStartup = IsDlgButtonChecked(dialog, IDC_AT_STARTUP) == BST_CHECKED ? 1 : 0;
            // Yearly or once are the only kinds stored here, so a schedule that came in with
            // another kind leaves as one of these two.
            s->kind = IsDlgButtonChecked(dialog, IDC_CALENDAR_YEARLY) == BST_CHECKED
                ? kScheduleYearly
                : kScheduleOnce;
            SYSTEMTIME local = GetPicker(dialog, IDC_CALENDAR_DATE);
            const SYSTEMTIME time = GetPicker(dialog, IDC_CALENDAR_TIME);
            // Date and time are joined while both are still local, because the conversion can move
            // the date: 00:30 on September 30, two hours ahead of UTC, is 22:30 on September 29.
            local.wHour = time.wHour;
            local.wMinute = time.wMinute;
            local.wSecond = 0;
            local.wMilliseconds = 0;
            s->reference = ToUtc(local);
            char text[256] = {};
            // The count includes the terminating zero, so at most 254 units of text are copied.
            GetDlgItemText(dialog, IDC_CALENDAR_DESCRIPTION, text, 255);
            s->description = TextFromUtf8(text);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        if (id == IDC_AT_STARTUP && HIWORD(wParam) == BN_CLICKED)
            RenewCalendar(dialog);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// ---- the producer choice
// -------------------------------------------------------------------------

struct ProducerChoice {
    // Borrowed from the caller of ChooseEventProducer, which waits until the dialog has closed, so
    // the list outlives its use.
    const std::vector<std::string>* names;
    // Minus one means no choice, the same value a list without a selection gives.
    int chosen = -1;
};

// Fills the list in the order of the names, so the selected index is also the index into the
// caller's vector.
INT_PTR CALLBACK ProducerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* choice = reinterpret_cast<ProducerChoice*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
        choice = reinterpret_cast<ProducerChoice*>(lParam);
        for (const std::string& name : *choice->names)
            SendDlgItemMessage(
                dialog, IDC_PRODUCER_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // Preselects the first name, so OK at once gives 0. With no names nothing gets selected,
        // and OK yields -1.
        SendDlgItemMessage(dialog, IDC_PRODUCER_LIST, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && choice) {
        if (LOWORD(wParam) == IDOK) {
            choice->chosen = static_cast<int>(
                SendDlgItemMessage(dialog, IDC_PRODUCER_LIST, CB_GETCURSEL, 0, 0));
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

// Returns the template for a dialog id, or null for an id not in the table. The template is static
// data: the caller must not free it.
const DLGTEMPLATE* FindChangerDialog(UINT id)
{
    for (const auto& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    return nullptr;
}

// Null tells the caller that the control has no help text; a text returned is a literal and is not
// to be freed.
const char* ChangerPageHelpText(int controlId)
{
    for (const PageHelpText& row : kPageHelpTexts)
        if (row.control == controlId)
            return row.text;
    return nullptr;
}

// Changes s and returns TRUE only on OK.
BOOL EditPeriodicSchedule(HWND parent, ChangerSchedule& s)
{
    // The template names common control classes, which must be registered before the dialog can
    // create its controls.
    InitCommonControls();
    PeriodicState state { s };
    // Anything but IDOK counts as no change: Cancel, but also a dialog that could not be created.
    if (DialogBoxIndirectParam(
            nullptr, &kPeriodic, parent, &PeriodicProc, reinterpret_cast<LPARAM>(&state))
        != IDOK)
        return FALSE;
    s = state.schedule;
    return TRUE;
}

BOOL EditCalendarSchedule(HWND parent, ChangerSchedule& s)
{
    InitCommonControls();
    // CalendarProc writes its results here, so the caller's schedule is replaced as a whole or not
    // at all.
    ChangerSchedule copy = s;
    if (DialogBoxIndirectParam(
            nullptr, &kCalendar, parent, &CalendarProc, reinterpret_cast<LPARAM>(&copy))
        != IDOK)
        return FALSE;
    s = std::move(copy);
    return TRUE;
}

// Returns an index into names, or -1 when the dialog was cancelled or could not open. OK with an
// empty list gives -1 as well, so the caller has one value to test before using the index.
int ChooseEventProducer(HWND parent, const std::vector<std::string>& names)
{
    ProducerChoice choice { &names };
    if (DialogBoxIndirectParam(
            nullptr, &kProducer, parent, &ProducerProc, reinterpret_cast<LPARAM>(&choice))
        != IDOK)
        return -1;
    return choice.chosen;
}

} // namespace corvace
