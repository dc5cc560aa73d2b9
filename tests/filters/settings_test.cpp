// tests/filters/settings_test.cpp
//
// The settings functions over the registry and the text and path helpers of the filters.
#include "filters/settings.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

TEST(FilterSettings, NumbersAndTextsFallBackToTheirDefaults)
{
    // A name never written gives back the default passed in, here 7, so a caller can't tell a
    // missing number from a stored one equal to its default.
    EXPECT_EQ(ReadSettingDword("Plugins\\Test", "Missing", 7u), 7u);
    WriteSettingDword("Plugins\\Test", "Number", 0x12345678u);
    EXPECT_EQ(ReadSettingDword("Plugins\\Test", "Number", 0), 0x12345678u);
    // A text of one character and its NUL is two bytes, read as a little-endian number.
    WriteSettingString("Plugins\\Test", "Text", "1");
    // The character '1' is 0x31 and the NUL above it adds nothing, so the stored bytes 31 00 read
    // as 0x0031.
    EXPECT_EQ(ReadSettingDword("Plugins\\Test", "Text", 0), 0x31u);
    // Longer than four bytes: the default.
    WriteSettingString("Plugins\\Test", "Long", "12345");
    EXPECT_EQ(ReadSettingDword("Plugins\\Test", "Long", 9u), 9u);
    EXPECT_EQ(ReadSettingString("Plugins\\Test", "Long", "d"), "12345");
    // Writing a null text makes the value read as missing: the next call gets its default "d"
    // back, and a null default comes back as an empty text.
    WriteSettingString("Plugins\\Test", "Long", nullptr);
    EXPECT_EQ(ReadSettingString("Plugins\\Test", "Long", "d"), "d");
    EXPECT_EQ(ReadSettingString("Plugins\\Test", "Long", nullptr), "");
    // The section lives below the product key.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Corvan Software\\Glimmora\\Plugins\\Test",
                  0, KEY_READ, &key),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(FilterSettings, DelimitedTokensCountEmptyPieces)
{
    struct Case {
        int n;
        int result;
        const char* piece;
    };
    // The text splits into "a", "" and "b", counted from 0. Result 1 with an empty piece means the
    // piece is there but empty; result 0 means there is no such piece, as for 3 and -1.
    const Case cases[]
        = { { 0, 1, "a" }, { 1, 1, "" }, { 2, 1, "b" }, { 3, 0, "" }, { -1, 0, "" } };
    for (const Case& c : cases) {
        // Starts filled, because a call that finds no piece must also clear the output.
        std::string out = "stale";
        EXPECT_EQ(GetDelimitedToken(out, "a\n\nb", c.n, '\n'), c.result) << c.n;
        EXPECT_EQ(out, c.piece) << c.n;
    }
}

TEST(FilterSettings, RecentFilesKeepTheEditTextFirstAndAtMostTwenty)
{
    const char* section = "Plugins\\ImportFilters\\Test";
    EXPECT_TRUE(LoadMruList(section, "RUFiles").empty());
    // The edit text goes in first with its own spelling. "c:/a.txt" is dropped as the same path in
    // another case, and the empty entry is skipped. Each entry kept ends in a line feed, the last
    // one too.
    ASSERT_TRUE(SaveMruList(section, "RUFiles", "C:/A.TXT", { "c:/a.txt", "", "d:/b.txt" }));
    EXPECT_EQ(ReadSettingString(section, "RUFiles", nullptr), "C:/A.TXT\nd:/b.txt\n");
    EXPECT_EQ(
        LoadMruList(section, "RUFiles"), (std::vector<std::string> { "C:/A.TXT", "d:/b.txt" }));

    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i)
        many.push_back("/file" + std::to_string(i));
    // Of 25 entries the first 20 stay, /file0 to /file19; the empty edit text takes no place among
    // them.
    ASSERT_TRUE(SaveMruList(section, "RUFiles", "", many));
    const std::vector<std::string> kept = LoadMruList(section, "RUFiles");
    EXPECT_EQ(kept, std::vector<std::string>(many.begin(), many.begin() + 20));

    // An empty list stores an empty text and does not remove the value, so the read gives "" and
    // not "default".
    ASSERT_TRUE(SaveMruList(section, "RUFiles", "", {}));
    EXPECT_EQ(ReadSettingString(section, "RUFiles", "default"), "");
    EXPECT_FALSE(SaveMruList(section, nullptr, "", {}));
}

TEST(FilterSettings, TemplatesAndPaths)
{
    EXPECT_EQ(FormatPercentArgs("Cannot create file '%1'!", "x"), "Cannot create file 'x'!");
    // With one argument given, %2 and %A both become "?". A percent sign before a space or at the
    // end of the text stays as it is.
    EXPECT_EQ(FormatPercentArgs("%2 and %A, 100% %", "x"), "? and ?, 100% %");
    EXPECT_EQ(JoinPath("/data", "x.txt"), "/data/x.txt");
    EXPECT_EQ(JoinPath("/data/", "x.txt"), "/data/x.txt");
    EXPECT_EQ(JoinPath("", "x.txt"), "x.txt");
    EXPECT_EQ(JoinPath("/data", nullptr), "");
    EXPECT_EQ(GetFolderOfPath("/data/x.txt"), "/data");
    // The folder of a file in the root keeps its slash, while a bare file name has no folder at
    // all.
    EXPECT_EQ(GetFolderOfPath("/x.txt"), "/");
    EXPECT_EQ(GetFolderOfPath("x.txt"), "");
    std::string text = "kept";
    // An id without a text yields the text passed in.
    EXPECT_EQ(LoadResourceString(1, text), "kept");
    EXPECT_EQ(LoadResourceString(59504, text), "Cannot open file '%1'!");
    LPSTR heap = AllocTextBuffer(3);
    // Only the three letters are copied and no NUL, so the end of the text relies on what
    // AllocTextBuffer set up.
    std::memcpy(heap, "abc", 3);
    AssignHeapText(heap, text);
    EXPECT_EQ(text, "abc");
}

TEST(FilterSettings, EnsureFolderExistsAsksForEachMissingLevel)
{
    const std::string base = glimmora::test::TempHome();
    const std::string target = base + "/New/Sub";
    std::vector<std::string> asked;
    // Says yes to the first folder and no to the second: New is made, Sub is not, and the call
    // returns 0. The level already made is not taken away again.
    const auto answerNoToTheSecond = [&](const std::string& folder) {
        asked.push_back(folder);
        return asked.size() < 2;
    };
    EXPECT_EQ(EnsureFolderExists(nullptr, target, TRUE, FALSE, answerNoToTheSecond), 0);
    EXPECT_EQ(asked, (std::vector<std::string> { base + "/New", base + "/New/Sub" }));
    EXPECT_TRUE(std::filesystem::is_directory(base + "/New"));
    EXPECT_FALSE(std::filesystem::exists(target));
    // With the third argument FALSE the missing level is made although no callback is given to
    // ask.
    EXPECT_EQ(EnsureFolderExists(nullptr, target, FALSE, FALSE), 1);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    // A level that cannot be made (a file stands in the way).
    glimmora::test::WriteFileBytes(base + "/file", "x");
    EXPECT_EQ(EnsureFolderExists(nullptr, base + "/file/below", FALSE, TRUE), 0);
}

} // namespace
