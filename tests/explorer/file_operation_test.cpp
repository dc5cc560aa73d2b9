// tests/explorer/file_operation_test.cpp
//
// Copies, moves and renames in a temporary folder with each collision rule, the rename
// templates, the trash, and what is left when a step fails or is cancelled half-way.
#include "explorer/file_operation.h"

#include "core/options.h"
#include "platform/win32/user/user.h"
#include "tests/support/temp_home.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using glimmora::test::ReadFileBytes;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

namespace {

bool Exists(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0;
}

// Hidden names are listed too, so a partial copy left behind shows up. A folder that cannot be
// opened gives an empty list, the same as an empty one.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(dir);
    }
    // readdir promises no order, so the names are sorted by byte: "Copy (2) of" comes before "Copy
    // of" because '(' is lower than 'o'.
    std::sort(names.begin(), names.end());
    return names;
}

// Answers the operation's questions from a script; cancels once a copy has begun if asked.
class ScriptedUI : public IFileOperationUI {
public:
    // Modal until the worker ends, as the dialog is.
    void RunProgressDialog(CFileOperation&) override
    {
        ++progressShown;
        while (!workerEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void EndProgressDialog() override
    {
        ++ended;
        workerEnded = true;
    }
    void UpdateProgress(const FileProgressValues& values) override
    {
        // Waiting for bytesDone above zero makes the cancel land after some bytes have been
        // copied, not before the start. The pointer is null outside the fixture's Run.
        if (cancelDuringCopy && values.bytesDone > 0 && m_operation)
            m_operation->Cancel();
    }
    INT_PTR RunConflictDialog(HWND, BOOL, LPCTSTR, LPCTSTR, FileConflictAnswer& answer) override
    {
        ++conflicts;
        // An unscripted question is answered with Cancel, so a test that expects none gets result
        // 2 instead of hanging.
        if (conflictAnswers.empty())
            return IDCANCEL;
        answer = conflictAnswers.front();
        conflictAnswers.pop_front();
        return IDOK;
    }
    ReadOnlyAnswer RunReadOnlyConfirm(HWND, LPCTSTR) override
    {
        ++readOnlyQuestions;
        return readOnlyAnswer;
    }
    int ShowMessage(HWND, LPCTSTR text, UINT) override
    {
        messages.push_back(std::string(text));
        return IDCANCEL;
    }

    CFileOperation* m_operation = nullptr;
    bool cancelDuringCopy = false;
    std::deque<FileConflictAnswer> conflictAnswers;
    ReadOnlyAnswer readOnlyAnswer = ReadOnlyAnswer::Cancel;
    // Atomic because one thread polls it in RunProgressDialog while another sets it in
    // EndProgressDialog.
    std::atomic<bool> workerEnded { false };
    // Run does not reset this counter or those below: they add up over the operations of one test,
    // so a check after a second run expects a total.
    int progressShown = 0;
    int ended = 0;
    int conflicts = 0;
    int readOnlyQuestions = 0;
    std::vector<std::string> messages;
};

class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_src = TempHome() + "/src";
        m_dst = TempHome() + "/dst";
        mkdir(m_src.c_str(), 0755);
        mkdir(m_dst.c_str(), 0755);
        // These options are globals that outlive the fixture, and tests change them; setting both
        // here keeps one test's choice out of the next.
        g_OnCollision = kCollisionAsk;
        g_RenameTemplate = kDefaultRenameTemplate;
    }

    // Runs one operation to its end and returns its result. The tests expect 1 when it went
    // through, skipped files included, and 2 when it was cancelled or something failed.
    // destination is a folder for a copy or move, but the full new path for a rename.
    int Run(UINT op, const std::vector<std::string>& files, const std::string& destination,
        CMapStringToString* map = nullptr, DWORD flags = 0)
    {
        CStringArray list;
        for (const std::string& f : files)
            list.Add(f.c_str());
        CFileOperation operation(nullptr, op, list, destination.c_str(), map, flags, &m_ui);
        // Set before Run, because UpdateProgress cancels through it, and cleared afterwards,
        // because operation is a local that dies when this function returns.
        m_ui.m_operation = &operation;
        // An earlier run in the same test may have left this true, and RunProgressDialog would
        // then return at once.
        m_ui.workerEnded = false;
        const int result = operation.Run();
        m_ui.m_operation = nullptr;
        return result;
    }

