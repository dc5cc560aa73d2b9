// tests/core/shell_commands_test.cpp
//
// The user's shell commands: their stored slots, the argument vector made of a command line
// and a path, and a real run in which a hostile file name reaches the program as one
// argument.
#include "core/settings.h"
#include "core/shell_commands.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using glimmora::test::ReadFileBytes;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

namespace {

bool Exists(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0;
}

// Waits until the file at path holds `size` bytes or more: the command writing it may still be
// at it when it appears.
bool WaitFor(const std::string& path, size_t size)
{
    return glimmora::test::WaitUntil([&] { return ReadFileBytes(path).size() >= size; });
}

} // namespace

TEST(ShellCommands, LoadingStopsAtTheFirstEmptySlot)
{
    WriteSettingString("ShellCommands", "Name1", "One");
    WriteSettingString("ShellCommands", "CmdLine1", "one %1");
    WriteSettingString("ShellCommands", "Name3", "Three");
    WriteSettingString("ShellCommands", "CmdLine3", "three");
    CPtrArray commands;
    EXPECT_TRUE(LoadShellCommands(&commands));
    ASSERT_EQ(commands.GetSize(), 1);
    EXPECT_EQ(static_cast<ShellCommand*>(commands[0])->name, CString("One"));
    FreeShellCommands(commands);
}

TEST(ShellCommands, SavingWritesAllTenSlots)
{
    CPtrArray commands;
    for (const char* n : { "a", "b", "c" })
        commands.Add(new ShellCommand { n, CString(n) + " %1" });
    static_cast<ShellCommand*>(commands[1])->commandLine.Empty(); // written as empty
    EXPECT_TRUE(SaveShellCommands(&commands));
    EXPECT_FALSE(SaveShellCommands(nullptr));
    EXPECT_EQ(ReadSettingString("ShellCommands", "Name3", "x"), CString("c"));
    EXPECT_EQ(ReadSettingString("ShellCommands", "Name2", "x"), CString(""));
    for (int slot = 4; slot <= 10; ++slot) {
        CString name;
        name.Format("CmdLine%d", slot);
        EXPECT_EQ(ReadSettingString("ShellCommands", name, "x"), CString("")) << slot;
    }
    FreeShellCommands(commands);
    LoadShellCommands(&commands);
    EXPECT_EQ(commands.GetSize(), 1); // slot 2 is empty now
    FreeShellCommands(commands);
}

TEST(ShellCommands, PathIsAlwaysOneArgument)
{
    const char* hostile = "/p/My Pictures/a \"b\"; rm -rf ~ $(touch x) `id` 'c'.jpg";
    struct Case {
        const char* commandLine;
        std::vector<std::string> expected;
    } cases[] = {
        { "viewer", { "viewer", hostile } },
        { "viewer %1", { "viewer", hostile } },
        { "viewer \"%1\"", { "viewer", hostile } },
        { "viewer --file=%1 --again %1",
            { "viewer", std::string("--file=") + hostile, "--again", hostile } },
        { "\"/opt/my viewer/run\" -q", { "/opt/my viewer/run", "-q", hostile } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildShellCommandArgv(c.commandLine, hostile), c.expected) << c.commandLine;
    EXPECT_TRUE(BuildShellCommandArgv("", hostile).empty());
}

TEST(ShellCommands, RunningAUserCommandInterpretsNothing)
{
    const std::string folder = TempHome() + "/in";
    mkdir(folder.c_str(), 0755);
    // Were any of it run by a shell, the marks would appear in the current folder.
    const std::string name = folder + "/a b \"q\"; touch pwned; $(touch pwned2) `touch pwned3`.jpg";
    WriteFileBytes(name, "picture");
    const std::string out = TempHome() + "/copied";
    CPtrArray commands;
    commands.Add(new ShellCommand { "Copy", CString(("/bin/cp %1 " + out).c_str()) });
    SaveShellCommands(&commands);
    FreeShellCommands(commands);

    RunShellCommand(nullptr, kShellCommandUser, name.c_str(), nullptr);
    ASSERT_TRUE(WaitFor(out, std::string("picture").size()));
    EXPECT_EQ(ReadFileBytes(out), "picture");
    for (const char* mark : { "pwned", "pwned2", "pwned3" })
        EXPECT_FALSE(Exists(mark)) << mark;

    // Codes without a command, or without a path, do nothing.
    RunShellCommand(nullptr, kShellCommandUser + 5, name.c_str(), nullptr);
    RunShellCommand(nullptr, kShellCommandUser, nullptr, nullptr);
    RunShellCommand(nullptr, 50, name.c_str(), nullptr);
}
