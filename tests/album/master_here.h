// tests/album/master_here.h
//
// The master window on the test's own thread, for the tests of shared album storages and of
// the documents that borrow them: a sender on another thread is answered while the test
// pumps, a sender on this thread at once. And a view that records the hints it receives.
#pragma once

#include "core/corva_doc.h"
#include "core/frame/master_frame.h"
#include "core/start_entry.h"
#include "platform/afx/view.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/pump_until.h"

#include <functional>
#include <vector>

namespace glimmora::test {

constexpr DWORD kGuardMs = 120000; // only against a hang

// The master window on the test's own thread: a sender on another thread is answered while
// the test pumps; a sender on this thread is answered at once.
class MasterHere {
public:
    MasterHere()
    {
        GetMainApp().AfxWinInit("corva");
        master = CreateMasterFrame();
    }
    ~MasterHere()
    {
        if (master && GetMasterFrame() == master) {
            ::SendMessage(master->m_hWnd, WM_CLOSE, 0, 0);
            Pump([] { return false; }, 200);
        }
        UnregisterMasterClass();
    }
    // Dispatches the test thread's messages until done holds; false when the master's loop
    // ended (WM_QUIT) or the guard ran out first.
    bool Pump(const std::function<bool()>& done, DWORD guardMs = kGuardMs)
    {
        bool held = false, quit = false;
        PumpUntil([&] { return (held = done()) || quit; }, guardMs,
            [&](MSG& m) {
                if (m.message == WM_QUIT)
                    quit = true;
                else if (!quit)
                    TranslateAndDispatch(m);
            });
        return held;
    }
    CMasterFrame* master = nullptr;
};

// A view that records the code and parameter of every hint its document sends.
class CHintRecorder : public CView {
public:
    void OnUpdate(CView*, LPARAM lHint, CObject*) override
    {
        const auto* hint = reinterpret_cast<const ViewHint*>(lHint);
        codes.push_back(hint->code);
        params.push_back(hint->param);
    }
    bool Saw(DWORD code) const
    {
        for (DWORD c : codes)
            if (c == code)
                return true;
        return false;
    }
    std::vector<DWORD> codes;
    std::vector<DWORD_PTR> params;
};

} // namespace glimmora::test
