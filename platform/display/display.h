// platform/display/display.h
//
// Where windows appear. The user layer tells the display about top-level windows (their
// surfaces, places and visibility) and the display tells the user layer about what the user
// does (keys pressed), through the sink the user layer installs. Backends:
//
//   headless  in memory only; shows nothing and reports nothing by itself. The default, and
//             what runs when GLIMMORA_DISPLAY is unset or "headless" or no display exists.
//
// Everything the headless display would need a person for is done by the automation
// interface of the user layer (platform/win32/user/automation.h).
#pragma once

#include "platform/display/surface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glimmora::display {

// What the display reports. Called on the display's own thread (or the injecting thread);
// the user layer turns each report into messages posted to the owning threads.
struct InputSink {
    // A key combination was pressed: MOD_* modifiers and the virtual key.
    std::function<void(unsigned modifiers, unsigned virtualKey)> keyPressed;
};

class Display {
public:
    virtual ~Display() = default;

    virtual const char* Name() const = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual int DotsPerInch() const { return 96; }

    // A top-level window came, moved or changed visibility, or went away. windowId is the
    // window handle's number.
    virtual void WindowShown(
        std::uint32_t windowId, const std::shared_ptr<Surface>& surface, int x, int y, bool visible)
        = 0;
    virtual void WindowGone(std::uint32_t windowId) = 0;
    // The window's surface changed in the given rectangle (after EndPaint or ReleaseDC).
    virtual void SurfaceChanged(std::uint32_t windowId, int left, int top, int right, int bottom)
        = 0;

    // Installs the receiver of input reports (one per process; the user layer's).
    virtual void SetInputSink(InputSink sink) = 0;
};

// The process's display, chosen at first use.
Display& CurrentDisplay();

// The headless backend's input path: hands a key press to the installed sink as a real
// display would. Returns false when no sink is installed.
bool ReportKeyPress(unsigned modifiers, unsigned virtualKey);

} // namespace glimmora::display
