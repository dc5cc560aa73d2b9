// platform/display/display.h
//
// Where windows appear. The user layer tells the display about top-level windows (their
// surfaces, places, titles and visibility) and the display tells the user layer about what the
// user does (keys, characters, the mouse, closing, moving and sizing), through the sink the
// user layer installs. Backends:
//
//   headless  in memory only; shows nothing and reports nothing by itself. The default, and
//             what runs when GLIMMORA_DISPLAY is "headless", when no X display is named or
//             when the X display cannot be reached.
//   x11       an X window per visible top-level window (platform/display/x11), chosen when
//             DISPLAY is set and GLIMMORA_DISPLAY is not "headless".
//
// Everything the headless display would need a person for is done by the automation
// interface of the user layer (platform/win32/user/automation.h).
#pragma once

#include "platform/display/surface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimmora::display {

// Mouse key-state bits of the reports (the values of the user layer's MK_* flags).
constexpr unsigned kMouseLeft = 0x0001;
constexpr unsigned kMouseRight = 0x0002;
constexpr unsigned kMouseShift = 0x0004;
constexpr unsigned kMouseControl = 0x0008;
constexpr unsigned kMouseMiddle = 0x0010;

enum class MouseButton { Left, Right, Middle };

// Show-state bits of a top-level window, both ways between the user layer and the display.
constexpr unsigned kStateMinimized = 0x1;
constexpr unsigned kStateMaximized = 0x2;
constexpr unsigned kStateFullScreen = 0x4; // covers its monitor, nothing of the desktop around it
constexpr unsigned kStateTopMost = 0x8; // kept above the windows that are not
// Holds its owner's input (a modal dialog): kept above its owner, and given the focus when
// the owner is.
constexpr unsigned kStateModal = 0x10;

// What the frame of a framed top-level window offers beside its title and moving it: a border
// to size it by, the minimise, maximise and close buttons.
constexpr unsigned kFrameResize = 0x1;
constexpr unsigned kFrameMinimize = 0x2;
constexpr unsigned kFrameMaximize = 0x4;
constexpr unsigned kFrameClose = 0x8;
constexpr unsigned kFrameAll = kFrameResize | kFrameMinimize | kFrameMaximize | kFrameClose;

// A monitor in screen coordinates ([left, right) x [top, bottom)), and its work area: the part
// the desktop's panels leave to windows.
struct Monitor {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int workLeft = 0;
    int workTop = 0;
    int workRight = 0;
    int workBottom = 0;
    bool primary = false;
};

// The room a window manager's frame takes around a window, in pixels.
struct FrameInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What the display reports. Called on the display's own thread (or the injecting thread);
// the user layer turns each report into messages posted to the owning threads, and must not
// call back into the display from a report (it would wait on the thread that reports).
// Points are on the top-level window's surface (the whole window, frame included); times are
// milliseconds of the display's own clock (only differences mean something). Any member may be
// empty.
struct InputSink {
    // A key combination was pressed: MOD_* modifiers and the virtual key (hot keys).
    std::function<void(unsigned modifiers, unsigned virtualKey)> keyPressed;
    // A key went down (repeat: it was down already) or up in a window; alt: Alt is held.
    // scanCode: the PC scan code, plus 0x100 for an extended (0xE0-prefixed) key.
    std::function<void(std::uint32_t windowId, unsigned virtualKey, unsigned scanCode, bool down,
        bool repeat, bool alt)>
        key;
    // A key press made a character (a Unicode code point); alt: Alt is held.
    std::function<void(std::uint32_t windowId, std::uint32_t codePoint, bool alt)> character;
    // A mouse button went down or up at a point; keyState: kMouse* bits after the change.
    std::function<void(std::uint32_t windowId, MouseButton button, bool down, int x, int y,
        unsigned keyState, std::uint32_t time)>
        mouseButton;
    std::function<void(std::uint32_t windowId, int x, int y, unsigned keyState)> mouseMove;
    // The wheel turned at a point: +120 a step away from the user, -120 towards.
    std::function<void(std::uint32_t windowId, int x, int y, int delta, unsigned keyState)> wheel;
    // The user asked to close the window (the window manager's close).
    std::function<void(std::uint32_t windowId)> closeRequested;
    // The window was moved or sized on the screen (screen coordinates of the client area).
    std::function<void(std::uint32_t windowId, int x, int y, int width, int height)> configured;
    // The window got or lost the keyboard focus of the screen.
    std::function<void(std::uint32_t windowId, bool gained)> focus;
    // The window manager changed the window's show state (kStateMinimized and
    // kStateMaximized bits; the others stay the program's).
    std::function<void(std::uint32_t windowId, unsigned state)> stateChanged;
    // Another program dropped files on the window at a point (absolute paths, at least one).
    std::function<void(std::uint32_t windowId, int x, int y, const std::vector<std::string>& paths)>
        filesDropped;
    // The connection to the screen is gone: nothing more will show or report.
    std::function<void()> displayLost;
    // A mouse button went down or up (twice quickly: doubleClick) on a notification-area icon
    // of a window (see Display::TrayIconShown), at a point of the screen (where the icon's
    // menu opens).
    std::function<void(std::uint32_t ownerId, unsigned id, MouseButton button, bool down,
        bool doubleClick, int screenX, int screenY)>
        trayClicked;
};

