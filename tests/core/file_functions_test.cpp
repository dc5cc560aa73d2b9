// tests/core/file_functions_test.cpp
//
// Folder creation with the user's consent, collecting files, comparing files, seeking a
// pattern across chunk boundaries and patching bytes after a marker.
#include "core/file_functions.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace automation = glimmora::automation;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

namespace {

// stat follows links, so a link to a folder counts as a folder. A missing path and a plain file
// both give false, which the checks that nothing was created rely on.
bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies the names into byte order, since the tests settle which paths were collected and not the
// order in which they were met. Duplicates stay, so a path collected twice fails the comparison.
// Expected lists must be written in the same byte order, with '.' before the letters.
std::vector<std::string> Sorted(const CStringArray& a)
{
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.emplace_back(a[i].GetString());
    std::sort(v.begin(), v.end());
    return v;
}

// An open handle on a file of the test home; closed by the destructor.
class Handle {
public:
    // OPEN_EXISTING creates nothing, so a test has to write the file first. Sharing reads and
    // writes lets the file be opened elsewhere while this handle is held. A constructor cannot use
    // a fatal ASSERT, so a failed open is recorded and the test goes on.
    Handle(const std::string& path, bool writable)
        : m_h(CreateFile(path.c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0),
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
            nullptr))
    {
        EXPECT_NE(m_h, INVALID_HANDLE_VALUE) << path;
    }
    ~Handle() { CloseHandle(m_h); }
    // Lends the handle: it is good as long as this object lives, and the caller must not close it.
    HANDLE get() const { return m_h; }

private:
    HANDLE m_h;
};

// Lets a literal stand for raw bytes. The terminating zero is no part of the pattern, as callers
// pass the length themselves: "MARK" goes with 4.
const BYTE* Bytes(const char* s)
{
    return reinterpret_cast<const BYTE*>(s);
}

} // namespace

TEST(FileFunctions, ExistenceTests)
{
    WriteFileBytes(HomePath("a.jpg"), "12345");
    EXPECT_TRUE(IsExistingFile(HomePath("a.jpg").c_str()));
    EXPECT_FALSE(IsExistingFile(TempHome().c_str()));
    EXPECT_FALSE(IsExistingFile(HomePath("b.jpg").c_str()));

    WIN32_FIND_DATA data;
    ASSERT_TRUE(FindFileData(HomePath("a.jpg").c_str(), &data));
    EXPECT_STREQ(data.cFileName, "a.jpg");
    EXPECT_TRUE(FileMatchesTimeAndSize(HomePath("a.jpg").c_str(), 5, data.ftLastWriteTime));
    EXPECT_FALSE(FileMatchesTimeAndSize(HomePath("a.jpg").c_str(), 6, data.ftLastWriteTime));
    // One bit in the low half is the smallest step of a FILETIME, 100 ns. The time therefore has
    // to match exactly; a comparison with a tolerance would fail here.
    FILETIME other = data.ftLastWriteTime;
    other.dwLowDateTime ^= 1;
    EXPECT_FALSE(FileMatchesTimeAndSize(HomePath("a.jpg").c_str(), 5, other));
    EXPECT_FALSE(FindFileData(HomePath("b.jpg").c_str(), nullptr));
}

TEST(FileFunctions, CreateFolderPathWithoutAsking)
{
    automation::ClearShownMessageBoxes(); // boxes of earlier tests in this process
    std::string path = HomePath("x/y/z");
    // The third argument turns the questions on, the fourth the error report. One call has to make
    // x, x/y and x/y/z.
    EXPECT_TRUE(CreateFolderPath(nullptr, path.c_str(), FALSE, TRUE));
    EXPECT_TRUE(IsFolder(path));
    EXPECT_TRUE(CreateFolderPath(nullptr, path.c_str(), TRUE, TRUE)); // exists: nothing asked
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}

TEST(FileFunctions, CreateFolderPathAnsweredNoCreatesNothing)
{
    automation::ClearShownMessageBoxes(); // boxes of earlier tests in this process
    std::string path = HomePath("new/deeper");
    // The answer is queued before the call, because the box is shown and answered inside it.
    automation::PushMessageBoxAnswer(IDNO);
    EXPECT_FALSE(CreateFolderPath(nullptr, path.c_str(), TRUE, TRUE));
    EXPECT_FALSE(IsFolder(HomePath("new")));
    auto shown = automation::ShownMessageBoxes();
    // The question comes first, then the report. Both name "new", the topmost missing level, and
    // not the full path: after a No there the walk does not go on to "new/deeper".
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
        "The folder '" + HomePath("new") + "' does not exist!\nWould you like to create it?");
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[0].caption, "Glimmora ");
    EXPECT_EQ(shown[1].text, "Cannot create the folder '" + HomePath("new") + "'! ");
    EXPECT_EQ(shown[1].type, MB_OK | MB_ICONERROR);

    // Without report the No is silent.
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDNO);
    EXPECT_FALSE(CreateFolderPath(nullptr, path.c_str(), TRUE, FALSE));
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
}

