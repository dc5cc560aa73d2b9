// platform/win32/user/window_text.cpp
//
// Window text and the default window procedure: what a window does with a message its
// procedure passes on (its text, painting and erasing, closing, the size and place messages
// that follow a move, help asked of it).
#include "platform/win32/user/internal/foreign.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/context_help.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <utility>

using namespace glimmora::user;

// Answers the messages a window's own procedure passes on, and gives the three window-text calls
// that rest on those answers. DefNonClientProc gets each message first, and the switch sees only
// what it leaves. For a window of the calling thread the text calls become messages, so a
// procedure that handles them has its say; the two getters read the stored text of other threads'
// windows directly and ask elsewhere for handles without a record here. Window records are looked
// up and touched only while Lock is held, and the lock is let go before any SendMessage, because a
// window procedure then runs and may take it again.
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT frame = 0; DefNonClientProc(hWnd, Msg, wParam, lParam, &frame))
        return frame;
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // An integer resource value in lpszName is not a pointer, so only a real string may be
        // read as the title.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            auto lock = Lock();
            if (auto w = FindLocked(hWnd)) {
                w->text = cs->lpszName;
                AnnounceTitleLocked(*w);
            }
        }
        // The lock taken for the title ended with its block, so this takes it afresh, and the
        // window has to be looked up again.
        auto lock = Lock();
        if (auto w = FindLocked(hWnd); w && (w->cls->wc.hIcon || w->cls->wc.hIconSm))
            AnnounceIconLocked(*w);
        return TRUE;
    }
    case WM_SETICON: {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w)
            return 0;
        HICON icon = reinterpret_cast<HICON>(lParam);
        // ICON_BIG picks the big slot and every other value the small one. The old handle goes
        // back to the sender and is not destroyed here; a null icon empties the slot.
        HICON old = std::exchange(wParam == ICON_BIG ? w->bigIcon : w->smallIcon, icon);
        AnnounceIconLocked(*w);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w)
            return 0;
        if (wParam == ICON_BIG)
            return reinterpret_cast<LRESULT>(w->bigIcon);
        if (wParam == ICON_SMALL)
            return reinterpret_cast<LRESULT>(w->smallIcon);
        // ICON_SMALL2: the small one, else the big one the system would shrink
        return reinterpret_cast<LRESULT>(w->smallIcon ? w->smallIcon : w->bigIcon);
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair draws nothing but marks the update region as painted. Without it the window
        // would stay due for WM_PAINT and get it again and again.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = nullptr;
        {
            // The lock covers only the copying of the brush handle; measuring and filling run
            // without it.
            auto lock = Lock();
            auto w = FindLocked(hWnd);
            if (!w)
                return 0;
            brush = w->cls->wc.hbrBackground;
        }
        // Zero tells the sender that the background is still to be erased.
        if (!brush)
            return 0;
        RECT client;
        GetClientRect(hWnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_SETTEXT: {
        bool caption = false;
        {
            auto lock = Lock();
            auto w = FindLocked(hWnd);
            if (!w)
                return FALSE;
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            AnnounceTitleLocked(*w);
            // Worked out while the record is locked, used after the lock is gone. Only a visible
            // top-level window with a frame above its client area has a caption to redraw.
            caption = !w->parent && w->nc.top > 0 && IsVisibleLocked(*w);
        }
        // The caption shows the new text at once, as the platform redraws it.
        if (caption)
            SendMessage(hWnd, WM_NCPAINT, 1, 0);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        char* out = reinterpret_cast<char*>(lParam);
        // The buffer is ended even when the window is unknown, so the caller reads an empty string
        // and not stale bytes.
        if (!w) {
            out[0] = '\0';
            return 0;
        }
        // wParam counts the terminator too: with wParam 5 and the text "Caption", n is min(7, 4) =
        // 4, the buffer gets "Capt" and a zero, and the answer is 4. Zero was turned away above,
        // so the subtraction can't wrap.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        w->text.copy(out, n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_WINDOWPOSCHANGED: {
        // The size and place messages follow from here, as the platform does it.
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        // The flags are negative: a message goes out unless its SWP_NO bit is set, the move before
        // the size. A procedure that keeps WM_WINDOWPOSCHANGED to itself gets neither from here.
        if (!(pos->flags & SWP_NOMOVE)) {
            SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(pos->x, pos->y));
        }
        if (!(pos->flags & SWP_NOSIZE)) {
            WPARAM kind = IsZoomed(hWnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            RECT client {};
            // WM_SIZE carries the client size, while the WINDOWPOS holds the size of the whole
            // window, so it is asked for afresh.
            GetClientRect(hWnd, &client);
            SendMessage(hWnd, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
        }
        return 0;
    }
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_HELP: {
        // Unanswered, a request goes to the window round this one: a child's parent, a
        // top-level window's owner.
        HWND up = (GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd)
                                                              : GetWindow(hWnd, GW_OWNER);
        // If that window's procedure passes the message on too, it lands in this case again, so
        // the request climbs until something answers or nothing is left above, which gives 0.
        return up ? SendMessage(up, WM_HELP, wParam, lParam) : 0;
    }
    case WM_MOUSEACTIVATE: {
        // A child leaves the choice to its parents (a frame decides for the views in it);
        // the first that answers decides, else the press activates.
        if (GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) {
            if (HWND parent = GetParent(hWnd)) {
                // Zero counts as no answer. A parent that leaves the message to this same case
                // comes back with MA_ACTIVATE, which is not zero and ends the search.
                if (LRESULT answer = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam))
                    return answer;
            }
        }
        return MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
        // The parent chooses first (a view over its controls) and stops the choice by
        // answering TRUE; otherwise the class cursor in the client area, the arrow elsewhere,
        // answered FALSE so that a child's own choice follows its parent's.
        if (GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) {
            HWND parent = GetParent(hWnd);
            if (parent && SendMessage(parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
        }
        if (LOWORD(lParam) == HTCLIENT) {
            // A class without a cursor leaves the present one as it is.
            if (auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtr(hWnd, GCLP_HCURSOR)))
                SetCursor(cursor);
            return FALSE;
        }
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return FALSE;
    }
    case WM_SYSCOMMAND:
        // The low four bits of wParam are the system's own and must be masked off: a double click
        // on the caption can send 0xF032, which becomes 0xF030, SC_MAXIMIZE. Closing goes out as
        // WM_CLOSE so that the window's procedure can still refuse it.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(hWnd, WM_CLOSE, 0, 0);
        else if ((wParam & 0xFFF0) == SC_MINIMIZE)
            ShowWindow(hWnd, SW_MINIMIZE);
        else if ((wParam & 0xFFF0) == SC_MAXIMIZE)
            ShowWindow(hWnd, SW_MAXIMIZE);
        else if ((wParam & 0xFFF0) == SC_RESTORE)
            ShowWindow(hWnd, SW_RESTORE);
        return 0;
    default:
        return 0;
    }
}

