// tests/platform/win32/kernel/find_file_test.cpp
//
// Directory search over a small hand-made folder: wildcard masks, case-insensitive
// extensions, exact names, "." and "..", and the error codes.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

// Returns the matching names in sorted order, empty when the search cannot start. In both cases
// error receives the code that ended the search, so a caller can tell a normal end from a failure.
std::vector<std::string> Find(const std::string& pattern, DWORD* error = nullptr)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return names;
    }
    // FindFirstFile has already filled in the first entry, so it is stored before FindNextFile is
    // asked for more.
    do {
        names.push_back(data.cFileName);
    } while (FindNextFile(h, &data));
    // Read before FindClose, which could replace the code that ended the loop.
    if (error)
        *error = GetLastError();
    EXPECT_TRUE(FindClose(h));
    // Directory order is not fixed, so the names are sorted by byte value. Capitals come before
    // small letters, which is why the expected lists put IMG_1.JPG ahead of a.b.c.
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

TEST(FindFile, PatternsSelectTheRightEntries)
{
    const std::string dir = HomePath("album");
    ASSERT_TRUE(CreateDirectory(dir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectory((dir + "/sub").c_str(), nullptr));
    for (const char* name : { "IMG_1.JPG", "img_2.jpg", "show.kdl", "notes", "a.b.c" })
        WriteFileBytes(dir + "/" + name, "x");

    struct Case {
        const char* mask;
        Names expected;
    };
    // "*.*" also takes names without a dot, such as notes and sub, as Windows does. "*.c" finds
    // a.b.c because the star may span a dot.
    const Case kCases[] = {
        { "*.*", { ".", "..", "IMG_1.JPG", "a.b.c", "img_2.jpg", "notes", "show.kdl", "sub" } },
        { "*", { ".", "..", "IMG_1.JPG", "a.b.c", "img_2.jpg", "notes", "show.kdl", "sub" } },
        { "*.jpg", { "IMG_1.JPG", "img_2.jpg" } },
        { "*.KDL", { "show.kdl" } },
        { "img_?.*", { "IMG_1.JPG", "img_2.jpg" } },
        { "*.c", { "a.b.c" } },
        { "notes", { "notes" } },
        { "sub", { "sub" } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mask);
        DWORD error = 0;
        EXPECT_EQ(Find(dir + "/" + c.mask, &error), c.expected);
        // A search that found something ends with this code even when the pattern was an exact
        // name with a single match.
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_MORE_FILES));
    }
}

TEST(FindFile, RecordCarriesAttributesSizeAndTimes)
{
    const std::string path = HomePath("pic.jpg");
    WriteFileBytes(path, "12345");
    ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY));
    WIN32_FIND_DATA data;
    // The record is filled with a non-zero pattern first, so a field that FindFirstFile leaves
    // unwritten cannot pass the checks for zero and for an empty string below.
    std::memset(&data, 0x5A, sizeof data);
    HANDLE h = FindFirstFile(path.c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "pic.jpg");
    EXPECT_STREQ(data.cAlternateFileName, "");
    // Compared for equality rather than tested for one bit, so an extra attribute such as archive
    // or normal would fail.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwReserved0, 0u);
    WIN32_FILE_ATTRIBUTE_DATA attrs;
    ASSERT_TRUE(GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &attrs));
    // Both calls describe the same unchanged file, so the search record and the attribute query
    // must give the same write time.
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &attrs.ftLastWriteTime), 0);
    EXPECT_FALSE(FindNextFile(h, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    // A closed search handle is no longer valid; the second close must be refused and not release
    // something else.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FindFile, ErrorsTellMissingFolderFromNoMatch)
{
    // Counted against the handles the process held before (the program's module, once asked
    // for, is one for good): a search that fails leaves none of its own open.
    const size_t handlesBefore = glimmora::OpenHandleCount();
    WriteFileBytes(HomePath("only.txt"), "x");
    struct Case {
        const char* pattern;
        DWORD error;
    };
    // The first two patterns name an existing folder in which nothing matches. In the last two the
    // folder part itself is at fault, either absent or a plain file, and that gives the path
    // error.
    const Case kCases[] = {
        { "*.jpg", ERROR_FILE_NOT_FOUND },
        { "Only.txt", ERROR_FILE_NOT_FOUND }, // exact names follow the file system's case
        { "missing/*.*", ERROR_PATH_NOT_FOUND },
        { "only.txt/*.*", ERROR_PATH_NOT_FOUND },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATA data;
        EXPECT_EQ(FindFirstFile(HomePath(c.pattern).c_str(), &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // All four searches failed without a handle to close, so an unchanged count shows that none
    // was left behind.
    EXPECT_EQ(glimmora::OpenHandleCount(), handlesBefore);
}

TEST(FindFile, MaskMatcher)
{
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // The row of many a's is the costly one: a matcher that retries every split between the stars
    // does a great deal of work before it can say no. "?" needs exactly one character, so "a?c"
    // refuses "ac", while "*" accepts even an empty name.
    const Case kCases[] = {
        { "IMG_1.JPG", "*.jpg", true },
        { "x.jpeg", "*.jpg", false },
        { "noext", "*.*", true },
        { "abc", "a?c", true },
        { "ac", "a?c", false },
        { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false },
        { "", "*", true },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(glimmora::MatchesFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

} // namespace
