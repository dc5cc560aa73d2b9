// tests/platform/win32/comctl/date_time_test.cpp
//
// The date-time picker driven from the keyboard as a person would: picking fields, stepping
// them (wrapping, the day kept inside its month), typing digits, the range it stays in, the
// "no value" check box, the change notices, and bad values refused.
#include "tests/platform/win32/comctl/control_host.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <string>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Fields not passed stay zero, wDayOfWeek included, and nothing is checked, so the bad dates
// further down reach the control exactly as written.
SYSTEMTIME Date(WORD y, WORD m, WORD d, WORD h = 0, WORD min = 0)
{
    SYSTEMTIME st {};
    st.wYear = y;
    st.wMonth = m;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = min;
    return st;
}

std::string Shown(HWND picker)
{
    return automation::WindowText(picker);
}

class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { InitCommonControls(); }

    // Creates the picker with control id 77, the idFrom its notices carry. The picture fixes the
    // shown text whatever the user's locale, and the focus lets the key helpers drive it. A failed
    // creation is only an EXPECT because ASSERT cannot be used in a function that returns a value.
    HWND MakePicker(DWORD style, const char* picture)
    {
        HWND picker = m_host.Create(DATETIMEPICK_CLASS, style | WS_TABSTOP, 10, 10, 160, 22, 77);
        EXPECT_NE(picker, nullptr);
        DateTime_SetFormat(picker, picture);
        SetFocus(picker);
        return picker;
    }
    // Presses the keys in order and then drains the message queue, so that whatever they posted
    // has been handled before the caller reads the text.
    void Keys(HWND picker, std::initializer_list<UINT> keys)
    {
        for (UINT k : keys)
            automation::PressKey(picker, k);
        glimmora::test::DispatchQueued();
    }
    void Typed(HWND picker, const std::string& text)
    {
        automation::Type(picker, text);
        glimmora::test::DispatchQueued();
    }

    // The parent of every picker here; its onNotify hook sees the notices the pickers send.
    ControlHost m_host { 300, 200, true };
    std::vector<NMDATETIMECHANGE> m_changes;
};

TEST_F(DateTimeTest, FieldsStepAndTypeAndTellTheParent)
{
    // Each notice is copied, as the structure behind hdr is only good during the call. Returning
    // nullopt gives no answer of the test's own.
    m_host.onNotify = [this](NMHDR* hdr) -> std::optional<LRESULT> {
        if (hdr->code == DTN_DATETIMECHANGE)
            m_changes.push_back(*reinterpret_cast<NMDATETIMECHANGE*>(hdr));
        return std::nullopt;
    };
    HWND picker = MakePicker(DTS_SHORTDATEFORMAT, "yyyy'-'MM'-'dd");
    SYSTEMTIME st = Date(2026, 2, 28);
    ASSERT_TRUE(DateTime_SetSystemtime(picker, GDT_VALID, &st));
    EXPECT_EQ(Shown(picker), "2026-02-28");
    SYSTEMTIME got {};
    ASSERT_EQ(DateTime_GetSystemtime(picker, &got), static_cast<DWORD>(GDT_VALID));
    // Date() left the weekday 0, a Sunday, so a 6 here was worked out by the control.
    EXPECT_EQ(got.wDayOfWeek, 6); // a Saturday
    EXPECT_TRUE(m_changes.empty()); // setting it is not a change by the person

    // The year is picked at first, so Right reaches the month and Up takes 2 to 3.
    Keys(picker, { VK_RIGHT, VK_UP }); // the month
    EXPECT_EQ(Shown(picker), "2026-03-28");
    Keys(picker, { VK_RIGHT });
    Typed(picker, "31");
    EXPECT_EQ(Shown(picker), "2026-03-31");
    // Left returns to the month and Down takes 3 to 2. The 31st does not exist there, and 2026 is
    // no leap year, so the day becomes 28.
    Keys(picker, { VK_LEFT, VK_DOWN }); // back to February: the day is held inside it
    EXPECT_EQ(Shown(picker), "2026-02-28");
    Keys(picker, { VK_HOME });
    Typed(picker, "2028");
    EXPECT_EQ(Shown(picker), "2028-02-28");
    // Two steps right lead from the year over the month to the day, where Up takes 28 to 29
    // without wrapping.
    Keys(picker, { VK_RIGHT, VK_RIGHT, VK_UP }); // 2028 is a leap year
    EXPECT_EQ(Shown(picker), "2028-02-29");
    Keys(picker, { VK_LEFT });
    // Ten steps from month 2 end at 12. Every month of 2028 has a 29th, so the day stays put.
    for (int i = 0; i < 10; ++i)
        automation::PressKey(picker, VK_UP);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Shown(picker), "2028-12-29");
    // Month 12 goes on to 1 and the year stays 2028: a field wraps without carrying into its
    // neighbour.
    Keys(picker, { VK_UP }); // wraps
    EXPECT_EQ(Shown(picker), "2028-01-29");

    ASSERT_FALSE(m_changes.empty());
    // The first notice is the step to March and the last the wrap to January, so the setting of
    // the date before them left no trace.
    EXPECT_EQ(m_changes.front().dwFlags, static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(m_changes.front().st.wMonth, 3);
    EXPECT_EQ(m_changes.front().nmhdr.idFrom, 77u);
    EXPECT_EQ(m_changes.back().st.wMonth, 1);
    // m_changes is declared after m_host and so destroyed before it. Dropping the hook keeps a
    // notice sent during the teardown from reaching a dead vector.
    m_host.onNotify = nullptr;
}

