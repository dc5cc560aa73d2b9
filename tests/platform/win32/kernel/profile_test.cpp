// tests/platform/win32/kernel/profile_test.cpp
//
// Private profile files: reading strings and integers (names ignoring case, missing file,
// section or key), listing sections and keys, the truncation rules of the read buffer,
// writes and deletes that keep every other line, bad arguments, and a write that fails
// halfway leaving the old file whole.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

const char kSettings[] = "; what the tests read\n"
                         "top=outside any section\n"
                         "[General]\n"
                         "Name =  Glimmora  Album  \n"
                         "Count=42\n"
                         "Negative=-5\n"
                         "Plus=+7\n"
                         "Digits=12abc\n"
                         "Text=abc\n"
                         "Big=99999999999\n"
                         "Empty=\n"
                         "Quoted=\"q\"\n"
                         ";Hidden=1\n"
                         "no equals sign here\n"
                         "[ Second ]\n"
                         "Count=7\n"
                         "[general]\n"
                         "Later=9\n"
                         "Count=100\n";

std::string ReadString(const char* app, const char* key, const char* def, const std::string& file)
{
    char buf[128];
    DWORD n = GetPrivateProfileString(app, key, def, buf, sizeof buf, file.c_str());
    EXPECT_EQ(n, std::strlen(buf));
    return std::string(buf, n);
}

std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(Profile, ReadsStringsIgnoringCaseOfNames)
{
    const std::string file = HomePath("settings.ini");
    WriteFileBytes(file, kSettings);
    struct Case {
        const char* app;
        const char* key;
        const char* def;
        const char* expected;
    };
    const Case kCases[] = {
        { "General", "Name", "d", "Glimmora  Album" }, // blanks trimmed around, kept inside
        { "GENERAL", "name", "d", "Glimmora  Album" },
        { " General ", " Name ", "d", "Glimmora  Album" },
        { "General", "Count", "d", "42" }, // the first of two sections of that name wins
        { "general", "Later", "d", "9" }, // ... and both are read
        { "second", "COUNT", "d", "7" }, // "[ Second ]" trimmed
        { "General", "Quoted", "d", "q" }, // one pair of quotes is taken off
        { "General", "Empty", "d", "" }, // present and empty: not the default
        { "General", "Hidden", "d", "d" }, // a comment is no key
        { "General", "no equals sign here", "d", "d" },
        { "General", "Missing", "fallback", "fallback" },
        { "General", "Missing", "trailing   ", "trailing" }, // default loses trailing blanks
        { "General", "Missing", nullptr, "" }, { "Missing", "Name", "d", "d" },
        { "", "top", "d", "d" }, // keys before the first section belong to none
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ReadString(c.app, c.key, c.def, file), c.expected) << c.app << "/" << c.key;
    EXPECT_EQ(ReadString("General", "Name", "absent", HomePath("missing.ini")), "absent");
}

TEST(Profile, ReadsIntegersAsWindowsDoes)
{
    const std::string file = HomePath("settings.ini");
    WriteFileBytes(file, kSettings);
    struct Case {
        const char* app;
        const char* key;
        INT def;
        UINT expected;
    };
    const Case kCases[] = {
        { "General", "Count", 5, 42u },
        { "GENERAL", "COUNT", 5, 42u },
        { "General", "Negative", 5, static_cast<UINT>(-5) }, // the unsigned cast
        { "General", "Plus", 5, 7u },
        { "General", "Digits", 5, 12u }, // leading digits only
        { "General", "Text", 5, 0u }, // no digits
        { "General", "Big", 5, 1215752191u }, // 99999999999 modulo 2^32
        { "General", "Empty", 5, 5u }, // an empty value is the default
        { "General", "Missing", -3, static_cast<UINT>(-3) },
        { "Missing", "Count", 8, 8u },
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetPrivateProfileInt(c.app, c.key, c.def, file.c_str()), c.expected)
            << c.app << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileInt("General", "Count", 6, HomePath("missing.ini").c_str()), 6u);
    EXPECT_EQ(GetPrivateProfileInt(nullptr, "Count", 6, file.c_str()), 6u);
    EXPECT_EQ(GetPrivateProfileInt("General", "Count", 6, nullptr), 6u);
}