TEST(FileFunctions, CreateFolderPathAsksForEachMissingLevel)
{
    automation::ClearShownMessageBoxes(); // boxes of earlier tests in this process
    // Made directly, so that two levels are missing below it and the two responders queued next
    // match the two questions.
    mkdir(HomePath("have").c_str(), 0700);
    std::vector<std::string> asked;
    for (int i = 0; i < 2; ++i)
        automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
            asked.push_back(box.text);
            return IDYES;
        });
    EXPECT_TRUE(CreateFolderPath(nullptr, HomePath("have/one/two").c_str(), TRUE, TRUE));
    ASSERT_EQ(asked.size(), 2u);
    // The closing quote of the message belongs to the search. Without it "have/one" would also be
    // found in a question about "have/one/two", and a wrong level would pass.
    EXPECT_NE(asked[0].find(HomePath("have/one") + "'"), std::string::npos);
    EXPECT_NE(asked[1].find(HomePath("have/one/two") + "'"), std::string::npos);
    EXPECT_TRUE(IsFolder(HomePath("have/one/two")));

    // Yes to the first level, No to the second: the first stays, FALSE.
    automation::PushMessageBoxAnswer(IDYES);
    // Answers are taken in the order they were queued: Yes goes to have/three, No to
    // have/three/four.
    automation::PushMessageBoxAnswer(IDNO);
    EXPECT_FALSE(CreateFolderPath(nullptr, HomePath("have/three/four").c_str(), TRUE, FALSE));
    EXPECT_TRUE(IsFolder(HomePath("have/three")));
    EXPECT_FALSE(IsFolder(HomePath("have/three/four")));
}

TEST(FileFunctions, CreateFolderPathReportsAFailedCreation)
{
    automation::ClearShownMessageBoxes(); // boxes of earlier tests in this process
    // No folder can be made below a plain file, so the creation itself fails. Asking is off, which
    // leaves the failure report as the one box.
    WriteFileBytes(HomePath("plain"), "not a folder");
    EXPECT_FALSE(CreateFolderPath(nullptr, HomePath("plain/sub").c_str(), FALSE, TRUE));
    auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Cannot create the folder '" + HomePath("plain/sub") + "'! ");
}

TEST(FileFunctions, CollectingFiles)
{
    // mkdir makes one level per call, so each parent stands before its children.
    for (const char* d : { "root", "root/sub", "root/sub/deep", "root/.hidden", "root/empty" })
        mkdir(HomePath(d).c_str(), 0700);
    for (const char* f : { "root/a.jpg", "root/.dotfile", "root/sub/b.jpg", "root/sub/deep/c.jpg",
             "root/.hidden/secret.jpg" })
        WriteFileBytes(HomePath(f), "x");
    // A link back up the tree must not make the walk endless.
    ASSERT_EQ(symlink(HomePath("root").c_str(), HomePath("root/sub/loop").c_str()), 0);

    CStringArray files;
    CollectFilesBelow(HomePath("root").c_str(), files);
    // .dotfile is collected although its name starts with a dot, while the file inside .hidden is
    // not: the dot matters for folders to enter, not for files. Nothing below root/sub/loop
    // appears either; a followed link would add paths such as root/sub/loop/a.jpg.
    EXPECT_EQ(Sorted(files),
        (std::vector<std::string> { HomePath("root/.dotfile"), HomePath("root/a.jpg"),
            HomePath("root/sub/b.jpg"), HomePath("root/sub/deep/c.jpg") }));

    CStringArray folders;
    GetSubfolders(HomePath("root").c_str(), folders);
    // Direct children only, so root/sub/deep is absent. Here .hidden is listed, unlike its
    // contents in the walk above.
    EXPECT_EQ(Sorted(folders),
        (std::vector<std::string> {
            HomePath("root/.hidden"), HomePath("root/empty"), HomePath("root/sub") }));

    // One list serves three calls, which shows that results are appended. The file adds itself,
    // the folder adds the file below it, and the missing path gives FALSE and adds nothing.
    CStringArray from_path;
    EXPECT_TRUE(CollectFilesFromPath(HomePath("root/a.jpg").c_str(), from_path));
    EXPECT_TRUE(CollectFilesFromPath(HomePath("root/sub/deep").c_str(), from_path));
    EXPECT_FALSE(CollectFilesFromPath(HomePath("root/none").c_str(), from_path));
    EXPECT_EQ(Sorted(from_path),
        (std::vector<std::string> { HomePath("root/a.jpg"), HomePath("root/sub/deep/c.jpg") }));
}