    std::string m_src;
    std::string m_dst;
    ScriptedUI m_ui;
};

} // namespace

// The last argument counts from 0: n = 0 gives a name without a number, and a higher n shows n +
// 1, so n = 1 gives "Copy (2) of MyImage.jpg".
TEST(RenameTemplates, NamesAndValidation)
{
    const char* expected[] = { "Copy of MyImage.jpg", "Copy (2) of MyImage.jpg",
        "Copy (3) of MyImage.jpg", "Copy (4) of MyImage.jpg" };
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(
            BuildNameFromTemplate(kDefaultRenameTemplate, "MyImage.jpg", n), CString(expected[n]));
    EXPECT_EQ(BuildNameFromTemplate("a:b|c/\"d\\*", "x.png", 0), CString("abcdx.png"));

    struct Case {
        const char* templ;
        int usable;
    } cases[] = { { "Copy< (?)> of *", 1 }, { "Copy? of *", 1 }, { "plain", 0 }, { "*", 0 },
        { "<x>*", 0 } };
    CString listed;
    ValidateNameTemplate(kDefaultRenameTemplate, listed);
    EXPECT_EQ(listed.Find("Copy of MyImage.jpg\r\nCopy (2) of MyImage.jpg\r\n"), 0);
    for (const Case& c : cases) {
        CString examples;
        EXPECT_EQ(ValidateNameTemplate(c.templ, examples), c.usable) << c.templ;
        if (c.usable)
            EXPECT_FALSE(examples.IsEmpty());
    }
}

// Without a number in the template, each try gives the same "Copy of a.jpg". That name is taken,
// so the search has to give up instead of going on for ever.
TEST_F(FileOperationTest, FreeNameSearchEndsForATemplateWithoutNumbers)
{
    WriteFileBytes(m_dst + "/a.jpg", "x");
    WriteFileBytes(m_dst + "/Copy of a.jpg", "x");
    g_RenameTemplate = "Copy of *";
    CString path = (m_dst + "/a.jpg").c_str();
    EXPECT_FALSE(FindFreeTemplateName(path));
    // path is both input and output. A failed search leaves it unchanged, and the second search
    // relies on that to start from a.jpg again.
    EXPECT_EQ(path, CString((m_dst + "/a.jpg").c_str()));
    g_RenameTemplate = kDefaultRenameTemplate;
    EXPECT_TRUE(FindFreeTemplateName(path));
    EXPECT_EQ(path, CString((m_dst + "/Copy (2) of a.jpg").c_str()));
}

TEST_F(FileOperationTest, CopyIntoItsOwnFolder)
{
    const std::string file = m_src + "/MyImage.jpg";
    WriteFileBytes(file, "pixels");
    // Source and target are the same file here, so overwriting must leave it alone. The copies
    // made from it below still hold "pixels", so its bytes survived too.
    g_OnCollision = kCollisionOverwrite;
    EXPECT_EQ(Run(kFileOpCopy, { file }, m_src), 1);
    EXPECT_EQ(Names(m_src), std::vector<std::string>({ "MyImage.jpg" }));

    g_OnCollision = kCollisionRename;
    CMapStringToString map;
    EXPECT_EQ(Run(kFileOpCopy, { file }, m_src, &map), 1);
    EXPECT_EQ(Run(kFileOpCopy, { file }, m_src, &map), 1);
    EXPECT_EQ(Names(m_src),
        std::vector<std::string>(
            { "Copy (2) of MyImage.jpg", "Copy of MyImage.jpg", "MyImage.jpg" }));
    EXPECT_EQ(ReadFileBytes(m_src + "/Copy (2) of MyImage.jpg"), "pixels");
    CString renamed;
    // Both runs used the same map with the same source path as the key, so the second run's name
    // has replaced the first one's.
    ASSERT_TRUE(map.Lookup(file.c_str(), renamed));
    EXPECT_EQ(renamed, CString((m_src + "/Copy (2) of MyImage.jpg").c_str()));
}

