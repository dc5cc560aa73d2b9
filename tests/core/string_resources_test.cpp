// tests/core/string_resources_test.cpp
//
// The library's string table and message boxes: the table is sorted and holds the texts the
// core relies on; AppMessageBox captions every box with the product name; error texts.
#include "core/string_resources.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace automation = glimmora::automation;

TEST(StringTable, IsSortedWithoutDuplicatesAndFindsEveryRow)
{
    size_t count = 0;
    const auto* table = glimmora::resources::CorvanStringTable(&count);
    ASSERT_GT(count, 100u);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            EXPECT_LT(table[i - 1].id, table[i].id) << "row " << i;
        }
        ASSERT_NE(table[i].text, nullptr);
        EXPECT_EQ(FindCorvanString(table[i].id), table[i].text);
    }
    EXPECT_EQ(FindCorvanString(0), nullptr);
    EXPECT_EQ(FindCorvanString(59450), nullptr); // between two rows
    EXPECT_EQ(FindCorvanString(0xFFFFFFFFu), nullptr);
}

// The insert numbers of a message text ("%1", "%2", ...; "%%" is a plain percent sign).
std::vector<int> InsertNumbers(const char* text)
{
    std::vector<int> numbers;
    for (const char* p = text; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        int n = 0;
        while (p[1] >= '0' && p[1] <= '9')
            n = n * 10 + (*++p - '0');
        if (n > 0)
            numbers.push_back(n);
    }
    return numbers;
}

TEST(StringTable, TextsAreNonEmptyAndNumberTheirInsertsWithoutGaps)
{
    size_t count = 0;
    const auto* table = glimmora::resources::CorvanStringTable(&count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].id);
        ASSERT_NE(table[i].text, nullptr);
        EXPECT_STRNE(table[i].text, "");
        // FormatMessageText fills %1..%n from n inserts: a gap would leave one unfilled.
        const std::vector<int> numbers = InsertNumbers(table[i].text);
        const std::set<int> distinct(numbers.begin(), numbers.end());
        if (!distinct.empty()) {
            EXPECT_EQ(*distinct.begin(), 1);
            EXPECT_EQ(*distinct.rbegin(), static_cast<int>(distinct.size()));
        }
    }
}

TEST(StringTable, HoldsTheTextsTheCoreUsesWithTheInsertsItPasses)
{
    struct Use {
        UINT id;
        int inserts; // how many the callers pass
    };
    const Use kUses[] = {
        { 59449, 0 }, // the product caption
        { 59622, 0 }, // the text of an unknown error
        { 59501, 1 }, // asks to create a missing folder
        { 59502, 1 }, // a folder could not be made
        { 59395, 0 }, // the album extension
        { 59744, 0 }, // the mosaic extension
        { 59541, 0 },
        { 59686, 0 },
        { 57346, 1 }, // a file could not be written
        // The disk prompts: drive, serial number and label, in that order.
        { 59790, 3 },
        { 59792, 3 },
        { 59797, 3 },
        { 59861, 3 },
        { 59866, 3 },
    };
    for (const Use& use : kUses) {
        SCOPED_TRACE(use.id);
        const char* text = FindCorvanString(use.id);
        ASSERT_NE(text, nullptr);
        std::vector<int> expected;
        for (int n = 1; n <= use.inserts; ++n)
            expected.push_back(n);
        std::vector<int> numbers = InsertNumbers(text);
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        EXPECT_EQ(numbers, expected);
    }
    // The document extensions are distinct dot extensions, as the path tests compare them.
    const CString album = LoadResString(59395), mosaic = LoadResString(59744);
    EXPECT_EQ(album[0], '.');
    EXPECT_EQ(mosaic[0], '.');
    EXPECT_NE(album, mosaic);
    EXPECT_TRUE(LoadResString(12345).IsEmpty());
}

TEST(StringResources, FormatMessageTextReplacesNumberedInserts)
{
    const char* inserts[] = { "A", "B" };
    EXPECT_STREQ(FormatMessageText("%2-%1-%1 %3 100%", inserts, 2), "B-A-A %3 100%");
    EXPECT_STREQ(FormatResString(59502, "/x/y"), "Cannot create the folder '/x/y'! ");
}

TEST(StringResources, AppMessageBoxUsesTheProductCaption)
{
    automation::ClearShownMessageBoxes(); // boxes of earlier tests in this process
    HWND owner = DwordToHandle<HWND>(7);
    automation::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(AppMessageBox(owner, "Question?", MB_YESNO | MB_ICONQUESTION), IDNO);
    auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Glimmora ");
    EXPECT_EQ(shown[0].text, "Question?");
    EXPECT_EQ(shown[0].owner, owner);
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);
}

TEST(StringResources, AppendErrorMessageAppendsSystemTextOrUnknownError)
{
    CString text("Failed to send email!\n");
    AppendErrorMessage(ERROR_FILE_NOT_FOUND, nullptr, text);
    EXPECT_TRUE(text.Find("Failed to send email!\n") == 0);
    EXPECT_GT(text.GetLength(), int(strlen("Failed to send email!\n")));
    EXPECT_NE(text[text.GetLength() - 1], '\n'); // the system's line break is dropped

    CString unknown("x: ");
    AppendErrorMessage(0x7FFF1234u, nullptr, unknown);
    EXPECT_STREQ(unknown, "x: Unknown error");
}
