// tests/platform/win32/kernel/text_conversion_test.cpp
//
// MultiByteToWideChar / WideCharToMultiByte: well-formed text both ways, malformed input
// replaced by U+FFFD, and the Windows size and error rules.
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks the conversions between UTF-8 and UTF-16, both through the raw calls and through the
// string helpers of glimmora::os. ToWide and ToBytes call twice: without a buffer to learn the
// size, then with a string of exactly that size, and both counts must agree. They pass explicit
// lengths, so no terminator is counted; since a length of 0 is refused, they are not meant for
// empty text. Terminated sources and error cases therefore call the API directly.
std::u16string ToWide(const std::string& bytes)
{
    const int n
        = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(n,
        MultiByteToWideChar(
            CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n));
    return out;
}

// The two sizes count different things: wide.size() is in UTF-16 units and n in bytes. The euro
// sign is one unit but three bytes, and a surrogate pair is two units but four bytes.
std::string ToBytes(const std::u16string& wide)
{
    const int n = WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(n,
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
            nullptr, nullptr));
    return out;
}

TEST(TextConversion, WellFormedTextRoundTrips)
{
    struct Case {
        const char* utf8;
        std::u16string wide;
    };
    // The rows cover sequences of one to four bytes, up to U+FFFF, the last code point that fits
    // one unit, and U+10FFFF, the last there is.
    const Case kCases[] = {
        { "abc", u"abc" }, { "h\xC3\xA9", u"h\u00E9" }, { "\xE2\x82\xAC 5", u"\u20AC 5" },
        { "\xEF\xBF\xBF", u"\uFFFF" }, { "\xF0\x9F\x98\x80!", u"\U0001F600!" },
        { "\xF4\x8F\xBF\xBF", u"\U0010FFFF" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.wide, ToWide(c.utf8));
        EXPECT_EQ(std::string(c.utf8), ToBytes(c.wide));
        EXPECT_EQ(c.wide, glimmora::os::WideFromUtf8(c.utf8));
        EXPECT_EQ(std::string(c.utf8), glimmora::os::Utf8FromWide(c.wide));
    }
    // An explicit size carries embedded NULs through.
    EXPECT_EQ(std::u16string(u"a\0b", 3), ToWide(std::string("a\0b", 3)));
    // The count of 3 matters: built from the literal alone, the string would end at the NUL.
    EXPECT_EQ(std::string("a\0b", 3), ToBytes(std::u16string(u"a\0b", 3)));
}

TEST(TextConversion, MalformedInputBecomesReplacementCharacters)
{
    struct Case {
        std::string utf8;
        std::u16string wide;
    };
    // Bytes that begin a valid sequence collapse into one replacement, while other bad bytes get
    // one each. E2 82 before z gives one, but E0 80 AF gives three, because 80 may not follow E0.
    const Case kUtf8Cases[] = {
        { "a\x80z", u"a\uFFFDz" }, // lone continuation byte
        { "a\xE9z", u"a\uFFFDz" }, // Latin-1 byte
        { "\xC0\xAF", u"\uFFFD\uFFFD" }, // overlong lead
        { "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD" }, // overlong three-byte form
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" }, // an encoded surrogate
        { "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" }, // above U+10FFFF
        { "\xF5\x80", u"\uFFFD\uFFFD" },
        { "\xE2\x82z", u"\uFFFDz" }, // cut sequence: one replacement, next char kept
        { "ab\xF0\x9F\x98", u"ab\uFFFD" }, // cut at the end
    };
    for (const Case& c : kUtf8Cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(c.wide, ToWide(c.utf8));
    }
    // A surrogate without its partner becomes the three bytes of U+FFFD. A low one followed by a
    // high one is no pair, so the last row yields six bytes.
    const std::pair<std::u16string, std::string> kWideCases[] = {
        { u"a" + std::u16string(1, u'\xD800') + u"z", "a\xEF\xBF\xBDz" }, // lone high
        { std::u16string(1, u'\xDC00'), "\xEF\xBF\xBD" }, // lone low
        { std::u16string(1, u'\xD83D'), "\xEF\xBF\xBD" }, // high at the end
        { std::u16string({ u'\xDE00', u'\xD83D' }), "\xEF\xBF\xBD\xEF\xBF\xBD" }, // swapped
    };
    for (const auto& [wide, utf8] : kWideCases) {
        SCOPED_TRACE(testing::PrintToString(utf8));
        EXPECT_EQ(utf8, ToBytes(wide));
    }
}

