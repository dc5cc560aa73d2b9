// tests/platform/win32/kernel/process_test.cpp
//
// Child processes: command-line splitting, argv reaching the program unchanged, exit codes
// (normal, terminated, killed), environment and folder, program lookup, waiting on a process
// beside other objects.
#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr DWORD kProcessSafety = 30000; // ms; only a net against a hang

// Runs a command line, waits, returns the exit code (or a failure marker).
DWORD RunToEnd(const std::string& commandLine, LPVOID env = nullptr, LPCSTR folder = nullptr)
{
    // CreateProcess takes a writable command line, so the const string is copied and the copy is
    // handed over.
    std::string line = commandLine;
    STARTUPINFO si {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi {};
    // A failed start carries its error in the low bits: ERROR_FILE_NOT_FOUND (2) comes back as
    // 0xDEAD0002, so a failing test shows the cause beside the expected exit code.
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, env, folder, &si, &pi))
        return 0xDEAD0000u | GetLastError();
    // This value stays when the wait runs out or the code cannot be read, so a hung child does not
    // pass for one that exited with 0.
    DWORD code = 0xDEADFFFFu;
    if (WaitForSingleObject(pi.hProcess, kProcessSafety) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

TEST(Process, SplitsCommandLinesByTheWindowsRules)
{
    struct Case {
        const char* line;
        std::vector<std::string> argv;
    };
    // C++ escaping comes on top of the tested text: a\\\\b in the source is a\\b to the splitter,
    // and both backslashes stay. Quotes may open in mid-word: in a"b c"d they protect the blank
    // and the pieces join to "ab cd". A quote left open runs to the end of the line.
    const Case kCases[] = {
        { "prog a b", { "prog", "a", "b" } },
        { "  prog\t a  ", { "prog", "a" } },
        { "\"C:\\Program Files\\x.exe\" /mapid:0000ABCD",
            { "C:\\Program Files\\x.exe", "/mapid:0000ABCD" } },
        { "p \"a b\" c", { "p", "a b", "c" } },
        { "p a\"b c\"d", { "p", "ab cd" } },
        { "p \"say \\\"hi\\\"\"", { "p", "say \"hi\"" } },
        { "p a\\\\b", { "p", "a\\\\b" } }, // backslashes not before a quote
        { "p \"a\\\\\\\\\" b", { "p", "a\\\\", "b" } }, // 4 backslashes + quote: 2, closes
        { "p a\\\\\\\"b", { "p", "a\\\"b" } }, // 3 backslashes + quote: 1 and a quote
        { "p \"\" x", { "p", "", "x" } },
        { "p \"a\"\"b\"", { "p", "a\"b" } },
        { "p \"open", { "p", "open" } },
        { "", {} },
        { "   ", {} },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(glimmora::SplitCommandLine(c.line), c.argv);
    }
    // Null gives an empty list, just as an empty or all-blank line does.
    EXPECT_TRUE(glimmora::SplitCommandLine(nullptr).empty());
}

TEST(Process, ArgumentsReachTheProgramUnchanged)
{
    // The script prints each argument in brackets into the file given first; no shell parses
    // the command line itself.
    const std::string out = glimmora::test::HomePath("argv.txt");
    // With -c, sh takes the first argument after the script as $0 and the rest as "$@". So the
    // output path arrives as $0, and what follows head is what gets printed. The quotes around
    // "$@" and "$a" keep the script from splitting the arguments again.
    const std::string head = "/bin/sh -c \"f=$0; for a in \\\"$@\\\"; do printf '[%s]' \\\"$a\\\"; "
                             "done > \\\"$f\\\"\" \""
        + out + "\" ";
    struct Case {
        const char* tail;
        const char* printed;
    };
    // The last case shows that single quotes, $HOME and ;ls are plain text to the splitter; a
    // shell parsing the line would drop the quotes, expand the variable and run ls.
    const Case kCases[] = {
        { "a b", "[a][b]" },
        { "\"two words\" three", "[two words][three]" },
        { "\"say \\\"hi\\\"\"", "[say \"hi\"]" },
        { "back\\\\slash", "[back\\\\slash]" },
        { "\"\" x", "[][x]" },
        { "'single' $HOME ;ls", "['single'][$HOME][;ls]" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tail);
        // The script's > empties the file on each run, so cases do not add up. Stopping on failure
        // avoids comparing what an earlier case left there.
        ASSERT_EQ(RunToEnd(head + c.tail), 0u);
        EXPECT_EQ(glimmora::test::ReadFileBytes(out), c.printed);
    }
}

TEST(Process, ExitCodes)
{
    struct Case {
        const char* line;
        DWORD code;
    };
    // In the last case $$ is the shell's own process id, so it dies by SIGKILL with no exit status
    // of its own; the expected code is 128 + 9 = 137.
    const Case kCases[] = {
        { "/bin/sh -c \"exit 3\"", 3 }, { "/bin/sh -c \"exit 0\"", 0 },
        { "sh -c \"exit 255\"", 255 }, // found on PATH
        { "sh.exe -c \"exit 4\"", 4 }, // the Windows ending is dropped
        { "/bin/sh -c \"kill -9 $$\"", 128 + 9 }, // killed: never 0
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RunToEnd(c.line), c.code);
    }
}

