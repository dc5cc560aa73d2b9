// companions/corvascr/saver_frame.h
//
// The screen-saver frame around the album saver's callbacks, as the desktop runs a saver:
//   /s              the saver's window ("WindowsScreenSaverClass") over the whole screen,
//                   on top; a key, a click or a move of the mouse ends it
//   /c [window]     the setup dialog (also with no switch at all)
//   /p <window>     a preview inside the desktop's own window (an X window's id), as its
//                   child, until that window goes
// (platform/win32/user/screen_saver_command_line.h reads the switches.)
#pragma once

#include "platform/win32/user/screen_saver_command_line.h"
#include "platform/win32/user/user.h"

#include <cstdio>
#include <string>
#include <vector>

// The frame's window procedure: the saver's own messages first, then input that ends a full
// screen saver, then the default.
LRESULT DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Makes the saver's window: over the screen (preview 0) or inside the foreign window; null
// when the preview's window is not there or the window cannot be made.
HWND CreateSaverWindow(unsigned long preview);

// The whole program; err takes the lines a user reads. 0 on success.
int SaverFrameMain(const std::vector<std::string>& words, FILE* err);
