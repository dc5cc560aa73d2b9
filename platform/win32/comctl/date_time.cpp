// platform/win32/comctl/date_time.cpp
//
// The date-time picker: the picture parsed into fields and literal text, the fields stepped
// and typed, the value kept inside its range, painted flat.
#include "platform/win32/comctl/date_time.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace glimmora::comctl {
namespace {

// Turns a format picture into segments and lets the keyboard and mouse edit a date or time one
// segment at a time. ParsePicture splits the picture into literals and fields, and the control
// keeps that list beside a single SYSTEMTIME, from which each field's text is made afresh. Keys,
// digits and clicks build a changed copy of that time and hand it to Change, which checks it,
// stores it, refreshes the text and tells the parent. Painting records where each segment lies,
// and clicks rely on those rectangles. The selected field is an index into the segment list, so
// replacing the list must be followed by SelectFirst.
enum class Kind { Literal, Day, Weekday, Month, Year, Hour12, Hour24, Minute, Second, AmPm };

// One run of the picture. A literal carries its text and a count of 0; a field carries its letter
// count, which picks the form shown. The rectangle stays empty until the first paint, so a click
// before then matches no segment.
struct Segment {
    Kind kind = Kind::Literal;
    int count = 0; // letters of the picture
    std::string text; // a literal's text
    RECT rect {}; // where it was drawn
};

constexpr int kButton = 16; // the arrow or up-down at the right
constexpr int kCheck = 18; // the check box at the left (DTS_SHOWNONE)

bool Leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysIn(int y, int m)
{
    // The added 12 keeps the index inside the table even for month 0, which would read the entry
    // for December.
    static const int days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && Leap(y) ? 29 : days[(m - 1 + 12) % 12];
}
// Gives 0 for Sunday to 6 for Saturday. January and February count as months of the year before,
// so a leap day falls at the end of the counted year. For 1 March 2024: 2024 + 506 - 20 + 5 + 2 +
// 1 = 2518, and 2518 % 7 = 5, a Friday.
WORD DayOfWeek(int y, int m, int d)
{
    static const int t[12] = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 };
    if (m < 3)
        y -= 1;
    return static_cast<WORD>((y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7);
}
// The month is tested before the day because DaysIn needs a real month. wDayOfWeek is not tested;
// SetTime and Change work it out from the date instead.
bool ValidTime(const SYSTEMTIME& st)
{
    return st.wYear >= 1601 && st.wYear <= 9999 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1
        && st.wDay <= DaysIn(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60
        && st.wSecond < 60 && st.wMilliseconds < 1000;
}
// A key that compares times from the year down to the second. Milliseconds and the weekday are
// left out, so two times that differ only there count as equal.
auto Order(const SYSTEMTIME& st)
{
    return std::make_tuple(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// Repeated letters form one field and everything else becomes literal text. "ddd, MMM d" gives a
// weekday of 3 letters, the literal ", ", a month of 3, the literal " " and a day of 1. Letters
// are case sensitive: M is the month and m the minute, H the 24-hour clock and h the 12-hour one.
std::vector<Segment> ParsePicture(const std::string& picture)
{
    std::vector<Segment> out;
    auto literal = [&](const std::string& s) {
        if (s.empty())
            return;
        // Neighbouring literals are joined, so quoted text next to punctuation makes one segment.
        if (out.empty() || out.back().kind != Kind::Literal)
            out.push_back(Segment {});
        out.back().text += s;
    };
    for (size_t i = 0; i < picture.size();) {
        char c = picture[i];
        // Quoted text is taken as it stands, so letters such as d or m inside it are not fields.
        // Within the quotes a doubled quote stands for one quote character.
        if (c == '\'') {
            size_t j = i + 1;
            std::string text;
            while (j < picture.size()) {
                if (picture[j] == '\'') {
                    if (j + 1 < picture.size() && picture[j + 1] == '\'') {
                        text += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += picture[j++];
            }
            literal(text);
            // Steps over the closing quote. When the quote is never closed, j is at the end of the
            // picture and this puts i past it, which ends the loop.
            i = j + 1;
            continue;
        }
        size_t j = i;
        while (j < picture.size() && picture[j] == c)
            ++j;
        int count = static_cast<int>(j - i);
        Segment s;
        s.count = count;
        switch (c) {
        case 'd':
            s.kind = count >= 3 ? Kind::Weekday : Kind::Day;
            break;
        case 'M':
            s.kind = Kind::Month;
            break;
        case 'y':
            s.kind = Kind::Year;
            break;
        case 'h':
            s.kind = Kind::Hour12;
            break;
        case 'H':
            s.kind = Kind::Hour24;
            break;
        case 'm':
            s.kind = Kind::Minute;
            break;
        case 's':
            s.kind = Kind::Second;
            break;
        case 't':
            s.kind = Kind::AmPm;
            break;
        case 'g':
            i = j; // the era is not shown
            continue;
        default:
            literal(picture.substr(i, count));
            i = j;
            continue;
        }
        out.push_back(s);
        i = j;
    }
    return out;
}

// The weekday follows from the date, so it is shown but can't be selected or typed.
bool Editable(Kind k)
{
    return k != Kind::Literal && k != Kind::Weekday;
}

class DateTimePicker final : public Control {
public:
    explicit DateTimePicker(HWND hwnd)
        : Control(hwnd)
    {
        // The picker starts at the current local time, so m_time is a valid time before any
        // message arrives. GetLocalTime fills in milliseconds, which no field shows, so they are
        // cleared.
        GetLocalTime(&m_time);
        m_time.wMilliseconds = 0;
    }

    void OnFontChanged(WPARAM, LPARAM) override { Refresh(); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            m_segments = ParsePicture(StylePicture());
            m_none = false;
            SelectFirst();
            Refresh();
            return 0;
        case DTM_GETSYSTEMTIME:
            if (!lParam)
                return GDT_ERROR;
            // With no value set the caller's structure is left untouched; only the return value
            // tells.
            if (m_none)
                return GDT_NONE;
            *reinterpret_cast<SYSTEMTIME*>(lParam) = m_time;
            return GDT_VALID;
        case DTM_SETSYSTEMTIME:
            return SetTime(static_cast<int>(wParam), reinterpret_cast<const SYSTEMTIME*>(lParam));
        case DTM_GETRANGE: {
            auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (!out)
                return 0;
            // A limit that is not set is returned as all zeros, since m_min or m_max may still
            // hold one from an earlier call.
            out[0] = (m_rangeFlags & GDTR_MIN) ? m_min : SYSTEMTIME {};
            out[1] = (m_rangeFlags & GDTR_MAX) ? m_max : SYSTEMTIME {};
            return m_rangeFlags;
        }
        case DTM_SETRANGE: {
            auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
            // Flags of 0 remove both limits, and lParam may then be null.
            const UINT flags = static_cast<UINT>(wParam) & (GDTR_MIN | GDTR_MAX);
            if (flags && !in)
                return FALSE;
            // Everything is checked before anything is stored, so a refused call leaves the old
            // range whole. Equal limits are accepted.
            if (((flags & GDTR_MIN) && !ValidTime(in[0]))
                || ((flags & GDTR_MAX) && !ValidTime(in[1]))
                || ((flags == (GDTR_MIN | GDTR_MAX)) && Order(in[1]) < Order(in[0])))
                return FALSE;
            m_rangeFlags = flags;
            if (flags & GDTR_MIN)
                m_min = in[0];
            if (flags & GDTR_MAX)
                m_max = in[1];
            // A value now outside the range is moved to the limit it passed. The parent gets no
            // DTN_DATETIMECHANGE for this, as the change comes from the program and not from the
            // person.
            SYSTEMTIME held = Held(m_time);
            if (Order(held) != Order(m_time)) {
                m_time = held;
                Refresh();
            }
            return TRUE;
        }
        case DTM_SETFORMAT: {
            auto* picture = reinterpret_cast<LPCSTR>(lParam);
            // The picture is copied, so the caller's buffer need not outlive the message. Null and
            // an empty string both bring back the style's own picture.
            m_picture = picture ? picture : "";
            m_segments = ParsePicture(m_picture.empty() ? StylePicture() : m_picture);
            SelectFirst();
            Refresh();
            return TRUE;
        }
        case DTM_GETMONTHCAL:
            return 0;
        case WM_GETDLGCODE:
            // Inside a dialog the arrow keys would otherwise move the focus to another control.
            // Tab is not asked for, so it still leaves the picker.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // A half-typed number must not be continued after the focus has been away. The repaint
            // is needed because the selected field is highlighted only while the control has the
            // focus.
            m_typed.clear();
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(m_hwnd);
            // The casts to short keep the sign of the coordinates, which can be negative while the
            // mouse is captured.
            Click(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_KEYDOWN:
            Key(static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            Char(static_cast<char>(wParam));
            return 0;
        case WM_ENABLE:
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return 0;
        default:
            return DefaultMessage(msg, wParam, lParam);
        }
    }

private:
    std::string StylePicture() const
    {
        // The mask leaves out DTS_SHOWNONE, so a check box does not alter which format is picked.
        // DTS_TIMEFORMAT contains the DTS_UPDOWN bit, so a picker with the time format also has
        // the up-down arrows.
        const DWORD s = style() & 0x000Du;
        LCTYPE type = LOCALE_SSHORTDATE;
        if (s == DTS_TIMEFORMAT)
            type = LOCALE_STIMEFORMAT;
        else if (s == DTS_LONGDATEFORMAT)
            type = LOCALE_SLONGDATE;
        char picture[80] {};
        if (!GetLocaleInfo(LOCALE_USER_DEFAULT, type, picture, sizeof picture))
            return s == DTS_TIMEFORMAT ? "HH:mm:ss" : "yyyy-MM-dd";
        std::string p = picture;
        // Widens a two-digit year: "M/d/yy" becomes "M/d/yyyy". A picture that already has four is
        // left as it is.
        if (s == DTS_SHORTDATECENTURYFORMAT && p.find("yyyy") == std::string::npos) {
            size_t y = p.find("yy");
            if (y != std::string::npos)
                p.replace(y, 2, "yyyy");
        }
        return p;
    }

    // Sets the value for the program, without a notice to the parent. Having no value is accepted
    // only with DTS_SHOWNONE, and m_time is then kept so that ticking the box brings it back. A
    // time outside the range is refused, not moved to a limit.
    BOOL SetTime(int flag, const SYSTEMTIME* st)
    {
        if (flag == GDT_NONE) {
            if (!(style() & DTS_SHOWNONE))
                return FALSE;
            m_none = true;
            Refresh();
            return TRUE;
        }
        if (flag != GDT_VALID || !st || !ValidTime(*st) || Order(Held(*st)) != Order(*st))
            return FALSE;
        m_time = *st;
        // The caller's weekday is not relied on; it is worked out from the date.
        m_time.wDayOfWeek = DayOfWeek(m_time.wYear, m_time.wMonth, m_time.wDay);
        m_none = false;
        Refresh();
        return TRUE;
    }

    // The time held inside the range.
    SYSTEMTIME Held(const SYSTEMTIME& st) const
    {
        if ((m_rangeFlags & GDTR_MIN) && Order(st) < Order(m_min))
            return m_min;
        if ((m_rangeFlags & GDTR_MAX) && Order(m_max) < Order(st))
            return m_max;
        return st;
    }

    // The text of one segment, made from m_time even when there is no value; painting then shows
    // it in grey. One letter gives a plain number and two pad it with a zero, so month 3 is "3" or
    // "03".
    std::string Field(const Segment& s) const
    {
        char buf[64] {};
        const SYSTEMTIME& t = m_time;
        switch (s.kind) {
        case Kind::Literal:
            return s.text;
        case Kind::Day:
            std::snprintf(buf, sizeof buf, s.count >= 2 ? "%02u" : "%u", t.wDay);
            return buf;
        case Kind::Weekday:
        case Kind::Month:
            if (s.kind == Kind::Month && s.count <= 2) {
                std::snprintf(buf, sizeof buf, s.count >= 2 ? "%02u" : "%u", t.wMonth);
                return buf;
            } else {
                // Names of months and weekdays come from the locale. More than four letters ask
                // for nothing beyond the full name, so the run is cut to four.
                std::string picture(
                    static_cast<size_t>(std::min(s.count, 4)), s.kind == Kind::Month ? 'M' : 'd');
                GetDateFormat(LOCALE_USER_DEFAULT, 0, &t, picture.c_str(), buf, sizeof buf);
                return buf;
            }
        case Kind::Year:
            // For 2005 one letter gives "5", two give "05", and three or more give "2005".
            if (s.count <= 2)
                std::snprintf(buf, sizeof buf, s.count == 2 ? "%02u" : "%u", t.wYear % 100);
            else
                std::snprintf(buf, sizeof buf, "%04u", t.wYear);
            return buf;
        case Kind::Hour12:
            // Hours 0 and 12 both read as 12 on this clock, and 13 reads as 1.
            std::snprintf(buf, sizeof buf, s.count >= 2 ? "%02u" : "%u",
                t.wHour % 12 == 0 ? 12u : t.wHour % 12u);
            return buf;
        case Kind::Hour24:
            std::snprintf(buf, sizeof buf, s.count >= 2 ? "%02u" : "%u", t.wHour);
            return buf;
        case Kind::Minute:
            std::snprintf(buf, sizeof buf, s.count >= 2 ? "%02u" : "%u", t.wMinute);
            return buf;
        case Kind::Second:
            std::snprintf(buf, sizeof buf, s.count >= 2 ? "%02u" : "%u", t.wSecond);
            return buf;
        case Kind::AmPm:
            GetTimeFormat(LOCALE_USER_DEFAULT, 0, &t, s.count >= 2 ? "tt" : "t", buf, sizeof buf);
            return buf;
        }
        return {};
    }

    std::string Text() const
    {
        std::string text;
        for (const Segment& s : m_segments)
            text += Field(s);
        return text;
    }

    // The stored window text follows what is shown, so it reads as a person sees it.
    void Refresh()
    {
        std::string text = Text();
        // DefWindowProc is called directly, so the text is stored without passing through this
        // control's own message handling.
        DefWindowProc(m_hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        InvalidateRect(m_hwnd, nullptr, TRUE);
    }

    // Picks the first editable segment, or -1 when the picture has none; Step and Digit do nothing
    // at -1. It does not repaint, so callers do that themselves.
    void SelectFirst()
    {
        m_field = -1;
        for (size_t i = 0; i < m_segments.size() && m_field < 0; ++i)
            if (Editable(m_segments[i].kind))
                m_field = static_cast<int>(i);
        m_typed.clear();
    }

    // Goes to the next editable segment in the given direction, passing over literals and the
    // weekday. It stops at the ends without wrapping: at the last field the selection stays. The
    // typed digits are dropped either way, so the next digit starts a new number.
    void MoveField(int direction)
    {
        const int n = static_cast<int>(m_segments.size());
        for (int i = m_field + direction; i >= 0 && i < n; i += direction)
            if (Editable(m_segments[static_cast<size_t>(i)].kind)) {
                m_field = i;
                break;
            }
        m_typed.clear();
        InvalidateRect(m_hwnd, nullptr, TRUE);
    }

    // Puts a new value in place when it is a valid time inside the range; tells the parent.
    void Change(SYSTEMTIME next)
    {
        // Changing the month or year can leave a day that does not exist. 31 January stepped to
        // February becomes the 29th in 2024 and the 28th in 2023, where ValidTime would otherwise
        // refuse the step.
        next.wDay = static_cast<WORD>(std::min<int>(next.wDay, DaysIn(next.wYear, next.wMonth)));
        if (!ValidTime(next) || Order(Held(next)) != Order(next))
            return;
        next.wDayOfWeek = DayOfWeek(next.wYear, next.wMonth, next.wDay);
        if (Order(next) == Order(m_time) && !m_none)
            return;
        m_time = next;
        m_none = false;
        // The new value is stored and shown before the notice goes out, so a parent that asks for
        // the time while handling it gets the new one.
        Refresh();
        NotifyChange();
    }

    void NotifyChange()
    {
        NMDATETIMECHANGE change {};
        // The structure carries the kept time even when the flag says there is no value.
        change.dwFlags = m_none ? GDT_NONE : GDT_VALID;
        change.st = m_time;
        Notify(change.nmhdr, DTN_DATETIMECHANGE);
    }

    // Goes to the opposite end however far v overshoots, which is exact for the steps of one used
    // here: with 1 to 31, 32 gives 1 and 0 gives 31.
    static int Wrap(int v, int lo, int hi) { return v < lo ? hi : (v > hi ? lo : v); }

    // Steps the selected field alone, with nothing carried to its neighbours: minute 59 goes to 0
    // and the hour stays. The year stops at its limits instead of wrapping. A step that leaves the
    // set range is dropped by Change, so the field keeps its value.
    void Step(int delta)
    {
        if (m_field < 0 || m_none)
            return;
        SYSTEMTIME t = m_time;
        switch (m_segments[static_cast<size_t>(m_field)].kind) {
        case Kind::Day:
            t.wDay = static_cast<WORD>(Wrap(t.wDay + delta, 1, DaysIn(t.wYear, t.wMonth)));
            break;
        case Kind::Month:
            t.wMonth = static_cast<WORD>(Wrap(t.wMonth + delta, 1, 12));
            break;
        case Kind::Year:
            t.wYear = static_cast<WORD>(std::clamp(t.wYear + delta, 1601, 9999));
            break;
        case Kind::Hour12:
        case Kind::Hour24:
            // The 12-hour field also runs over the whole day, so going up from 11 in the morning
            // reaches noon and turns the AM/PM mark.
            t.wHour = static_cast<WORD>(Wrap(t.wHour + delta, 0, 23));
            break;
        case Kind::Minute:
            t.wMinute = static_cast<WORD>(Wrap(t.wMinute + delta, 0, 59));
            break;
        case Kind::Second:
            t.wSecond = static_cast<WORD>(Wrap(t.wSecond + delta, 0, 59));
            break;
        case Kind::AmPm:
            // Either direction moves the time by half a day: 15 becomes 3, and 3 becomes 15.
            t.wHour = static_cast<WORD>((t.wHour + 12) % 24);
            break;
        default:
            return;
        }
        Change(t);
    }

    // A digit typed into the field: two digits fill a field (four a year's), then the next
    // field is picked; a digit that cannot start a longer number fills it at once.
    void Digit(int d)
    {
        if (m_field < 0 || m_none)
            return;
        const Kind kind = m_segments[static_cast<size_t>(m_field)].kind;
        if (kind == Kind::AmPm || kind == Kind::Weekday)
            return;
        m_typed.push_back(static_cast<char>('0' + d));
        // m_typed holds at most four digits, since a full field clears it, so the number can't
        // overflow.
        const int value = std::stoi(m_typed);
        SYSTEMTIME t = m_time;
        int most = 59;
        size_t digits = 2;
        switch (kind) {
        case Kind::Day:
            most = DaysIn(t.wYear, t.wMonth);
            break;
        case Kind::Month:
            most = 12;
            break;
        case Kind::Year:
            most = 9999;
            digits = 4;
            break;
        case Kind::Hour12:
            most = 12;
            break;
        case Kind::Hour24:
            most = 23;
            break;
        default:
            break;
        }
        // The new digit does not fit behind the earlier one, so it starts a number of its own. For
        // a month, 1 then 5 makes 15, which is over 12, and 5 is entered alone. A single digit is
        // never over the limit, so this goes one level deep.
        if (kind != Kind::Year && value > most) {
            m_typed.clear();
            if (d != 0)
                Digit(d);
            return;
        }
        // For a month, 5 is full at once because 50 is over 12, while 1 waits because 10 is not.
        bool full = m_typed.size() >= digits || (kind != Kind::Year && value * 10 > most);
        if (kind == Kind::Year && !full) {
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return; // a year counts once all four digits are in
        }
        // A leading 0 is no day or month, so it waits in m_typed: 0 then 5 gives 5. A first digit
        // that counts is applied at once, so typing 12 for a month passes through month 1. If
        // Change refuses that step, the digit is still kept and 12 can follow.
        if (value > 0 || kind == Kind::Hour24 || kind == Kind::Minute || kind == Kind::Second) {
            switch (kind) {
            case Kind::Day:
                t.wDay = static_cast<WORD>(value);
                break;
            case Kind::Month:
                t.wMonth = static_cast<WORD>(value);
                break;
            case Kind::Year:
                t.wYear = static_cast<WORD>(value);
                break;
            case Kind::Hour12:
                // Keeps the half of the day. Typing 12 gives hour 0 in the morning and 12 in the
                // afternoon; typing 3 in the afternoon gives 15.
                t.wHour = static_cast<WORD>((value % 12) + (t.wHour >= 12 ? 12 : 0));
                break;
            case Kind::Hour24:
                t.wHour = static_cast<WORD>(value);
                break;
            case Kind::Minute:
                t.wMinute = static_cast<WORD>(value);
                break;
            case Kind::Second:
                t.wSecond = static_cast<WORD>(value);
                break;
            default:
                break;
            }
            Change(t);
        }
        if (full)
            MoveField(+1);
    }

    void Key(UINT vk)
    {
        switch (vk) {
        case VK_LEFT:
            MoveField(-1);
            break;
        case VK_RIGHT:
            MoveField(+1);
            break;
        case VK_UP:
            // Digits typed before a step are dropped, or the next digit would be joined to them.
            m_typed.clear();
            Step(+1);
            break;
        case VK_DOWN:
            m_typed.clear();
            Step(-1);
            break;
        case VK_HOME:
            SelectFirst();
            InvalidateRect(m_hwnd, nullptr, TRUE);
            break;
        default:
            break;
        }
    }

    void Char(char c)
    {
        // Space switches between a value and none. m_time is untouched, so the earlier value
        // returns on the second press.
        if (c == ' ' && (style() & DTS_SHOWNONE)) {
            m_none = !m_none;
            Refresh();
            NotifyChange();
        } else if (c >= '0' && c <= '9') {
            Digit(c - '0');
        }
    }

    void Click(int x, int y)
    {
        RECT client {};
        GetClientRect(m_hwnd, &client);
        if ((style() & DTS_SHOWNONE) && x < kCheck) {
            Char(' ');
            return;
        }
        // Without DTS_UPDOWN a click on the arrow does nothing. With it, the upper half steps up
        // and the lower half down, split at the same height as the painted arrows.
        if (x >= client.right - kButton) {
            if (style() & DTS_UPDOWN)
                Step(y < client.bottom / 2 ? +1 : -1);
            return;
        }
        // The rectangles are those of the last paint. The right edge is left out, so a point
        // between two fields belongs to one only. A click on a literal or the weekday leaves the
        // selection as it was.
        for (size_t i = 0; i < m_segments.size(); ++i) {
            const RECT& r = m_segments[i].rect;
            if (Editable(m_segments[i].kind) && x >= r.left && x < r.right) {
                m_field = static_cast<int>(i);
                m_typed.clear();
                InvalidateRect(m_hwnd, nullptr, TRUE);
                return;
            }
        }
    }

    void PaintInto(HDC dc) override
    {
        RECT client {};
        GetClientRect(m_hwnd, &client);
        const bool enabled = IsWindowEnabled(m_hwnd) != FALSE;
        FillSys(dc, client, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
        FrameSys(dc, client, COLOR_BTNSHADOW);
        // The font has to be selected before TextWidth measures the segments, and the old one is
        // put back at the end because the device context belongs to the caller.
        HGDIOBJ oldFont = SelectObject(dc, font());
        int x = 4;
        if (style() & DTS_SHOWNONE) {
            DrawCheckBox(dc, RECT { 2, 0, kCheck, client.bottom }, !m_none);
            x = kCheck + 2;
        }
        const bool focused = GetFocus() == m_hwnd;
        const COLORREF ink = GetSysColor(m_none || !enabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
        for (size_t i = 0; i < m_segments.size(); ++i) {
            Segment& s = m_segments[i];
            std::string text = Field(s);
            int w = TextWidth(dc, text.c_str());
            // Stored for Click, which finds the field under the mouse by it.
            s.rect = RECT { x, 2, x + w, client.bottom - 2 };
            const bool selected = focused && !m_none && static_cast<int>(i) == m_field;
            if (selected)
                FillSys(dc, s.rect, COLOR_HIGHLIGHT);
            DrawCellText(dc, s.rect, text.c_str(), Align::Left,
                selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
            x += w;
        }
        // Drawn after the fields, so it covers text that runs too far to the right.
        RECT button { client.right - kButton, 1, client.right - 1, client.bottom - 1 };
        FillSys(dc, button, COLOR_BTNFACE);
        VLine(dc, button.left, button.top, button.bottom, GetSysColor(COLOR_BTNSHADOW));
        const COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        if (style() & DTS_UPDOWN) {
            int mid = (button.top + button.bottom) / 2;
            DrawArrow(dc, RECT { button.left, button.top, button.right, mid }, Arrow::Up, arrow);
            DrawArrow(
                dc, RECT { button.left, mid, button.right, button.bottom }, Arrow::Down, arrow);
        } else {
            DrawArrow(dc, button, Arrow::Down, arrow);
        }
        SelectObject(dc, oldFont);
    }

    // Holds a valid time throughout, inside the range when one is set, and is kept while m_none is
    // true.
    SYSTEMTIME m_time {};
    // m_min and m_max count only when their bit is set in m_rangeFlags.
    SYSTEMTIME m_min {};
    SYSTEMTIME m_max {};
    UINT m_rangeFlags = 0;
    bool m_none = false;
    std::string m_picture; // set by DTM_SETFORMAT; empty: the style's
    std::vector<Segment> m_segments;
    int m_field = -1; // the selected segment
    // Cleared whenever the selected field changes, so digits never pass from one field to another.
    std::string m_typed; // digits typed into it so far
};

} // namespace

// Has to run before a window of this class is created.
bool RegisterDateTimeClass()
{
    return RegisterControlClass(DATETIMEPICK_CLASS, ControlProc<DateTimePicker>, COLOR_WINDOW);
}

} // namespace glimmora::comctl
