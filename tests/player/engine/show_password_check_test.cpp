// tests/player/engine/show_password_check_test.cpp
//
// The password check at opening against blocks the export's writer makes: no block opens
// without asking, the right password opens, anything else (wrong, other case, cancelled,
// too long, nobody to ask) does not.
#include "player/engine/show_password_check.h"

#include "show/show_password.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Sends password blocks through CheckShowPasswordBlock with a prompt that gives a fixed text and a
// fixed verdict. The prompt also counts its calls, so a test sees whether anybody was asked as
// well as whether the block opened. Each case makes a new Answer, which starts the count at zero
// again.
struct Answer : IPasswordPrompt {
    explicit Answer(const char* text, BOOL ok = TRUE)
        : typed(text)
        , accept(ok)
    {
    }
    BOOL AskPassword(CString& out) override
    {
        // Counted and filled in before the verdict is returned, so a cancelled prompt counts as
        // asked and still carries its text. That lets one row type the right password, cancel, and
        // stay refused.
        ++asked;
        out = typed.c_str();
        return accept;
    }
    std::string typed;
    BOOL accept;
    int asked = 0;
};

TEST(ShowPasswordCheck, OnlyTheExportedPasswordOpens)
{
    BYTE stored[128];
    ASSERT_TRUE(BuildShowPasswordBlock("Harbour", DefaultShowPasswordParameters(), stored));
    struct Case {
        const char* typed;
        BOOL accept;
        BOOL opens;
    };
    const std::string tooLong(116, 'a');
    const Case cases[] = {
        { "Harbour", TRUE, TRUE },
        { "harbour", TRUE, FALSE },
        { "Harbour ", TRUE, FALSE },
        { "", TRUE, FALSE },
        { "Harbour", FALSE, FALSE },
        { tooLong.c_str(), TRUE, FALSE },
    };
    for (const Case& c : cases) {
        Answer answer(c.typed, c.accept);
        EXPECT_EQ(CheckShowPasswordBlock(stored, &answer), c.opens) << c.typed;
        // Exactly one question whatever the answer: a wrong password is not asked for a second
        // time inside the check.
        EXPECT_EQ(answer.asked, 1);
    }
    EXPECT_FALSE(CheckShowPasswordBlock(stored, nullptr));
}

TEST(ShowPasswordCheck, NoBlockOpensWithoutAskingAndAnEmptyPasswordIsOne)
{
    BYTE none[128] = {};
    Answer answer("anything");
    EXPECT_TRUE(CheckShowPasswordBlock(none, &answer));
    EXPECT_EQ(answer.asked, 0);

    BYTE empty[128];
    ASSERT_TRUE(BuildShowPasswordBlock("", DefaultShowPasswordParameters(), empty));
    Answer blank("");
    EXPECT_TRUE(CheckShowPasswordBlock(empty, &blank));
}

} // namespace