// One size of a window's icon: 0xAARRGGBB pixels (straight alpha), row by row.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Another program's top-level window as the window manager lists it.
struct ForeignWindow {
    std::uint64_t id = 0; // the X window's id
    std::string title; // UTF-8; empty when it has none
    // Its place on the screen, the window manager's frame included ([left, right) x [top,
    // bottom)).
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool visible = false; // shown and not minimised
    IconImage icon; // its small icon (the size nearest 16 pixels); empty when it has none
};

// What the clipboard holds in the forms programs exchange: text, a picture, a file list.
struct ClipboardContent {
    bool hasText = false;
    std::string text; // UTF-8
    // A packed device-independent bitmap (header, colours, pixels); empty: no picture.
    std::vector<std::uint8_t> dib;
    std::vector<std::string> files; // absolute paths
};

class Display {
public:
    virtual ~Display() = default;

    virtual const char* Name() const = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual int DotsPerInch() const { return 96; }
    // The monitors, the primary first; never empty. By default one monitor, the whole screen.
    virtual std::vector<Monitor> Monitors() const;
    // Whether the display puts frames (caption, borders) around windows of the framed kind
    // (see WindowKind); where it does not, the user layer draws its own.
    virtual bool FramesWindows() const { return false; }
    // How far such a frame reaches out of the window's own rectangle on each side (the window
    // manager's title bar and borders), the largest the display has seen; zero where it draws
    // no frames or does not know.
    virtual FrameInsets WindowFrameInsets() const { return {}; }

