// tests/platform/win32/shell/file_operation_test.cpp
//
// SHFileOperation: copies, moves, renames and deletes over double-NUL lists; the questions
// the hook gets and what each answer does; "Copy of" names; wildcards; the recycle bin; bad
// input with its result code and the whole tree unchanged; failures halfway that leave no
// half-written file; moves to another file system.
#include "platform/win32/shell/internal/trash.h"
#include "platform/win32/shell/shell.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace glimmora::test;
using glimmora::FileOperationPrompt;
using glimmora::FileOperationQuestion;

namespace {

// Every entry below root, folders as "dir/" and files with their contents, links as "-> x".
using Tree = std::map<std::string, std::string>;

// Keys are relative to root and start with a slash, as in "/album/sub/", so trees taken under
// different roots can be compared directly. The map sorts them, which makes the order readdir
// returns irrelevant.
void Walk(const std::string& root, const std::string& rel, Tree& out)
{
    DIR* dir = opendir((root + rel).c_str());
    // A folder that cannot be opened adds nothing, so a missing root gives the same empty tree as
    // an empty one.
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Following these two would send the recursion round the same folder or up out of root.
        if (name == "." || name == "..")
            continue;
        std::string path = rel + "/" + name;
        struct stat st { };
        // lstat looks at the entry itself. With stat a link would be recorded as its target, and a
        // link to a folder would be walked into.
        lstat((root + path).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            // The folder gets an entry of its own, so an empty one is visible in a comparison as
            // well.
            out[path + "/"] = "";
            Walk(root, path, out);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink writes no terminator, so the string is built from the returned length; on
            // failure, when that is -1, the target is recorded as empty.
            ssize_t n = readlink((root + path).c_str(), target, sizeof target);
            out[path] = "-> " + std::string(target, n > 0 ? size_t(n) : 0);
        } else {
            out[path] = ReadFileBytes(root + path);
        }
    }
    closedir(dir);
}

Tree Snapshot(const std::string& root)
{
    Tree out;
    Walk(root, "", out);
    return out;
}

// "a\0b\0\0" from {"a", "b"}.
std::string List(const std::vector<std::string>& paths)
{
    std::string out;
    for (const std::string& p : paths) {
        out += p;
        out += '\0';
    }
    // Closes the list. With no paths this is the only character, and the terminator behind c_str()
    // completes the pair, so the call reads an empty list.
    out += '\0';
    return out;
}

struct Call {
    int result;
    BOOL aborted;
};

Call RunOp(UINT func, const std::vector<std::string>& from, const std::vector<std::string>& to,
    FILEOP_FLAGS flags)
{
    // The operation holds bare pointers into both strings, so they have to live in variables until
    // the call has returned.
    std::string fromList = List(from);
    std::string toList = List(to);
    SHFILEOPSTRUCT op {};
    op.wFunc = func;
    op.pFrom = fromList.c_str();
    // No targets means a null pTo, as a delete has it. An empty from is passed differently, as a
    // valid pointer to an empty list.
    op.pTo = to.empty() ? nullptr : toList.c_str();
    op.fFlags = flags;
    op.fAnyOperationsAborted = TRUE; // the call must set it
    int result = SHFileOperation(&op);
    return { result, op.fAnyOperationsAborted };
}

// A hook that records the questions and answers from a script (IDYES when it runs out).
struct Recorder {
    std::vector<FileOperationPrompt> prompts;
    std::vector<std::string> items;
    std::vector<DWORD> errors;
    // One script for each kind of question, so a test can set the answers to one without counting
    // how often the others come.
    std::map<FileOperationPrompt, std::vector<int>> answers;

    // Static so that it fits a plain function pointer; the Recorder it works for comes back
    // through the context given to SetFileOperationHook.
    static int Answer(const FileOperationQuestion& q, void* context)
    {
        auto* self = static_cast<Recorder*>(context);
        self->prompts.push_back(q.prompt);
        // The source path is noted if there is one, else the target, else an empty string, so
        // items stays in step with prompts.
        self->items.push_back(q.from ? q.from : (q.to ? q.to : ""));
        if (q.prompt == FileOperationPrompt::Error)
            self->errors.push_back(q.error);
        // Looking up a kind without a script adds an empty one. The reference matters, since the
        // answer used up below has to vanish from the stored script.
        auto& script = self->answers[q.prompt];
        if (script.empty())
            return q.prompt == FileOperationPrompt::Progress ? IDOK : IDYES;
        int answer = script.front();
        script.erase(script.begin());
        return answer;
    }
    size_t Count(FileOperationPrompt p) const
    {
        return std::count(prompts.begin(), prompts.end(), p);
    }
};

