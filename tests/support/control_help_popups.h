// tests/support/control_help_popups.h
//
// What Shift+F1 shows on the controls of a dialog, as a person asks it: each control is given
// the focus, Shift+F1 pressed in the dialog, the pop-up's text read and the pop-up closed with
// Esc. The dialog runs modally (the test asks from its responder), so the keys go through the
// dialog's own key handling.
#pragma once

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/pump_until.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace glimmora::test {

inline HWND ShownHelpPopup()
{
    return ::FindWindow("GlimmoraHelpPopup", nullptr);
}

// The pop-up texts Shift+F1 showed, by control id; a control that showed none is left out.
inline std::map<int, std::string> AskControlHelp(HWND page, const std::vector<int>& ids)
{
    std::map<int, std::string> shown;
    const HWND root = ::GetAncestor(page, GA_ROOT);
    const auto pump = [root](const std::function<bool()>& done) {
        return PumpUntil(done, kWaitLimit, [root](MSG& m) {
            if (!::IsDialogMessage(root, &m))
                TranslateAndDispatch(m);
        });
    };
    // The pointer away from the dialog: the request is about the focused control.
    RECT r {};
    ::GetWindowRect(root, &r);
    ::SetCursorPos(r.right + 40, r.bottom + 40);
    for (int id : ids) {
        const HWND control = ::GetDlgItem(page, id);
        if (!control)
            continue;
        ::EnableWindow(control, TRUE);
        ::SetFocus(control);
        glimmora::automation::PressKeys(root, MOD_SHIFT, VK_F1);
        if (!pump([] { return ShownHelpPopup() != nullptr; }))
            continue;
        shown[id] = glimmora::automation::WindowText(ShownHelpPopup());
        glimmora::automation::PressKeys(ShownHelpPopup(), 0, VK_ESCAPE);
        pump([] { return ShownHelpPopup() == nullptr; });
    }
    return shown;
}

} // namespace glimmora::test