    // A top-level window came, moved or changed visibility, or went away. windowId is the
    // window handle's number.
    virtual void WindowShown(
        std::uint32_t windowId, const std::shared_ptr<Surface>& surface, int x, int y, bool visible)
        = 0;
    virtual void WindowGone(std::uint32_t windowId) = 0;
    // The window's surface changed in the given rectangle (after EndPaint or ReleaseDC).
    virtual void SurfaceChanged(std::uint32_t windowId, int left, int top, int right, int bottom)
        = 0;
    // What sort of window it is: framed by the window manager or drawing all of itself, what
    // a frame offers (kFrame* bits), and the top-level window it belongs to (0: none). Told
    // before WindowShown.
    virtual void WindowKind(
        std::uint32_t /*windowId*/, bool /*framed*/, unsigned /*frame*/, std::uint32_t /*ownerId*/)
    {
    }
    // The window floats over the others for a moment and never takes the focus (a pop-up
    // menu, a drop-down list): the display shows it where it is put, above everything, and
    // leaves it out of the window manager's hands. Told before WindowShown.
    virtual void WindowFloats(std::uint32_t /*windowId*/, bool /*floats*/) { }
    // While a pop-up menu waits for the person, its window takes the whole screen's mouse and
    // keys: a press on another program's window or on the desktop, and the keys when no
    // window of this program has the focus (the menu of a notification icon), are reported to
    // it, so that a press elsewhere or Escape ends the menu. The program's own windows keep
    // getting what is theirs. Told after WindowShown; false gives everything back.
    virtual void WindowTakesInput(std::uint32_t /*windowId*/, bool /*takes*/) { }
    // A hot key (MOD_* modifiers and a virtual key) was registered or given up: the display
    // reports its presses through keyPressed wherever the focus is.
    virtual void HotKeyChanged(unsigned /*modifiers*/, unsigned /*virtualKey*/, bool /*registered*/)
    {
    }
    // The program brought the window to the front: it should get the screen's focus.
    virtual void WindowActivated(std::uint32_t /*windowId*/) { }
    // The window's show state (kState* bits) as the program set it. Told before WindowShown.
    virtual void WindowState(std::uint32_t /*windowId*/, unsigned /*state*/) { }
    // Where a minimised or maximised window goes when it is restored (screen coordinates, as
    // WindowShown's): a window manager that first sees the window in that state learns from
    // it the place and size its restore gives back. Told before WindowState.
    virtual void WindowNormalPlace(
        std::uint32_t /*windowId*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/)
    {
    }
    // The cursor shown over the program's windows changed: a system cursor's number (the
    // IDC_* values), or 0 for none (hidden).
    virtual void CursorChanged(unsigned /*cursorId*/) { }
    // The cursor shown is one of the program's own: its picture (the icon's pixels) and hot
    // spot. The key names the picture: the same key always comes with the same one.
    virtual void CustomCursorChanged(
        unsigned /*key*/, const IconImage& /*picture*/, int /*hotX*/, int /*hotY*/)
    {
    }
    // The top-level window's opacity: 255 opaque, 0 invisible. A display shows it where the
    // screen can blend windows (on X11, a compositor); elsewhere the window stays opaque.
    virtual void WindowOpacity(std::uint32_t /*windowId*/, unsigned /*alpha*/) { }
    // The window's title (UTF-8) was set.
    virtual void WindowTitle(std::uint32_t /*windowId*/, const std::string& /*utf8*/) { }
    // The window's icon in the sizes it has (empty: none), for the task bar and the frame.
    virtual void WindowIcon(std::uint32_t /*windowId*/, const std::vector<IconImage>& /*sizes*/) { }

    // A window's icon in the desktop's notification area (the system tray), named by the
    // window and the icon's id: shown, or changed when it shows already. False when the
    // desktop has no notification area (the icon is then not shown).
    virtual bool TrayIconShown(std::uint32_t /*ownerId*/, unsigned /*id*/,
        const IconImage& /*image*/, const std::string& /*tip*/)
    {
        return false;
    }
    virtual void TrayIconGone(std::uint32_t /*ownerId*/, unsigned /*id*/) { }
    // A balloon notice by a shown tray icon (empty text: the shown one goes). False when the
    // desktop shows none (the person then hears it from the program's windows).
    virtual bool TrayIconBalloon(std::uint32_t /*ownerId*/, unsigned /*id*/,
        const std::string& /*title*/, const std::string& /*text*/)
    {
        return false;
    }

    // Another program's window on this display (an X window's id): its inside size; false
    // when the display has no such window (or no other programs' windows at all).
    virtual bool ForeignWindowSize(std::uint64_t /*foreignId*/, int* /*width*/, int* /*height*/)
    {
        return false;
    }
    // The top-level window shows inside another program's window, as its child there at the
    // window's own place (a screen saver's preview in the desktop's settings). Told before
    // WindowShown; false when the display cannot do it. When that window goes, the display
    // reports closeRequested for this one.
    virtual bool WindowInside(std::uint32_t /*windowId*/, std::uint64_t /*foreignId*/)
    {
        return false;
    }

