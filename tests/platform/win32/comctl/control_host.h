// tests/platform/win32/comctl/control_host.h
//
// A parent window for control tests: it records every WM_NOTIFY, WM_HSCROLL, WM_VSCROLL and
// WM_DRAWITEM it receives (in order, with the fields a test checks), its WM_COMMANDs in a
// list of their own, and lets a test answer a notification with a handler of its own.
#pragma once

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/support/pump_until.h"

#include <functional>
#include <optional>
#include <vector>

namespace glimmora::test {

// An image list of n solid 16-pixel squares, each of its own colour.
inline HIMAGELIST SolidImages(const std::vector<COLORREF>& colours)
{
    const int n = static_cast<int>(colours.size());
    std::vector<DWORD> strip(static_cast<size_t>(16 * 16 * n));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 * n; ++x) {
            const COLORREF c = colours[static_cast<size_t>(x / 16)];
            strip[static_cast<size_t>(y * 16 * n + x)] = 0xFF000000u | (DWORD(GetRValue(c)) << 16)
                | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
        }
    HBITMAP bitmap = CreateBitmap(16 * n, 16, 1, 32, strip.data());
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, n, 0);
    ImageList_AddMasked(images, bitmap, RGB(255, 0, 255));
    DeleteObject(bitmap);
    return images;
}

struct HostEvent {
    UINT message; // WM_NOTIFY, WM_HSCROLL, WM_VSCROLL or WM_DRAWITEM
    UINT code; // the notification code, the scroll code (low word of wParam), or itemID
    HWND from; // hwndFrom, the scroll message's lParam, or hwndItem
    int pos = 0; // scroll messages: the high word of wParam; WM_DRAWITEM: itemData
};

class ControlHost {
public:
    // A hidden top-level window of w x h (visible when shown is true).
    explicit ControlHost(int w = 400, int h = 300, bool shown = false)
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "ComctlTestHost";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "ComctlTestHost", "host", shown ? WS_VISIBLE : 0u, 0, 0, w, h,
            nullptr, nullptr, nullptr, this);
    }
    ~ControlHost()
    {
        onNotify = nullptr; // it may capture a test's locals, gone by now
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    HWND Create(const char* cls, DWORD style, int x, int y, int w, int h, int id = 100,
        const char* text = "", DWORD exStyle = 0)
    {
        return CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    std::vector<UINT> NotifyCodes() const
    {
        std::vector<UINT> out;
        for (const auto& e : events)
            if (e.message == WM_NOTIFY)
                out.push_back(e.code);
        return out;
    }
    std::vector<HostEvent> Scrolls() const
    {
        std::vector<HostEvent> out;
        for (const auto& e : events)
            if (e.message == WM_HSCROLL || e.message == WM_VSCROLL)
                out.push_back(e);
        return out;
    }

    HWND hwnd = nullptr;
    std::vector<HostEvent> events;
    // Every WM_COMMAND: code the command id, pos the notification code, from lParam.
    std::vector<HostEvent> commands;
    // Sees each WM_NOTIFY record before it is logged; an answer replaces the default 0.
    std::function<std::optional<LRESULT>(NMHDR*)> onNotify;

private:
    static LRESULT Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<ControlHost*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self && msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            self->events.push_back(HostEvent { msg, hdr->code, hdr->hwndFrom });
            if (self->onNotify)
                if (auto answer = self->onNotify(hdr))
                    return *answer;
            return 0;
        }
        if (self && (msg == WM_HSCROLL || msg == WM_VSCROLL)) {
            self->events.push_back(HostEvent { msg, LOWORD(wParam), reinterpret_cast<HWND>(lParam),
                static_cast<short>(HIWORD(wParam)) });
            return 0;
        }
        if (self && msg == WM_COMMAND) {
            self->commands.push_back(HostEvent { msg, LOWORD(wParam),
                reinterpret_cast<HWND>(lParam), static_cast<int>(HIWORD(wParam)) });
            return 0;
        }
        if (self && msg == WM_DRAWITEM) {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            self->events.push_back(
                HostEvent { msg, di->itemID, di->hwndItem, static_cast<int>(di->itemData) });
            return TRUE;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
};

inline void PostKey(HWND hwnd, UINT vk)
{
    PostMessage(hwnd, WM_KEYDOWN, vk, 1);
    PostMessage(hwnd, WM_KEYUP, vk, 1);
}

} // namespace glimmora::test
