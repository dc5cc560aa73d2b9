// tests/platform/win32/comctl/chooser_test.h
//
// What the chooser tests share: a fixture that starts and ends each test with no responders
// queued and no dialogs or boxes remembered, and a click whose effect has run.
#pragma once

#include "tests/platform/win32/comctl/control_host.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

namespace glimmora::test {

class ChooserFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownDialogs();
        automation::ClearShownMessageBoxes();
    }
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
    }
};

// Clicks a button and runs what the click posted.
inline void ClickAndRun(HWND button)
{
    automation::Click(button);
    DispatchQueued();
}

} // namespace glimmora::test
