// platform/win32/user/clipboard.h
//
// The clipboard of this process: formats are CF_* numbers or registered ones, data are
// global memory blocks the clipboard owns once given. Only one window (or thread, with a
// null window) has it open at a time. Other processes do not see it yet.
#pragma once

#include "platform/win32/user/user_types.h"

#define ERROR_CLIPBOARD_NOT_OPEN 1418L

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17

// FALSE (ERROR_ACCESS_DENIED) while another thread has it open.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
// Frees every block and makes the opener's window the owner; only while open.
BOOL EmptyClipboard();
// Takes the block (a global memory handle) for the format and returns it; null on failure
// (not open, no block). The caller must not free it afterwards.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The block of the format, owned by the clipboard; null when absent or not open.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The format after `format` (0: the first); 0 at the end.
UINT EnumClipboardFormats(UINT format);
// The same number space as RegisterWindowMessage, as on the platform.
UINT RegisterClipboardFormat(LPCSTR lpszFormat);
#define RegisterClipboardFormatA RegisterClipboardFormat
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

namespace glimmora::user {

// Files another program drops on a window (the deepest one under the point, screen
// coordinates) go first to the hook a component layer with drop targets sets: TRUE when it
// took them (it then owns the CF_HDROP block), FALSE to leave them to the windows that take
// files (WM_DROPFILES).
using DropTargetHook = BOOL (*)(HWND window, POINT screen, HANDLE block);
void SetDropTargetHook(DropTargetHook hook);

// Files (a CF_HDROP block, read but not taken) dragged out of the program's windows, offered
// to another program's window under the screen point where the display lets programs
// exchange drags: TRUE while one there takes them. move: offered to be moved, else copied.
BOOL DragFilesOutOver(POINT screen, HANDLE dropFiles, BOOL move);
void DragFilesOutLeave();
// Dropped at the last point: TRUE when the other program took the files.
BOOL DropFilesOut();

} // namespace glimmora::user
