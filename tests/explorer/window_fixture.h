// tests/explorer/window_fixture.h
//
// The fixture of the explorer's window tests on the headless display: the image-file layer
// and a master window set up around each test, the window's document template kept for the
// test, and message loops that run until a condition holds (with a guard against a hang).
#pragma once

#include "core/frame/master_frame.h"
#include "core/start_entry.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_services.h"
#include "platform/afx/doc_template.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/pump_until.h"

#include <gtest/gtest.h>

#include <functional>

namespace explorer_test {

class WindowTest : public ::testing::Test {
protected:
    static constexpr DWORD kGuardMs = 120000; // only against a hang

    // Before each test; the template (made by the test's fixture) goes with the test.
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        RebuildFileTypeTable();
        LoadImageFileSettings(); // the file types, the metadata reader, the thumbnail source
        m_master = CreateMasterFrame();
        glimmora::automation::ClearShownMessageBoxes();
        glimmora::automation::ClearMessageBoxResponders();
        glimmora::automation::ClearDialogResponders();
    }
    // After the test's own windows are closed.
    void TearDown() override
    {
        Pump([] { return false; }, 50);
        delete m_template;
        m_template = nullptr;
        if (m_master && GetMasterFrame() == m_master) {
            ::SendMessage(m_master->m_hWnd, WM_CLOSE, 0, 0);
            Pump([] { return false; }, 100);
        }
        UnregisterMasterClass();
        UnloadImageFileSettings();
    }
    bool Pump(const std::function<bool()>& done, DWORD guardMs = kGuardMs)
    {
        return glimmora::test::PumpUntil(done, guardMs);
    }
    // Automation posts its input: each action is followed by the queue's messages.
    static void Drain()
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }

    CMasterFrame* m_master = nullptr;
    CSingleDocTemplate* m_template = nullptr;
};

} // namespace explorer_test
