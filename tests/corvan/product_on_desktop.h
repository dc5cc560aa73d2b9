// tests/corvan/product_on_desktop.h
//
// The product on a DesktopSession, started as the host starts it: the session itself, the
// program's windows as the window layer lists them, photos made for a test, and the product's
// run, whose windows are closed and whose end is awaited when a test ends. Every wait is
// bounded.
#pragma once

#include "core/start_entry.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include "tests/support/desktop_session.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace glimmora::test {

inline DesktopSession& Desk()
{
    return DesktopSession::Get();
}

inline std::vector<HWND> AllTopWindows()
{
    std::vector<HWND> out;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

inline std::vector<HWND> ShownTopWindows()
{
    std::vector<HWND> out;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            if (IsWindowVisible(hwnd) && !glimmora::automation::WindowText(hwnd).empty())
                reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

inline HWND ShownWindowTitled(const std::string& text)
{
    for (HWND hwnd : ShownTopWindows())
        if (glimmora::automation::WindowText(hwnd).find(text) != std::string::npos)
            return hwnd;
    return nullptr;
}

// Photos of width x height in a folder, each of its own colour.
inline void MakePhotos(const std::string& folder, int count, int width, int height)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24,
                      KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, RGB(40 + 60 * i, 160 - 30 * i, 90 + 40 * i));
        const std::string path = folder + "/photo " + std::to_string(i) + ".jpg";
        ASSERT_EQ(
            KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

// The product started with a command line, as the host starts it; its windows are closed
// and its end awaited when the test ends.
class Product {
public:
    explicit Product(const std::string& commandLine)
        : m_commandLine(commandLine)
    {
        m_done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this] {
            m_result = kdxStartCorvan(m_commandLine.c_str());
            SetEvent(m_done);
        });
    }
    // Whether the product ended by itself within the limit.
    bool Ended(WaitLimit limit = kWaitLimit) const
    {
        return WaitUntil([&] { return WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0; }, limit);
    }
    int Result() const { return m_result.load(); }
    ~Product()
    {
        for (int i = 0; i < 8; ++i)
            glimmora::automation::PushMessageBoxAnswer(IDNO);
        const bool ended = WaitUntil([&] {
            if (WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0)
                return true;
            for (HWND hwnd : ShownTopWindows())
                PostMessage(hwnd, WM_CLOSE, 0, 0);
            WaitForSingleObject(m_done, 200);
            return WaitForSingleObject(m_done, 0) == WAIT_OBJECT_0;
        });
        glimmora::automation::ClearMessageBoxResponders();
        EXPECT_TRUE(ended) << "the product did not end once its windows were closed";
        if (ended)
            m_thread.join();
        else
            m_thread.detach();
        CloseHandle(m_done);
    }

private:
    std::string m_commandLine;
    std::atomic<int> m_result { -1 };
    HANDLE m_done = nullptr;
    std::thread m_thread;
};

// The X window of the program's window titled text once the manager shows it; 0 if none came.
inline unsigned long OnScreen(const std::string& text)
{
    unsigned long xid = 0;
    WaitUntil(
        [&] {
            const auto ids = Desk().WindowsTitled(text);
            xid = ids.empty() ? 0 : ids.front();
            return xid != 0;
        },
        kWaitLimit);
    return xid;
}

} // namespace glimmora::test