TEST_F(DateTimeTest, TimePictureWrapsHoursAndTypesMinutes)
{
    HWND picker = MakePicker(DTS_TIMEFORMAT, "HH':'mm");
    SYSTEMTIME st = Date(2026, 5, 1, 23, 59);
    ASSERT_TRUE(DateTime_SetSystemtime(picker, GDT_VALID, &st));
    EXPECT_EQ(Shown(picker), "23:59");
    // The hour goes from 23 to 0; the day must not move on, which the check of wDay below
    // confirms.
    Keys(picker, { VK_UP });
    EXPECT_EQ(Shown(picker), "00:59");
    Keys(picker, { VK_RIGHT });
    Typed(picker, "7"); // no minute starts with 7 and has two digits: done
    EXPECT_EQ(Shown(picker), "00:07");
    // The 9 starts a new entry instead of extending the 7, so the minute is 9 and not 79.
    Typed(picker, "9"); // the last field stays picked
    SYSTEMTIME got {};
    DateTime_GetSystemtime(picker, &got);
    EXPECT_EQ(got.wDay, 1);
    EXPECT_EQ(got.wHour, 0);
    EXPECT_EQ(got.wMinute, 9);
}

TEST_F(DateTimeTest, RangeAndNoValueAndBadInput)
{
    HWND picker = MakePicker(DTS_SHOWNONE, "yyyy'-'MM'-'dd");
    SYSTEMTIME range[2] = { Date(2026, 1, 1), Date(2026, 12, 31) };
    SYSTEMTIME st = Date(2026, 6, 15);
    ASSERT_TRUE(DateTime_SetSystemtime(picker, GDT_VALID, &st));
    ASSERT_TRUE(DateTime_SetRange(picker, GDTR_MIN | GDTR_MAX, range));
    SYSTEMTIME out[2] {};
    EXPECT_EQ(DateTime_GetRange(picker, out), GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(out[1].wMonth, 12);
    // The year is the picked field, so Up would give 2027-06-15.
    Keys(picker, { VK_UP }); // 2027 is past the range: refused
    EXPECT_EQ(Shown(picker), "2026-06-15");
    SYSTEMTIME outside = Date(2027, 1, 1);
    // A value outside the range is refused outright, not moved to the nearest end.
    EXPECT_FALSE(DateTime_SetSystemtime(picker, GDT_VALID, &outside));

    // The check box: cleared, there is no value.
    Typed(picker, " ");
    // The space typed above cleared the box; the next one ticks it again and the picker has a
    // value once more. GDT_NONE set from code clears it too and needs no date.
    SYSTEMTIME got {};
    EXPECT_EQ(DateTime_GetSystemtime(picker, &got), static_cast<DWORD>(GDT_NONE));
    Typed(picker, " ");
    EXPECT_EQ(DateTime_GetSystemtime(picker, &got), static_cast<DWORD>(GDT_VALID));
    EXPECT_TRUE(DateTime_SetSystemtime(picker, GDT_NONE, nullptr));
    EXPECT_EQ(DateTime_GetSystemtime(picker, &got), static_cast<DWORD>(GDT_NONE));

    // Bad values change nothing.
    ASSERT_TRUE(DateTime_SetSystemtime(picker, GDT_VALID, &st));
    // A day past its month, a month past 12, an hour past 23 and a year before the range. February
    // 30 and hour 24 fall between the range's ends, so the range alone would not stop them.
    for (SYSTEMTIME bad :
        { Date(2026, 2, 30), Date(2026, 13, 1), Date(2026, 6, 1, 24), Date(1200, 1, 1) })
        EXPECT_FALSE(DateTime_SetSystemtime(picker, GDT_VALID, &bad));
    EXPECT_FALSE(DateTime_SetSystemtime(picker, GDT_VALID, nullptr));
    EXPECT_EQ(SendMessage(picker, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
    // The minimum lies after the maximum, so the pair is refused as a whole.
    SYSTEMTIME backwards[2] = { Date(2026, 12, 31), Date(2026, 1, 1) };
    EXPECT_FALSE(DateTime_SetRange(picker, GDTR_MIN | GDTR_MAX, backwards));
    EXPECT_EQ(Shown(picker), "2026-06-15");
    HWND plain = m_host.Create(DATETIMEPICK_CLASS, 0, 10, 40, 160, 22, 78);
    EXPECT_FALSE(DateTime_SetSystemtime(plain, GDT_NONE, nullptr)); // no check box
    // No calendar is dropped down, so there is no window to return.
    EXPECT_EQ(SendMessage(plain, DTM_GETMONTHCAL, 0, 0), 0);
}

} // namespace