TEST(FileFunctions, CompareFiles)
{
    WriteFileBytes(HomePath("a"), "same bytes");
    WriteFileBytes(HomePath("b"), "same bytes");
    // c has the length of a and differs in its last byte, so the contents must be compared to the
    // end. d has 11 bytes against 10.
    WriteFileBytes(HomePath("c"), "same bytez");
    WriteFileBytes(HomePath("d"), "longer file");
    WriteFileBytes(HomePath("e1"), "");
    WriteFileBytes(HomePath("e2"), "");
    // s1 and s2 are the sizes handed in by the caller. A size of -1 is not held against the other:
    // 10 with -1 still gives TRUE for two equal files. status tells the two kinds of FALSE apart,
    // 0 for files that differ and -1 for a file that is missing.
    struct Case {
        const char* p1;
        const char* p2;
        LONGLONG s1, s2;
        BOOL same;
        int status;
    };
    const Case kCases[] = {
        { "a", "b", -1, -1, TRUE, 0 }, { "a", "b", 10, -1, TRUE, 0 },
        { "a", "b", 0xFFFFFFFFll, 0xFFFFFFFFll, TRUE, 0 }, { "a", "c", -1, -1, FALSE, 0 },
        { "a", "d", -1, -1, FALSE, 0 },
        { "a", "b", 10, 11, FALSE, 0 }, // given sizes differ: no file opened
        { "a", "b", 5000, 5000, TRUE, 0 }, // stale sizes: the measured ones decide
        { "e1", "e2", -1, -1, TRUE, 0 }, { "a", "missing", -1, -1, FALSE, -1 },
        { "missing", "missing", -1, -1, TRUE, 0 }, // the same path
    };
    for (const auto& c : kCases) {
        // 99 is no expected value, so a call that leaves status unset fails even where 0 is
        // expected.
        int status = 99;
        EXPECT_EQ(CompareFiles(HomePath(c.p1).c_str(), HomePath(c.p2).c_str(), c.s1, c.s2, &status),
            c.same)
            << c.p1 << " " << c.p2;
        EXPECT_EQ(status, c.status) << c.p1 << " " << c.p2;
    }
}

TEST(FileFunctions, SeekToPatternAcrossChunks)
{
    // "MARK" sits at 30; with an 8-byte buffer the chunks start at 0, 5, 10, ... so the
    // pattern is split between chunks 25..32 and 30..37 as well as found whole.
    std::string content(64, '.');
    content.replace(30, 4, "MARK");
    WriteFileBytes(HomePath("f"), content);
    struct Case {
        DWORD buffer;
        DWORD start;
    };
    // The step is the buffer less 3, the pattern length minus one. A buffer of 4 just holds the
    // pattern and moves on by single bytes, 7 from offset 3 reaches the chunk 27..33, 1000 is more
    // than the 64-byte file, and 6 from 30 starts on the match itself.
    const Case kCases[]
        = { { 8, 0 }, { 5, 0 }, { 4, 0 }, { 7, 3 }, { 64, 0 }, { 1000, 0 }, { 6, 30 } };
    for (const auto& c : kCases) {
        Handle f(HomePath("f"), false);
        SetFilePointer(f.get(), static_cast<LONG>(c.start), nullptr, FILE_BEGIN);
        std::vector<BYTE> buffer(c.buffer);
        DWORD position = 77;
        EXPECT_EQ(
            SeekToPattern(f.get(), Bytes("MARK"), 4, buffer.data(), c.buffer, &position), S_OK)
            << c.buffer;
        EXPECT_EQ(position, 30u) << c.buffer;
        // Moving by 0 returns the current file pointer. After a success it must stand on the first
        // byte of the pattern and not behind the last chunk read, so that the caller can go on
        // from there.
        EXPECT_EQ(SetFilePointer(f.get(), 0, nullptr, FILE_CURRENT), 30u) << c.buffer;
    }
    // Split exactly across a chunk boundary: chunks of 32 bytes, "MARK" at 30..33.
    {
        // The first chunk, 0..31, ends in "MA" and "RK" follows at 32. Without an overlap neither
        // chunk would hold the whole pattern.
        Handle f(HomePath("f"), false);
        std::vector<BYTE> buffer(32);
        DWORD position = 0;
        EXPECT_EQ(SeekToPattern(f.get(), Bytes("MARK"), 4, buffer.data(), 32, &position), S_OK);
        EXPECT_EQ(position, 30u);
    }
}

