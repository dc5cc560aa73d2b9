// tests/platform/win32/user/test_window.h
//
// A window class for tests: every message a window of it receives is written to one log
// (window, message, thread), and a test can answer any message with a handler of its own.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/pump_until.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glimmora::test {

struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD threadId;
};

// The per-window behaviour, given to CreateTestWindow.
struct TestWindow {
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;
};

class MessageLog {
public:
    static MessageLog& Get()
    {
        static MessageLog log;
        return log;
    }
    void Add(const LoggedMessage& m)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(m);
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    // The messages of the given kinds, in order, optionally of one window only.
    std::vector<LoggedMessage> Only(const std::vector<UINT>& kinds, HWND hwnd = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<LoggedMessage> out;
        for (const auto& m : m_entries) {
            bool kind = kinds.empty();
            for (UINT k : kinds)
                kind = kind || m.message == k;
            if (kind && (!hwnd || m.hwnd == hwnd))
                out.push_back(m);
        }
        return out;
    }
    size_t Count(HWND hwnd, UINT message) { return Only({ message }, hwnd).size(); }

private:
    std::mutex m_mutex;
    std::vector<LoggedMessage> m_entries;
};

inline LRESULT TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    MessageLog::Get().Add(LoggedMessage { hwnd, msg, wParam, lParam, GetCurrentThreadId() });
    auto* tw = reinterpret_cast<TestWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (tw && tw->handler) {
        if (auto result = tw->handler(hwnd, msg, wParam, lParam))
            return *result;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Registers the class once per process (and again after a test's own UnregisterClass).
inline void RegisterTestClass(const char* name, HBRUSH background = nullptr)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = name;
    wc.hbrBackground = background;
    RegisterClass(&wc);
}

inline HWND CreateTestWindow(const char* cls, const char* title, DWORD style, int x, int y, int w,
    int h, HWND parent = nullptr, int id = 0, TestWindow* behaviour = nullptr)
{
    RegisterTestClass(cls);
    return CreateWindowEx(0, cls, title, style, x, y, w, h, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, behaviour);
}

} // namespace glimmora::test
