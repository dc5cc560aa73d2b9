// platform/win32/kernel/locale.cpp
//
// Three parts: (1) the locale record and how it is read from POSIX (translating strftime
// formats into Windows pictures), cached once per process; (2) GetLocaleInfo over that
// record; (3) the picture renderer shared by GetDateFormat and GetTimeFormat, which first
// splits a picture into fields and literal runs so that flags such as TIME_NOSECONDS can
// drop a field together with its separator.
#include "platform/win32/kernel/locale.h"

#include "platform/win32/kernel/file_time.h"
#include "platform/win32/kernel/system.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <vector>

namespace glimmora {

namespace {

// --- (1) The locale record -------------------------------------------------------------------

struct LocaleData {
    // All four hold Windows pictures rather than strftime formats, so ParsePicture can split them
    // without further translation.
    std::string shortDate, longDate, yearMonth, timeFormat;
    std::string dateSep, timeSep;
    std::string thousand, decimal, grouping, list;
    std::string am, pm;
    std::string dayNames[7], abbrevDayNames[7]; // Sunday first, as struct tm counts
    std::string monthNames[12], abbrevMonthNames[12];
    // Set from an 'H' in timeFormat and read for LOCALE_ITIME. Rendering does not consult it,
    // because the letter in the picture already picks the 12 or 24 hour form.
    bool twentyFourHour = false;
    int dateOrder = 0; // LOCALE_IDATE: 0 month-day-year, 1 day-month-year, 2 year-month-day
};

// Besides serving the invariant locale, this is the base that ReadPosixLocale overwrites field by
// field, so whatever POSIX cannot supply keeps its en-US value.
LocaleData EnUs()
{
    LocaleData d;
    d.shortDate = "M/d/yyyy";
    d.longDate = "dddd, MMMM d, yyyy";
    d.yearMonth = "MMMM yyyy";
    d.timeFormat = "h:mm:ss tt";
    d.dateSep = "/";
    d.timeSep = ":";
    d.thousand = ",";
    d.decimal = ".";
    d.grouping = "3;0";
    d.list = ",";
    d.am = "AM";
    d.pm = "PM";
    const char* days[7]
        = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    const char* months[12] = { "January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December" };
    for (int i = 0; i < 7; ++i) {
        d.dayNames[i] = days[i];
        // The first three letters are the usual English abbreviation: "Wednesday" gives "Wed". The
        // same cut works for the months below.
        d.abbrevDayNames[i] = std::string(days[i], 3);
    }
    for (int i = 0; i < 12; ++i) {
        d.monthNames[i] = months[i];
        d.abbrevMonthNames[i] = std::string(months[i], 3);
    }
    return d;
}

// The locale name POSIX would use for one category: LC_ALL, then the category's own
// variable, then LANG; "C" when none is set.
std::string LocaleNameFor(const char* categoryVariable)
{
    for (const char* var : { "LC_ALL", categoryVariable, "LANG" }) {
        const char* v = std::getenv(var);
        // A variable set to an empty string counts as unset. With LC_ALL empty and LC_TIME naming
        // a locale, the search goes on to LC_TIME.
        if (v && *v)
            return v;
    }
    return "C";
}

bool IsCLocale(const std::string& name)
{
    // rfind with position 0 can match at the very start only, so this is a prefix test: "C.UTF-8"
    // passes, a name with "C." further in does not.
    return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// Windows grouping ("3;0") from POSIX grouping bytes ("\3\3"): POSIX repeats the last
// group unless it ends with CHAR_MAX; Windows repeats the last group when a 0 follows it.
std::string GroupingFromPosix(const char* g)
{
    if (!g || !*g)
        return "0";
    std::string out;
    bool repeats = true;
    for (const char* p = g; *p; ++p) {
        // Either mark ends the list and cancels the repetition, so a group of 3 followed by
        // CHAR_MAX gives "3" without the closing ";0".
        if (*p == CHAR_MAX || *p < 0) {
            repeats = false;
            break;
        }
        if (!out.empty())
            out += ';';
        out += std::to_string(static_cast<int>(*p));
    }
    // Reached when the very first byte was the end mark, which means no grouping at all.
    if (out.empty())
        return "0";
    // Each byte read becomes a group of its own before the 0 is added: "\3\2" gives "3;2;0".
    if (repeats)
        out += ";0";
    return out;
}

// Order of day, month and year in a strftime date format.
int DateOrderOf(const char* fmt)
{
    const char* d = nullptr;
    const char* m = nullptr;
    const char* y = nullptr;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%' || !p[1])
            continue;
        ++p;
        // Skips flags and the E and O modifiers, so "%-d" and "%Ey" count as d and y. strchr also
        // matches the terminator, hence the test of *p first.
        while (*p && std::strchr("-_0^#EO", *p))
            ++p;
        if (!*p)
            break;
        // Only the first conversion of each kind is kept, as a pointer into fmt, so that the
        // pointers can be compared as positions later.
        if (!d && (*p == 'd' || *p == 'e'))
            d = p;
        if (!m && (*p == 'm' || *p == 'b' || *p == 'B' || *p == 'h'))
            m = p;
        if (!y && (*p == 'y' || *p == 'Y'))
            y = p;
        // %D and %F are whole dates in themselves (month/day/year and year-month-day), so they
        // settle the order at once.
        if (*p == 'D')
            return 0;
        if (*p == 'F')
            return 2;
    }
    // A missing day or month counts as coming after the year. "%Y-%m-%d" gives 2 here, while
    // "%d.%m.%Y" falls through to the next test and gives 1.
    if (y && (!d || y < d) && (!m || y < m))
        return 2;
    if (d && m && d < m)
        return 1;
    return 0;
}

// For "dd.MM.yyyy" and the fields "dMy", the first field starts at 0, the run after it at 2, and
// the next field at 3, so the result is ".".
std::string SeparatorOf(const std::string& picture, const char* fields)
{
    // The first run of non-field characters after the first field.
    size_t start = picture.find_first_of(fields);
    if (start == std::string::npos)
        return "";
    size_t sepStart = picture.find_first_not_of(fields, start);
    if (sepStart == std::string::npos)
        return "";
    size_t sepEnd = picture.find_first_of(fields, sepStart);
    // When no field follows, sepEnd is npos and substr cuts the oversized length back to the end
    // of the picture.
    std::string sep = picture.substr(sepStart, sepEnd - sepStart);
    // A quote mark shows that the run is wording, not a separator. In "d' de 'MMMM" the scan
    // already stops at the d inside the quotes, but the opening quote is in the run by then, so
    // the result is still empty.
    if (sep.find('\'') != std::string::npos)
        return "";
    return sep;
}

// Dates and numbers are read separately, since LC_TIME and LC_NUMERIC may name different locales.
// yearMonth is not touched and stays "MMMM yyyy".
LocaleData ReadPosixLocale()
{
    LocaleData d = EnUs();

    const std::string timeName = LocaleNameFor("LC_TIME");
    if (!IsCLocale(timeName)) {
        // newlocale builds a separate locale object, so the process-wide setlocale state is left
        // alone. It returns null for a locale that is not installed, and the en-US values then
        // stay.
        if (locale_t loc = newlocale(LC_TIME_MASK, timeName.c_str(), static_cast<locale_t>(0))) {
            const char* dateFmt = nl_langinfo_l(D_FMT, loc);
            std::string shortDate = WindowsPictureFromStrftime(dateFmt);
            std::string timeFormat = WindowsPictureFromStrftime(nl_langinfo_l(T_FMT, loc));
            // A format made up entirely of dropped conversions translates to an empty picture,
            // which would render as nothing, so the en-US picture is kept in that case.
            if (!shortDate.empty())
                d.shortDate = shortDate;
            if (!timeFormat.empty())
                d.timeFormat = timeFormat;
            d.dateOrder = DateOrderOf(dateFmt);
            // POSIX keeps no long date format; build one in the locale's order.
            bool asciiOnly = true;
            // A byte of 0x80 or more belongs to a non-ASCII character, which is taken as a sign
            // that the format carries its own words.
            for (const char* p = dateFmt; *p; ++p)
                asciiOnly = asciiOnly && static_cast<unsigned char>(*p) < 0x80;
            if (!asciiOnly) {
                // Formats with words of their own ("%Y年%m月%d日") keep them.
                std::string longDate = d.shortDate;
                // Replaces the first match of each pair to drop the zero padding: "yyyy年MM月dd日"
                // becomes "yyyy年M月d日". The yyyy pair leaves the year as it is.
                for (auto [from, to] : { std::pair { "dd", "d" }, std::pair { "MM", "M" },
                         std::pair { "yyyy", "yyyy" } }) {
                    size_t at = longDate.find(from);
                    if (at != std::string::npos)
                        longDate.replace(at, std::strlen(from), to);
                }
                d.longDate = longDate;
            } else if (d.dateOrder == 0) {
                d.longDate = "dddd, MMMM d, yyyy";
            } else {
                d.longDate = "dddd, d MMMM yyyy";
            }
            // Both separators are taken from the finished pictures, so these lines must stay below
            // the assignments of shortDate and timeFormat.
            d.dateSep = SeparatorOf(d.shortDate, "dMy");
            d.timeSep = SeparatorOf(d.timeFormat, "hHms");
            // Locales that use the 24 hour clock often have empty AM and PM strings; a 't' field
            // then renders as nothing.
            d.am = nl_langinfo_l(AM_STR, loc);
            d.pm = nl_langinfo_l(PM_STR, loc);
            d.twentyFourHour = d.timeFormat.find('H') != std::string::npos;
            for (int i = 0; i < 7; ++i) {
                // DAY_1 is Sunday in POSIX, which matches the Sunday-first arrays. The loop relies
                // on the DAY_, ABDAY_ and MON_ items being consecutive numbers.
                d.dayNames[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc);
                d.abbrevDayNames[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc);
            }
            for (int i = 0; i < 12; ++i) {
                d.monthNames[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
                d.abbrevMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
            }
            // The strings from nl_langinfo_l belong to loc, so everything needed must have been
            // copied into d before this call.
            freelocale(loc);
        }
    }

    const std::string numericName = LocaleNameFor("LC_NUMERIC");
    if (!IsCLocale(numericName)) {
        if (locale_t loc
            = newlocale(LC_NUMERIC_MASK, numericName.c_str(), static_cast<locale_t>(0))) {
            d.decimal = nl_langinfo_l(RADIXCHAR, loc);
            d.thousand = nl_langinfo_l(THOUSEP, loc);
            // __GROUPING is the glibc item that returns the raw group bytes, in the same form as
            // the grouping member of struct lconv.
            d.grouping = GroupingFromPosix(nl_langinfo_l(__GROUPING, loc));
            // A list separator that differs from the decimal mark, as Windows locales do.
            d.list = d.decimal == "," ? ";" : ",";
            freelocale(loc);
        }
    }
    return d;
}

std::mutex g_localeLock; // guards g_userLocale
std::unique_ptr<LocaleData> g_userLocale;

// The lock covers the check and the read together, so threads racing on the first call share one
// record. The reference outlives the lock because the record is not modified afterwards; only
// ResetLocaleCacheForTesting destroys it.
const LocaleData& UserLocale()
{
    std::lock_guard lock(g_localeLock);
    if (!g_userLocale)
        g_userLocale = std::make_unique<LocaleData>(ReadPosixLocale());
    return *g_userLocale;
}

const LocaleData& EnUsLocale()
{
    // Initialisation of a local static is thread-safe in C++, so no lock is needed here, and
    // resetting the user's locale does not affect this record.
    static const LocaleData kEnUs = EnUs();
    return kEnUs;
}

// Hands out a pointer to a shared record that the caller must not free. On null the last error is
// already set, so callers simply return 0.
const LocaleData* LocaleFor(LCID lcid)
{
    switch (lcid) {
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT:
    case LOCALE_NEUTRAL:
        return &UserLocale();
    case LOCALE_INVARIANT:
    case 0x0409:
        return &EnUsLocale();
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Copies text with Windows size semantics; returns the count including the terminator.
int CopyOut(const std::string& text, LPSTR buffer, int size)
{
    const int needed = static_cast<int>(text.size()) + 1;
    // A size of 0 is a query: the buffer is not touched and may be null. For "AM" the answer is 3.
    if (size == 0)
        return needed;
    // A short buffer is left unwritten, with no truncated text in it, and the call reports 0.
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return needed;
}

// Has to run before CopyOut, which copies into any buffer whose size is large enough without
// testing it for null. Null is accepted together with size 0, the query form.
bool BadBuffer(LPSTR buffer, int size)
{
    if (size < 0 || (size > 0 && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return true;
    }
    return false;
}

// --- (3) Pictures ----------------------------------------------------------------------------

struct Element {
    // The letter that was repeated. Element text is filled for literals only, and count for fields
    // only.
    char field; // 0 for literal text
    int count; // letters in the field
    std::string text;
};

// Splits a picture into fields of the given letters and literal runs.
std::vector<Element> ParsePicture(const std::string& picture, const char* fieldLetters)
{
    std::vector<Element> out;
    // Neighbouring literal characters are merged into one element, whether quoted or not.
    // DropField depends on this: it removes a whole separator by erasing a single element.
    auto literal = [&](char c) {
        if (out.empty() || out.back().field != 0)
            out.push_back(Element { 0, 0, {} });
        out.back().text += c;
    };
    for (size_t i = 0; i < picture.size();) {
        char c = picture[i];
        if (c == '\'') {
            // Quoted text; '' stands for one quote, inside quotes and outside them. An
            // unterminated quote runs to the end of the picture.
            ++i;
            // A quote right after the opening one is the escaped pair, not an empty quoted run, so
            // one quote is emitted and the parser stays outside quotes.
            if (i < picture.size() && picture[i] == '\'') {
                literal('\'');
                ++i;
                continue;
            }
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    // Inside quotes a doubled quote has to be looked for before the closing one,
                    // or the text would end too early.
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        literal('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(picture[i++]);
            }
            continue;
        }
        // strchr also finds its own terminator, so without the test for 0 a NUL character in the
        // picture would pass as a field.
        if (std::strchr(fieldLetters, c) && c != 0) {
            size_t j = i;
            while (j < picture.size() && picture[j] == c)
                ++j;
            // The length of the run selects the form: "MMMM" becomes one M field with count 4. The
            // time picture "h:mm:ss tt" yields seven elements: h, ":", mm, ":", ss, " ", tt.
            out.push_back(Element { c, static_cast<int>(j - i), {} });
            i = j;
            continue;
        }
        literal(c);
        ++i;
    }
    return out;
}

// Removes every field of the given letter with the literal run before it (or, for a
// leading field, the run after it).
void DropField(std::vector<Element>& elements, char field)
{
    for (size_t i = 0; i < elements.size();) {
        if (elements[i].field != field) {
            ++i;
            continue;
        }
        // In "h:mm:ss tt", dropping 's' finds ss at index 4 and the ":" at 3, erases both, and
        // leaves "h:mm tt".
        size_t from = i, to = i + 1;
        if (i > 0 && elements[i - 1].field == 0)
            from = i - 1;
        else if (i == 0 && to < elements.size() && elements[to].field == 0)
            ++to;
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(from),
            elements.begin() + static_cast<std::ptrdiff_t>(to));
        // The elements behind the gap have moved down to from, so the scan resumes there. What
        // precedes it is a field or nothing, so no two literals become neighbours.
        i = from;
    }
}

// Pads with zeros up to width but does not shorten: 7 with width 2 gives "07", and 2024 with width
// 1 gives "2024".
std::string Number(int value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

std::string Render(
    const std::vector<Element>& elements, const SYSTEMTIME& st, const LocaleData& loc)
{
    std::string out;
    for (const Element& e : elements) {
        const int n = e.count;
        switch (e.field) {
        case 0:
            out += e.text;
            break;
        case 'd':
            // One or two letters print the number, the second adding zero padding; three print the
            // short name and four or more the full one. Months follow the same rule.
            if (n <= 2)
                out += Number(st.wDay, n);
            else
                out += (n == 3 ? loc.abbrevDayNames : loc.dayNames)[st.wDayOfWeek % 7];
            break;
        case 'M':
            // Months count from 1 in SYSTEMTIME and from 0 in the arrays, hence the subtraction
            // for the names but not for the number.
            if (n <= 2)
                out += Number(st.wMonth, n);
            else
                out += (n == 3 ? loc.abbrevMonthNames : loc.monthNames)[(st.wMonth - 1) % 12];
            break;
        case 'y':
            // For 2005, y gives "5", yy gives "05", and three or more letters give "2005".
            if (n == 1)
                out += std::to_string(st.wYear % 100);
            else if (n == 2)
                out += Number(st.wYear % 100, 2);
            else
                out += Number(st.wYear, 1);
            break;
        case 'g':
            out += "A.D.";
            break;
        case 'h':
            // Maps the hour to the 12 hour clock: 0 and 12 both show as 12, and 13 shows as 1.
            out += Number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, n >= 2 ? 2 : 1);
            break;
        case 'H':
            out += Number(st.wHour, n >= 2 ? 2 : 1);
            break;
        case 'm':
            out += Number(st.wMinute, n >= 2 ? 2 : 1);
            break;
        case 's':
            out += Number(st.wSecond, n >= 2 ? 2 : 1);
            break;
        case 't': {
            // Hours 0 to 11 take the morning marker, 12 and later the afternoon one. A single t
            // cuts the marker to its first char.
            const std::string& marker = st.wHour < 12 ? loc.am : loc.pm;
            out += n == 1 ? marker.substr(0, marker.empty() ? 0 : 1) : marker;
            break;
        }
        }
    }
    return out;
}

// The date of *in with its day of week computed, or now; false for an impossible date.
bool DateOf(const SYSTEMTIME* in, SYSTEMTIME& st)
{
    if (!in) {
        GetLocalTime(&st);
        return true;
    }
    SYSTEMTIME probe = *in;
    // The time of day is cleared in the probe so that an out-of-range hour or minute does not make
    // a good date fail.
    probe.wHour = probe.wMinute = probe.wSecond = probe.wMilliseconds = 0;
    FILETIME ft;
    // The round trip does two jobs: the first conversion rejects impossible dates, and the second
    // fills in the day of the week from the date itself.
    if (!SystemTimeToFileTime(&probe, &ft) || !FileTimeToSystemTime(&ft, &probe))
        return false;
    // The caller's fields are kept and the weekday alone is replaced, so a wrong wDayOfWeek in the
    // input has no effect on the output.
    st = *in;
    st.wDayOfWeek = probe.wDayOfWeek;
    return true;
}

// Hands out the same mutex that UserLocale takes, so a reset cannot overlap with the creation of
// the record.
std::mutex& LocaleLockForReset()
{
    return g_localeLock;
}

} // namespace

// --- (1) continued: strftime -> picture ------------------------------------------------------

std::string WindowsPictureFromStrftime(const char* format)
{
    std::string out;
    std::string literal;
    // Literal text is collected until the next field and then quoted as one run if it has an ASCII
    // letter, since a bare d or m would be read as a field. "%d de %B" becomes "dd' de 'MMMM".
    auto flushLiteral = [&] {
        if (literal.empty())
            return;
        bool hasLetter = false;
        for (char c : literal)
            hasLetter = hasLetter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        std::string quoted;
        for (char c : literal) {
            // A doubled quote is right in both cases, because ParsePicture reads it as one quote
            // inside quotes as well as outside.
            if (c == '\'')
                quoted += "''";
            else
                quoted += c;
        }
        out += hasLetter ? "'" + quoted + "'" : quoted;
        literal.clear();
    };
    auto field = [&](const char* picture) {
        flushLiteral();
        out += picture;
    };
    if (!format)
        return out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            literal += *p;
            continue;
        }
        ++p;
        bool noPad = false;
        while (*p && std::strchr("-_0^#", *p)) {
            // Of the flags, '-' alone changes the result, by choosing the unpadded letter: "%-d"
            // gives "d" and "%d" gives "dd".
            noPad = noPad || *p == '-';
            ++p;
        }
        // Field widths and the E and O modifiers have no counterpart in a picture, so they are
        // passed over and the conversion letter decides.
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == 'E' || *p == 'O')
            ++p;
        if (!*p)
            break;
        switch (*p) {
        case 'a':
            field("ddd");
            break;
        case 'A':
            field("dddd");
            break;
        case 'b':
        case 'h':
            field("MMM");
            break;
        case 'B':
            field("MMMM");
            break;
        case 'd':
            field(noPad ? "d" : "dd");
            break;
        case 'e':
            // strftime pads %e, %k and %l with a blank. Pictures have no blank padding, so the
            // unpadded letter is the nearest form.
            field("d");
            break;
        case 'm':
            field(noPad ? "M" : "MM");
            break;
        case 'y':
            field("yy");
            break;
        case 'Y':
            field("yyyy");
            break;
        case 'H':
            field(noPad ? "H" : "HH");
            break;
        case 'k':
            field("H");
            break;
        case 'I':
            field(noPad ? "h" : "hh");
            break;
        case 'l':
            field("h");
            break;
        case 'M':
            field(noPad ? "m" : "mm");
            break;
        case 'S':
            field(noPad ? "s" : "ss");
            break;
        case 'p':
        case 'P':
            field("tt");
            break;
        case 'D':
            // Combined conversions go through field() as finished pictures, with their separators,
            // so they are not quoted or examined again.
            field("MM/dd/yy");
            break;
        case 'F':
            field("yyyy-MM-dd");
            break;
        case 'T':
            field("HH:mm:ss");
            break;
        case 'R':
            field("HH:mm");
            break;
        case 'r':
            field("hh:mm:ss tt");
            break;
        case 'n':
        case 't':
            literal += ' ';
            break;
        case '%':
            literal += '%';
            break;
        default:
            break; // %Z, %z, %j, %U, ...: nothing Windows pictures can say
        }
    }
    flushLiteral();
    // Dropped conversions may leave blanks at the ends.
    size_t first = out.find_first_not_of(' ');
    // "%I:%M:%S %p %Z" ends as "hh:mm:ss tt " once %Z is dropped, and the cut removes that last
    // blank. An all-blank result is handled apart, because substr throws when it starts at npos.
    size_t last = out.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

void ResetLocaleCacheForTesting()
{
    // The record is destroyed here, so references obtained from UserLocale earlier become
    // dangling. The next call builds a new one.
    std::lock_guard lock(LocaleLockForReset());
    g_userLocale.reset();
}

} // namespace glimmora

using namespace glimmora;

int GetLocaleInfo(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData)
{
    if (BadBuffer(lpLCData, cchData))
        return 0;
    const LocaleData* loc = LocaleFor(Locale);
    if (!loc)
        return 0;
    // The flag is masked off before the comparisons, so an item gives the same value with or
    // without it.
    const LCTYPE type = LCType & ~LOCALE_NOUSEROVERRIDE;
    std::string value;
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
        // Windows numbers the days from Monday and the arrays start at Sunday. Offset 0 maps to
        // index 1, Monday, and offset 6 maps to 7 % 7 = 0, Sunday.
        value = loc->dayNames[(type - LOCALE_SDAYNAME1 + 1) % 7];
    } else if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
        value = loc->abbrevDayNames[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
    } else if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
        value = loc->monthNames[type - LOCALE_SMONTHNAME1];
    } else if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
        value = loc->abbrevMonthNames[type - LOCALE_SABBREVMONTHNAME1];
    } else {
        switch (type) {
        case LOCALE_SLIST:
            value = loc->list;
            break;
        case LOCALE_IMEASURE:
            value = "1";
            break; // U.S. units, the en-US default
        case LOCALE_SDECIMAL:
            value = loc->decimal;
            break;
        case LOCALE_STHOUSAND:
            value = loc->thousand;
            break;
        case LOCALE_SGROUPING:
            value = loc->grouping;
            break;
        case LOCALE_SDATE:
            value = loc->dateSep;
            break;
        case LOCALE_STIME:
            value = loc->timeSep;
            break;
        case LOCALE_SSHORTDATE:
            value = loc->shortDate;
            break;
        case LOCALE_SLONGDATE:
            value = loc->longDate;
            break;
        case LOCALE_SYEARMONTH:
            value = loc->yearMonth;
            break;
        case LOCALE_STIMEFORMAT:
            value = loc->timeFormat;
            break;
        case LOCALE_IDATE:
            value = std::to_string(loc->dateOrder);
            break;
        case LOCALE_ITIME:
            value = loc->twentyFourHour ? "1" : "0";
            break;
        case LOCALE_S1159:
            value = loc->am;
            break;
        case LOCALE_S2359:
            value = loc->pm;
            break;
        default:
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    }
    return CopyOut(value, lpLCData, cchData);
}