// Ties the hook to a scope. The destructor clears it and does not bring back an earlier one, so
// two of these must not be nested. The Recorder has to be declared first, so that it is still
// alive when the hook is removed.
class ScopedHook {
public:
    explicit ScopedHook(Recorder& r) { glimmora::SetFileOperationHook(&Recorder::Answer, &r); }
    ~ScopedHook() { glimmora::SetFileOperationHook(nullptr, nullptr); }
};

class FileOperation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set here and not in an initializer, because m_env is declared after m_root and is built
        // only once the constructor has run through both.
        m_root = HomePath("work");
        MakeDirs(Src());
        MakeDirs(Dst());
        WriteFileBytes(Src() + "/a.jpg", "aaa");
        WriteFileBytes(Src() + "/b.jpg", "bbb");
        // The dot name is there for the wildcard test, which must not pick it up.
        WriteFileBytes(Src() + "/.hidden", "h");
        MakeDirs(Src() + "/album/sub");
        WriteFileBytes(Src() + "/album/one.jpg", "one");
        WriteFileBytes(Src() + "/album/sub/two.jpg", "two");
    }
    std::string Src() const { return m_root + "/src"; }
    // The space in the name makes every test that writes here also a test of paths with spaces.
    std::string Dst() const { return m_root + "/dst folder"; }
    std::string m_root;
    ShellTestEnv m_env;
};

TEST_F(FileOperation, CopyAndMoveIntoAFolder)
{
    Tree before = Snapshot(Src());
    Call c = RunOp(FO_COPY, { Src() + "/a.jpg", Src() + "/album" }, { Dst() }, FOF_SILENT);
    EXPECT_EQ(c.result, 0);
    EXPECT_FALSE(c.aborted);
    EXPECT_EQ(Snapshot(Src()), before);
    Tree copied = Snapshot(Dst());
    EXPECT_EQ(copied["/a.jpg"], "aaa");
    EXPECT_EQ(copied["/album/sub/two.jpg"], "two");
    // Looking up a missing key in the map adds it, so the size also catches a wrong name in the
    // lines above: a mistaken path would bring the count to six.
    EXPECT_EQ(copied.size(), 5u) << "a.jpg, album/, one.jpg, sub/, two.jpg";

    MakeDirs(m_root + "/moved");
    c = RunOp(FO_MOVE, { Dst() + "/album", Dst() + "/a.jpg" }, { m_root + "/moved" }, FOF_SILENT);
    EXPECT_EQ(c.result, 0);
    // Both trees hold relative keys, so the moved one must equal the copied one entry by entry.
    EXPECT_EQ(Snapshot(m_root + "/moved"), copied);
    EXPECT_TRUE(Snapshot(Dst()).empty());
}

