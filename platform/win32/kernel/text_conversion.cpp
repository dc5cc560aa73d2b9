// platform/win32/kernel/text_conversion.cpp
#include "platform/win32/kernel/text_conversion.h"

#include "platform/win32/kernel/system.h"

#include <climits>
#include <cstddef>

namespace {

// Converts text between UTF-8 bytes and UTF-16 units, one code point at a time. Both public calls
// first pass their arguments through SourceLength, then loop: a decoder reads a code point and
// advances the index, an encoder puts it in a small local array, and the units are counted and, if
// a destination size was given, copied out. Malformed input never stops a conversion, since the
// decoders substitute kReplacement. The string helpers at the end run each call twice, first to
// measure and then to fill. The only state shared is the thread's last error.
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Decodes one code point at s[i] (n bytes in all) and advances i. An ill-formed sequence
// gives U+FFFD and consumes its longest well-formed prefix (at least one byte), so the
// next character is not swallowed.
char32_t DecodeUtf8(const unsigned char* s, std::size_t n, std::size_t& i)
{
    const unsigned char b = s[i++];
    if (b < 0x80)
        return b;
    int extra;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    // C0 and C1 could only begin overlong two-byte forms, so they fall through to the replacement,
    // as do stray continuation bytes and F5 to FF.
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        c = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (b == 0xED)
            hi = 0x9F; // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        c = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    for (int k = 0; k < extra; ++k) {
        if (i >= n)
            return kReplacement;
        // The byte is only peeked at; i moves past it once it is accepted. So E2 41 gives U+FFFD
        // and then 'A'.
        const unsigned char t = s[i];
        if (k == 0 ? (t < lo || t > hi) : !IsContinuation(t))
            return kReplacement;
        c = (c << 6) | (t & 0x3F);
        ++i;
    }
    return c;
}

// Decodes one code point at s[i] and advances i; an unpaired surrogate gives U+FFFD.
char32_t DecodeUtf16(const WCHAR* s, std::size_t n, std::size_t& i)
{
    const char32_t c = s[i++];
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. If no low surrogate follows, only
    // the first unit is consumed and the next is decoded on its own.
    if (c >= 0xD800 && c < 0xDC00 && i < n && s[i] >= 0xDC00 && s[i] < 0xE000)
        return 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
    if (c >= 0xD800 && c < 0xE000)
        return kReplacement;
    return c;
}

// Returns the number of bytes written, 1 to 4, so out needs room for four. Surrogate values are
// not checked for here; DecodeUtf16 never returns one.
int EncodeUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

int EncodeUtf16(char32_t c, WCHAR* out)
{
    if (c < 0x10000) {
        out[0] = static_cast<WCHAR>(c);
        return 1;
    }
    // U+1F600 leaves 0xF600: the top ten bits, 0x3D, give D83D and the low ten, 0x200, give DE00.
    c -= 0x10000;
    out[0] = static_cast<WCHAR>(0xD800 + (c >> 10));
    out[1] = static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
    return 2;
}

// The checks both calls share; the source length in units, or -1 after SetLastError.
template <typename Unit>
long long SourceLength(UINT codePage, DWORD flags, const Unit* src, int srcSize, int destSize)
{
    if (codePage != CP_ACP && codePage != CP_UTF8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!src || srcSize == 0 || srcSize < -1 || destSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (flags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return -1;
    }
    // An explicit size is taken as it is: zeros inside the text are converted like other
    // characters and no terminator is added.
    if (srcSize >= 0)
        return srcSize;
    long long n = 0;
    while (src[n])
        ++n;
    return n + 1; // the terminator is converted too
}

} // namespace

// A successful call returns at least 1, because SourceLength accepts no empty source, so 0 always
// means failure.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
    LPWSTR lpWideCharStr, int cchWideChar)
{
    const long long n = SourceLength(CodePage, dwFlags, lpMultiByteStr, cbMultiByte, cchWideChar);
    if (n < 0)
        return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    long long written = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n);) {
        WCHAR units[2];
        const int k = EncodeUtf16(DecodeUtf8(s, static_cast<std::size_t>(n), i), units);
        if (cchWideChar > 0) {
            // Checked for the whole character before copying, so a surrogate pair is never split.
            // Characters already written stay in the buffer on failure.
            if (written + k > cchWideChar) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            for (int j = 0; j < k; ++j)
                lpWideCharStr[written + j] = units[j];
        }
        written += k;
        if (written > INT_MAX) { // the result's size would not fit the return value
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
    }
    return static_cast<int>(written);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
    LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    const long long n = SourceLength(CodePage, dwFlags, lpWideCharStr, cchWideChar, cbMultiByte);
    if (n < 0)
        return 0;
    if (lpDefaultChar || lpUsedDefaultChar) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    long long written = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n);) {
        char bytes[4];
        const int k = EncodeUtf8(DecodeUtf16(lpWideCharStr, static_cast<std::size_t>(n), i), bytes);
        if (cbMultiByte > 0) {
            if (written + k > cbMultiByte) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            for (int j = 0; j < k; ++j)
                lpMultiByteStr[written + j] = bytes[j];
        }
        written += k;
        // Only a measuring call can get here, as a destination size is itself an int. One unit can
        // take three bytes, so a source well under INT_MAX units can reach this.
        if (written > INT_MAX) { // the result's size would not fit the return value
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
    }
    return static_cast<int>(written);
}

namespace glimmora::os {

std::u16string WideFromUtf8(std::string_view text)
{
    std::u16string out;
    // The conversion call rejects a size of 0, so empty text returns early and leaves the last
    // error alone.
    if (text.empty() || text.size() > INT_MAX)
        return out;
    const int size = static_cast<int>(text.size());
    // A failed measurement returns 0, which leaves out empty; the second call then merely measures
    // again.
    out.resize(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), static_cast<int>(out.size()));
    return out;
}

std::string Utf8FromWide(std::u16string_view text)
{
    std::string out;
    if (text.empty() || text.size() > INT_MAX)
        return out;
    const int size = static_cast<int>(text.size());
    // The size is in bytes, not units: a single U+20AC needs three. The second call must see the
    // same text for this size to fit.
    out.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr)));
    WideCharToMultiByte(
        CP_UTF8, 0, text.data(), size, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

} // namespace glimmora::os