// A list is names each ending in a zero plus one more zero; what does not fit is cut so the
// buffer still ends in two zeros, and the result is then size - 2.
TEST(Profile, ListsSectionsAndKeysWithinTheBuffer)
{
    const std::string file = HomePath("list.ini");
    WriteFileBytes(file, "[One]\na=1\nbb=2\n[Two]\n[Three]\nc=3\n[one]\na=again\nd=4\n");
    struct Case {
        const char* app; // null: section names
        const char* key; // null with app: key names; else the value is read
        DWORD size;
        DWORD result;
        std::string bytes; // what the call writes, zeros included
    };
    using namespace std::string_literals;
    const Case kCases[] = {
        { nullptr, nullptr, 64, 14, "One\0Two\0Three\0\0"s },
        { nullptr, nullptr, 15, 14, "One\0Two\0Three\0\0"s }, // exactly enough
        { nullptr, nullptr, 14, 12, "One\0Two\0Thre\0\0"s },
        { nullptr, nullptr, 9, 7, "One\0Two\0\0"s }, { nullptr, nullptr, 5, 3, "One\0\0"s },
        { nullptr, nullptr, 4, 2, "On\0\0"s }, { nullptr, nullptr, 2, 0, "\0\0"s },
        { nullptr, nullptr, 1, 0, "\0"s }, { nullptr, nullptr, 0, 0, ""s },
        { "ONE", nullptr, 64, 7, "a\0bb\0d\0\0"s }, // both [One] and [one], "a" once
        { "one", nullptr, 5, 3, "a\0b\0\0"s }, { "Two", nullptr, 64, 0, "\0\0"s },
        { "Missing", nullptr, 64, 0, "\0\0"s }, { "One", "bb", 64, 1, "2\0"s },
        { "Three", "c", 1, 0, "\0"s }, { "One", "a", 2, 1, "1\0"s },
        { "Missing", "x", 4, 3, "def\0"s }, // default "default" cut to size - 1
    };
    for (const auto& c : kCases) {
        char buf[80];
        std::memset(buf, 'X', sizeof buf);
        DWORD n = GetPrivateProfileString(c.app, c.key, "default", buf, c.size, file.c_str());
        const std::string what = std::string(c.app ? c.app : "(null)") + "/"
            + (c.key ? c.key : "(null)") + " size " + std::to_string(c.size);
        EXPECT_EQ(n, c.result) << what;
        EXPECT_EQ(std::string(buf, c.bytes.size()), c.bytes) << what;
        EXPECT_EQ(buf[c.size], 'X') << what << ": wrote past the buffer";
    }
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", nullptr, 10, file.c_str()), 0u);
}