TEST(Process, StillActiveUntilTerminated)
{
    std::string line = "sleep 60"; // itself, not under a shell: killing it ends it
    PROCESS_INFORMATION pi {};
    ASSERT_TRUE(CreateProcess(
        nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_NE(pi.dwProcessId, 0u);
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Nothing sets this event. It fills index 0 so that a wait ended by the process must report
    // index 1.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = { event, pi.hProcess };
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), static_cast<DWORD>(WAIT_TIMEOUT));

    ASSERT_TRUE(TerminateProcess(pi.hProcess, 7));
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kProcessSafety), WAIT_OBJECT_0 + 1);
    // A zero timeout does not wait: the thread handle must already be signalled once the process
    // handle is.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 8)); // already ended
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(event);
}

TEST(Process, EnvironmentAndFolderAreTheGivenOnes)
{
    // Each entry ends in a zero and the block in one more. The written \0 ends OTHER=x, and the
    // literal's own terminator ends the block.
    const char env[] = "GREETING=hello there\0OTHER=x\0";
    std::string home = glimmora::test::TempHome();
    // out.txt is relative, so finding it under home also proves that the child started in the
    // given folder.
    EXPECT_EQ(RunToEnd("/bin/sh -c \"printf '%s/%s' \\\"$GREETING\\\" \\\"$OTHER\\\" > out.txt\"",
                  const_cast<char*>(env), home.c_str()),
        0u);
    EXPECT_EQ(glimmora::test::ReadFileBytes(home + "/out.txt"), "hello there/x");
}

TEST(Process, FailuresToStart)
{
    const std::string plain = glimmora::test::HomePath("plain.txt");
    glimmora::test::WriteFileBytes(plain, "echo not a program\n");
    const std::string junk = glimmora::test::HomePath("junk");
    // Three control bytes plus the four letters make 7; the hex escape stops at j, which is no hex
    // digit.
    glimmora::test::WriteFileBytes(junk, std::string("\x01\x02\x03junk", 7));
    // The execute bit takes this file past the check that plain.txt fails, so its contents are
    // what gets refused.
    chmod(junk.c_str(), 0755);
    struct Case {
        const char* what;
        const char* app;
        const char* line;
        DWORD flags;
        const char* folder;
        DWORD error;
    };
    const Case kCases[] = {
        { "no such program", nullptr, "no-such-program-here a", 0, nullptr, ERROR_FILE_NOT_FOUND },
        { "no such path", "/nonexistent/prog", nullptr, 0, nullptr, ERROR_FILE_NOT_FOUND },
        { "not executable", plain.c_str(), nullptr, 0, nullptr, ERROR_FILE_NOT_FOUND },
        { "not a program", junk.c_str(), nullptr, 0, nullptr, ERROR_BAD_EXE_FORMAT },
        { "nothing to run", nullptr, "   ", 0, nullptr, ERROR_INVALID_PARAMETER },
        { "suspended", nullptr, "/bin/true", CREATE_SUSPENDED, nullptr, ERROR_NOT_SUPPORTED },
        { "missing folder", nullptr, "/bin/true", 0, "/nonexistent", ERROR_DIRECTORY },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A null line must reach the call as null, so that those cases run from the application
        // name alone; the others need a writable copy.
        std::string line = c.line ? c.line : "";
        PROCESS_INFORMATION pi {};
        // Cleared so that an error left by the previous case cannot satisfy the check below.
        SetLastError(0);
        EXPECT_FALSE(CreateProcess(c.app, c.line ? line.data() : nullptr, nullptr, nullptr, FALSE,
            c.flags, nullptr, c.folder, nullptr, &pi));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(glimmora::CreateProcessArgv({}, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Process, ArgvAndProgramLookup)
{
    // A bare name is found next to the running program before PATH.
    char self[4096] = {};
    ASSERT_GT(GetModuleFileName(nullptr, self, sizeof self), 0u);
    std::string own(self);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    std::string ownName = own.substr(own.rfind('/') + 1);
    EXPECT_EQ(glimmora::FindProgram(ownName), own);
    EXPECT_EQ(glimmora::FindProgram(ownName + ".exe"), own);
    EXPECT_EQ(glimmora::FindProgram("no-such-program-here"), "");

    std::string out = glimmora::test::HomePath("argv2.txt");
    PROCESS_INFORMATION pi {};
    // Here the arguments are given as a list: out becomes $0 and the last one $1. Its inner quotes
    // and trailing backslash would need escaping in a command line, yet must arrive as written.
    ASSERT_TRUE(glimmora::CreateProcessArgv(
        { "sh", "-c", "printf '%s' \"$1\" > \"$0\"", out, "a \"quoted\" arg\\" }, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, kProcessSafety), WAIT_OBJECT_0);
    // Starts at 1 so that an exit code that could not be read fails the check for 0.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(glimmora::test::ReadFileBytes(out), "a \"quoted\" arg\\");
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

} // namespace
