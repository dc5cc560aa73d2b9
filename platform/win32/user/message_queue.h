// platform/win32/user/message_queue.h
//
// Per-thread message queues: posting, sending (within a thread, across threads and to
// windows of other processes), retrieving and dispatching, the quit message, waits that also
// wake on input, registered messages and WM_COPYDATA.
//
// A thread gets its queue when it first creates a window or calls any function of this file.
// GetMessage and PeekMessage hand out, in this order: sent messages (dispatched inside the
// call, never returned), posted messages in the order they were posted, WM_QUIT, WM_PAINT
// for a visible window with something to repaint, and WM_TIMER for a timer that is due.
// A thread waiting in SendMessage for another thread keeps serving the messages sent to it.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/message_constants.h"
#include "platform/win32/user/user_types.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // GetTickCount() when the message was posted
    POINT pt; // cursor position when the message was posted
    // The layer's own marks (kMsgFromMouse...); zero for everything PostMessage queues.
    DWORD lPrivate = 0;
};
using LPMSG = MSG*;
using PMSG = MSG*;

// The record of WM_COPYDATA: lpData's cbData bytes reach a window of another process intact.
struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// Every top-level window of every process of the user (posts and sends).
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xFFFF)))

// PeekMessage
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// Queue status bits (GetQueueStatus, MsgWaitForMultipleObjects wake masks).
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

// MsgWaitForMultipleObjectsEx flags.
#define MWMO_WAITALL 0x0001u
#define MWMO_ALERTABLE 0x0002u
#define MWMO_INPUTAVAILABLE 0x0004u

// SendMessageTimeout flags.
#define SMTO_NORMAL 0x0000u
#define SMTO_BLOCK 0x0001u
#define SMTO_ABORTIFHUNG 0x0002u
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008u

// InSendMessageEx results.
#define ISMEX_NOSEND 0x00000000u
#define ISMEX_SEND 0x00000001u
#define ISMEX_NOTIFY 0x00000002u
#define ISMEX_REPLIED 0x00000008u

// --- Sending and posting ---------------------------------------------------------------------

// Calls the window procedure and returns its result. A window of another thread: the message
// is queued to that thread and the caller waits, serving sends to its own thread meanwhile;
// 0 when the window is gone or its thread ends before answering. A window of another
// process: the message travels to it (WM_COPYDATA with its data, WM_SETTEXT and WM_GETTEXT
// with their text; other messages carry wParam and lParam as numbers). HWND_BROADCAST sends
// to every top-level window of every process in turn and returns 0.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define SendMessageA SendMessage

// As SendMessage, but gives up after uTimeout milliseconds (FALSE with ERROR_TIMEOUT); the
// result goes to *lpdwResult.
LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
    UINT uTimeout, PDWORD_PTR lpdwResult);
#define SendMessageTimeoutA SendMessageTimeout

// Own thread: called at once, as SendMessage. Other thread or process: queued as a sent
// message and returns at once, without waiting for the answer.
BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define SendNotifyMessageA SendNotifyMessage

// Queues the message to the window's thread (of any process) and returns at once. hWnd null
// posts a thread message to the caller; HWND_BROADCAST posts to every top-level window of
// every process. FALSE with ERROR_INVALID_WINDOW_HANDLE when the window does not exist.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define PostMessageA PostMessage

// Queues a message with no window to a thread of this process that has a queue.
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
#define PostThreadMessageA PostThreadMessage

// Makes the calling thread's next GetMessage return FALSE with nExitCode in wParam, once no
// posted message is left before it.
void PostQuitMessage(int nExitCode);

// TRUE while the calling thread runs a window procedure for a message sent by another
// thread; ReplyMessage answers that sender at once (the procedure's own result is dropped).
BOOL InSendMessage();
DWORD InSendMessageEx(LPVOID lpReserved);
BOOL ReplyMessage(LRESULT lResult);

// --- Retrieving and dispatching --------------------------------------------------------------

// Waits for a message for hWnd (and its children; null: any window of the thread and thread
// messages; (HWND)-1: thread messages only) within [wMsgFilterMin, wMsgFilterMax] (both 0:
// all). Returns FALSE for WM_QUIT, -1 for an invalid window, else TRUE.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
#define GetMessageA GetMessage
// As GetMessage without waiting; FALSE when nothing is there. Sent messages are served first.
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
#define PeekMessageA PeekMessage
// Sleeps until something arrives in the calling thread's queue.
BOOL WaitMessage();

// Posts WM_CHAR for a WM_KEYDOWN of a key that types a character.
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the window procedure of lpMsg->hwnd (or the TIMERPROC of a WM_TIMER) and returns its
// result; a thread message (no window) is not dispatched.
LRESULT DispatchMessage(const MSG* lpMsg);
#define DispatchMessageA DispatchMessage

// QS_* bits: high word what arrived since the last call, low word what is in the queue.
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();
DWORD GetMessagePos();
LONG GetMessageTime();

// --- Waits that wake on input ----------------------------------------------------------------

// WaitForMultipleObjects that also returns WAIT_OBJECT_0 + nCount when the calling thread's
// queue holds input of dwWakeMask (sent messages count for QS_SENDMESSAGE; they are not
// served here). nCount may be 0.
DWORD MsgWaitForMultipleObjects(
    DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds, DWORD dwWakeMask);
DWORD MsgWaitForMultipleObjectsEx(
    DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask, DWORD dwFlags);

// --- Registered messages ---------------------------------------------------------------------

// The same number in every process of the user for the same name (case ignored), from
// FIRST_REGISTERED_MESSAGE up; 0 for an empty name.
UINT RegisterWindowMessage(LPCSTR lpString);
#define RegisterWindowMessageA RegisterWindowMessage
