// core/shell_commands.h
//
// The user's shell commands: up to ten programs of his choice, each a name and a command
// line in which "%1" stands for the file's path, kept in the settings section
// "ShellCommands" (Name1/CmdLine1 ... Name10/CmdLine10), and the one function that runs a
// command on a file: the built-in open (7) and explore (8), or user command n (100 + n).
//
// A command line is split into arguments once, as the user wrote it; the path then goes into
// the arguments whole (in place of each "%1", or as one more argument), and the program is
// started from that argument vector, never through a shell: no character of a file name
// (blanks, quotes, ";", "$(...)") is ever interpreted.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"

#include <string>
#include <vector>

inline constexpr int kMaxShellCommands = 10;
inline constexpr int kShellCommandOpen = 7;
inline constexpr int kShellCommandExplore = 8;
inline constexpr int kShellCommandUser = 100;

struct ShellCommand {
    CString name;
    CString commandLine;
};

// Appends the stored commands (slot 1 on, up to the first slot with an empty name or
// command line); the array holds new ShellCommand pointers its holder frees
// (FreeShellCommands). Always TRUE.
BOOL LoadShellCommands(CPtrArray* commands);
// Writes all ten slots: the commands in order (one with an empty name or command line as
// empty), then empty slots. FALSE only without an array.
BOOL SaveShellCommands(const CPtrArray* commands);
void FreeShellCommands(CPtrArray& commands);

// The argument vector of a command line run on a path; empty for an empty command line.
std::vector<std::string> BuildShellCommandArgv(LPCTSTR commandLine, LPCTSTR path);

// Runs a command on a path (or an item id list for open and explore); a user command that
// cannot start tells the user "Unable to execute '%1'!".
void RunShellCommand(HWND owner, int command, LPCTSTR path, LPCITEMIDLIST idList);
