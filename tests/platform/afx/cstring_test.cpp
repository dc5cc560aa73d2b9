// tests/platform/afx/cstring_test.cpp
//
// CString: range clamping of the search and extraction functions, byte-wise case mapping of
// UTF-8 text, formatting past the small inline buffer, the raw buffer protocol, and the
// comparison operators in every combination.
#include "platform/afx/cstring.h"

#include <gtest/gtest.h>

#include <string>

// Checks CString against literal results, with most of the weight on the edges: null pointers,
// indexes outside the text, text that refers to itself, and buffers written from outside. Larger
// groups of cases sit in tables whose rows carry the input or a label, which is printed when a row
// fails. The tests share no state and can run in any order.
TEST(CString, NeverHoldsANullPointer)
{
    const CString a;
    // The cast picks the pointer constructor; a null pointer must give an empty string, and with a
    // length of 5 on the next line it must not be read.
    const CString b(static_cast<LPCTSTR>(nullptr));
    const CString c(nullptr, 5);
    for (const CString* s : { &a, &b, &c }) {
        ASSERT_NE(static_cast<LPCTSTR>(*s), nullptr);
        EXPECT_STREQ(*s, "");
        EXPECT_TRUE(s->IsEmpty());
    }
    CString d("x");
    d = static_cast<LPCTSTR>(nullptr);
    EXPECT_STREQ(d, "");
    EXPECT_EQ(CString('z', 3), "zzz");
    EXPECT_EQ(CString("abcdef", 3), "abc");
    // The view ends before the "o" and has no terminator there, so the constructor has to go by
    // the view's length.
    EXPECT_EQ(CString(std::string_view("hello", 4)), "hell");
    // With an explicit length the zero byte is part of the text; measuring up to the terminator
    // would give 1.
    const CString embedded("a\0b", 3);
    EXPECT_EQ(embedded.GetLength(), 3);
    EXPECT_EQ(embedded.GetAt(2), 'b');
}

