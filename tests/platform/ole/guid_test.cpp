// tests/platform/ole/guid_test.cpp
//
// GUID text: the braced form both ways, in OLE (UTF-16) and plain text, the published
// interface ids, and a table of malformed texts with the result each function gives.
#include "platform/ole/ole.h"

#include <gtest/gtest.h>

#include <string>

TEST(Guid, TextRoundTrip)
{
    const GUID g
        = { 0x0C733A30, 0x2A1C, 0x11CE, { 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D } };
    char text[39];
    ASSERT_EQ(StringFromGUID2(g, text, sizeof text), 39);
    EXPECT_STREQ(text, "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
    EXPECT_EQ(g, IID_ISequentialStream);
    EXPECT_EQ(StringFromGUID2(g, text, 38), 0); // no room for the terminator

    OLECHAR wide[39];
    ASSERT_EQ(StringFromGUID2(IID_IStream, wide, 39), 39);
    GUID back;
    ASSERT_EQ(IIDFromString(wide, &back), S_OK);
    EXPECT_TRUE(IsEqualIID(back, IID_IStream));

    // Lower-case hex reads too.
    ASSERT_EQ(CLSIDFromString("{00000000-0000-0000-c000-000000000046}", &back), S_OK);
    EXPECT_EQ(back, IID_IUnknown);
    ASSERT_EQ(CLSIDFromString(static_cast<LPCSTR>(nullptr), &back), S_OK);
    EXPECT_EQ(back, GUID_NULL);

    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(IID_IStream, &allocated), S_OK);
    std::string narrow;
    for (LPOLESTR p = allocated; *p; ++p)
        narrow += static_cast<char>(*p);
    EXPECT_EQ(narrow, "{0000000C-0000-0000-C000-000000000046}");
    CoTaskMemFree(allocated);

    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Data3 >> 12, 4); // version 4
}

TEST(Guid, BadTextIsRejected)
{
    const char* const bad[] = {
        "",
        "0C733A30-2A1C-11CE-ADE5-00AA0044773D", // no braces
        "{0C733A30-2A1C-11CE-ADE5-00AA0044773D", // no closing brace
        "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}x", // trailing text
        " {0C733A30-2A1C-11CE-ADE5-00AA0044773D}", // leading text
        "{0C733A30-2A1C-11CE-ADE5-00AA0044773G}", // not hex
        "{0C733A30-2A1C-11CE-ADE500AA-0044773D}", // hyphen moved
        "{0C733A3-02A1C-11CE-ADE5-00AA0044773D}",
        "{0C733A30-2A1C-11CE-ADE5-00AA0044773}", // short
        "Glimmora.Album",
    };
    for (const char* text : bad) {
        GUID g = IID_IStream;
        EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING) << text;
        EXPECT_EQ(g, GUID_NULL) << text;
        EXPECT_EQ(IIDFromString(text, &g), E_INVALIDARG) << text;
    }
}
