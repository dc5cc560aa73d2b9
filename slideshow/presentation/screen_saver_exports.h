// slideshow/presentation/screen_saver_exports.h
//
// The main library's exports for the album screen saver and the quick-access program: a
// screen-saver task plays an album or a folder inside the saver's own window (a presentation
// frame on that window), the slideshow settings of a source are edited in the library's
// dialog, and the known albums are listed. Every call comes on the saver window's thread; only
// the count of tasks, which decides when the library's settings are loaded and saved, is
// shared between threads.
#pragma once

#include "platform/win32/user/user.h"

class CSlideShowPlayer;
class CSlideShowProfile;

// An album's name and path as the callers' buffers take them (including the final zero).
inline constexpr size_t kScreenSaverNameSize = 260;

extern "C" {
// type 1: source is an album file; otherwise a folder. A null source makes a task for the
// settings alone. Null only when the task cannot be allocated.
void* kdxCreateScreenSaverTask(HWND window, int type, const char* source);
void kdxDeleteScreenSaverTask(void* task);
void kdxStopScreenSaver(void* task);
BOOL kdxScreenSaverOnTimer(void* task, UINT timer);
BOOL kdxPaintScreenSaverFrame(void* task, HDC dc);
BOOL kdxEraseBkgndScreenSaver(void* task, HDC dc);
LRESULT kdxScreenSaverMciNotify(void* task, WPARAM wParam, LPARAM lParam);
LRESULT kdxScreenSaverDSSound(void* task, WPARAM wParam, LPARAM lParam);
void kdxSlideShowSettingsDlg(HWND parent, const char* source, int type);
int kdxGetAlbumsCount();
// Fills names[i] and paths[i] (buffers of kScreenSaverNameSize bytes) for the first
// min(count, maxCount) albums; a longer text is cut at a whole character.
void kdxGetAlbumsArray(int maxCount, char** names, char** paths);
}

// Tasks alive in the process (for the settings' load and save at the first and last).
int ScreenSaverTaskCount();
// Whether the task plays a show (it has pictures to show); FALSE for a settings-only task
// and for a source that could not be opened or holds no pictures.
BOOL ScreenSaverTaskHasShow(void* task);
// The profile the task's show plays with (as the saver's window adjusts it: looping, no pad);
// null without a show.
const CSlideShowProfile* ScreenSaverTaskProfile(void* task);
// The player of the task's show; null without a show.
CSlideShowPlayer* ScreenSaverTaskPlayer(void* task);