TEST_F(FileOperationTest, EachCollisionRule)
{
    struct Case {
        DWORD mode;
        DWORD flags;
        std::string targetAfter;
        bool renamedCopy;
    } cases[] = {
        { kCollisionOverwrite, 0, "new", false }, { kCollisionSkip, 0, "old", false },
        { kCollisionRename, 0, "old", true },
        { kCollisionSkip, 1, "old", true }, // the flags force renaming
    };
    for (const Case& c : cases) {
        WriteFileBytes(m_src + "/a.jpg", "new");
        WriteFileBytes(m_dst + "/a.jpg", "old");
        // The rename row leaves this copy behind. If it stayed, the last row would find it whether
        // or not its own run had renamed anything.
        unlink((m_dst + "/Copy of a.jpg").c_str());
        g_OnCollision = c.mode;
        EXPECT_EQ(Run(kFileOpCopy, { m_src + "/a.jpg" }, m_dst, nullptr, c.flags), 1);
        EXPECT_EQ(ReadFileBytes(m_dst + "/a.jpg"), c.targetAfter) << c.mode;
        EXPECT_EQ(Exists(m_dst + "/Copy of a.jpg"), c.renamedCopy) << c.mode;
        EXPECT_EQ(ReadFileBytes(m_src + "/a.jpg"), "new"); // a copy never touches the source
    }
    EXPECT_EQ(m_ui.conflicts, 0);
}

TEST_F(FileOperationTest, AskingWithAllSettlesLaterCollisions)
{
    for (const char* n : { "a.jpg", "b.jpg", "c.jpg" }) {
        WriteFileBytes(m_src + "/" + n, "new");
        WriteFileBytes(m_dst + "/" + n, "old");
    }
    FileConflictAnswer skipAll;
    skipAll.answer = kCollisionSkip;
    skipAll.all = TRUE;
    // One answer has to serve three collisions: if the all flag were ignored, the question for
    // b.jpg would find the script empty, cancel the run and give 2.
    m_ui.conflictAnswers.push_back(skipAll);
    EXPECT_EQ(Run(kFileOpMove, { m_src + "/a.jpg", m_src + "/b.jpg", m_src + "/c.jpg" }, m_dst), 1);
    EXPECT_EQ(m_ui.conflicts, 1);
    EXPECT_EQ(ReadFileBytes(m_dst + "/c.jpg"), "old");
    EXPECT_TRUE(Exists(m_src + "/c.jpg")); // skipped by a move: the source stays

    FileConflictAnswer renameAll;
    renameAll.answer = kCollisionRename;
    renameAll.all = TRUE;
    m_ui.conflictAnswers.push_back(renameAll);
    g_RenameTemplate = "plain"; // unusable: replaced before it is used
    EXPECT_EQ(Run(kFileOpMove, { m_src + "/a.jpg", m_src + "/b.jpg" }, m_dst), 1);
    // A total of 2 means one question in each run: an answer for all lasts only for the operation
    // it was given in.
    EXPECT_EQ(m_ui.conflicts, 2);
    EXPECT_EQ(ReadFileBytes(m_dst + "/Copy of a.jpg"), "new");
    EXPECT_EQ(ReadFileBytes(m_dst + "/Copy of b.jpg"), "new");
    EXPECT_FALSE(Exists(m_src + "/a.jpg"));
}

