// platform/win32/user/screen_saver_command_line.h
//
// The command line a desktop starts a screen saver with, for every saver program:
//   /s              run over the whole screen
//   /c [window]     the settings (also with no switch at all)
//   /p <window>     a preview inside the desktop's own window (an X window's id)
// A switch may be written with '/' or '-', in either case; the window id of /p and /c may
// follow after ':' or as the next word, decimal or 0x-hexadecimal.
#pragma once

#include <string>
#include <vector>

enum class SaverMode { Run, Configure, Preview };

struct SaverCommandLine {
    SaverMode mode = SaverMode::Configure;
    unsigned long window = 0; // the window id of /p or /c; 0 when none was given
    std::string error; // why the words make no command line
};

SaverCommandLine ParseSaverCommandLine(const std::vector<std::string>& words);
