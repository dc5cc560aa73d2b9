// tests/core/string_resources_test.cpp
//
// The library's string table and message boxes: the table is sorted and holds the texts the
// core relies on; AppMessageBox captions every box with the product name; error texts.
#include "core/string_resources.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/string_table.h"

#include <gtest/gtest.h>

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

TEST(StringTable, HoldsTheTextsTheCoreUses)
{
    struct Row {
        UINT id;
        const char* text;
    };
    const Row kRows[] = {
        { 59449, "Glimmora " },
        { 59622, "Unknown error" },
        { 59501, "The folder '%1' does not exist!\nWould you like to create it?" },
        { 59502, "Cannot create the folder '%1'! " },
        { 59395, ".kda" },
        { 59744, ".kdw" },
        { 59541, "album" },
        { 59686, "sldshow.sav" },
        { 59790,
            "To open selected image insert disk into the drive %1\n\nSerial Number: %2\nVolume "
            "Label: %3" },
        { 59792, "Insert disk into the drive %1\n\nSerial Number: %2\nVolume Label: %3" },
        { 59861, "Insert disk into the drive %1:\n\nSerial Number: %2\nVolume Label: %3" },
        { 59866,
            "To print current image insert disk into the drive %1\n\nSerial Number: %2\nVolume "
            "Label: %3" },
        { 57346, "Error writing to the file \"%1\"!" },
    };
    for (const auto& r : kRows)
        EXPECT_STREQ(LoadResString(r.id), r.text) << r.id;
    // Laid out like 59790: the same three inserts in the same order.
    CString asks_for_folder = LoadResString(59797);
    EXPECT_LT(asks_for_folder.Find("%1"), asks_for_folder.Find("%2"));
    EXPECT_LT(asks_for_folder.Find("%2"), asks_for_folder.Find("%3"));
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
