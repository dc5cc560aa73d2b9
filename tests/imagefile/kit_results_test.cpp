// The texts of the kit's and the program's result codes.
#include "imagefile/kit_results.h"
#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

namespace {

TEST(KitResults, ErrorTexts)
{
    // Every code gets a text: a known one, or "Unknown error" with 0.
    for (int code = -400; code <= 10; ++code) {
        CString text = "left over";
        const int found = GetKitErrorText(code, text);
        if (found) {
            EXPECT_EQ(found, 1) << code;
            EXPECT_FALSE(text.IsEmpty()) << code;
            EXPECT_NE(text, "Unknown error") << code;
        } else {
            EXPECT_EQ(text, "Unknown error") << code;
        }
    }
    // The program's own failures and a stopped load are explained.
    for (int code : { kResultMissingArguments, kResultNoReader, kResultLoaderArguments,
             kResultCannotCreate, kResultSaveFailed, KIT_ERROR_USER_ABORT, KIT_SUCCESS }) {
        CString text;
        EXPECT_EQ(GetKitErrorText(code, text), 1) << code;
    }
    // Two bands of codes share one text each, up to their ends.
    const struct {
        int code;
        int found;
        const char* text;
    } kBands[] = {
        { -30, 1, "Internal error" },
        { -62, 1, "Internal error" },
        { -101, 1, "FlashPix error" },
        { -134, 1, "FlashPix error" },
        { -135, 0, "Unknown error" },
    };
    for (const auto& c : kBands) {
        CString text;
        EXPECT_EQ(GetKitErrorText(c.code, text), c.found) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
}

} // namespace
