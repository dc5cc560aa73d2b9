// platform/win32/kernel/change_notification.h
//
// Folder change notifications over inotify. A notification handle is a waitable kernel
// object: it becomes signalled when something the filter names changes in the folder (or,
// with bWatchSubtree, anywhere below it, including folders created later) and stays
// signalled until FindNextChangeNotification re-arms it. Waits (WaitForSingleObject,
// WaitForMultipleObjects) treat it like any other handle; close it with
// FindCloseChangeNotification or CloseHandle. Each handle has one reader thread.
#pragma once

#include "platform/win32/kernel/win_base.h"

#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001u
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002u
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004u
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008u
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010u

// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND / ERROR_FILE_NOT_FOUND (no such folder),
// ERROR_DIRECTORY (not a folder) or ERROR_INVALID_PARAMETER (no known filter bit).
HANDLE FindFirstChangeNotification(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter);
// Makes the handle non-signalled until the next change.
BOOL FindNextChangeNotification(HANDLE hChangeHandle);
BOOL FindCloseChangeNotification(HANDLE hChangeHandle);

#define FindFirstChangeNotificationA FindFirstChangeNotification
