// core/dialogs/help_window.h
//
// The program's own help window, for a desktop with no browser to show the help pages: a
// plain window that reads the pages' simple HTML (title, headings, paragraphs, lists, table
// rows, bold, italic and code, links between the pages) and shows it with Back and Close.
// One window a thread: a second page asked for goes into the window already open.
#pragma once

#include "platform/win32/user/user.h"

inline constexpr const char* kHelpWindowClass = "GlimmoraHelpWindow";
inline constexpr const char* kHelpPageClass = "GlimmoraHelpPage"; // the page's pane in it
inline constexpr int kHelpBackId = 1001; // the Back button
inline constexpr int kHelpCloseId = 1002; // the Close button
inline constexpr int kHelpPageId = 1003; // the page's pane

// Shows the page file (an absolute path) in the help window, opened beside owner's window
// when none is open on this thread; the window, or null when it could not be made or the page
// not read.
HWND ShowHelpWindow(HWND owner, LPCSTR pagePath);