TEST(TextConversion, TerminatedSourceCountsTheTerminator)
{
    // A length of -1 measures the source up to and including its NUL. The five source bytes become
    // four units, as C3 A9 is a single character.
    EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "h\xC3\xA9!", -1, nullptr, 0));
    WCHAR wide[4];
    ASSERT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "h\xC3\xA9!", -1, wide, 4));
    // The length of 4 takes in the literal's own NUL, so the written terminator is compared too.
    EXPECT_EQ(std::u16string(u"h\u00E9!", 4), std::u16string(wide, 4));

    EXPECT_EQ(5, WideCharToMultiByte(CP_ACP, 0, u"h\u00E9!", -1, nullptr, 0, nullptr, nullptr));
    char bytes[5];
    ASSERT_EQ(5, WideCharToMultiByte(CP_ACP, 0, u"h\u00E9!", -1, bytes, 5, nullptr, nullptr));
    EXPECT_EQ(std::string("h\xC3\xA9!", 5), std::string(bytes, 5));
}

TEST(TextConversion, SizeAndArgumentErrors)
{
    WCHAR wide[8];
    char bytes[8];
    struct Case {
        int result;
        DWORD error;
    };
    auto mb = [&](UINT cp, DWORD flags, LPCSTR src, int n, int size) {
        SetLastError(0);
        // A braced list is evaluated from left to right, so the error is read after the conversion
        // has run. The order of the fields in Case must stay as it is.
        return Case { MultiByteToWideChar(cp, flags, src, n, wide, size), GetLastError() };
    };
    auto wc = [&](UINT cp, LPCWSTR src, int n, int size, LPCSTR def = nullptr) {
        SetLastError(0);
        return Case { WideCharToMultiByte(cp, 0, src, n, bytes, size, def, nullptr),
            GetLastError() };
    };
    // The calls run while this array is built, and each row keeps its own error code. In the
    // buffer rows the output is one element too long: four bytes become two units with room for
    // one, and U+00E9 needs two bytes.
    const std::pair<Case, DWORD> kCases[] = {
        { mb(CP_UTF8, 0, "abc", -1, 3), ERROR_INSUFFICIENT_BUFFER }, // no room for the NUL
        { mb(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, 1), ERROR_INSUFFICIENT_BUFFER }, // a pair
        { mb(CP_UTF8, 0, nullptr, 3, 8), ERROR_INVALID_PARAMETER },
        { mb(CP_UTF8, 0, "abc", 0, 8), ERROR_INVALID_PARAMETER },
        { mb(CP_UTF8, 0, "abc", -2, 8), ERROR_INVALID_PARAMETER },
        { mb(CP_UTF8, 0, "abc", 3, -1), ERROR_INVALID_PARAMETER },
        { mb(1252, 0, "abc", 3, 8), ERROR_INVALID_PARAMETER },
        { mb(CP_UTF8, 0x8, "abc", 3, 8), ERROR_INVALID_FLAGS },
        { wc(CP_UTF8, u"\u00E9", 1, 1), ERROR_INSUFFICIENT_BUFFER },
        { wc(CP_UTF8, nullptr, 1, 8), ERROR_INVALID_PARAMETER },
        { wc(CP_UTF8, u"abc", 0, 8), ERROR_INVALID_PARAMETER },
        { wc(CP_UTF8, u"abc", 3, 8, "?"), ERROR_INVALID_PARAMETER },
        { wc(437, u"abc", 3, 8), ERROR_INVALID_PARAMETER },
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, kCases[i].first.result);
        EXPECT_EQ(kCases[i].second, kCases[i].first.error);
    }
    // The string helpers accept empty text, although the raw calls above refuse a length of 0.
    EXPECT_EQ(std::u16string(), glimmora::os::WideFromUtf8(""));
    EXPECT_EQ(std::string(), glimmora::os::Utf8FromWide(u""));
}

} // namespace
