// tests/slideshow/exporter/page_window.h
//
// A plain top-level window standing for the wizard page the export's dialogs and the
// slideshow creator's settings pages are made on.
#pragma once

#include "platform/afx/wnd.h"
#include "platform/win32/user/user.h"

struct PageWindow {
    explicit PageWindow(int width = 400, int height = 200)
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ShowExportPage";
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "ShowExportPage", "page", WS_POPUP | WS_VISIBLE, 0, 0, width,
            height, nullptr, nullptr, nullptr, nullptr);
    }
    ~PageWindow()
    {
        wnd.Detach();
        DestroyWindow(hwnd);
    }
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    // A page dialog made on it and shown, as the slideshow creator shows it.
    template <class Dialog> bool Show(Dialog& dlg)
    {
        if (!wnd.GetSafeHwnd())
            wnd.Attach(hwnd);
        if (!dlg.CreatePage(&wnd))
            return false;
        dlg.ShowWindow(SW_SHOW);
        return true;
    }

    HWND hwnd = nullptr;
    CWnd wnd;
};