TEST(FileFunctions, SeekToPatternErrors)
{
    WriteFileBytes(HomePath("f"), "abcdefghij");
    Handle f(HomePath("f"), false);
    BYTE buffer[8];
    DWORD position = 77;
    EXPECT_EQ(
        SeekToPattern(INVALID_HANDLE_VALUE, Bytes("ab"), 2, buffer, 8, &position), E_INVALIDARG);
    // The 77 is gone: position is cleared even when the handle is refused.
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(SeekToPattern(nullptr, Bytes("ab"), 2, buffer, 8, &position), E_INVALIDARG);
    EXPECT_EQ(SeekToPattern(f.get(), nullptr, 2, buffer, 8, &position), E_INVALIDARG);
    EXPECT_EQ(SeekToPattern(f.get(), Bytes("ab"), 2, nullptr, 8, &position), E_INVALIDARG);
    EXPECT_EQ(SeekToPattern(f.get(), Bytes("ab"), 0, buffer, 8, &position), E_INVALIDARG);
    // Nine pattern bytes cannot fit into an 8-byte chunk. That is a bad argument, while E_FAIL
    // stands for a search that ran and found nothing.
    EXPECT_EQ(SeekToPattern(f.get(), Bytes("abcdefghi"), 9, buffer, 8, &position), E_INVALIDARG);
    EXPECT_EQ(SeekToPattern(f.get(), Bytes("ab"), 2, buffer, 8, nullptr), E_INVALIDARG);
    EXPECT_EQ(SeekToPattern(f.get(), Bytes("zz"), 2, buffer, 8, &position), E_FAIL); // not found
    // The search begins at the file pointer, which the search above has moved, so it is set again:
    // offset 9 is the last byte, "j".
    SetFilePointer(f.get(), 9, nullptr, FILE_BEGIN);
    EXPECT_EQ(SeekToPattern(f.get(), Bytes("j"), 1, buffer, 8, &position), S_OK);
    EXPECT_EQ(position, 9u);
    SetFilePointer(f.get(), 9, nullptr, FILE_BEGIN);
    // "ij" lies at 8..9, but the search starts at 9, where a single byte is left.
    EXPECT_EQ(SeekToPattern(f.get(), Bytes("ij"), 2, buffer, 8, &position), E_FAIL); // short chunk
}

TEST(FileFunctions, PatchFileAfterMarker)
{
    struct Case {
        const char* what;
        std::string content;
        const char* marker;
        const char* data;
        DWORD size;
        BOOL ok;
        std::string after;
    };
    // Size 0 searches the whole file. The data overwrites the bytes right behind the first marker
    // and the length stays: "@@MARK@@" fills 2..9, so "SHOW" goes to 10..13. "..MKab" has exactly
    // two bytes behind its marker; "...MKa" has one, so nothing is written, not even a part.
    const Case kCases[] = {
        { "found", "xx@@MARK@@......yy", "@@MARK@@", "SHOW", 0, TRUE, "xx@@MARK@@SHOW..yy" },
        { "first of two", "MK..MK..", "MK", "ab", 0, TRUE, "MKabMK.." },
        { "data fits just", "..MKab", "MK", "zz", 0, TRUE, "..MKzz" },
        { "no room after marker", "...MKa", "MK", "zz", 0, FALSE, "...MKa" },
        { "not found", "..........", "MK", "zz", 0, FALSE, ".........." },
        { "file too short", "MKa", "MK", "zz", 0, FALSE, "MKa" },
        { "given size larger than the file", "MK..", "MK", "zz", 4096, TRUE, "MKzz" },
        { "given size hides the marker", "....MK..", "MK", "zz", 4, FALSE, "....MK.." },
    };
    for (const auto& c : kCases) {
        WriteFileBytes(HomePath("p"), c.content);
        {
            // The block closes the handle before the file is read back below.
            Handle f(HomePath("p"), true);
            EXPECT_EQ(PatchFileAfterMarker(f.get(), Bytes(c.marker), DWORD(strlen(c.marker)),
                          Bytes(c.data), DWORD(strlen(c.data)), c.size),
                c.ok)
                << c.what;
        }
        EXPECT_EQ(ReadFileBytes(HomePath("p")), c.after) << c.what;
    }
    // The marker is there with enough room behind it, so each FALSE below comes from the
    // arguments.
    WriteFileBytes(HomePath("p"), "MK....");
    Handle f(HomePath("p"), true);
    EXPECT_FALSE(PatchFileAfterMarker(f.get(), Bytes("M"), 1, Bytes("zz"), 2, 0)); // marker < 2
    EXPECT_FALSE(PatchFileAfterMarker(f.get(), Bytes("MK"), 2, Bytes("zz"), 0, 0)); // no data
    EXPECT_FALSE(PatchFileAfterMarker(f.get(), Bytes("MK"), 2, nullptr, 2, 0));
    EXPECT_FALSE(PatchFileAfterMarker(INVALID_HANDLE_VALUE, Bytes("MK"), 2, Bytes("zz"), 2, 0));
}
