// tests/platform/win32/kernel/file_test.cpp
//
// CreateFile dispositions, reads and writes through the handle calls, attributes, copy and
// move, temp and full names, and the OS-call table failing a chosen call.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// Uses stat, which follows links, so a dangling link counts as missing while a folder counts as
// present. Every stat failure, not just a missing name, comes back as false.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs each disposition twice, once with the file there and once without, and checks three results
// together: whether a handle came back, the last error, and what is left on disk. Two rows succeed
// and still report ERROR_ALREADY_EXISTS, so a caller can't treat a non-zero last error as failure.
TEST(File, CreateDispositionsAgainstExistingAndMissingFiles)
{
    struct Case {
        const char* what;
        DWORD disposition;
        bool exists;
        bool succeeds;
        DWORD lastError;
        // An empty string differs from nullptr here: it means the file must read back with no
        // bytes, as after CREATE_ALWAYS on "old".
        const char* contentAfter; // nullptr: the file must not exist afterwards
    };
    const Case kCases[] = {
        { "create new, missing", CREATE_NEW, false, true, ERROR_SUCCESS, "" },
        { "create new, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old" },
        { "create always, missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, "" },
        { "create always, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "" },
        { "open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr },
        { "open existing, existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old" },
        { "open always, missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, "" },
        { "open always, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old" },
        { "truncate, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr },
        { "truncate, existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, "" },
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The counter gives each row its own name (f0, f1, ...), so a file left by one row can't
        // turn the next row's "missing" case into an "existing" one.
        std::string path = HomePath("f" + std::to_string(n++));
        if (c.exists)
            WriteFileBytes(path, "old");
        // Plants a value that no row expects. The ERROR_SUCCESS rows then pass only if CreateFile
        // itself resets the last error on success; leaving it untouched would show 12345.
        SetLastError(12345);
        HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
            c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds);
        // Read before CloseHandle and the file helpers run, since a later call could replace the
        // last error.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.lastError));
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        if (c.contentAfter) {
            EXPECT_EQ(ReadFileBytes(path), c.contentAfter);
        } else {
            EXPECT_FALSE(Exists(path));
        }
    }
}

TEST(File, CreateReportsMissingFolderReadOnlyAndFolderTargets)
{
    // The parent folder is missing, not just the file, which must give ERROR_PATH_NOT_FOUND. With
    // only the last name missing, the code is ERROR_FILE_NOT_FOUND, as in the disposition table.
    HANDLE h = CreateFile(
        HomePath("nope/x.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    std::string ro = HomePath("ro.txt");
    WriteFileBytes(ro, "keep");
    ASSERT_TRUE(SetFileAttributes(ro.c_str(), FILE_ATTRIBUTE_READONLY));
    if (geteuid() != 0) { // root writes through missing write bits
        h = CreateFile(ro.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // Deletion must be refused because of the file's own read-only state. POSIX unlink looks at
    // the folder's permissions instead, so it would remove this file. The check stands outside the
    // geteuid guard and therefore holds for root too.
    EXPECT_FALSE(DeleteFile(ro.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(ro), "keep");

    // A folder opened without FILE_FLAG_BACKUP_SEMANTICS is refused with access denied, even for
    // reading.
    h = CreateFile(
        glimmora::test::TempHome().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// One handle is used throughout, and each step starts from the file pointer the step before left
// behind, so inserting or reordering calls changes the expected offsets.
TEST(File, ReadWriteSeekSizeAndTruncate)
{
    std::string path = HomePath("data.bin");
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);

    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), "234");
    // The read of 3 bytes from offset 2 left the pointer at 5, so one step forward gives 6. The
    // next seek counts back from the size: 10 - 2 = 8, which leaves just "89" to read.
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_CURRENT), 6u);
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(h, buf, 16, &done, nullptr)); // a short read at the end is success
    EXPECT_EQ(std::string(buf, done), "89");
    // At the end of the file a read still succeeds and reports zero bytes. The count, not the
    // return value, tells a caller that the data is finished.
    ASSERT_TRUE(ReadFile(h, buf, 16, &done, nullptr));
    EXPECT_EQ(done, 0u);

    // A target before the start of the file is an error and is not clamped to 0.
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    LARGE_INTEGER to, at;
    to.QuadPart = 4;
    ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
    EXPECT_EQ(at.QuadPart, 4);
    // SetEndOfFile cuts at the current file pointer, so the seek to 4 has to come first. Of the
    // ten bytes, "0123" remain.
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 4);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_GE(glimmora::FileDescriptorOf(h), 0);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(ReadFileBytes(path), "0123");
    // Once closed, the handle must not lead to a descriptor any more. The system hands out
    // descriptor numbers again, so a stale handle that still resolved could reach an unrelated
    // file.
    EXPECT_EQ(glimmora::FileDescriptorOf(h), -1);
    EXPECT_FALSE(ReadFile(h, buf, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(File, AccessModeIsEnforced)
{
    std::string path = HomePath("a.txt");
    WriteFileBytes(path, "abc");
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Starts at a non-zero value so that the later check for 0 proves the failing WriteFile
    // cleared the count itself.
    DWORD done = 7;
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(done, 0u);
    CloseHandle(h);
    EXPECT_EQ(ReadFileBytes(path), "abc");
}

// Attributes are worked out from the file system: missing write permission gives read-only, a
// leading dot gives hidden, and a folder gives the directory bit. FILE_ATTRIBUTE_NORMAL is
// expected only when none of these apply. The part after the loop reuses the plain.jpg that the
// first row created.
TEST(File, AttributesMapToWriteBitsAndLeadingDot)
{
    struct Case {
        const char* name;
        bool folder;
        DWORD expected;
    };
    const Case kCases[] = {
        { "plain.jpg", false, FILE_ATTRIBUTE_NORMAL },
        { ".hidden", false, FILE_ATTRIBUTE_HIDDEN },
        { "sub", true, FILE_ATTRIBUTE_DIRECTORY },
        { ".cache", true, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string path = HomePath(c.name);
        if (c.folder)
            ASSERT_TRUE(CreateDirectory(path.c_str(), nullptr));
        else
            WriteFileBytes(path, "x");
        EXPECT_EQ(GetFileAttributes(path.c_str()), c.expected);
    }

    // Read-only round trip; hidden and system are accepted and change nothing.
    std::string path = HomePath("plain.jpg");
    ASSERT_TRUE(SetFileAttributes(
        path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // Only the read-only bit comes back. Hidden is derived from a leading dot, which plain.jpg
    // lacks, and setting the attribute does not rename the file.
    EXPECT_EQ(GetFileAttributes(path.c_str()), FILE_ATTRIBUTE_READONLY);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0222 covers the write bits of owner, group and others. Read-only must clear all three, not
    // just the owner's.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(path.c_str()), FILE_ATTRIBUTE_NORMAL);

    WIN32_FILE_ATTRIBUTE_DATA data {};
    ASSERT_TRUE(GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 1u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);

    // The two failures differ in which part is missing: the last name gives ERROR_FILE_NOT_FOUND,
    // a folder on the way to it gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetFileAttributes(HomePath("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(HomePath("missing/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(File, FileTimesRoundTripWriteAndAccess)
{
    std::string path = HomePath("t.jpg");
    WriteFileBytes(path, "x");
    HANDLE h = CreateFile(
        path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The fields run year, month, day of week, day, hour, minute, second, millisecond, so this is
    // 29 February 2004, 13:45:30.250. The day of week is ignored in the conversion. The 250 ms
    // make the round trip fail if times are cut to whole seconds.
    SYSTEMTIME st { 2004, 2, 0, 29, 13, 45, 30, 250 };
    FILETIME written, accessed;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &written));
    const SYSTEMTIME march { 2005, 3, 0, 1, 0, 0, 0, 0 };
    ASSERT_TRUE(SystemTimeToFileTime(&march, &accessed));
    FILETIME creation {};
    ASSERT_TRUE(SetFileTime(h, &creation, &accessed, &written)); // creation is ignored
    FILETIME c2, a2, w2;
    ASSERT_TRUE(GetFileTime(h, &c2, &a2, &w2));
    EXPECT_EQ(CompareFileTime(&w2, &written), 0);
    EXPECT_EQ(CompareFileTime(&a2, &accessed), 0);
    // The creation time passed in was zero, so a non-zero value here shows that it was not stored.
    EXPECT_NE(glimmora::FileTimeToTicks(c2), 0u);
    // Null leaves a time alone.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &accessed));
    ASSERT_TRUE(GetFileTime(h, nullptr, &a2, &w2));
    // The write time has moved to the March date. The access time was passed as null and still
    // holds March from the first call, so both now compare equal to the same value.
    EXPECT_EQ(CompareFileTime(&w2, &accessed), 0);
    EXPECT_EQ(CompareFileTime(&a2, &accessed), 0);
    CloseHandle(h);
}

TEST(File, CopyAndMoveKeepOrReplaceAsAsked)
{
    std::string a = HomePath("a.txt"), b = HomePath("b.txt"), c = HomePath("c.txt");
    WriteFileBytes(a, "alpha");
    WriteFileBytes(b, "beta");

    // TRUE asks CopyFile to fail if the target exists. The code is then ERROR_FILE_EXISTS, whereas
    // MoveFile onto an existing name reports ERROR_ALREADY_EXISTS; callers that test for one must
    // not expect the other.
    EXPECT_FALSE(CopyFile(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadFileBytes(b), "beta");
    EXPECT_TRUE(CopyFile(a.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(ReadFileBytes(b), "alpha");
    EXPECT_FALSE(CopyFile(HomePath("none").c_str(), c.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    EXPECT_FALSE(MoveFile(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    WriteFileBytes(a, "again");
    EXPECT_TRUE(MoveFileEx(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFileBytes(b), "again");
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(MoveFile(b.c_str(), c.c_str()));
    EXPECT_EQ(ReadFileBytes(c), "again");

    // Nothing but the copies is left in the folder (no temporary files).
    WIN32_FIND_DATA fd;
    // The trailing star also catches names with something appended after ".txt". By now a.txt has
    // been moved over b.txt and b.txt to c.txt, so one match is right.
    HANDLE f = FindFirstFile(HomePath("*.txt*").c_str(), &fd);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Starts at 1 because FindFirstFile has already delivered the first match.
    int count = 1;
    while (FindNextFile(f, &fd))
        ++count;
    FindClose(f);
    EXPECT_EQ(count, 1);
}

TEST(File, ReplaceKeepsTheReplacedFilesPermissions)
{
    const std::string kept = HomePath("album.kda"), fresh = HomePath("album.kda.new");
    WriteFileBytes(kept, "old");
    WriteFileBytes(fresh, "new");
    // The modes are set with chmod because the umask can alter the mode a file is created with.
    // They differ on purpose: 0640 must survive on the kept name, and 0666 would show that the new
    // file's mode came along.
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(chmod(fresh.c_str(), 0666), 0);
    ASSERT_TRUE(ReplaceFile(kept.c_str(), fresh.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(ReadFileBytes(kept), "new");
    EXPECT_FALSE(Exists(fresh));
    struct stat st;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    // The 07777 mask drops the file type bits that st_mode also carries, leaving only the
    // permissions to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Failures leave both names as they were.
    const struct {
        std::string replaced, replacement;
        const char* backup;
        DWORD error;
    } kCases[] = {
        { HomePath("missing.kda"), kept, nullptr, ERROR_FILE_NOT_FOUND },
        { kept, HomePath("missing.new"), nullptr, ERROR_FILE_NOT_FOUND },
        { kept, HomePath("nowhere/x.new"), nullptr, ERROR_PATH_NOT_FOUND },
        { kept, fresh, "album.bak", ERROR_INVALID_PARAMETER },
        { kept, HomePath(""), nullptr, ERROR_ACCESS_DENIED }, // a folder
    };
    // The successful replace used up this name, so it is created again. Its text differs from the
    // "new" in the kept file, so a swap or partial replace in any row below would show.
    WriteFileBytes(fresh, "newer");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.replaced + " <- " + c.replacement);
        EXPECT_FALSE(
            ReplaceFile(c.replaced.c_str(), c.replacement.c_str(), c.backup, 0, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(ReadFileBytes(kept), "new");
        EXPECT_EQ(ReadFileBytes(fresh), "newer");
    }
}

TEST(File, FoldersCreateAndRemove)
{
    std::string dir = HomePath("d");
    EXPECT_TRUE(CreateDirectory(dir.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(dir.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last level of a path is created; a missing parent is an error and is not made along
    // the way.
    EXPECT_FALSE(CreateDirectory(HomePath("x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    WriteFileBytes(dir + "/f", "x");
    // The folder must still hold its file here. The same call succeeds at the end of the test,
    // once the file has been deleted.
    EXPECT_FALSE(RemoveDirectory(dir.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectory((dir + "/f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFile((dir + "/f").c_str()));
    EXPECT_TRUE(RemoveDirectory(dir.c_str()));
}

TEST(File, TempAndFullNames)
{
    char buf[MAX_PATH];
    DWORD len = GetTempPath(MAX_PATH, buf);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(buf[len - 1], '/');
    // The return value has two meanings: on success the length without the terminator, on a short
    // buffer the size needed with it. Hence len + 1.
    EXPECT_EQ(GetTempPath(1, buf), len + 1); // too small: the size needed

    std::string home = glimmora::test::TempHome();
    // The number 0 asks the function to pick a number itself and create the file. Because that
    // file now exists, the second call below has to arrive at a different number.
    UINT n1 = GetTempFileName(home.c_str(), "kdxyz", 0, buf);
    ASSERT_NE(n1, 0u);
    std::string first = buf;
    EXPECT_TRUE(Exists(first));
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(first.rfind(home + "/kdx", 0), 0u);
    EXPECT_EQ(first.substr(first.size() - 4), ".tmp");
    UINT n2 = GetTempFileName(home.c_str(), "kdx", 0, buf);
    EXPECT_NE(n2, n1);
    // A number given by the caller is returned unchanged and written in upper-case hex without
    // padding: 0x1F with prefix "a" becomes a1F.tmp.
    EXPECT_EQ(GetTempFileName(home.c_str(), "a", 0x1F, buf), 0x1Fu);
    EXPECT_EQ(std::string(buf), home + "/a1F.tmp");
    EXPECT_FALSE(Exists(buf)); // a given number only builds the name
    EXPECT_EQ(GetTempFileName(HomePath("missing").c_str(), "a", 0, buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

    struct Case {
        const char* in;
        const char* out;
        const char* filePart;
    };
    // The first row drops "b" with the ".." after it and skips the "."; doubled slashes shrink to
    // one. A trailing slash is kept and means there is no file part, and ".." at the root stays at
    // the root.
    const Case kCases[] = {
        { "/a/b/../c/./d.jpg", "/a/c/d.jpg", "d.jpg" },
        { "//a///b", "/a/b", "b" },
        { "/a/b/", "/a/b/", nullptr },
        { "/..", "/", nullptr },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        LPSTR part = nullptr;
        DWORD n = GetFullPathName(c.in, MAX_PATH, buf, &part);
        EXPECT_EQ(std::string(buf, n), c.out);
        if (c.filePart) {
            EXPECT_STREQ(part, c.filePart);
        } else {
            EXPECT_EQ(part, nullptr);
        }
    }
    // "/a/b" has 4 characters, and the size needed counts the terminator, so 5.
    EXPECT_EQ(GetFullPathName("/a/b", 2, buf, nullptr), 5u);
}

TEST(File, InformationByHandleNamesTheFileWhateverReachesIt)
{
    ASSERT_TRUE(CreateDirectory(HomePath("folder").c_str(), nullptr));
    WriteFileBytes(HomePath("folder/a.jpg"), "12345");
    WriteFileBytes(HomePath("folder/b.jpg"), "12345");
    // A relative link target is resolved from the folder holding the link, so "folder" means the
    // one in the test home.
    ASSERT_EQ(symlink("folder", HomePath("link").c_str()), 0);
    auto open = [](const std::string& path, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
        return CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, flags, nullptr);
    };
    // Takes over the handle and closes it, so callers pass the result of open straight in. EXPECT
    // is used because a gtest ASSERT returns without a value and can't stand in a function that
    // returns one.
    auto info = [](HANDLE h) {
        BY_HANDLE_FILE_INFORMATION i {};
        EXPECT_TRUE(GetFileInformationByHandle(h, &i));
        CloseHandle(h);
        return i;
    };
    // A file index is unique only within its volume, so the serial number and both index halves
    // must match.
    auto same = [](const BY_HANDLE_FILE_INFORMATION& x, const BY_HANDLE_FILE_INFORMATION& y) {
        return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber
            && x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
    };
    const auto a = info(open(HomePath("folder/a.jpg")));
    const auto aByLink = info(open(HomePath("link/a.jpg")));
    const auto b = info(open(HomePath("folder/b.jpg")));
    EXPECT_TRUE(same(a, aByLink));
    // Both files hold the same five bytes, so only the identity fields can tell them apart.
    EXPECT_FALSE(same(a, b));
    EXPECT_EQ(a.nFileSizeLow, 5u);
    EXPECT_EQ(a.nFileSizeHigh, 0u);
    EXPECT_EQ(a.nNumberOfLinks, 1u);
    EXPECT_EQ(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // Folders open with FILE_FLAG_BACKUP_SEMANTICS; a link to one is the folder itself.
    const auto folder = info(open(HomePath("folder"), FILE_FLAG_BACKUP_SEMANTICS));
    const auto folderByLink = info(open(HomePath("link"), FILE_FLAG_BACKUP_SEMANTICS));
    EXPECT_TRUE(same(folder, folderByLink));
    EXPECT_FALSE(same(folder, a));
    EXPECT_NE(folder.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    BY_HANDLE_FILE_INFORMATION unused {};
    EXPECT_FALSE(GetFileInformationByHandle(nullptr, &unused));
    HANDLE h = open(HomePath("folder/a.jpg"));
    EXPECT_FALSE(GetFileInformationByHandle(h, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(h);
}

TEST(File, LongNamesFollowLinksToTheCanonicalPath)
{
    const std::string home = glimmora::test::TempHome();
    char real[MAX_PATH];
    ASSERT_NE(GetLongPathName(home.c_str(), real, MAX_PATH), 0u);
    const std::string root = real; // the home itself may lie behind a link (/tmp)
    ASSERT_TRUE(CreateDirectory(HomePath("folder").c_str(), nullptr));
    WriteFileBytes(HomePath("folder/a.jpg"), "x");
    ASSERT_EQ(symlink("folder", HomePath("link").c_str()), 0);

    char buf[MAX_PATH];
    const std::string expected = root + "/folder/a.jpg";
    DWORD n = GetLongPathName(HomePath("link/../folder/./a.jpg").c_str(), buf, MAX_PATH);
    EXPECT_EQ(std::string(buf, n), expected);
    n = GetLongPathName(HomePath("link/a.jpg").c_str(), buf, MAX_PATH);
    EXPECT_EQ(std::string(buf, n), expected);
    // Too small: the size needed with the terminator, and the buffer untouched.
    buf[0] = '!';
    // The path is far longer than 4 characters, so nothing may be written. The mark placed in
    // buf[0] would be lost if a cut-off path were copied.
    EXPECT_EQ(GetLongPathName(HomePath("link/a.jpg").c_str(), buf, 4), expected.size() + 1);
    EXPECT_EQ(buf[0], '!');
    // A missing name, a missing folder, nothing at all.
    EXPECT_EQ(GetLongPathName(HomePath("folder/missing.jpg").c_str(), buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetLongPathName(HomePath("missing/a.jpg").c_str(), buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetLongPathName("", buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The OS-call table: a full disk on the third write, seen through WriteFile, and a failed
// rename leaving the copy's target as it was.
TEST(OsCalls, FailingTheNthCallReachesTheCaller)
{
    std::string path = HomePath("w.bin");
    HANDLE h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    {
        // The failure lasts until the end of this block, so the close and the read-back after it
        // run against the normal call.
        glimmora::os::ScopedFailure full(glimmora::os::Call::Write, 3, ENOSPC);
        EXPECT_TRUE(WriteFile(h, "aa", 2, &done, nullptr));
        EXPECT_TRUE(WriteFile(h, "bb", 2, &done, nullptr));
        EXPECT_FALSE(WriteFile(h, "cc", 2, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        EXPECT_EQ(done, 0u);
        EXPECT_TRUE(WriteFile(h, "dd", 2, &done, nullptr)); // only the third one fails
        // The failed call is counted too. Four writes seen for four WriteFile calls also shows
        // that each made exactly one OS call, which is what lets the number 3 pick out "cc".
        EXPECT_EQ(full.CallsSeen(), 4u);
        EXPECT_EQ(full.Failures(), 1u);
    }
    CloseHandle(h);
    // The failed "cc" left neither bytes nor a gap, so "dd" follows "bb" directly.
    EXPECT_EQ(ReadFileBytes(path), "aabbdd");

    std::string target = HomePath("target.txt");
    WriteFileBytes(target, "old");
    {
        glimmora::os::ScopedFailure noRename(glimmora::os::Call::Rename, 1, EIO, 0);
        // CopyFile fails when only the rename is broken, so it puts the finished copy in place by
        // renaming. That is why the target keeps its old content on failure.
        EXPECT_FALSE(CopyFile(path.c_str(), target.c_str(), FALSE));
    }
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_TRUE(CopyFile(path.c_str(), target.c_str(), FALSE));
    EXPECT_EQ(ReadFileBytes(target), "aabbdd");
}

TEST(ErrorText, SystemTextsAndUnknownCodes)
{
    char buf[256];
    struct Case {
        DWORD code;
        const char* text;
    };
    const Case kCases[] = {
        { ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n" },
        { static_cast<DWORD>(E_ACCESSDENIED), "Access is denied.\r\n" },
        { static_cast<DWORD>(E_FAIL), "Unspecified error\r\n" },
    };
    for (const Case& c : kCases) {
        DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            c.code, 0, buf, sizeof buf, nullptr);
        EXPECT_EQ(std::string(buf, n), c.text);
    }
    EXPECT_EQ(
        FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEADu, 0, buf, sizeof buf, nullptr),
        0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    // A buffer too small for the text gives 0 and an error, not a shortened message.
    EXPECT_EQ(
        FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_DISK_FULL, 0, buf, 5, nullptr),
        0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    LPSTR allocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // which the call fills in; that is the reason for the cast. The caller owns the block and
    // releases it with LocalFree, which returns null on success.
    DWORD n = FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
            | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS | 0xFF,
        reinterpret_cast<LPCVOID>(1), 12007, 0, reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::string(allocated, n), "The server name or address could not be resolved");
    EXPECT_EQ(LocalFree(allocated), nullptr);

    // The argument array holds one pointer-sized word per insert, as the callers pass it.
    DWORD_PTR inserts[]
        = { reinterpret_cast<DWORD_PTR>("photo.jpg"), reinterpret_cast<DWORD_PTR>("album") };
    // Inserts are numbered from 1, so %2 takes inserts[1], "album", and %1 takes "photo.jpg". %%
    // becomes one percent sign and %n a line break of \r\n.
    n = FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
        "%2: %1 (100%%)%n", 0, 0, buf, sizeof buf, reinterpret_cast<va_list*>(inserts));
    EXPECT_EQ(std::string(buf, n), "album: photo.jpg (100%)\r\n");
}

} // namespace

TEST(File, LargeWritesGoToTheDiskBehindTheWriterAndReadBackWhole)
{
    // More than the write-behind step through the file pointer and at offsets, and through a
    // temporary file that keeps its pages: each reads back as written.
    std::string piece(1 << 20, '\0');
    for (DWORD flags : { DWORD { FILE_ATTRIBUTE_NORMAL }, DWORD { FILE_ATTRIBUTE_TEMPORARY } }) {
        SCOPED_TRACE(flags);
        // The flag value is part of the name, so the two passes use separate files. CREATE_NEW
        // would fail in the second pass if they shared one.
        const std::string path = HomePath("large" + std::to_string(flags));
        HANDLE h = CreateFile(
            path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::string want;
        // Writes nine pieces of 1 MiB, each filled with its own letter from 'a' to 'i', so a piece
        // that is lost or lands at the wrong offset changes the content. Even pieces go through
        // the file pointer, odd ones to an explicit offset.
        for (int i = 0; i < 9; ++i) {
            std::memset(piece.data(), 'a' + i, piece.size());
            DWORD written = 0;
            if (i % 2 == 0) {
                ASSERT_TRUE(WriteFile(
                    h, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr));
            } else {
                OVERLAPPED at {};
                // want holds what has been written so far, so its size is the next offset: 1048576
                // for the second piece.
                at.Offset = static_cast<DWORD>(want.size());
                ASSERT_TRUE(
                    WriteFile(h, piece.data(), static_cast<DWORD>(piece.size()), &written, &at));
                // Sets the pointer just past this piece, to 2097152 after the second one, so the
                // next even write lands correctly whether or not the write at an offset moved the
                // pointer.
                SetFilePointer(
                    h, static_cast<LONG>(want.size() + piece.size()), nullptr, FILE_BEGIN);
            }
            EXPECT_EQ(written, piece.size());
            want += piece;
        }
        EXPECT_TRUE(FlushFileBuffers(h));
        EXPECT_TRUE(CloseHandle(h));
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 9 MiB strings on a
        // mismatch.
        EXPECT_TRUE(ReadFileBytes(path) == want);
    }
}
