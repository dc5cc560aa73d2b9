// tests/core/file_operations_test.cpp
//
// File operations: deletes through the shell, copies through the installed engine or the
// shell, keeping the items whose files arrived, renames applied to items and names, and
// replacing a file while keeping its attributes and never losing it.
#include "core/file_operations.h"

#include "core/options.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// The shape of an item record as the item functions use it.
struct TestItem {
    CString m_path;
    FILETIME m_fileTime {};
    DWORD m_fileSize = 0;
    // Points at a counter of the test, which must outlive the item. It has to be set before the
    // item can be released.
    int* released = nullptr;
    // As a counted record's last Release: the count left is 0.
    ULONG Release()
    {
        // Counted before the delete, as the pointer to the counter is itself a member. The item
        // deletes itself, so it must come from new.
        ++*released;
        delete this;
        return 0;
    }
};

// Takes the time from the directory entry, so that an item can be given exactly the time its file
// has on disk.
FILETIME WriteTime(const std::string& path)
{
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(path.c_str(), &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
    FindClose(find);
    return data.ftLastWriteTime;
}

class FileOperations : public ::testing::Test {
protected:
    // The two options and the engine are shared by the whole process. The options are saved and
    // set to known values here; TearDown puts them back, also after a failed ASSERT, and takes the
    // engine out so that later copies do not reach a test's function.
    void SetUp() override
    {
        m_useRB = g_UseRB;
        m_noConfirm = g_NoConfirm;
        g_UseRB = FALSE;
        g_NoConfirm = TRUE;
    }
    void TearDown() override
    {
        g_UseRB = m_useRB;
        g_NoConfirm = m_noConfirm;
        SetFileOperationEngine(nullptr);
    }
    BOOL m_useRB = FALSE;
    BOOL m_noConfirm = FALSE;
};

TEST_F(FileOperations, DeleteOfOnlyEmptyPathsDoesNothing)
{
    CStringArray sources;
    sources.Add("");
    sources.Add("");
    // 2 is the answer when the list holds nothing but empty paths, whatever the operation: the
    // undefined number 9 gives it too. Below, the two empty entries are still in the list and do
    // not keep the real files from being deleted, which gives 1.
    EXPECT_EQ(PerformFileOperation(nullptr, kFileOpDelete, sources, nullptr, nullptr, 0), 2);
    EXPECT_EQ(PerformFileOperation(nullptr, 9, sources, nullptr, nullptr, 0), 2);

    WriteFileBytes(HomePath("a.jpg"), "a");
    WriteFileBytes(HomePath("b.jpg"), "b");
    sources.Add(HomePath("a.jpg").c_str());
    sources.Add(HomePath("b.jpg").c_str());
    EXPECT_EQ(PerformFileOperation(nullptr, kFileOpDelete, sources, nullptr, nullptr, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(HomePath("a.jpg")));
    EXPECT_FALSE(std::filesystem::exists(HomePath("b.jpg")));
}

int g_engineCalls = 0;
// Stands in for a copy engine without touching a file. It records a new name for the first source
// and answers 2 to a move and 1 to anything else, so the test can see that the engine's result
// reaches the caller unchanged.
int CountingEngine(
    HWND, UINT operation, const CStringArray& sources, LPCTSTR, CMapStringToString* renames, DWORD)
{
    ++g_engineCalls;
    if (renames && sources.GetSize())
        renames->SetAt(sources[0], "renamed.jpg");
    return operation == kFileOpMove ? 2 : 1;
}

TEST_F(FileOperations, CopiesGoToTheEngineOrTheShell)
{
    const std::string from = HomePath("from"), to = HomePath("to");
    std::filesystem::create_directories(from);
    std::filesystem::create_directories(to);
    WriteFileBytes(from + "/a.jpg", "a");
    EXPECT_EQ(PerformFileOperationOne(
                  nullptr, kFileOpCopy, (from + "/a.jpg").c_str(), to.c_str(), nullptr, 0),
        1);
    EXPECT_EQ(ReadFileBytes(to + "/a.jpg"), "a");

    SetFileOperationEngine(&CountingEngine);
    g_engineCalls = 0;
    CMapStringToString renames;
    // There is no x.jpg to copy, so the 1 can come only from the engine. Both calls store their
    // rename under the same key, which leaves one entry in the map.
    EXPECT_EQ(PerformFileOperationOne(nullptr, kFileOpCopy, "x.jpg", to.c_str(), &renames, 0), 1);
    EXPECT_EQ(PerformFileOperationOne(nullptr, kFileOpMove, "x.jpg", to.c_str(), &renames, 0), 2);
    EXPECT_EQ(g_engineCalls, 2);
    EXPECT_EQ(renames.GetCount(), 1);
}

TEST_F(FileOperations, KeepTransferredItemsDropsExactlyTheSkippedOnes)
{
    const std::string dest = HomePath("dest");
    std::filesystem::create_directories(dest);
    WriteFileBytes(dest + "/same.jpg", "12345");
    WriteFileBytes(dest + "/resized.jpg", "123");
    WriteFileBytes(dest + "/retimed.jpg", "12345");
    int released = 0;
    auto make = [&](const char* name, DWORD size, const FILETIME& time) {
        auto* item = new TestItem;
        item->m_path = CString("/src/") + name;
        item->m_fileSize = size;
        item->m_fileTime = time;
        item->released = &released;
        return item;
    };
    const FILETIME same = WriteTime(dest + "/same.jpg");
    FILETIME other = same;
    // Ten million units of 100 ns are one second. Should the low half wrap around, the time still
    // differs from the file's.
    other.dwLowDateTime += 10000000;
    CPtrArray items;
    items.Add(make("same.jpg", 5, same));
    items.Add(make("missing.jpg", 5, same)); // skipped by the user: not there
    items.Add(nullptr);
    // The time is the file's own, so the size alone, 5 against 3, rules this item out. The next
    // one has the right size and a wrong time.
    items.Add(make("resized.jpg", 5, WriteTime(dest + "/resized.jpg")));
    items.Add(make("retimed.jpg", 5, other));
    items.Add(make("same.jpg", 5, same));
    // With TRUE the items hold full source paths, and the last part of each is looked up in dest.
    // Two items of the same name are both kept.
    KeepTransferredItems<TestItem>(items, dest.c_str(), TRUE);
    ASSERT_EQ(items.GetSize(), 2);
    EXPECT_EQ(static_cast<TestItem*>(items[0])->m_path, "/src/same.jpg");
    EXPECT_EQ(static_cast<TestItem*>(items[1])->m_path, "/src/same.jpg");
    // missing, resized and retimed were released once each. The null entry is dropped from the
    // list as well, with nothing to release.
    EXPECT_EQ(released, 3);

    // Bare names.
    static_cast<TestItem*>(items[0])->m_path = "same.jpg";
    KeepTransferredItems<TestItem>(items, dest.c_str(), FALSE);
    ASSERT_EQ(items.GetSize(), 1); // "/src/same.jpg" is not a bare name in dest
    // Adopt takes over the reference without adding one, and Reset gives it up, which deletes the
    // item. The pointer still in the list must not be used afterwards.
    ComPtr<TestItem>::Adopt(static_cast<TestItem*>(items[0])).Reset(); // the list's reference
}

TEST_F(FileOperations, RenamesReachItemsAndNames)
{
    CMapStringToString renames;
    // The key differs from the items in folder and in case. /src/img_1.jpg still finds it by its
    // name and gets the whole new path.
    renames.SetAt("/dest/IMG_1.JPG", "/dest/IMG_1 (2).JPG");
    // An empty old path must match no item.
    renames.SetAt("", "/dest/never.jpg");
    int released = 0;
    CPtrArray items;
    const char* paths[] = { "/src/img_1.jpg", "/src/img_2.jpg" };
    for (const char* p : paths) {
        auto* item = new TestItem;
        item->m_path = p;
        item->released = &released;
        items.Add(item);
    }
    ApplyRenamesToItems<TestItem>(renames, items, TRUE);
    EXPECT_EQ(static_cast<TestItem*>(items[0])->m_path, "/dest/IMG_1 (2).JPG");
    EXPECT_EQ(static_cast<TestItem*>(items[1])->m_path, "/src/img_2.jpg");

    // With FALSE the items hold bare names, so only the name part of the new path is put in and
    // the folder is left off.
    static_cast<TestItem*>(items[1])->m_path = "IMG_1.jpg";
    ApplyRenamesToItems<TestItem>(renames, items, FALSE);
    EXPECT_EQ(static_cast<TestItem*>(items[1])->m_path, "IMG_1 (2).JPG");
    for (INT_PTR i = 0; i < items.GetSize(); ++i) // the list's references
        ComPtr<TestItem>::Adopt(static_cast<TestItem*>(items[i])).Reset();

    CStringArray names;
    names.Add("/dest/img_1.jpg");
    names.Add("/dest/other.jpg");
    ApplyRenamesToNames(renames, names);
    EXPECT_EQ(names[0], "/dest/IMG_1 (2).JPG");
    EXPECT_EQ(names[1], "/dest/other.jpg");
}

TEST_F(FileOperations, ReplaceKeepsAttributesAndTakesAFreeBackupName)
{
    const std::string pic = HomePath("pic.jpg"), next = HomePath("new.tmp");
    WriteFileBytes(pic, "old");
    WriteFileBytes(next, "new");
    // The first choice of backup name for pic.jpg is taken here, which forces the next one,
    // pic_1.jpg_.
    WriteFileBytes(HomePath("pic_.jpg_"), "someone else's");
    ASSERT_EQ(chmod(pic.c_str(), 0444), 0);

    EXPECT_EQ(ReplaceFileKeepAttributes(pic.c_str(), next.c_str(), FALSE), S_OK);
    EXPECT_EQ(ReadFileBytes(pic), "new");
    EXPECT_FALSE(std::filesystem::exists(next));
    // The replacement was written without the read-only mark, so the mark must have been carried
    // over from the old file.
    EXPECT_NE(GetFileAttributes(pic.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // The taken name was left alone, and the backup used instead is gone.
    EXPECT_EQ(ReadFileBytes(HomePath("pic_.jpg_")), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(HomePath("pic_1.jpg_")));
}

TEST_F(FileOperations, ReplaceThatFailsKeepsTheOldFile)
{
    const std::string pic = HomePath("pic.jpg");
    WriteFileBytes(pic, "old");
    EXPECT_EQ(ReplaceFileKeepAttributes(nullptr, pic.c_str(), FALSE), E_INVALIDARG);
    // There is no file to replace. The call fails and the replacement, here pic.jpg, stays where
    // it was.
    EXPECT_EQ(ReplaceFileKeepAttributes(HomePath("none.jpg").c_str(), pic.c_str(), TRUE), E_FAIL);
    EXPECT_TRUE(std::filesystem::exists(pic));

    // The replacement is missing: the old file is put back under its name.
    EXPECT_TRUE(FAILED(ReplaceFileKeepAttributes(pic.c_str(), HomePath("gone.tmp").c_str(), TRUE)));
    EXPECT_EQ(ReadFileBytes(pic), "old");
    // No backup is left behind, as it was moved back to its old name.
    EXPECT_FALSE(std::filesystem::exists(HomePath("pic_.jpg_")));
}

} // namespace
