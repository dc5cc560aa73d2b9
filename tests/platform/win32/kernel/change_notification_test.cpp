// tests/platform/win32/kernel/change_notification_test.cpp
//
// Change notifications: which changes signal a handle, re-arming, subtrees (including
// folders made after the watch began) and waiting on a notification among events.
// Timeouts are safety nets only; a "not signalled" check waits briefly after a change
// that must not count.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

constexpr DWORD kSafety = 10000; // ms; a change normally arrives within a few ms
constexpr DWORD kQuiet = 300; // ms to be fairly sure nothing is coming

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;

TEST(ChangeNotification, ChangesSignalAndRearmClears)
{
    // Counted against the handles the process held before (the program's module, once asked
    // for, is one for good): every notification handle made here is closed.
    const size_t handlesBefore = glimmora::OpenHandleCount();
    const std::string dir = HomePath("watched");
    ASSERT_TRUE(CreateDirectory(dir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectory((dir + "/sub").c_str(), nullptr));
    WriteFileBytes(dir + "/existing.jpg", "x");
    WriteFileBytes(dir + "/sub/deep.jpg", "x");

    struct Case {
        const char* what;
        BOOL subtree;
        void (*change)(const std::string& dir);
        bool signals;
    };
    const Case kCases[] = {
        { "create", FALSE, [](const std::string& d) { WriteFileBytes(d + "/new.jpg", "x"); },
            true },
        { "write", FALSE, [](const std::string& d) { WriteFileBytes(d + "/existing.jpg", "more"); },
            true },
        { "rename", FALSE,
            [](const std::string& d) {
                MoveFile((d + "/existing.jpg").c_str(), (d + "/renamed.jpg").c_str());
                MoveFile((d + "/renamed.jpg").c_str(), (d + "/existing.jpg").c_str());
            },
            true },
        { "rename in subfolder, subtree", TRUE,
            [](const std::string& d) {
                MoveFile((d + "/sub/deep.jpg").c_str(), (d + "/sub/deep2.jpg").c_str());
            },
            true },
        { "rename in subfolder, no subtree", FALSE,
            [](const std::string& d) {
                MoveFile((d + "/sub/deep2.jpg").c_str(), (d + "/sub/deep.jpg").c_str());
            },
            false },
        { "folder made in subfolder, dir names not asked", FALSE,
            [](const std::string& d) { CreateDirectory((d + "/newdir").c_str(), nullptr); },
            false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HANDLE h = FindFirstChangeNotification(dir.c_str(), c.subtree, kFilter);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        c.change(dir);
        EXPECT_EQ(WaitForSingleObject(h, c.signals ? kSafety : kQuiet),
            c.signals ? WAIT_OBJECT_0 : static_cast<DWORD>(WAIT_TIMEOUT));
        if (c.signals) {
            // Stays signalled until re-armed.
            EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
            // One change can arrive as several events read apart (a write's create, modify and
            // close): re-armed, the handle may be signalled again by its tail, but it falls
            // quiet within a few re-arms.
            bool quiet = false;
            for (int rearm = 0; rearm < 5 && !quiet; ++rearm) {
                EXPECT_TRUE(FindNextChangeNotification(h));
                quiet = WaitForSingleObject(h, kQuiet) == static_cast<DWORD>(WAIT_TIMEOUT);
            }
            EXPECT_TRUE(quiet);
        }
        EXPECT_TRUE(FindCloseChangeNotification(h));
    }
    EXPECT_EQ(glimmora::OpenHandleCount(), handlesBefore);
}

TEST(ChangeNotification, SubtreeCoversFoldersMadeLater)
{
    const std::string dir = HomePath("root");
    ASSERT_TRUE(CreateDirectory(dir.c_str(), nullptr));
    HANDLE h = FindFirstChangeNotification(
        dir.c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(CreateDirectory((dir + "/later").c_str(), nullptr));
    ASSERT_EQ(WaitForSingleObject(h, kSafety), WAIT_OBJECT_0);
    // The new folder is watched before the handle is signalled for its creation.
    ASSERT_TRUE(FindNextChangeNotification(h));
    ASSERT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    WriteFileBytes(dir + "/later/photo.jpg", "x");
    EXPECT_EQ(WaitForSingleObject(h, kSafety), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(ChangeNotification, FoundAmongEventsByWaitForMultipleObjects)
{
    const std::string dir = HomePath("w");
    ASSERT_TRUE(CreateDirectory(dir.c_str(), nullptr));
    HANDLE stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE other = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE change = FindFirstChangeNotification(dir.c_str(), FALSE, kFilter);
    ASSERT_NE(change, INVALID_HANDLE_VALUE);
    HANDLE handles[3] = { stop, other, change };
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    WriteFileBytes(dir + "/a.jpg", "x");
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, kSafety), WAIT_OBJECT_0 + 2);
    SetEvent(stop);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, kSafety), WAIT_OBJECT_0);
    CloseHandle(stop);
    CloseHandle(other);
    FindCloseChangeNotification(change);
}

TEST(ChangeNotification, BadArguments)
{
    WriteFileBytes(HomePath("file"), "x");
    struct Case {
        std::string path;
        DWORD filter;
        DWORD error;
    };
    const Case kCases[] = {
        { HomePath("missing"), kFilter, ERROR_FILE_NOT_FOUND },
        { HomePath("missing/deeper"), kFilter, ERROR_PATH_NOT_FOUND },
        { HomePath("file"), kFilter, ERROR_DIRECTORY },
        { glimmora::test::TempHome(), 0, ERROR_INVALID_PARAMETER },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(
            FindFirstChangeNotification(c.path.c_str(), FALSE, c.filter), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(FindNextChangeNotification(nullptr));
}

} // namespace