// A destination reached through a link is followed; an item that is a link is copied as
// the link, never as what it points at.
TEST_F(FileOperation, LinkedDestinationsAndLinkItems)
{
    ASSERT_EQ(symlink(Dst().c_str(), (m_root + "/linked dst").c_str()), 0);
    // The relative text has to arrive unchanged. In the destination it points at nothing, as a.jpg
    // is not copied along, so following the link instead of copying it would show.
    ASSERT_EQ(symlink("a.jpg", (Src() + "/to a").c_str()), 0);
    Call c = RunOp(
        FO_COPY, { Src() + "/b.jpg", Src() + "/to a" }, { m_root + "/linked dst" }, FOF_SILENT);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(Snapshot(Dst()), Tree({ { "/b.jpg", "bbb" }, { "/to a", "-> a.jpg" } }));
    struct stat st { };
    // The copy must go through the linked destination and leave that link a link, not put a real
    // folder in its place.
    ASSERT_EQ(lstat((m_root + "/linked dst").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Moving the link beside its target's folder is not moving the target onto itself.
    c = RunOp(FO_MOVE, { Src() + "/to a" }, { m_root + "/moved link" }, FOF_SILENT);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(ReadFileBytes(Src() + "/a.jpg"), "aaa");
    ASSERT_EQ(lstat((m_root + "/moved link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FileOperation, NewNamesAndMadeFolders)
{
    // One source to a name that does not exist: the copy takes that name.
    EXPECT_EQ(
        RunOp(FO_COPY, { Src() + "/a.jpg" }, { Dst() + "/renamed.jpg" }, FOF_SILENT).result, 0);
    EXPECT_EQ(ReadFileBytes(Dst() + "/renamed.jpg"), "aaa");

    // Several to a missing folder: the folder is made, once asked.
    Recorder r;
    {
        ScopedHook hook(r);
        // Two levels are missing, "new" and "deeper", yet they cost one question. The second copy
        // adds FOF_NOCONFIRMMKDIR and asks nothing, so the count over both is 1.
        EXPECT_EQ(RunOp(FO_COPY, { Src() + "/a.jpg", Src() + "/b.jpg" }, { Dst() + "/new/deeper" },
                      FOF_SILENT)
                      .result,
            0);
        EXPECT_EQ(RunOp(FO_COPY, { Src() + "/a.jpg", Src() + "/b.jpg" }, { Dst() + "/quiet" },
                      FOF_SILENT | FOF_NOCONFIRMMKDIR)
                      .result,
            0);
    }
    EXPECT_EQ(r.Count(FileOperationPrompt::MakeFolder), 1u);
    EXPECT_EQ(ReadFileBytes(Dst() + "/new/deeper/b.jpg"), "bbb");
    EXPECT_EQ(ReadFileBytes(Dst() + "/quiet/a.jpg"), "aaa");

    // Declining the folder does nothing and says so.
    Recorder no;
    no.answers[FileOperationPrompt::MakeFolder] = { IDNO };
    // This hook stays until the test ends, so it also covers the copy with FOF_MULTIDESTFILES
    // below, by when its single answer has been used up.
    ScopedHook hook(no);
    Call c
        = RunOp(FO_COPY, { Src() + "/a.jpg", Src() + "/b.jpg" }, { Dst() + "/never" }, FOF_SILENT);
    // A declined question still returns 0 and shows only in the aborted flag. A cancel is
    // different and returns ERROR_CANCELLED, so callers have to look at both values.
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(c.aborted);
    EXPECT_FALSE(Exists(Dst() + "/never"));

    // Each source its own target.
    EXPECT_EQ(RunOp(FO_COPY, { Src() + "/a.jpg", Src() + "/b.jpg" },
                  { Dst() + "/1.jpg", Dst() + "/2.jpg" }, FOF_SILENT | FOF_MULTIDESTFILES)
                  .result,
        0);
    // Sources and targets pair up by position, so the second source, b.jpg, must be what 2.jpg
    // holds.
    EXPECT_EQ(ReadFileBytes(Dst() + "/2.jpg"), "bbb");
}

TEST_F(FileOperation, RenameOnCollisionNamesCopies)
{
    const FILEOP_FLAGS flags = FOF_SILENT | FOF_RENAMEONCOLLISION;
    // Beside itself, three times.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RunOp(FO_COPY, { Src() + "/a.jpg" }, { Src() }, flags).result, 0);
    // The first free name has no number and counting starts at 2, so three runs give "Copy of",
    // "Copy (2) of" and "Copy (3) of". Each run starts from a.jpg, so no copy of a copy appears.
    EXPECT_EQ(ReadFileBytes(Src() + "/Copy of a.jpg"), "aaa");
    EXPECT_EQ(ReadFileBytes(Src() + "/Copy (2) of a.jpg"), "aaa");
    EXPECT_EQ(ReadFileBytes(Src() + "/Copy (3) of a.jpg"), "aaa");
    EXPECT_EQ(ReadFileBytes(Src() + "/a.jpg"), "aaa");

    // Into a folder that has the name: the one there is kept.
    WriteFileBytes(Dst() + "/b.jpg", "old");
    // An empty folder of the same name is enough for a collision: the moved album must arrive
    // whole as "Copy of album" and not be merged into this one.
    MakeDirs(Dst() + "/album");
    EXPECT_EQ(RunOp(FO_MOVE, { Src() + "/b.jpg", Src() + "/album" }, { Dst() }, flags).result, 0);
    EXPECT_EQ(ReadFileBytes(Dst() + "/b.jpg"), "old");
    EXPECT_EQ(ReadFileBytes(Dst() + "/Copy of b.jpg"), "bbb");
    EXPECT_EQ(ReadFileBytes(Dst() + "/Copy of album/sub/two.jpg"), "two");
    EXPECT_FALSE(Exists(Src() + "/b.jpg"));
}

TEST_F(FileOperation, ReplaceQuestionAnswers)
{
    WriteFileBytes(Dst() + "/a.jpg", "old a");
    WriteFileBytes(Dst() + "/b.jpg", "old b");
    struct Row {
        const char* what;
        FILEOP_FLAGS flags;
        std::vector<int> answers; // to ReplaceFile, in order (a.jpg, b.jpg)
        int result;
        BOOL aborted;
        const char* a; // a.jpg in the destination afterwards
        const char* b;
        size_t asked;
    };
    const Row rows[] = {
        { "no to a, yes to b", 0, { IDNO, IDYES }, 0, TRUE, "old a", "bbb", 2 },
        { "cancel at a stops before b", 0, { IDCANCEL }, ERROR_CANCELLED, TRUE, "old a", "old b",
            1 },
        { "no confirmation replaces all", FOF_NOCONFIRMATION, { IDNO, IDNO }, 0, FALSE, "aaa",
            "bbb", 0 },
    };
    for (const Row& row : rows) {
        // Written again for every row, since a row that replaces a file would leave the next one
        // nothing old to keep.
        WriteFileBytes(Dst() + "/a.jpg", "old a");
        WriteFileBytes(Dst() + "/b.jpg", "old b");
        Recorder r;
        // The row without confirmation scripts two refusals on purpose: both files are replaced
        // all the same, which shows that the answers were not asked for.
        r.answers[FileOperationPrompt::ReplaceFile] = row.answers;
        // Made inside the loop after r, so each row's hook is gone before its Recorder is.
        ScopedHook hook(r);
        Call c = RunOp(
            FO_COPY, { Src() + "/a.jpg", Src() + "/b.jpg" }, { Dst() }, FOF_SILENT | row.flags);
        EXPECT_EQ(c.result, row.result) << row.what;
        EXPECT_EQ(c.aborted, row.aborted) << row.what;
        EXPECT_EQ(ReadFileBytes(Dst() + "/a.jpg"), row.a) << row.what;
        EXPECT_EQ(ReadFileBytes(Dst() + "/b.jpg"), row.b) << row.what;
        EXPECT_EQ(r.Count(FileOperationPrompt::ReplaceFile), row.asked) << row.what;
        EXPECT_EQ(r.Count(FileOperationPrompt::Progress), 0u) << row.what;
    }
    // Without a hook the shell's first answer (replace) is taken.
    WriteFileBytes(Dst() + "/a.jpg", "old a");
    EXPECT_EQ(RunOp(FO_COPY, { Src() + "/a.jpg" }, { Dst() }, 0).result, 0);
    EXPECT_EQ(ReadFileBytes(Dst() + "/a.jpg"), "aaa");

    // Progress comes once per item unless silent; cancelling it stops there.
    Recorder progress;
    // The first item goes ahead and the second is cancelled. What was finished stays, so a.jpg is
    // in the new folder while b.jpg was not begun.
    progress.answers[FileOperationPrompt::Progress] = { IDOK, IDCANCEL };
    ScopedHook hook(progress);
    Call c = RunOp(
        FO_COPY, { Src() + "/a.jpg", Src() + "/b.jpg" }, { Dst() + "/p" }, FOF_NOCONFIRMMKDIR);
    EXPECT_EQ(c.result, ERROR_CANCELLED);
    EXPECT_TRUE(c.aborted);
    EXPECT_TRUE(Exists(Dst() + "/p/a.jpg"));
    EXPECT_FALSE(Exists(Dst() + "/p/b.jpg"));
}

TEST_F(FileOperation, BadInputChangesNothing)
{
    // Needed by the rows that aim a folder or several sources at an existing file.
    WriteFileBytes(Dst() + "/file", "f");
    struct Row {
        const char* what;
        UINT func;
        std::vector<std::string> from;
        std::vector<std::string> to;
        FILEOP_FLAGS flags;
        int result;
    };
    const std::string s = Src(), d = Dst();
    const Row rows[] = {
        { "missing source among good ones", FO_COPY, { s + "/a.jpg", s + "/none.jpg" }, { d }, 0,
            ERROR_FILE_NOT_FOUND },
        { "missing source to delete", FO_DELETE, { s + "/a.jpg", s + "/none.jpg" }, {}, 0,
            ERROR_FILE_NOT_FOUND },
        { "parent step in target", FO_COPY, { s + "/a.jpg" }, { d + "/../escape" }, 0,
            DE_INVALIDFILES },
        { "parent step in source", FO_DELETE, { d + "/../src/a.jpg" }, {}, 0, DE_INVALIDFILES },
        { "folder into itself", FO_COPY, { s + "/album" }, { s + "/album/sub" }, 0,
            DE_DESTSUBTREE },
        { "folder moved below itself", FO_MOVE, { s + "/album" }, { s + "/album/sub/x" }, 0,
            DE_DESTSUBTREE },
        { "file onto itself", FO_COPY, { s + "/a.jpg" }, { s + "/a.jpg" }, 0, DE_SAMEFILE },
        { "rename to another folder", FO_RENAME, { s + "/a.jpg" }, { d + "/a.jpg" }, 0,
            DE_DIFFDIR },
        { "rename onto a name in use", FO_RENAME, { s + "/a.jpg" }, { s + "/b.jpg" }, 0,
            ERROR_ALREADY_EXISTS },
        { "rename two", FO_RENAME, { s + "/a.jpg", s + "/b.jpg" }, { s + "/c.jpg" }, 0,
            DE_MANYSRC1DEST },
        { "targets do not pair", FO_COPY, { s + "/a.jpg", s + "/b.jpg" }, { d + "/1" },
            FOF_MULTIDESTFILES, DE_MANYDEST },
        { "two targets", FO_COPY, { s + "/a.jpg" }, { d + "/1", d + "/2" }, 0, DE_MANYDEST },
        { "folder onto a file", FO_COPY, { s + "/album" }, { d + "/file" }, 0, DE_FLDDESTISFILE },
        { "many onto a file", FO_MOVE, { s + "/a.jpg", s + "/b.jpg" }, { d + "/file" }, 0,
            DE_MANYSRC1DEST },
        { "no target", FO_COPY, { s + "/a.jpg" }, {}, 0, DE_INVALIDFILES },
        { "empty list", FO_DELETE, {}, {}, 0, DE_INVALIDFILES },
        { "unknown function", 9, { s + "/a.jpg" }, { d }, 0, ERROR_INVALID_PARAMETER },
    };
    // Taken once for all rows. No row may change anything, so the same tree has to hold after each
    // of them.
    Tree before = Snapshot(m_root);
    for (const Row& row : rows) {
        Recorder r;
        ScopedHook hook(r);
        Call c = RunOp(row.func, row.from, row.to, row.flags | FOF_NOCONFIRMATION);
        EXPECT_EQ(c.result, row.result) << row.what;
        EXPECT_EQ(Snapshot(m_root), before) << row.what;
        // Everything is checked before the first step. In the first row a.jpg is good and comes
        // before the missing file, yet it must not be copied. FOF_SILENT is not set, so a progress
        // report would be recorded here as well.
        EXPECT_TRUE(r.prompts.empty()) << row.what << ": asked before checking";
    }
    EXPECT_EQ(SHFileOperation(nullptr), ERROR_INVALID_PARAMETER);
}

// An unreadable source (made so through the OS-call table, as root reads everything) stops
// the operation with the source's code, reports it once, and leaves no target behind.
TEST_F(FileOperation, UnreadableSourceAndFullDisk)
{
    auto& calls = glimmora::os::Calls();
    // Kept to be put back below; the table outlives the test, and a replacement left in it would
    // reach later tests.
    auto realOpen = calls.open;
    calls.open = [](const char* path, int flags, mode_t mode) {
        // O_RDONLY is zero and cannot be tested as a bit, so reading is recognised by the absence
        // of both write flags. Opening a target called b.jpg for writing still works, which makes
        // the source the only thing that fails.
        if (std::strstr(path, "b.jpg") && !(flags & (O_WRONLY | O_RDWR))) {
            errno = EACCES;
            return -1;
        }
        return ::open(path, flags, mode);
    };
    Recorder r;
    {
        ScopedHook hook(r);
        Call c = RunOp(FO_COPY, { Src() + "/a.jpg", Src() + "/b.jpg" }, { Dst() }, FOF_SILENT);
        EXPECT_EQ(c.result, DE_ACCESSDENIEDSRC);
        // The same failure with FOF_NOERRORUI: the code still comes back but the hook is not told,
        // which is why only one error is expected below for two failed calls.
        Call quiet = RunOp(
            FO_COPY, { Src() + "/b.jpg" }, { Dst() + "/q.jpg" }, FOF_SILENT | FOF_NOERRORUI);
        EXPECT_EQ(quiet.result, DE_ACCESSDENIEDSRC);
    }
    // Put back before the checks, which read files themselves.
    calls.open = realOpen;
    EXPECT_EQ(r.errors, std::vector<DWORD>({ DWORD(DE_ACCESSDENIEDSRC) }));
    // The failure does not undo items already finished: a.jpg came first in the list and stays
    // copied.
    EXPECT_EQ(ReadFileBytes(Dst() + "/a.jpg"), "aaa");
    EXPECT_FALSE(Exists(Dst() + "/b.jpg"));
    EXPECT_FALSE(Exists(Dst() + "/q.jpg"));

    // The disk fills while b.jpg is written over an older b.jpg: the old one stays whole and
    // no temporary file is left beside it.
    WriteFileBytes(Dst() + "/b.jpg", "old b");
    {
        glimmora::os::ScopedFailure full(glimmora::os::Call::Write, 1, ENOSPC, 0);
        Call c = RunOp(FO_COPY, { Src() + "/b.jpg" }, { Dst() }, FOF_SILENT | FOF_NOCONFIRMATION);
        EXPECT_EQ(c.result, ERROR_DISK_FULL);
    }
    EXPECT_EQ(ReadFileBytes(Dst() + "/b.jpg"), "old b");
    // Comparing the whole folder is what catches a leftover temporary file, whatever its name. The
    // a.jpg in it comes from the first copy of this test.
    EXPECT_EQ(Snapshot(Dst()), Tree({ { "/a.jpg", "aaa" }, { "/b.jpg", "old b" } }));
}

TEST_F(FileOperation, WildcardsAndFilesOnly)
{
    // The pattern matches the album too, but FOF_FILESONLY drops it, and the dot file is not
    // matched, so two files remain. Without the flag, the next copy takes the album with all its
    // contents.
    EXPECT_EQ(RunOp(FO_COPY, { Src() + "/*.*" }, { Dst() }, FOF_SILENT | FOF_FILESONLY).result, 0);
    EXPECT_EQ(Snapshot(Dst()), Tree({ { "/a.jpg", "aaa" }, { "/b.jpg", "bbb" } }));
    EXPECT_EQ(RunOp(FO_COPY, { Src() + "/*" }, { Dst() + "/all" }, FOF_SILENT | FOF_NOCONFIRMMKDIR)
                  .result,
        0);
    EXPECT_TRUE(Exists(Dst() + "/all/album/sub/two.jpg"));
    EXPECT_FALSE(Exists(Dst() + "/all/.hidden"));
}

TEST_F(FileOperation, DeleteForGoodOrToTheTrash)
{
    const std::string trash = m_env.DataHome() + "/Trash";
    Recorder r;
    {
        ScopedHook hook(r);
        // One question for each listed item: the refusal keeps a.jpg, and the consent removes the
        // album with everything below it without asking again for the files inside.
        r.answers[FileOperationPrompt::DeleteItem] = { IDNO, IDYES };
        Call c = RunOp(FO_DELETE, { Src() + "/a.jpg", Src() + "/album" }, {}, FOF_SILENT);
        EXPECT_EQ(c.result, 0);
        EXPECT_TRUE(c.aborted);
    }
    EXPECT_TRUE(Exists(Src() + "/a.jpg"));
    EXPECT_FALSE(Exists(Src() + "/album"));
    // Without FOF_ALLOWUNDO the item is gone for good, so it must not turn up in the trash.
    EXPECT_FALSE(Exists(trash + "/files/album"));

    Call c = RunOp(FO_DELETE, { Src() + "/a.jpg", Src() + "/b.jpg" }, {},
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT);
    EXPECT_EQ(c.result, 0);
    EXPECT_FALSE(Exists(Src() + "/a.jpg"));
    EXPECT_EQ(ReadFileBytes(trash + "/files/a.jpg"), "aaa");
    EXPECT_EQ(ReadFileBytes(trash + "/files/b.jpg"), "bbb");
    // Each trashed file needs its record under info next to the data under files, because the
    // record says where the file came from.
    EXPECT_TRUE(Exists(trash + "/info/a.jpg.trashinfo"));
    EXPECT_TRUE(Exists(trash + "/info/b.jpg.trashinfo"));
}

TEST_F(FileOperation, RenameInPlace)
{
    // There is no slash before the new name, so the target is "srcnew name" beside the src folder.
    // That is a different parent, and a rename may only change the last part of the path.
    EXPECT_EQ(RunOp(FO_RENAME, { Src() + "/album" }, { Src() + "new name" }, 0).result, DE_DIFFDIR);
    EXPECT_EQ(RunOp(FO_RENAME, { Src() + "/album" }, { Src() + "/new name" }, 0).result, 0);
    EXPECT_EQ(ReadFileBytes(Src() + "/new name/sub/two.jpg"), "two");
    EXPECT_FALSE(Exists(Src() + "/album"));
}

// Another file system: the move copies all, then deletes; a failure halfway takes the copy
// back and keeps the source.
TEST_F(FileOperation, MoveToAnotherFileSystem)
{
    struct stat shm {
    }, home {};
    // A plain rename works only within one device, so the copying move needs a target with another
    // st_dev. Where there is none that can be written to, the test is skipped.
    if (stat("/dev/shm", &shm) != 0 || stat(m_root.c_str(), &home) != 0 || shm.st_dev == home.st_dev
        || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable mount";
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::string other = "/dev/shm/glimmora-move-" + std::to_string(getpid());
    MakeDirs(other);
    Tree album = Snapshot(Src() + "/album");
    {
        // The failure lasts for this block only, so the second move below runs with working writes
        // on the same source.
        glimmora::os::ScopedFailure full(glimmora::os::Call::Write, 2, ENOSPC, 0);
        Call c = RunOp(FO_MOVE, { Src() + "/album" }, { other }, FOF_SILENT);
        EXPECT_EQ(c.result, ERROR_DISK_FULL);
    }
    EXPECT_EQ(Snapshot(Src() + "/album"), album);
    // The folder itself existed before the move and stays, but nothing of the partial album may be
    // left in it.
    EXPECT_TRUE(Snapshot(other).empty());

    Call c = RunOp(FO_MOVE, { Src() + "/album", Src() + "/a.jpg" }, { other }, FOF_SILENT);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(Snapshot(other + "/album"), album);
    EXPECT_EQ(ReadFileBytes(other + "/a.jpg"), "aaa");
    EXPECT_FALSE(Exists(Src() + "/album"));
    EXPECT_FALSE(Exists(Src() + "/a.jpg"));

    // The folder lies outside the test's home, so it has to be removed explicitly. FOF_ALLOWUNDO
    // is left out, so it is deleted and not moved to the trash.
    SHFILEOPSTRUCT cleanup {};
    std::string list = List({ other });
    cleanup.wFunc = FO_DELETE;
    cleanup.pFrom = list.c_str();
    cleanup.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
    EXPECT_EQ(SHFileOperation(&cleanup), 0);
}

} // namespace
