// platform/win32/comctl/date_time.h
//
// The date-time picker ("SysDateTimePick32"): a date or a time shown in fields of a picture
// (the locale's short or long date or time format, or one set with DTM_SETFORMAT) that the
// keyboard edits one field at a time: Left and Right pick the field, Up and Down step it
// (wrapping, the day kept inside its month), digits type it. With DTS_SHOWNONE a check box
// says whether there is a value at all. Every change is told to the parent with
// DTN_DATETIMECHANGE. The drop-down calendar is not provided (the arrow is drawn only).
#pragma once

#include "platform/win32/comctl/common_controls.h"

#define DATETIMEPICK_CLASS "SysDateTimePick32"
#define DATETIMEPICK_CLASSA DATETIMEPICK_CLASS

#define DTS_SHORTDATEFORMAT 0x0000u
#define DTS_UPDOWN 0x0001u // an up-down control in place of the drop-down arrow
#define DTS_SHOWNONE 0x0002u // a check box: no value when cleared
#define DTS_LONGDATEFORMAT 0x0004u
#define DTS_TIMEFORMAT 0x0009u
#define DTS_SHORTDATECENTURYFORMAT 0x000Cu
#define DTS_APPCANPARSE 0x0010u
#define DTS_RIGHTALIGN 0x0020u

#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1
#define GDTR_MIN 0x0001u
#define GDTR_MAX 0x0002u

#define DTM_FIRST 0x1000u
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1) // lParam SYSTEMTIME*; GDT_VALID or GDT_NONE
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2) // wParam GDT_VALID / GDT_NONE, lParam SYSTEMTIME*
#define DTM_GETRANGE (DTM_FIRST + 3) // lParam SYSTEMTIME[2]; GDTR_* of the limits set
#define DTM_SETRANGE (DTM_FIRST + 4) // wParam GDTR_*, lParam SYSTEMTIME[2]
#define DTM_SETFORMAT (DTM_FIRST + 5) // lParam picture (null: the style's own)
#define DTM_GETMONTHCAL (DTM_FIRST + 8) // always null here
#define DTM_SETFORMATA DTM_SETFORMAT

#define DTN_FIRST2 (0u - 753u)
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6u)

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags; // GDT_VALID or GDT_NONE
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

#define DateTime_GetSystemtime(hdp, pst)                                                           \
    static_cast<DWORD>(SendMessage((hdp), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pst)))
#define DateTime_SetSystemtime(hdp, gd, pst)                                                       \
    static_cast<BOOL>(SendMessage(                                                                 \
        (hdp), DTM_SETSYSTEMTIME, static_cast<WPARAM>(gd), reinterpret_cast<LPARAM>(pst)))
#define DateTime_GetRange(hdp, rgst)                                                               \
    static_cast<DWORD>(SendMessage((hdp), DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(rgst)))
#define DateTime_SetRange(hdp, gd, rgst)                                                           \
    static_cast<BOOL>(                                                                             \
        SendMessage((hdp), DTM_SETRANGE, static_cast<WPARAM>(gd), reinterpret_cast<LPARAM>(rgst)))
#define DateTime_SetFormat(hdp, sz)                                                                \
    static_cast<BOOL>(SendMessage((hdp), DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(sz)))

namespace glimmora::comctl {
// Registers "SysDateTimePick32".
bool RegisterDateTimeClass();
} // namespace glimmora::comctl
