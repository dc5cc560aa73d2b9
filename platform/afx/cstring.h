// platform/afx/cstring.h
//
// CString: the framework's string of bytes. Text is UTF-8 ("ANSI" text on this system); every
// operation works on bytes, and the case functions touch ASCII letters only, so multi-byte
// characters pass through untouched. A CString never yields a null pointer: an empty string is
// "". Plain value semantics; a std::string holds the bytes.
//
// Format/FormatV/AppendFormat are printf-style. Pass a CString to them as (LPCTSTR)s or
// s.GetString(): a class object through "..." is not a pointer here.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win32/kernel/kernel.h"

class CString {
public:
    // ---- construction -------------------------------------------------------------------
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCTSTR psz); // null gives ""
    CString(LPCTSTR pch, int nLength); // nLength bytes (embedded zeros kept); null or <= 0 gives ""
    explicit CString(char ch, int nRepeat = 1);
    CString(std::string_view sv);
    CString(const std::string& s);
    CString(std::string&& s) noexcept;
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCTSTR psz);
    CString& operator=(char ch);
    CString& operator=(std::string_view sv);
    CString& operator=(const std::string& s);

    // ---- access ---------------------------------------------------------------------------
    operator LPCTSTR() const noexcept { return m_str.c_str(); }
    LPCTSTR GetString() const noexcept { return m_str.c_str(); }
    const std::string& StdString() const noexcept { return m_str; }
    std::string_view View() const noexcept { return m_str; }

    int GetLength() const noexcept { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const noexcept { return m_str.empty(); }
    void Empty() noexcept { m_str.clear(); }

    // An index outside [0, GetLength()) reads as '\0' and SetAt ignores it (never a wild write).
    char GetAt(int nIndex) const noexcept;
    void SetAt(int nIndex, char ch) noexcept;
    char operator[](int nIndex) const noexcept { return GetAt(nIndex); }

    // ---- concatenation ----------------------------------------------------------------------
    CString& operator+=(const CString& s);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(char ch);
    CString& operator+=(std::string_view sv);
    void Append(LPCTSTR psz) { *this += psz; }
    void Append(LPCTSTR pch, int nLength);
    void AppendChar(char ch) { m_str.push_back(ch); }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCTSTR b);
    friend CString operator+(LPCTSTR a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // ---- comparison -----------------------------------------------------------------------
    // Compare orders bytes as unsigned values (strcmp); CompareNoCase folds ASCII letters only;
    // Collate uses the current locale's collation (strcoll).
    int Compare(LPCTSTR psz) const noexcept;
    int Compare(const CString& s) const noexcept;
    int CompareNoCase(LPCTSTR psz) const noexcept;
    int Collate(LPCTSTR psz) const noexcept;
    int CollateNoCase(LPCTSTR psz) const noexcept;

    // ---- search ---------------------------------------------------------------------------
    // All return a byte index or -1. A start outside the string finds nothing.
    int Find(char ch, int nStart = 0) const noexcept;
    int Find(LPCTSTR pszSub, int nStart = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;
    int FindOneOf(LPCTSTR pszCharSet) const noexcept;

    // ---- extraction -----------------------------------------------------------------------
    // Out-of-range arguments are clamped to the string, as the framework does.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCTSTR pszCharSet) const;
    CString SpanExcluding(LPCTSTR pszCharSet) const;
    // Next token after iStart, skipping leading delimiters; iStart becomes -1 at the end.
    CString Tokenize(LPCTSTR pszTokens, int& iStart) const;

    // ---- modification ---------------------------------------------------------------------
    CString& MakeUpper() noexcept;
    CString& MakeLower() noexcept;
    CString& MakeReverse() noexcept;
    int Replace(char chOld, char chNew) noexcept; // returns the number replaced
    int Replace(LPCTSTR pszOld, LPCTSTR pszNew); // an empty pszOld replaces nothing
    int Remove(char ch) noexcept; // returns the number removed
    int Insert(int nIndex, char ch); // returns the new length
    int Insert(int nIndex, LPCTSTR psz);
    int Delete(int nIndex, int nCount = 1); // returns the new length

    // Whitespace is the ASCII set " \t\n\v\f\r".
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCTSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCTSTR pszTargets);
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCTSTR pszTargets);

    // ---- formatting -----------------------------------------------------------------------
    void Format(LPCTSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(LPCTSTR pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCTSTR pszFormat, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormatV(LPCTSTR pszFormat, va_list args) __attribute__((format(printf, 2, 0)));

    // ---- raw buffer -------------------------------------------------------------------------
    // GetBuffer(n) returns a writable buffer of at least n bytes plus a terminator, holding the
    // current text. Until ReleaseBuffer the length is unspecified. ReleaseBuffer(-1) takes the
    // length up to the first zero byte; ReleaseBuffer(n) sets it to n (clamped to the buffer).
    LPTSTR GetBuffer(int nMinBufLength = 0);
    LPTSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    LPTSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() noexcept { }
    void FreeExtra() { m_str.shrink_to_fit(); }

private:
    std::string m_str;
};

// Comparisons with a CString or a C string on either side.
bool operator==(const CString& a, const CString& b) noexcept;
bool operator==(const CString& a, LPCTSTR b) noexcept;
bool operator==(LPCTSTR a, const CString& b) noexcept;
bool operator!=(const CString& a, const CString& b) noexcept;
bool operator!=(const CString& a, LPCTSTR b) noexcept;
bool operator!=(LPCTSTR a, const CString& b) noexcept;
bool operator<(const CString& a, const CString& b) noexcept;
bool operator<(const CString& a, LPCTSTR b) noexcept;
bool operator<(LPCTSTR a, const CString& b) noexcept;
bool operator>(const CString& a, const CString& b) noexcept;
bool operator>(const CString& a, LPCTSTR b) noexcept;
bool operator>(LPCTSTR a, const CString& b) noexcept;
bool operator<=(const CString& a, const CString& b) noexcept;
bool operator<=(const CString& a, LPCTSTR b) noexcept;
bool operator<=(LPCTSTR a, const CString& b) noexcept;
bool operator>=(const CString& a, const CString& b) noexcept;
bool operator>=(const CString& a, LPCTSTR b) noexcept;
bool operator>=(LPCTSTR a, const CString& b) noexcept;

// CString as a key of std::unordered_map / std::unordered_set.
template <> struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept
    {
        return std::hash<std::string_view>()(s.View());
    }
};