BOOL SetWindowText(HWND hWnd, LPCSTR lpString)
{
    {
        auto lock = Lock();
        if (!FindLocked(hWnd)) {
            // Without a record here the handle may still be a remote window. The lock has to go
            // first, since the message may wait on another procedure.
            lock.unlock();
            if (IsRemoteHandle(hWnd) && IsWindow(hWnd))
                return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE
                                                                                            : FALSE;
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    }
    return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    if (!lpString || nMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    lpString[0] = '\0';
    std::string text;
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        // Only the window's own thread sends the message. For another thread's window the stored
        // text is copied instead, so a busy thread can't hold up the caller, but its procedure
        // isn't asked.
        if (w && w->threadId == GetCurrentThreadId()) {
            lock.unlock();
            return static_cast<int>(SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                reinterpret_cast<LPARAM>(lpString)));
        }
        if (w)
            text = w->text;
    }
    if (IsForeignHandle(hWnd))
        return static_cast<int>(ForeignWindowAnswer(
            hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RemoteWindow info;
    // When the query finds nothing, text keeps what was copied under the lock.
    if (QueryRemoteWindow(hWnd, &info))
        text = info.title;
    // nMaxCount is at least 1 here, so the room left beside the terminator is never negative; the
    // cut is the same as in WM_GETTEXT.
    size_t n = std::min(text.size(), static_cast<size_t>(nMaxCount - 1));
    text.copy(lpString, n);
    lpString[n] = '\0';
    return static_cast<int>(n);
}

// Takes the same path as GetWindowText: a message on the window's own thread, the stored size for
// other threads, then the foreign and the remote handles. The result leaves out the terminator, so
// a buffer needs one more.
int GetWindowTextLength(HWND hWnd)
{
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (w && w->threadId == GetCurrentThreadId()) {
            lock.unlock();
            return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
        }
        if (w)
            return static_cast<int>(w->text.size());
    }
    if (IsForeignHandle(hWnd))
        return static_cast<int>(ForeignWindowAnswer(hWnd, WM_GETTEXTLENGTH, 0, 0));
    RemoteWindow info;
    if (QueryRemoteWindow(hWnd, &info))
        return static_cast<int>(info.title.size());
    // Reached only when no source knew the handle; an empty text has returned its 0 before this.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}