// A start equal to the length is still legal but can match only the empty string, which is found
// at 6. Starts beyond it, or below zero, give -1.
TEST(CString, SearchOutOfRange)
{
    const CString s("abcabc");
    struct Case {
        const char* what;
        int got;
        int want;
    };
    const Case cases[] = {
        { "char from 0", s.Find('b'), 1 },
        { "char from 2", s.Find('b', 2), 4 },
        { "char from end", s.Find('a', 6), -1 },
        { "char from far past end", s.Find('a', 1000), -1 },
        { "char from negative", s.Find('a', -3), -1 },
        { "sub", s.Find("ca"), 2 },
        { "sub from 3", s.Find("abc", 3), 3 },
        { "sub from 4", s.Find("abc", 4), -1 },
        { "sub past end", s.Find("a", 7), -1 },
        { "empty sub at end", s.Find("", 6), 6 },
        { "null sub", s.Find(static_cast<LPCTSTR>(nullptr)), -1 },
        { "reverse", s.ReverseFind('a'), 3 },
        { "reverse missing", s.ReverseFind('z'), -1 },
        { "one of", s.FindOneOf("xyc"), 2 },
        { "one of empty set", s.FindOneOf(""), -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// Positions and counts are pulled into range instead of failing. A negative first becomes 0
// without shortening the count, so Mid(-5, 2) is "ab"; a negative count gives an empty string.
TEST(CString, ExtractionClamps)
{
    const CString s("abcdef");
    struct Case {
        const char* what;
        CString got;
        const char* want;
    };
    const Case cases[] = {
        { "mid", s.Mid(2, 3), "cde" },
        { "mid to end", s.Mid(4), "ef" },
        { "mid count past end", s.Mid(4, 100), "ef" },
        { "mid first past end", s.Mid(10, 2), "" },
        { "mid first at end", s.Mid(6), "" },
        { "mid negative first", s.Mid(-5, 2), "ab" },
        { "mid negative count", s.Mid(1, -1), "" },
        { "left", s.Left(2), "ab" },
        { "left too many", s.Left(99), "abcdef" },
        { "left negative", s.Left(-1), "" },
        { "right", s.Right(2), "ef" },
        { "right too many", s.Right(99), "abcdef" },
        { "right negative", s.Right(-4), "" },
        { "span including", s.SpanIncluding("bac"), "abc" },
        { "span including none", s.SpanIncluding("x"), "" },
        { "span excluding", s.SpanExcluding("dx"), "abc" },
        { "span excluding none found", s.SpanExcluding("xyz"), "abcdef" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // Index 6 is the terminator. Index -1 lies before the text and also reads as zero.
    EXPECT_EQ(s.GetAt(6), '\0');
    EXPECT_EQ(s[-1], '\0');
}

TEST(CString, CaseMappingLeavesUtf8BytesAlone)
{
    // "Äpfel Öl" in UTF-8: the two-byte sequences must come through unchanged.
    CString s("\xC3\x84pfel \xC3\x96l ABC");
    // Only A to Z may change. A bytewise mapping for Latin-1 would turn the lead byte C3 into E3
    // and break the sequence.
    s.MakeLower();
    EXPECT_EQ(s, "\xC3\x84pfel \xC3\x96l abc");
    s.MakeUpper();
    EXPECT_EQ(s, "\xC3\x84PFEL \xC3\x96L ABC");
    EXPECT_EQ(CString("\xC3\xA9t\xC3\xA9").CompareNoCase("\xC3\xA9T\xC3\xA9"), 0);
    EXPECT_NE(CString("\xC3\xA9").CompareNoCase("\xC3\x89"), 0); // é vs É: not ASCII
    CString r("abc");
    EXPECT_EQ(r.MakeReverse(), "cba");
}

// The object may stand on either side of a plain pointer, so the operators must exist for both
// orders as well as for two objects.
TEST(CString, ComparisonsInEveryCombination)
{
    const CString a("apple"), b("banana");
    const char* pa = "apple";
    const char* pb = "banana";
    EXPECT_TRUE(a == pa && pa == a && a == CString(pa));
    EXPECT_TRUE(a != pb && pb != a && a != b);
    EXPECT_TRUE(a < b && a < pb && pa < b);
    EXPECT_TRUE(b > a && b > pa && pb > a);
    EXPECT_TRUE(a <= a && a <= pa && pa <= b);
    EXPECT_TRUE(b >= b && b >= pa && pb >= a);
    // Bytes compare unsigned: a UTF-8 lead byte sorts after ASCII.
    EXPECT_LT(CString("z").Compare("\xC3\xA9"), 0);
    EXPECT_LT(CString("ABC").Compare("abc"), 0);
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    // With case ignored "ab" is a prefix of "ABC" and sorts first. Comparing raw bytes would give
    // the opposite, since 'a' is above 'A'.
    EXPECT_LT(CString("ab").CompareNoCase("ABC"), 0);
    EXPECT_EQ(CString("x").Collate("x"), 0);
}

TEST(CString, Concatenation)
{
    CString s("a");
    s += "b";
    s += 'c';
    s += CString("d");
    EXPECT_EQ(s, "abcd");
    EXPECT_EQ(s + "e", "abcde");
    EXPECT_EQ("0" + s, "0abcd");
    EXPECT_EQ(s + 'x', "abcdx");
    EXPECT_EQ('x' + s, "xabcd");
    EXPECT_EQ(s + s, "abcdabcd");
    // The source lies in the string's own buffer, so growing the buffer must not lose the text
    // before it is copied.
    s += static_cast<LPCTSTR>(s); // appending itself
    EXPECT_EQ(s, "abcdabcd");
}

TEST(CString, ReplaceRemoveInsertDelete)
{
    CString s("a.b.c");
    EXPECT_EQ(s.Replace('.', '/'), 2);
    EXPECT_EQ(s, "a/b/c");
    EXPECT_EQ(s.Replace("/", "::"), 2);
    EXPECT_EQ(s, "a::b::c");
    // An empty pattern matches nowhere; the text stays and the count is 0.
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Replace("::", ""), 2);
    EXPECT_EQ(s, "abc");
    CString t("aaaa");
    EXPECT_EQ(t.Replace("aa", "a"), 2); // no rescanning of the replacement
    EXPECT_EQ(t, "aa");
    CString r("banana");
    EXPECT_EQ(r.Remove('a'), 3);
    EXPECT_EQ(r, "bnn");
    // Insert returns the new length. Index 100 is taken as the end and -3 as the start, so the
    // lengths run 4, 7, 8.
    EXPECT_EQ(r.Insert(1, 'X'), 4);
    EXPECT_EQ(r.Insert(100, "END"), 7);
    EXPECT_EQ(r.Insert(-3, "<"), 8);
    EXPECT_EQ(r, "<bXnnEND");
    // Index 5 is the "E" of "<bXnnEND". The count of 100 is cut to the three characters left, and
    // the new length 5 is returned.
    EXPECT_EQ(r.Delete(5, 100), 5);
    EXPECT_EQ(r.Delete(100, 1), 5);
    EXPECT_EQ(r.Delete(0), 4);
    EXPECT_EQ(r, "bXnn");
}

TEST(CString, Trimming)
{
    struct Case {
        const char* in;
        int which; // 0 whitespace, 1 char 'x', 2 set "xy"
        const char* left;
        const char* right;
        const char* both;
    };
    // Only the ends are trimmed. In the last row the right trim takes "yx" and stops at the space,
    // and the "xy" in the middle stays.
    const Case cases[] = {
        { " \t a b \r\n", 0, "a b \r\n", " \t a b", "a b" },
        { "   ", 0, "", "", "" },
        { "", 0, "", "", "" },
        { "xxaxx", 1, "axx", "xxa", "a" },
        { "xyaxyb yx", 2, "axyb yx", "xyaxyb ", "axyb " },
    };
    for (const auto& c : cases) {
        // Trimming changes the string in place, so each direction needs its own copy.
        CString l(c.in), r(c.in), b(c.in);
        switch (c.which) {
        case 0:
            l.TrimLeft(), r.TrimRight(), b.Trim();
            break;
        case 1:
            l.TrimLeft('x'), r.TrimRight('x'), b.Trim('x');
            break;
        default:
            l.TrimLeft("xy"), r.TrimRight("xy"), b.Trim("xy");
        }
        EXPECT_EQ(l, c.left) << c.in;
        EXPECT_EQ(r, c.right) << c.in;
        EXPECT_EQ(b, c.both) << c.in;
    }
}

TEST(CString, FormatLongOutputAndSelfReference)
{
    CString s;
    // The width of 5 counts the dot and the decimal, so 3.1 is padded to "003.1".
    s.Format("%d-%s-%05.1f", 42, "x", 3.14159);
    EXPECT_EQ(s, "42-x-003.1");
    const std::string big(10000, 'q');
    s.Format("<%s>", big.c_str());
    // 10000 letters plus the two brackets, far more than a small fixed buffer would hold.
    EXPECT_EQ(s.GetLength(), 10002);
    EXPECT_EQ(s.Mid(1, 10000), big.c_str());
    s.AppendFormat("%u", 7u);
    EXPECT_EQ(s.Right(2), ">7");
    CString self("abc");
    // Both arguments point into the string being overwritten, so the result must be complete
    // before the old text is let go.
    self.Format("%s%s", self.GetString(), self.GetString());
    EXPECT_EQ(self, "abcabc");
}

TEST(CString, RawBufferProtocol)
{
    CString s("hi");
    // 100 characters of room plus the terminator, hence the 101 given to snprintf.
    char* p = s.GetBuffer(100);
    std::snprintf(p, 101, "%s", "a longer text written by a C routine");
    // Without an argument the length is taken from the terminator that was written; until this
    // call the string does not know its new length.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "a longer text written by a C routine");

    p = s.GetBuffer(0);
    EXPECT_EQ(p[0], 'a');
    s.ReleaseBuffer(8);
    EXPECT_EQ(s, "a longer");
    s.ReleaseBuffer(1000); // longer than the buffer: clamped
    EXPECT_EQ(s, "a longer");

    // Cuts the text to "a l" and gives write access to those three characters.
    p = s.GetBufferSetLength(3);
    p[0] = 'x';
    s.ReleaseBuffer();
    EXPECT_EQ(s, "x l");
}

TEST(CString, Tokenize)
{
    const CString s(",,a,bb,,c,");
    int pos = 0;
    std::string seen;
    // Tokenize moves pos past each token and sets it to -1 when none is left, so the loop must
    // test pos and not the text. Runs of separators count as one, which is why no empty tokens
    // appear.
    for (CString t = s.Tokenize(",", pos); pos != -1; t = s.Tokenize(",", pos))
        seen += std::string(t) + "|";
    EXPECT_EQ(seen, "a|bb|c|");
}
