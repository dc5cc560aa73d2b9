// The texts of the kit's and the program's result codes.
#include "imagefile/kit_results.h"

#include <gtest/gtest.h>

namespace {

TEST(KitResults, ErrorTexts)
{
    struct Case {
        int code;
        int found;
        const char* text;
    };
    const Case kCases[] = {
        { 1, 1, "Success" },
        { -9, 1, "Invalid file format" },
        { -13, 1, "Invalid parmameter passed" },
        { -20, 0, "Unknown error" },
        { -30, 1, "Internal error" },
        { -62, 1, "Internal error" },
        { -101, 1, "FlashPix error" },
        { -134, 1, "FlashPix error" },
        { -135, 0, "Unknown error" },
        { -313, 1, "Error creating the hotkey window" },
        { 3, 0, "Unknown error" },
    };
    for (const Case& c : kCases) {
        CString text;
        EXPECT_EQ(GetKitErrorText(c.code, text), c.found) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
}

} // namespace