// The script is empty, so the first collision is answered with Cancel. b.jpg has no rival in the
// target folder and still stays behind, because the cancel ends the whole run, not just a.jpg.
TEST_F(FileOperationTest, CancelledQuestionEndsTheOperationAndReportsIt)
{
    WriteFileBytes(m_src + "/a.jpg", "new");
    WriteFileBytes(m_src + "/b.jpg", "new");
    WriteFileBytes(m_dst + "/a.jpg", "old");
    EXPECT_EQ(Run(kFileOpMove, { m_src + "/a.jpg", m_src + "/b.jpg" }, m_dst), 2);
    EXPECT_EQ(ReadFileBytes(m_dst + "/a.jpg"), "old");
    EXPECT_TRUE(Exists(m_src + "/a.jpg"));
    EXPECT_TRUE(Exists(m_src + "/b.jpg"));
    EXPECT_FALSE(Exists(m_dst + "/b.jpg"));
}

TEST_F(FileOperationTest, ReadOnlyTargetsAndSources)
{
    WriteFileBytes(m_src + "/a.jpg", "new");
    WriteFileBytes(m_dst + "/a.jpg", "old");
    SetFileAttributes((m_dst + "/a.jpg").c_str(), FILE_ATTRIBUTE_READONLY);
    g_OnCollision = kCollisionOverwrite;
    m_ui.readOnlyAnswer = ReadOnlyAnswer::Skip;
    EXPECT_EQ(Run(kFileOpCopy, { m_src + "/a.jpg" }, m_dst), 1);
    EXPECT_EQ(ReadFileBytes(m_dst + "/a.jpg"), "old");
    m_ui.readOnlyAnswer = ReadOnlyAnswer::Overwrite;
    EXPECT_EQ(Run(kFileOpCopy, { m_src + "/a.jpg" }, m_dst), 1);
    EXPECT_EQ(ReadFileBytes(m_dst + "/a.jpg"), "new");
    EXPECT_EQ(m_ui.readOnlyQuestions, 2);

    WriteFileBytes(m_src + "/r.jpg", "ro");
    SetFileAttributes((m_src + "/r.jpg").c_str(), FILE_ATTRIBUTE_READONLY);
    // A read-only source does not stop a move: the source goes, and the attribute arrives with the
    // file.
    EXPECT_EQ(Run(kFileOpMove, { m_src + "/r.jpg" }, m_dst), 1);
    EXPECT_FALSE(Exists(m_src + "/r.jpg"));
    EXPECT_EQ(ReadFileBytes(m_dst + "/r.jpg"), "ro");
    EXPECT_NE(GetFileAttributes((m_dst + "/r.jpg").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(FileOperationTest, CancelHalfWayLosesNothing)
{
    // This makes 196,622 bytes. The test depends on a progress report arriving while this file is
    // still being copied; otherwise nothing would cancel in time and the move would finish.
    const std::string big(3 * 65535 + 17, 'b');
    WriteFileBytes(m_src + "/big.bin", big);
    WriteFileBytes(m_dst + "/big.bin", "former");
    WriteFileBytes(m_src + "/next.bin", "n");
    g_OnCollision = kCollisionOverwrite;
    m_ui.cancelDuringCopy = true;
    EXPECT_EQ(Run(kFileOpMove, { m_src + "/big.bin", m_src + "/next.bin" }, m_dst), 2);
    // The old target has to last until the new one is complete, even under the overwrite rule.
    EXPECT_EQ(ReadFileBytes(m_dst + "/big.bin"), "former");
    EXPECT_EQ(ReadFileBytes(m_src + "/big.bin"), big);
    EXPECT_TRUE(Exists(m_src + "/next.bin")); // the operation ended
    EXPECT_EQ(Names(m_dst), std::vector<std::string>({ "big.bin" })); // no partial file left
    EXPECT_EQ(m_ui.ended, 1);
}

TEST_F(FileOperationTest, FailedTargetKeepsTheSource)
{
    // The target's place is held by a folder: the copy cannot take it.
    WriteFileBytes(m_src + "/a.jpg", "data");
    WriteFileBytes(m_src + "/b.jpg", "bbbb");
    mkdir((m_dst + "/a.jpg").c_str(), 0755);
    g_OnCollision = kCollisionOverwrite;
    // Unlike a cancel, a failed file does not stop the run: b.jpg is still moved, but the one
    // failure makes the whole result 2.
    EXPECT_EQ(Run(kFileOpMove, { m_src + "/a.jpg", m_src + "/b.jpg" }, m_dst), 2);
    EXPECT_EQ(ReadFileBytes(m_src + "/a.jpg"), "data");
    EXPECT_EQ(ReadFileBytes(m_dst + "/b.jpg"), "bbbb"); // the next file still went
    EXPECT_FALSE(Exists(m_src + "/b.jpg"));
    EXPECT_EQ(Names(m_dst), std::vector<std::string>({ "a.jpg", "b.jpg" }));

    // A source that cannot be opened did not arrive either.
    EXPECT_EQ(Run(kFileOpCopy, { m_src + "/missing.jpg" }, m_dst), 2);
}

TEST_F(FileOperationTest, EmptyFilesTimesAndNothingToDo)
{
    WriteFileBytes(m_src + "/empty.jpg", "");
    EXPECT_EQ(Run(kFileOpCopy, {}, m_dst), 1);
    // An empty path in the list is passed over without counting as a failure.
    EXPECT_EQ(Run(kFileOpCopy, { "", m_src + "/empty.jpg" }, m_dst), 1);
    EXPECT_TRUE(Exists(m_dst + "/empty.jpg"));
    EXPECT_EQ(ReadFileBytes(m_dst + "/empty.jpg"), "");
    struct stat a {
    }, b {};
    stat((m_src + "/empty.jpg").c_str(), &a);
    stat((m_dst + "/empty.jpg").c_str(), &b);
    EXPECT_EQ(a.st_mtime, b.st_mtime);
    EXPECT_EQ(m_ui.progressShown, 0); // quick runs show no progress dialog
}

TEST_F(FileOperationTest, RenameInPlaceAndIntoAnotherFolder)
{
    WriteFileBytes(m_src + "/a.jpg", "a");
    WriteFileBytes(m_src + "/b.jpg", "b");
    CMapStringToString map;
    // A rename onto a name in use is refused with a message and result 2, and a.jpg keeps its name
    // for the next rename.
    EXPECT_EQ(Run(kFileOpRename, { m_src + "/a.jpg" }, m_src + "/b.jpg", &map), 2);
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_NE(m_ui.messages[0].find("File already exists"), std::string::npos);
    EXPECT_EQ(Run(kFileOpRename, { m_src + "/a.jpg" }, m_src + "/c.jpg", &map), 1);
    EXPECT_EQ(ReadFileBytes(m_src + "/c.jpg"), "a");
    CString to;
    EXPECT_TRUE(map.Lookup((m_src + "/a.jpg").c_str(), to));
    EXPECT_EQ(Run(kFileOpRename, { m_src + "/c.jpg" }, m_dst + "/c.jpg", &map), 1);
    EXPECT_EQ(ReadFileBytes(m_dst + "/c.jpg"), "a");
    EXPECT_FALSE(Exists(m_src + "/c.jpg"));
}

TEST_F(FileOperationTest, DeletionsGoToTheTrash)
{
    const std::string data = TempHome() + "/xdg-data";
    // Points the trash into the temporary home, so that the user's own is left alone. It must be
    // set before MoveFilesToTrash runs; the 1 replaces a value already there.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    WriteFileBytes(m_src + "/a.jpg", "aaa");
    WriteFileBytes(m_src + "/b.jpg", "bbb");
    CStringArray files;
    files.Add((m_src + "/a.jpg").c_str());
    files.Add((m_src + "/b.jpg").c_str());
    EXPECT_TRUE(MoveFilesToTrash(nullptr, files));
    EXPECT_FALSE(Exists(m_src + "/a.jpg"));
    EXPECT_EQ(ReadFileBytes(data + "/Trash/files/a.jpg"), "aaa");
    EXPECT_EQ(ReadFileBytes(data + "/Trash/files/b.jpg"), "bbb");
    // The environment belongs to the whole process, so the setting is removed before other tests
    // run.
    unsetenv("XDG_DATA_HOME");
}