    // The top-level windows of other programs that the window manager lists, the topmost
    // first (programs of this product are left out: the window layer reaches them itself).
    // Empty where the display has no other programs.
    virtual std::vector<std::uint64_t> ForeignWindows() { return {}; }
    // One of them as it is now; false when it is gone.
    virtual bool ForeignWindowInfo(std::uint64_t /*foreignId*/, ForeignWindow* /*out*/)
    {
        return false;
    }
    // Asks the window manager to place it (frame included) at the rectangle, restored from
    // maximised; false when it is gone.
    virtual bool MoveForeignWindow(
        std::uint64_t /*foreignId*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/)
    {
        return false;
    }
    // Asks the window manager to bring it to the front with the focus; false when it is gone.
    virtual bool ActivateForeignWindow(std::uint64_t /*foreignId*/) { return false; }

    // The colour the screen shows at a point, as 0x00RRGGBB, other programs' windows
    // included; false outside the screen or where the display cannot read its screen (the
    // window layer then composes this program's own windows).
    virtual bool ScreenPixel(int /*x*/, int /*y*/, std::uint32_t* /*rgb*/) { return false; }
    // The same for a rectangle of width x height at (x, y), which lies on the screen: row by
    // row from the top into rgb (width * height values); false as above.
    virtual bool ScreenArea(
        int /*x*/, int /*y*/, int /*width*/, int /*height*/, std::uint32_t* /*rgb*/)
    {
        return false;
    }
    // The ICC profile the desktop gives the screen (on X11 the root window's _ICC_PROFILE,
    // which colour managers set for the first monitor); empty where it gives none, and the
    // screen is then taken as sRGB. Read anew at each call: callers keep it.
    virtual std::vector<std::uint8_t> ScreenColorProfile() { return {}; }
    // The window takes the mouse of the whole screen for a moment (a colour picked anywhere):
    // every button and motion is reported to it, at points of its surface that may lie
    // outside it, with the cursor the program shows, until PointerReleased. False where the
    // display has no screen of other programs or another program holds the mouse.
    virtual bool PointerGrabbed(std::uint32_t /*windowId*/) { return false; }
    virtual void PointerReleased() { }

    // Whether other programs share the clipboard through this display (the calls below do
    // something).
    virtual bool SharesClipboard() const { return false; }
    // The program's clipboard changed: other programs get this from now on. Null: it holds
    // nothing they can use.
    virtual void ClipboardOffered(std::shared_ptr<const ClipboardContent> /*content*/) { }
    // Another program's clipboard: a number that changes whenever another program takes the
    // clipboard, 0 while the program's own is the one (or there is no other).
    virtual std::uint64_t ForeignClipboard() const { return 0; }
    // Reads another program's clipboard (waits a bounded time); false when there is none or
    // it does not answer.
    virtual bool ReadForeignClipboard(ClipboardContent* /*out*/) { return false; }

    // Files dragged out of the program's windows (points on the screen). Over: offered to the
    // other program's window under the point, to copy or to move; true while the last answer
    // of a window there was that it takes them. Leave: no longer offered. Drop: dropped at the
    // last point; true when the other program took them (waits a bounded time). By default no
    // other program is there.
    virtual bool DragOutOver(
        int /*x*/, int /*y*/, const std::vector<std::string>& /*files*/, bool /*move*/)
    {
        return false;
    }
    virtual void DragOutLeave() { }
    virtual bool DragOutDrop() { return false; }

    // Installs the receiver of input reports (one per process; the user layer's).
    virtual void SetInputSink(InputSink sink) = 0;
};

// The process's display, chosen at first use (see above); when the X display cannot be
// reached the reason goes to stderr and the headless display stands in.
Display& CurrentDisplay();

// The headless display's screen size (1280 x 1024 until set), for tests that need a screen of
// another shape; the windows already made keep their places. False, changing nothing, on a
// display that shows a real screen, or for a side below 1.
bool SetHeadlessScreenSize(int width, int height);

// The headless display's screen profile (none until set), for tests of pictures shown on a
// screen that is not sRGB. False, changing nothing, on a display that shows a real screen.
bool SetHeadlessScreenProfile(const std::vector<std::uint8_t>& profile);

// Input made by automation: hands a key press to the installed sink as a real display would.
// Returns false when no sink is installed.
bool ReportKeyPress(unsigned modifiers, unsigned virtualKey);

} // namespace glimmora::display
