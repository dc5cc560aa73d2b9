// core/mail_sending.h
//
// Sending files by mail through the desktop's mail program: xdg-email opens the user's mail
// composer with the files attached. The program is started with an argument list of ours,
// never through a shell, so a file name is never read as anything but a file name.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/user/user.h"

#include <string>
#include <vector>

// Opens a new message with the files attached; nothing for an empty list. A missing mail
// program and one that reports a failure are told to the user (owner's message boxes).
// TRUE when the composer was started.
BOOL SendFilesByMail(HWND owner, const CStringArray& paths);

// The program the mail is sent through, "xdg-email" unless a test names another; the
// argument list it is given for the paths.
void SetMailProgram(LPCTSTR program);
std::vector<std::string> BuildMailArgv(LPCTSTR program, const CStringArray& paths);