int GetDateFormat(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat,
    LPSTR lpDateStr, int cchDate)
{
    if (BadBuffer(lpDateStr, cchDate))
        return 0;
    const DWORD kinds = dwFlags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
    // kinds & (kinds - 1) clears the lowest set bit, so a nonzero result means two or more kinds.
    // Short and long together are 3, and 3 & 2 is 2, so they are refused; DATE_YEARMONTH alone
    // gives 8 & 7 = 0.
    if ((kinds & (kinds - 1)) != 0 || (lpFormat && kinds != 0)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const LocaleData* loc = LocaleFor(Locale);
    if (!loc)
        return 0;
    SYSTEMTIME st;
    if (!DateOf(lpDate, st)) {
        // Set after DateOf has returned, so this code replaces whatever error the conversions may
        // have left.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string picture = lpFormat ? lpFormat
        : kinds == DATE_LONGDATE   ? loc->longDate
        : kinds == DATE_YEARMONTH  ? loc->yearMonth
                                   : loc->shortDate;
    // Only the date letters are passed as fields, so an h or m in the caller's picture ends up in
    // the literal text.
    return CopyOut(Render(ParsePicture(picture, "dMyg"), st, *loc), lpDateStr, cchDate);
}

int GetTimeFormat(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat,
    LPSTR lpTimeStr, int cchTime)
{
    if (BadBuffer(lpTimeStr, cchTime))
        return 0;
    const LocaleData* loc = LocaleFor(Locale);
    if (!loc)
        return 0;
    SYSTEMTIME st;
    if (lpTime) {
        st = *lpTime;
        // Only the time members are checked. The date members are not used, because no date letter
        // is among the fields parsed below.
        if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        GetLocalTime(&st);
    }
    std::vector<Element> elements = ParsePicture(lpFormat ? lpFormat : loc->timeFormat, "hHmst");
    // Each drop takes the separator before its field: "h:mm:ss tt" becomes "h:ss tt" and then "h
    // tt".
    if (dwFlags & TIME_NOMINUTESORSECONDS) {
        DropField(elements, 'm');
        DropField(elements, 's');
    }
    if (dwFlags & TIME_NOSECONDS)
        DropField(elements, 's');
    if (dwFlags & TIME_NOTIMEMARKER)
        DropField(elements, 't');
    // Changes the parsed fields and not the picture text, so an h inside quotes is unaffected. The
    // count is kept, and the marker stays unless TIME_NOTIMEMARKER was given too.
    if (dwFlags & TIME_FORCE24HOURFORMAT) {
        for (Element& e : elements) {
            if (e.field == 'h')
                e.field = 'H';
        }
    }
    return CopyOut(Render(elements, st, *loc), lpTimeStr, cchTime);
}
