// tests/core/master_test_support.h
//
// The master window on the test's own thread: the test pumps its queue, so it wakes on every
// registration, broadcast and close the master receives, and can read the master's state
// between messages without races. Receivers are plain framework windows on threads of their
// own that record the broadcasts they get and signal an event for each.
#pragma once

#include "core/frame/master_frame.h"
#include "core/registered_messages.h"
#include "core/start_entry.h"
#include "platform/afx/wnd.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/pump_until.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glimmora::test {

// The tip window a grid made for its items: the tool-tip window that has the grid's tool.
inline HWND GridItemTip(HWND grid)
{
    struct Search {
        HWND grid;
        HWND tip;
    } search { grid, nullptr };
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            char name[64] = {};
            ::GetClassName(window, name, sizeof name);
            TOOLINFO tool {};
            tool.cbSize = sizeof tool;
            tool.hwnd = s->grid;
            tool.uId = 1;
            if (std::string(name) == TOOLTIPS_CLASS
                && ::SendMessage(window, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&tool))) {
                s->tip = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.tip;
}

// The pointer rests on the grid's row index (-1: beside the rows); the text its tip shows, as
// the tip asks the grid for it.
inline std::string GridTipAt(HWND grid, int index)
{
    RECT r {};
    if (index >= 0) {
        r.left = LVIR_BOUNDS;
        SendMessage(
            grid, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    } else {
        GetClientRect(grid, &r);
        r.left = r.right - 2;
        r.top = r.bottom - 2;
    }
    SendMessage(grid, WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    HWND tip = GridItemTip(grid);
    if (!tip)
        return "(no tip)";
    char text[512] = {};
    TOOLINFO tool {};
    tool.cbSize = sizeof tool;
    tool.hwnd = grid;
    tool.uId = 1;
    tool.lpszText = text;
    SendMessage(tip, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&tool));
    return text;
}

constexpr DWORD kGuardMs = 120000; // only against a hang; the waits end on messages

class MasterOnTestThread {
public:
    MasterOnTestThread()
    {
        GetMainApp().AfxWinInit("corva");
        master = CreateMasterFrame();
        GetMainApp().m_pMainWnd = master;
    }
    ~MasterOnTestThread()
    {
        if (GetMasterFrame() == master && master) {
            // Whatever the test left: close the windows, those too that a thread started by
            // the test registers only now; the master ends after the last thread, or at once
            // when no thread ever counted in.
            if (master->GetLiveThreads() == 0)
                PostMessage(master->m_hWnd, WM_CLOSE, 0, 0);
            std::vector<HWND> closed;
            PumpUntil([&] {
                if (quit || GetMasterFrame() != master || !GetMasterWindow())
                    return false; // gone already: the quit it posted ends the wait
                for (HWND h : Registered())
                    if (std::find(closed.begin(), closed.end(), h) == closed.end()) {
                        PostMessage(h, WM_CLOSE, 0, 0);
                        closed.push_back(h);
                    }
                return false;
            });
        }
        GetMainApp().m_pMainWnd = nullptr;
        UnregisterMasterClass();
    }

    // Dispatches the test thread's messages until pred holds; false when the master's loop
    // ended (WM_QUIT) or the guard ran out first. Every window registered along the way is
    // remembered in order.
    bool PumpUntil(const std::function<bool()>& pred, DWORD guardMs = kGuardMs)
    {
        bool held = false;
        WaitUntil([&] { return (held = pred()) || quit; }, guardMs,
            [this](std::chrono::milliseconds slice) {
                AwaitMessage(slice);
                DispatchWaiting();
            });
        return held;
    }

    // Dispatches the test thread's messages until every handle is signalled (each once).
    bool WaitFor(std::vector<HANDLE> handles, DWORD guardMs = kGuardMs)
    {
        return WaitUntil([&] { return handles.empty(); }, guardMs,
            [&](std::chrono::milliseconds slice) {
                const DWORD w = MsgWaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                    handles.data(), FALSE, static_cast<DWORD>(slice.count()), QS_ALLINPUT);
                if (w < WAIT_OBJECT_0 + handles.size())
                    handles.erase(handles.begin() + (w - WAIT_OBJECT_0));
                else
                    DispatchWaiting();
            });
    }

    // Dispatches the messages already queued, up to WM_QUIT; every window registered along
    // the way is remembered in order.
    void DispatchWaiting()
    {
        MSG m;
        while (!quit && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                quit = true;
                break;
            }
            if (m.message == WM_CORVA_NOTIFICATOR && m.wParam == 1)
                everRegistered.push_back(reinterpret_cast<HWND>(m.lParam));
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    // Waits until every registered window's thread is in its message loop: a sent message is
    // answered only there.
    void Barrier()
    {
        for (HWND h : Registered())
            SendMessage(h, WM_NULL, 0, 0);
    }

    std::vector<HWND> Registered() const
    {
        std::vector<HWND> out;
        // After the last window closed, the master may have ended itself (and is freed);
        // it clears the master pointer before it goes.
        if (!master || GetMasterFrame() != master)
            return out;
        for (INT_PTR i = 0; i < master->m_registry.windows.GetSize(); ++i)
            out.push_back(DwordToHandle<HWND>(master->m_registry.windows[i]));
        return out;
    }

    // The frames among them: a view in a pane (the image view) registers for the broadcasts
    // beside its frame. A frame that has closed stays registered until the master takes its
    // posted goodbye; it is no frame any more, and counting it would make the count of a
    // window opened meanwhile come out one short.
    std::vector<HWND> Frames() const
    {
        std::vector<HWND> out;
        for (HWND h : Registered())
            if (IsWindow(h) && !(GetWindowLong(h, GWL_STYLE) & WS_CHILD))
                out.push_back(h);
        return out;
    }

    void CloseRegistered()
    {
        for (HWND h : Registered())
            PostMessage(h, WM_CLOSE, 0, 0);
    }

    // Closes every window and pumps until the master has ended the loop.
    bool CloseAllAndWaitForEnd()
    {
        CloseRegistered();
        PumpUntil([] { return false; });
        return quit && GetMasterFrame() == nullptr;
    }

    CMasterFrame* master = nullptr;
    bool quit = false;
    std::vector<HWND> everRegistered;
};

// A registered window on a thread of its own that records broadcasts (code, record) and
// acknowledges them like a frame does.
class Receiver {
public:
    Receiver()
    {
        m_ready = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        m_got = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        m_thread = std::thread([this] { Run(); });
        WaitForSingleObject(m_ready, kGuardMs);
    }
    ~Receiver()
    {
        PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
        CloseHandle(m_ready);
        CloseHandle(m_got);
    }

    HWND hwnd = nullptr;
    HANDLE GotEvent() const { return m_got; }
    std::vector<DWORD> Codes()
    {
        std::lock_guard lock(m_lock);
        return m_codes;
    }

    class CReceiverWnd : public CWnd {
    public:
        Receiver* owner = nullptr;
        LRESULT OnBroadcast(WPARAM w, LPARAM l)
        {
            auto* record = reinterpret_cast<BroadcastRecord*>(l);
            {
                std::lock_guard lock(owner->m_lock);
                owner->m_codes.push_back(static_cast<DWORD>(w));
            }
            record->MarkReceived();
            SetEvent(owner->m_got);
            return 0;
        }

    protected:
        DECLARE_MESSAGE_MAP()
    };

private:
    void Run()
    {
        m_threadId = GetCurrentThreadId();
        CReceiverWnd wnd;
        wnd.owner = this;
        wnd.CreateEx(0, nullptr, "receiver", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr);
        hwnd = wnd.m_hWnd;
        RegisterWindow(hwnd);
        SetEvent(m_ready);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0) > 0)
            DispatchMessage(&m);
        UnregisterWindow(hwnd);
        wnd.DestroyWindow();
    }

    std::thread m_thread;
    DWORD m_threadId = 0;
    HANDLE m_ready, m_got;
    std::mutex m_lock;
    std::vector<DWORD> m_codes;
};

} // namespace glimmora::test
