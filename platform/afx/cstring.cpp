// platform/afx/cstring.cpp
//
// CString on a std::string of bytes. Every index argument is checked against the string and
// clamped or ignored the way the framework's own string does, so a caller's off-by-one reads
// an empty result rather than memory beside the string. A null C string reads as "".
#include "platform/afx/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The set used by the trims without an argument. It is plain ASCII, so a non-breaking space is not
// trimmed.
const char kWhitespace[] = " \t\n\v\f\r";

// A string_view can't be built from a null pointer, so null becomes an empty view here. Otherwise
// the view ends at the first zero byte.
std::string_view SafeView(LPCTSTR psz) noexcept
{
    return psz ? std::string_view(psz) : std::string_view();
}

// Works by range and not by locale, so bytes of 0x80 and above pass unchanged and multi-byte
// characters stay whole.
char AsciiUpper(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Library comparisons promise only a sign, not a size; this settles the result on -1, 0 or 1.
int Sign(int v) noexcept
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Byte order as strcmp gives it (unsigned bytes), but over the whole length so that embedded
// zero bytes still compare.
int CompareBytes(std::string_view a, std::string_view b) noexcept
{
    return Sign(a.compare(b));
}

// Both sides are folded to lower case, which places the bytes between 'Z' and 'a': "_" (0x5F)
// sorts before "A" (as 0x61) here, but after it (0x41) in Compare.
int CompareBytesNoCase(std::string_view a, std::string_view b) noexcept
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // As plain char, bytes from 0x80 up could be negative and sort before ASCII; unsigned
        // keeps the order of CompareBytes.
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With a common prefix the shorter string comes first: "ab" before "ABC".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

CString::CString(LPCTSTR psz)
    : m_str(SafeView(psz))
{
}

// Copies exactly nLength bytes, zero bytes included, so pch needs no terminator but must have that
// many readable. Null or a length of 0 or less leaves the string empty.
CString::CString(LPCTSTR pch, int nLength)
{
    if (pch && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString::CString(std::string_view sv)
    : m_str(sv)
{
}

CString::CString(const std::string& s)
    : m_str(s)
{
}

// Takes over the argument's buffer; the operators below build a std::string and hand it on this
// way without a second copy.
CString::CString(std::string&& s) noexcept
    : m_str(std::move(s))
{
}

CString& CString::operator=(LPCTSTR psz)
{
    // psz may point into this string (s = s.GetString() + 2): assign copes with overlap.
    m_str.assign(SafeView(psz));
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(std::string_view sv)
{
    m_str.assign(sv);
    return *this;
}

CString& CString::operator=(const std::string& s)
{
    m_str = s;
    return *this;
}

// ---- access -----------------------------------------------------------------------------------

char CString::GetAt(int nIndex) const noexcept
{
    // The index just past the end is out of range too and reads as zero, like a terminator.
    if (nIndex < 0 || nIndex >= GetLength())
        return '\0';
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch) noexcept
{
    // Writing at the length is ignored, so this can't make the string longer. A zero byte written
    // inside it doesn't shorten it either.
    if (nIndex < 0 || nIndex >= GetLength())
        return;
    m_str[static_cast<size_t>(nIndex)] = ch;
}

// ---- concatenation ------------------------------------------------------------------------------

CString& CString::operator+=(const CString& s)
{
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(LPCTSTR psz)
{
    m_str.append(SafeView(psz));
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str.push_back(ch);
    return *this;
}

CString& CString::operator+=(std::string_view sv)
{
    m_str.append(sv);
    return *this;
}

// Like the constructor with a length, this keeps zero bytes that the += for C strings would stop
// at.
void CString::Append(LPCTSTR pch, int nLength)
{
    if (pch && nLength > 0)
        m_str.append(pch, static_cast<size_t>(nLength));
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.m_str + b.m_str);
}

CString operator+(const CString& a, LPCTSTR b)
{
    // The left operand is copied, so neither argument changes, and the finished copy is moved into
    // the result.
    std::string s = a.m_str;
    s.append(SafeView(b));
    return CString(std::move(s));
}

CString operator+(LPCTSTR a, const CString& b)
{
    std::string s(SafeView(a));
    s += b.m_str;
    return CString(std::move(s));
}

CString operator+(const CString& a, char b)
{
    std::string s = a.m_str;
    s.push_back(b);
    return CString(std::move(s));
}

CString operator+(char a, const CString& b)
{
    std::string s(1, a);
    s += b.m_str;
    return CString(std::move(s));
}

// ---- comparison
// -----------------------------------------------------------------------------------

int CString::Compare(LPCTSTR psz) const noexcept
{
    // psz counts only up to its first zero byte, while this string counts in full: the three bytes
    // 'a', 0, 'b' don't equal "a". Null equals an empty string.
    return CompareBytes(m_str, SafeView(psz));
}

int CString::Compare(const CString& s) const noexcept
{
    return CompareBytes(m_str, s.m_str);
}

int CString::CompareNoCase(LPCTSTR psz) const noexcept
{
    return CompareBytesNoCase(m_str, SafeView(psz));
}

int CString::Collate(LPCTSTR psz) const noexcept
{
    // Follows the C library's current collation locale, so the order may differ from Compare.
    // strcoll stops at the first zero byte on either side.
    return Sign(strcoll(m_str.c_str(), psz ? psz : ""));
}

int CString::CollateNoCase(LPCTSTR psz) const noexcept
{
    // Lowers copies, leaving this string alone. Only ASCII letters are folded, so accented
    // capitals still differ from their small forms.
    CString a(*this), b(psz);
    a.MakeLower();
    b.MakeLower();
    return a.Collate(b);
}

// All these operators rest on Compare, so they are case-sensitive and go by byte value. Two
// CStrings compare over their full lengths.
bool operator==(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) == 0;
}
bool operator==(const CString& a, LPCTSTR b) noexcept
{
    return a.Compare(b) == 0;
}
bool operator==(LPCTSTR a, const CString& b) noexcept
{
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) != 0;
}
bool operator!=(const CString& a, LPCTSTR b) noexcept
{
    return a.Compare(b) != 0;
}
bool operator!=(LPCTSTR a, const CString& b) noexcept
{
    return b.Compare(a) != 0;
}
bool operator<(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) < 0;
}
bool operator<(const CString& a, LPCTSTR b) noexcept
{
    return a.Compare(b) < 0;
}
// With the C string on the left, the operands are swapped for the call and the test is turned
// round: a < b becomes b.Compare(a) > 0. The other mixed forms do the same.
bool operator<(LPCTSTR a, const CString& b) noexcept
{
    return b.Compare(a) > 0;
}
bool operator>(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) > 0;
}
bool operator>(const CString& a, LPCTSTR b) noexcept
{
    return a.Compare(b) > 0;
}
bool operator>(LPCTSTR a, const CString& b) noexcept
{
    return b.Compare(a) < 0;
}
bool operator<=(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) <= 0;
}
bool operator<=(const CString& a, LPCTSTR b) noexcept
{
    return a.Compare(b) <= 0;
}
bool operator<=(LPCTSTR a, const CString& b) noexcept
{
    return b.Compare(a) >= 0;
}
bool operator>=(const CString& a, const CString& b) noexcept
{
    return a.Compare(b) >= 0;
}
bool operator>=(const CString& a, LPCTSTR b) noexcept
{
    return a.Compare(b) >= 0;
}
bool operator>=(LPCTSTR a, const CString& b) noexcept
{
    return b.Compare(a) <= 0;
}

// ---- search
// ------------------------------------------------------------------------------------------

int CString::Find(char ch, int nStart) const noexcept
{
    // Nothing can match at the end, so a start equal to the length gives -1 here, unlike the
    // substring search below.
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    const size_t at = m_str.find(ch, static_cast<size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCTSTR pszSub, int nStart) const noexcept
{
    // A start equal to the length is allowed because an empty substring matches there: Find("", 3)
    // in "abc" gives 3. A null substring gives -1.
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    const size_t at = m_str.find(pszSub, static_cast<size_t>(nStart));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const noexcept
{
    const size_t at = m_str.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const noexcept
{
    const std::string_view set = SafeView(pszCharSet);
    if (set.empty())
        return -1;
    const size_t at = m_str.find_first_of(set);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// ---- extraction
// -----------------------------------------------------------------------------------

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

// A negative start moves to 0 without shortening the count: Mid(-2, 3) of "hello" is "hel".
CString CString::Mid(int nFirst, int nCount) const
{
    const int len = GetLength();
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if (nFirst >= len)
        return CString();
    // Comparing with what is left avoids adding nFirst and nCount, which could overflow. Mid(1,
    // 10) of "hello" cuts the count to 4 and gives "ello".
    if (nCount > len - nFirst)
        nCount = len - nFirst;
    return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const
{
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const
{
    const int len = GetLength();
    if (nCount < 0)
        nCount = 0;
    if (nCount > len)
        nCount = len;
    // Right(2) of "hello" starts at 5 - 2 = 3 and gives "lo".
    return CString(m_str.substr(static_cast<size_t>(len - nCount)));
}

CString CString::SpanIncluding(LPCTSTR pszCharSet) const
{
    // When every character is in the set, n is npos and substr returns the whole string. A null or
    // empty set gives an empty result.
    const size_t n = m_str.find_first_not_of(SafeView(pszCharSet));
    return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(LPCTSTR pszCharSet) const
{
    // Here a null or empty set finds nothing to stop at, so the whole string comes back.
    const size_t n = m_str.find_first_of(SafeView(pszCharSet));
    return CString(m_str.substr(0, n));
}

// Call repeatedly with the same iStart, starting from 0, until it turns -1; runs of delimiters
// give no empty tokens. For "a,,b" and ",": "a" with iStart 2, "b" with iStart 4, then "" with -1.
CString CString::Tokenize(LPCTSTR pszTokens, int& iStart) const
{
    const std::string_view set = SafeView(pszTokens);
    if (iStart < 0 || iStart >= GetLength()) {
        iStart = -1;
        return CString();
    }
    const size_t from = m_str.find_first_not_of(set, static_cast<size_t>(iStart));
    // Only delimiters are left, so this is the end and not an empty token.
    if (from == std::string::npos) {
        iStart = -1;
        return CString();
    }
    size_t to = m_str.find_first_of(set, from);
    if (to == std::string::npos)
        to = m_str.size();
    // Steps over the delimiter, but no further than the end. After the last token iStart is the
    // length, and it takes one more call to report -1.
    iStart = static_cast<int>(std::min(to + 1, m_str.size()));
    return CString(m_str.substr(from, to - from));
}

// ---- modification
// ----------------------------------------------------------------------------------

CString& CString::MakeUpper() noexcept
{
    for (char& c : m_str)
        c = AsciiUpper(c);
    return *this;
}

CString& CString::MakeLower() noexcept
{
    for (char& c : m_str)
        c = AsciiLower(c);
    return *this;
}

CString& CString::MakeReverse() noexcept
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

int CString::Replace(char chOld, char chNew) noexcept
{
    // Counts matches even when chOld and chNew are the same.
    int n = 0;
    for (char& c : m_str) {
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    }
    return n;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew)
{
    const std::string_view from = SafeView(pszOld);
    // An empty pattern would match at every position without moving pos on, and the loop would not
    // end.
    if (from.empty())
        return 0;
    // pszNew may point into this string: copy it before rebuilding.
    const std::string to(SafeView(pszNew));
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        const size_t at = m_str.find(from, pos);
        if (at == std::string::npos)
            break;
        out.append(m_str, pos, at - pos);
        out += to;
        // Searching goes on after the match in the old text, so inserted text is not searched
        // again: "aaa" with "aa" to "a" becomes "aa", one replacement.
        pos = at + from.size();
        ++n;
    }
    // Without a match the string isn't touched, so pointers into it stay good.
    if (n == 0)
        return 0;
    out.append(m_str, pos, std::string::npos);
    m_str = std::move(out);
    return n;
}

int CString::Remove(char ch) noexcept
{
    const size_t before = m_str.size();
    // std::remove only packs the kept characters to the front; erase then cuts off the leftover
    // tail.
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, char ch)
{
    // An index out of range still inserts: below 0 at the front, past the length at the end.
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz)
{
    nIndex = std::clamp(nIndex, 0, GetLength());
    // A separate copy, because psz may point into this string, whose bytes move during the
    // insertion.
    const std::string ins(SafeView(psz));
    m_str.insert(static_cast<size_t>(nIndex), ins);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    const int len = GetLength();
    if (nIndex < 0)
        nIndex = 0;
    // A negative index has become 0 with the count unchanged: Delete(-1, 2) on "hello" leaves
    // "llo" and returns 3.
    if (nCount > 0 && nIndex < len) {
        nCount = std::min(nCount, len - nIndex);
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    }
    return GetLength();
}

CString& CString::TrimLeft()
{
    return TrimLeft(kWhitespace);
}

CString& CString::TrimLeft(char chTarget)
{
    // If only chTarget is present, n is npos and the erase empties the string.
    const size_t n = m_str.find_first_not_of(chTarget);
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(LPCTSTR pszTargets)
{
    // With a null or empty set the first character already qualifies, so n is 0 and nothing goes.
    const size_t n = m_str.find_first_not_of(SafeView(pszTargets));
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimRight()
{
    return TrimRight(kWhitespace);
}

CString& CString::TrimRight(char chTarget)
{
    const size_t last = m_str.find_last_not_of(chTarget);
    // Keeps everything up to the last other character: "hi  " has last = 1 and is cut at 2. When
    // there is no such character the string is emptied.
    m_str.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets)
{
    const size_t last = m_str.find_last_not_of(SafeView(pszTargets));
    m_str.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

CString& CString::Trim()
{
    // The right end goes first, so the erase at the front has fewer characters to shift.
    return TrimRight().TrimLeft();
}

CString& CString::Trim(char chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

CString& CString::Trim(LPCTSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

// ---- formatting
// ------------------------------------------------------------------------------------

void CString::Format(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCTSTR pszFormat, va_list args)
{
    // Arguments may point into this string (s.Format("%s!", (LPCTSTR)s)): build apart first.
    CString out;
    // A null format adds nothing to out, so here it leaves the string empty, whereas AppendFormatV
    // leaves the old text in place.
    out.AppendFormatV(pszFormat, args);
    m_str = std::move(out.m_str);
}

void CString::AppendFormatV(LPCTSTR pszFormat, va_list args)
{
    if (!pszFormat)
        return;
    char small[256];
    va_list probe;
    // vsnprintf uses up the list it is given, so each pass runs on its own copy and args stays
    // fresh for the second.
    va_copy(probe, args);
    const int need = vsnprintf(small, sizeof small, pszFormat, probe);
    va_end(probe);
    if (need <= 0)
        return; // nothing to add, or a format the C library rejects
    // need leaves out the terminator: 255 characters fit in small, while 256 would be cut and take
    // the second pass.
    if (static_cast<size_t>(need) < sizeof small) {
        m_str.append(small, static_cast<size_t>(need));
        return;
    }
    // One byte more for the terminator vsnprintf writes; the resize below takes it off again.
    std::string big(static_cast<size_t>(need) + 1, '\0');
    va_list again;
    va_copy(again, args);
    vsnprintf(big.data(), big.size(), pszFormat, again);
    va_end(again);
    big.resize(static_cast<size_t>(need));
    // The string changes only once formatting is done, so arguments that point into it are still
    // good while they are read.
    m_str += big;
}

// ---- raw buffer
// --------------------------------------------------------------------------------------

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    // Grows but doesn't shrink, and the length grows with it: after GetBuffer(100) on "hello" it
    // is 100 until ReleaseBuffer. The pointer is good until the string next changes.
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength), '\0');
    return m_str.data();
}

LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    // Sets the length exactly: a longer text is cut, a shorter one filled with zeros, and a
    // negative length counts as 0.
    m_str.resize(static_cast<size_t>(std::max(nNewLength, 0)), '\0');
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    size_t n;
    // A negative length means that the text ends at the first zero byte; strnlen stops at the
    // string's size if there is none.
    if (nNewLength < 0)
        n = strnlen(m_str.c_str(), m_str.size());
    else
        n = std::min(static_cast<size_t>(nNewLength), m_str.size());
    m_str.resize(n);
}