TEST(Profile, WritesAndDeletesKeepEveryOtherLine)
{
    const std::string file = HomePath("edit.ini");
    WriteFileBytes(
        file, "; settings for the test\n[Main]\n; the window\nLeft=10\n\n[Other]\nx=1\n");
    struct Step {
        const char* app;
        const char* key;
        const char* value;
        const char* after;
    };
    const Step kSteps[] = {
        { "Main", "Top", "20", // a new key ends its section, before the blank line
            "; settings for the test\n[Main]\n; the window\nLeft=10\nTop=20\n\n[Other]\nx=1\n" },
        { "MAIN", "left", "11", // the key keeps the spelling it had
            "; settings for the test\n[Main]\n; the window\nLeft=11\nTop=20\n\n[Other]\nx=1\n" },
        { "New", "k", "v  with blanks",
            "; settings for the test\n[Main]\n; the window\nLeft=11\nTop=20\n\n[Other]\nx=1\n\n"
            "[New]\nk=v  with blanks\n" },
        { "Other", "X", nullptr, // a null value deletes the key
            "; settings for the test\n[Main]\n; the window\nLeft=11\nTop=20\n\n[Other]\n\n"
            "[New]\nk=v  with blanks\n" },
        { "other", nullptr, nullptr, // a null key deletes the section and what follows it
            "; settings for the test\n[Main]\n; the window\nLeft=11\nTop=20\n\n[New]\nk=v  with "
            "blanks\n" },
        { "Gone", "k", nullptr, // deleting what is not there changes nothing
            "; settings for the test\n[Main]\n; the window\nLeft=11\nTop=20\n\n[New]\nk=v  with "
            "blanks\n" },
    };
    for (const auto& s : kSteps) {
        EXPECT_TRUE(WritePrivateProfileString(s.app, s.key, s.value, file.c_str()))
            << s.app << "/" << (s.key ? s.key : "(null)");
        EXPECT_EQ(ReadFileBytes(file), s.after) << s.app << "/" << (s.key ? s.key : "(null)");
    }
    EXPECT_EQ(ReadString("new", "K", "", file), "v  with blanks");
    EXPECT_EQ(GetPrivateProfileInt("Main", "Left", 0, file.c_str()), 11u);

    // A new file is made only by a write that sets something.
    const std::string fresh = HomePath("fresh.ini");
    EXPECT_TRUE(WritePrivateProfileString("A", "k", nullptr, fresh.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, fresh.c_str()));
    EXPECT_FALSE(glimmora::test::ReadFileBytes(fresh).size() > 0);
    struct stat st;
    EXPECT_NE(stat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(WritePrivateProfileString("A", "k", "1", fresh.c_str()));
    EXPECT_EQ(ReadFileBytes(fresh), "[A]\nk=1\n");

    // A CRLF file gets CRLF lines; a link keeps pointing at the file it names.
    const std::string dos = HomePath("dos.ini");
    WriteFileBytes(dos, "[A]\r\nk=1\r\n");
    ASSERT_EQ(symlink(dos.c_str(), HomePath("link.ini").c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileString("a", "j", "2", HomePath("link.ini").c_str()));
    EXPECT_EQ(ReadFileBytes(dos), "[A]\r\nk=1\r\nj=2\r\n");
    ASSERT_EQ(lstat(HomePath("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadString("A", "j", "", dos), "2");
}

TEST(Profile, BadArgumentsAndReadOnlyFilesAreRefused)
{
    const std::string file = HomePath("bad.ini");
    const std::string no_folder = HomePath("no-folder/x.ini");
    const std::string folder = HomePath("");
    WriteFileBytes(file, "[A]\nk=1\n");
    struct Case {
        const char* app;
        const char* key;
        const char* value;
        const char* file;
        DWORD error;
    };
    const Case kCases[] = {
        { nullptr, "k", "v", file.c_str(), ERROR_INVALID_PARAMETER },
        { "A", "k", "v", nullptr, ERROR_INVALID_PARAMETER },
        { "A", "k", "v", "", ERROR_INVALID_PARAMETER },
        { "A", "k", "two\nlines", file.c_str(), ERROR_INVALID_PARAMETER },
        { "A", "k=x", "v", file.c_str(), ERROR_INVALID_PARAMETER },
        { "A]", "k", "v", file.c_str(), ERROR_INVALID_PARAMETER },
        { "A\r", "k", "v", file.c_str(), ERROR_INVALID_PARAMETER },
        { "A", "k", "v", no_folder.c_str(), ERROR_PATH_NOT_FOUND },
        { "A", "k", "v", folder.c_str(), ERROR_ACCESS_DENIED }, // a folder
    };
    for (const auto& c : kCases) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString(c.app, c.key, c.value, c.file))
            << (c.app ? c.app : "(null)") << "/" << (c.key ? c.key : "(null)");
        EXPECT_EQ(GetLastError(), c.error) << (c.app ? c.app : "(null)");
    }
    EXPECT_EQ(ReadFileBytes(file), "[A]\nk=1\n");

    chmod(file.c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", file.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(file), "[A]\nk=1\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "k", 0, file.c_str()), 1u); // still readable

    char buf[8] = "X";
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Profile, AFailedWriteLeavesTheOldFileWhole)
{
    namespace os = glimmora::os;
    const std::string folder = HomePath("cfg");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/VolAlias.ini";
    const std::string before = "; aliases\n[1111-2222]\n3333-4444=1\n";
    WriteFileBytes(file, before);
    chmod(file.c_str(), 0640);
    struct Case {
        os::Call call;
        unsigned nth; // which call of the kind fails
        int error;
    };
    const Case kCases[] = {
        { os::Call::Write, 1, ENOSPC }, { os::Call::Fsync, 1, EIO },
        { os::Call::Close, 2, EIO }, // the first close ends reading the old file
        { os::Call::Rename, 1, EACCES },
        { os::Call::Open, 1, EMFILE }, // the old file cannot be read: nothing is written
        { os::Call::Open, 2, ENOSPC }, // the temporary file cannot be made
    };
    for (const auto& c : kCases) {
        {
            os::ScopedFailure failure(c.call, c.nth, c.error);
            EXPECT_FALSE(WritePrivateProfileString("1111-2222", "5555-6666", "1", file.c_str()))
                << static_cast<int>(c.call);
            EXPECT_EQ(GetLastError(), glimmora::Win32ErrorFromErrno(c.error))
                << static_cast<int>(c.call);
            EXPECT_GE(failure.Failures(), 1u);
        }
        EXPECT_EQ(ReadFileBytes(file), before) << static_cast<int>(c.call);
        EXPECT_EQ(FilesIn(folder), std::vector<std::string> { "VolAlias.ini" })
            << static_cast<int>(c.call) << ": a temporary file was left behind";
    }
    // Once the calls work again the same write goes through and keeps the file's mode.
    EXPECT_TRUE(WritePrivateProfileString("1111-2222", "5555-6666", "1", file.c_str()));
    EXPECT_EQ(ReadFileBytes(file), before + "5555-6666=1\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace
