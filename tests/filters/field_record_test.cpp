// tests/filters/field_record_test.cpp
//
// The record class: values by number, the first value kept, and enumeration by cookies.
#include "filters/internal/bstr_text.h"
#include "filters/internal/field_record.h"

#include <gtest/gtest.h>

namespace {

using corvacnv::BstrFromUtf8;
using corvacnv::CFieldRecord;
using corvacnv::Utf8FromBstr;

// Checks a record through its COM interface alone. Values go in by field number and come back
// either singly or in ascending order through a cookie, and the test frees the BSTRs it is handed.
// Set releases its own string right after the call, so the later reads also show that a record
// does not lean on the caller's string.
ComPtr<IKdxRecord> NewRecord()
{
    return ComPtr<IKdxRecord>::Adopt(CFieldRecord::Create());
}

void Set(IKdxRecord* record, int number, const char* text)
{
    BSTR value = text ? BstrFromUtf8(text) : nullptr;
    EXPECT_EQ(record->SetFieldValue(number, value), S_OK);
    SysFreeString(value);
}

TEST(FieldRecord, TheFirstValueOfANumberStays)
{
    ComPtr<IKdxRecord> record = NewRecord();
    Set(record.Get(), 3, "a");
    Set(record.Get(), 3, "b");
    // A null string still counts as a value: number 4 then reads back as S_OK with empty text,
    // while number 5, which was never set, gives S_FALSE.
    Set(record.Get(), 4, nullptr);
    BSTR value = nullptr;
    ASSERT_EQ(record->GetFieldValue(3, &value), S_OK);
    EXPECT_EQ(Utf8FromBstr(value), "a");
    SysFreeString(value);
    ASSERT_EQ(record->GetFieldValue(4, &value), S_OK);
    EXPECT_EQ(Utf8FromBstr(value), "");
    SysFreeString(value);
    EXPECT_EQ(record->GetFieldValue(5, &value), S_FALSE);
    EXPECT_EQ(record->GetFieldValue(3, nullptr), E_INVALIDARG);
    // Text beyond Latin-1 survives the way through the record.
    Set(record.Get(), 6, "Łódź 東京");
    ASSERT_EQ(record->GetFieldValue(6, &value), S_OK);
    EXPECT_EQ(Utf8FromBstr(value), "Łódź 東京");
    SysFreeString(value);
}

TEST(FieldRecord, CookiesEnumerateInAscendingNumber)
{
    ComPtr<IKdxRecord> record = NewRecord();
    Set(record.Get(), 5, "five");
    Set(record.Get(), 2, "two");
    LONG cookie = 0;
    int number = -1;
    BSTR value = nullptr;
    ASSERT_EQ(record->GetNextField(&cookie, &number, &value), S_OK);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(Utf8FromBstr(value), "two");
    SysFreeString(value);
    EXPECT_NE(cookie, 0);
    // Kept because the cookie must stay the same from call to call; it names the enumeration, not
    // the position reached.
    const LONG first = cookie;

    // A second enumeration begun at once gets a cookie of its own.
    LONG other = 0;
    ASSERT_EQ(record->GetNextField(&other, &number, &value), S_OK);
    SysFreeString(value);
    EXPECT_NE(other, first);

    ASSERT_EQ(record->GetNextField(&cookie, &number, &value), S_OK);
    EXPECT_EQ(number, 5);
    SysFreeString(value);
    EXPECT_EQ(cookie, first);
    // Cleared after the free so that the null check below shows the call at the end handing out no
    // string.
    value = nullptr;
    EXPECT_EQ(record->GetNextField(&cookie, &number, &value), S_FALSE);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(record->GetNextField(&cookie, &number, &value), S_FALSE);

    // Rewinds this enumeration without a new cookie, so the next call yields number 2 again
    // although the end had been reached.
    EXPECT_EQ(record->ResetPosition(cookie), S_OK);
    ASSERT_EQ(record->GetNextField(&cookie, &number, &value), S_OK);
    EXPECT_EQ(number, 2);
    SysFreeString(value);
    EXPECT_EQ(record->GetNextField(nullptr, &number, &value), E_INVALIDARG);
}

} // namespace
