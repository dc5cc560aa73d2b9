// core/shell_commands.cpp
//
// Loading, saving and running the user's shell commands.
#include "core/shell_commands.h"

#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

namespace {

// Keeps the user's commands in numbered settings slots and runs one of them, or a built-in, on a
// file. RunShellCommand sends open and explore to the shell; for a user command it loads the list
// afresh, picks an entry by number, has BuildShellCommandArgv make the arguments and starts the
// program. The loaded array owns its ShellCommand objects, so each load is paired with
// FreeShellCommands.
constexpr const char* kSection = "ShellCommands";

CString SlotName(const char* what, int slot)
{
    CString name;
    name.Format("%s%d", what, slot);
    return name;
}

// Judges by the text alone, without looking at the disk. The empty test comes first because the
// next one indexes the last character.
BOOL IsFolderPath(LPCTSTR path)
{
    const CString p = path;
    return p.IsEmpty() || p[p.GetLength() - 1] == '/' || GetFileName(p).IsEmpty();
}

} // namespace

BOOL LoadShellCommands(CPtrArray* commands)
{
    if (!commands)
        return TRUE;
    for (int slot = 1; slot <= kMaxShellCommands; ++slot) {
        auto* command = new ShellCommand;
        ReadSettingString(kSection, SlotName("Name", slot), "", command->name);
        ReadSettingString(kSection, SlotName("CmdLine", slot), "", command->commandLine);
        // The first slot lacking either half ends the list; later slots are not read.
        if (command->name.IsEmpty() || command->commandLine.IsEmpty()) {
            delete command;
            break;
        }
        commands->Add(command);
    }
    return TRUE;
}

BOOL SaveShellCommands(const CPtrArray* commands)
{
    if (!commands)
        return FALSE;
    // Going through every slot, not just the used ones, blanks what a longer earlier list left
    // behind. Entries past the tenth are not written.
    for (int slot = 1; slot <= kMaxShellCommands; ++slot) {
        CString name, commandLine;
        if (slot <= commands->GetSize()) {
            const auto* command = static_cast<const ShellCommand*>((*commands)[slot - 1]);
            if (command && !command->name.IsEmpty() && !command->commandLine.IsEmpty()) {
                name = command->name;
                commandLine = command->commandLine;
            }
        }
        WriteSettingString(kSection, SlotName("Name", slot), name);
        WriteSettingString(kSection, SlotName("CmdLine", slot), commandLine);
    }
    return TRUE;
}

// The array holds untyped pointers, so the cast is needed for the CString destructors to run.
void FreeShellCommands(CPtrArray& commands)
{
    for (INT_PTR i = 0; i < commands.GetSize(); ++i)
        delete static_cast<ShellCommand*>(commands[i]);
    commands.RemoveAll();
}

std::vector<std::string> BuildShellCommandArgv(LPCTSTR commandLine, LPCTSTR path)
{
    // The user's own text is split; the path is never split or interpreted.
    std::vector<std::string> argv = glimmora::SplitCommandLine(commandLine ? commandLine : "");
    if (argv.empty())
        return argv;
    const std::string file = path ? path : "";
    bool placed = false;
    for (std::string& arg : argv) {
        // Building a new string keeps a "%1" inside the path from being replaced again. With path
        // "/a/b c.jpg", "view -o=%1" gives "view" and "-o=/a/b c.jpg"; plain "view" gives "view"
        // and "/a/b c.jpg".
        std::string out;
        for (size_t at = 0; at < arg.size();) {
            if (arg.compare(at, 2, "%1") == 0) {
                out += file;
                at += 2;
                placed = true;
            } else {
                out += arg[at++];
            }
        }
        arg = out;
    }
    if (!placed)
        argv.push_back(file);
    return argv;
}

void RunShellCommand(HWND owner, int command, LPCTSTR path, LPCITEMIDLIST idList)
{
    const BOOL hasPath = path && *path;
    if (!hasPath && !idList)
        return;
    // A folder path, or an id list alone, falls through to the "explore" verb below.
    if (command == kShellCommandExplore && hasPath && !IsFolderPath(path)) {
        // Show the file selected in its folder.
        if (PIDLIST_ABSOLUTE item = ILCreateFromPath(path)) {
            SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
            ILFree(item);
        }
        return;
    }
    if (command == kShellCommandOpen || command == kShellCommandExplore) {
        SHELLEXECUTEINFO info {};
        info.cbSize = sizeof(info);
        info.hwnd = owner;
        info.lpVerb = command == kShellCommandOpen ? "open" : "explore";
        info.nShow = SW_SHOWNORMAL;
        // The id list wins when both are given.
        if (idList) {
            info.fMask = SEE_MASK_IDLIST;
            info.lpIDList = const_cast<LPITEMIDLIST>(idList);
        } else {
            info.lpFile = path;
        }
        ShellExecuteEx(&info);
        return;
    }
    // User commands need a path; an id list is not enough.
    if (command < kShellCommandUser || !hasPath)
        return;
    CPtrArray commands;
    LoadShellCommands(&commands);
    // Zero-based: 100 picks commands[0], stored as Name1, and 103 picks Name4.
    const INT_PTR index = command - kShellCommandUser;
    if (index < commands.GetSize()) {
        const auto* chosen = static_cast<const ShellCommand*>(commands[index]);
        if (!chosen->commandLine.IsEmpty()) {
            const std::vector<std::string> argv = BuildShellCommandArgv(chosen->commandLine, path);
            PROCESS_INFORMATION info {};
            if (argv.empty() || !glimmora::CreateProcessArgv(argv, &info)) {
                AppMessageBox(owner, FormatResString(59736, chosen->commandLine), MB_ICONHAND);
            } else {
                // Closing the handles does not end the program; it runs on unwatched.
                CloseHandle(info.hProcess);
                CloseHandle(info.hThread);
            }
        }
    }
    // Freed last, since chosen points into the array.
    FreeShellCommands(commands);
}
