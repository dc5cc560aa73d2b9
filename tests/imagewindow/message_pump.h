// tests/imagewindow/message_pump.h
//
// The test thread's message loop for the image window tests: messages run as the window
// thread's loop runs them (the frame's keys first) until a condition holds or a guard time
// has passed, only against a hang.
#pragma once

#include "core/start_entry.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/pump_until.h"

#include <functional>

inline constexpr DWORD kPumpGuardMs = 20000;

// A message as the window thread's loop hands it on: the frame's keys first.
inline void DeliverAsTheWindowThread(MSG& m)
{
    if (!GetMainApp().PreTranslateMessage(&m))
        glimmora::test::TranslateAndDispatch(m);
}

// FALSE when the guard time passed first.
inline bool PumpUntil(const std::function<bool()>& done, DWORD guardMs = kPumpGuardMs)
{
    return glimmora::test::PumpUntil(done, guardMs, DeliverAsTheWindowThread);
}
