// tests/core/platform_words_test.cpp
//
// What the library shows names this desktop's things: the camera, the scanner, the programs
// by the names they have here. No text of the string table and no caption or control text of
// a dialog template names the other platform's camera and scanner interfaces (WIA, TWAIN) or
// a program file of it (".exe"). The code's own titles and boxes are checked where they are
// shown (the camera wizard, the scanner's error box, the changer's start-up entry).
#include "resources/corvan/help_pages.h"
#include "resources/corvan/string_table.h"

#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

struct Shown {
    std::string where;
    std::string text;
};

// The words of the other platform a person should not meet.
const struct {
    const char* what;
    std::regex pattern;
} kWords[] = {
    { "the camera interface", std::regex(R"(\bWIA\b)", std::regex::icase) },
    { "the scanner interface", std::regex(R"(\bTWAIN\b)", std::regex::icase) },
    { "a program file", std::regex(R"(\.exe\b)", std::regex::icase) },
};

std::vector<Shown> TextsShown()
{
    std::vector<Shown> out;
    size_t count = 0;
    const glimmora::resources::StringEntry* strings
        = glimmora::resources::CorvanStringTable(&count);
    for (size_t i = 0; i < count; ++i)
        out.push_back({ "string " + std::to_string(strings[i].id), strings[i].text });
    ForEachLibraryDialog(
        [](UINT id, LPCDLGTEMPLATE dialog, const char*, void* context) {
            auto& texts = *static_cast<std::vector<Shown>*>(context);
            const std::string where = "dialog " + std::to_string(id);
            if (dialog->caption)
                texts.push_back({ where, dialog->caption });
            for (WORD i = 0; i < dialog->cdit; ++i)
                if (dialog->items[i].text)
                    texts.push_back({ where + " control " + std::to_string(dialog->items[i].id),
                        dialog->items[i].text });
        },
        &out);
    return out;
}

TEST(PlatformWords, NoTextShownNamesTheOtherPlatformsInterfacesOrProgramFiles)
{
    const std::vector<Shown> shown = TextsShown();
    ASSERT_GT(shown.size(), 1000u);
    for (const auto& word : kWords)
        for (const Shown& s : shown)
            EXPECT_FALSE(std::regex_search(s.text, word.pattern))
                << s.where << " names " << word.what << ": \"" << s.text << "\"";
}

} // namespace
