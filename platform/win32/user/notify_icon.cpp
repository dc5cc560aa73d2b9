// platform/win32/user/notify_icon.cpp
//
// Windows' icons in the desktop's notification area. The layer keeps every icon a program
// shows (for automation, and so that a window's icons go with it) and hands each to the
// display, which docks it in the desktop's tray where there is one; clicks on it come back as
// the window's callback message with the icon's id and the mouse message, as the shell sends
// them.
//
// Lock: g_icons.lock guards the table; it is a leaf (the display is told after it is let go,
// except when a window is forgotten, where the display's calls only queue work).
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <mutex>

namespace glimmora::user {

namespace {

struct NotifyIcon {
    HWND owner = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    std::string tip;
    display::IconImage image;
    bool shown = false; // the display has a tray that shows it
    std::vector<std::string> balloons; // "title\ntext", oldest first
    bool balloonShown = false;
};

struct NotifyIcons {
    std::mutex lock;
    std::vector<NotifyIcon> icons;
};

NotifyIcons& NotifyIconIcons()
{
    static NotifyIcons* table = new NotifyIcons; // clicks may come late at exit
    return *table;
}

std::vector<NotifyIcon>::iterator FindIcon(std::vector<NotifyIcon>& icons, HWND owner, UINT id)
{
    return std::find_if(icons.begin(), icons.end(),
        [&](const NotifyIcon& i) { return i.owner == owner && i.id == id; });
}

// The mouse message a click on the icon stands for.
UINT MouseMessageOf(display::MouseButton button, bool down, bool twice)
{
    switch (button) {
    case display::MouseButton::Left:
        return twice ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case display::MouseButton::Right:
        return twice ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    default:
        return twice ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
}

} // namespace

BOOL SetNotifyIcon(HWND owner, UINT id, bool add, HICON icon, bool setIcon, UINT callbackMessage,
    bool setMessage, const char* tip)
{
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    display::IconImage image;
    std::vector<DWORD> pixels;
    if (setIcon && icon && GetIconPixels(icon, &image.width, &image.height, &pixels))
        image.argb.assign(pixels.begin(), pixels.end());
    NotifyIcon copy;
    {
        auto& t = NotifyIconIcons();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = FindIcon(t.icons, owner, id);
        if (add == (it != t.icons.end())) {
            // Adding one that is there, or changing one that is not.
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (add) {
            t.icons.push_back(NotifyIcon {});
            it = t.icons.end() - 1;
            it->owner = owner;
            it->id = id;
        }
        if (setIcon)
            it->image = std::move(image);
        if (setMessage)
            it->callbackMessage = callbackMessage;
        if (tip)
            it->tip = tip;
        copy = *it;
    }
    const bool shown = !copy.image.argb.empty()
        && display::CurrentDisplay().TrayIconShown(
            HandleToDword(owner), copy.id, copy.image, copy.tip);
    auto& t = NotifyIconIcons();
    std::lock_guard<std::mutex> guard(t.lock);
    if (auto it = FindIcon(t.icons, owner, id); it != t.icons.end())
        it->shown = shown;
    return TRUE;
}

BOOL RemoveNotifyIcon(HWND owner, UINT id)
{
    {
        auto& t = NotifyIconIcons();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = FindIcon(t.icons, owner, id);
        if (it == t.icons.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        t.icons.erase(it);
    }
    display::CurrentDisplay().TrayIconGone(HandleToDword(owner), id);
    return TRUE;
}

BOOL ShowNotifyIconBalloon(HWND owner, UINT id, const char* title, const char* text, DWORD)
{
    const std::string heading = title ? title : "";
    const std::string body = text ? text : "";
    {
        auto& t = NotifyIconIcons();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = FindIcon(t.icons, owner, id);
        if (it == t.icons.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (!body.empty())
            it->balloons.push_back(heading + "\n" + body);
    }
    const bool shown
        = display::CurrentDisplay().TrayIconBalloon(HandleToDword(owner), id, heading, body);
    auto& t = NotifyIconIcons();
    std::lock_guard<std::mutex> guard(t.lock);
    if (auto it = FindIcon(t.icons, owner, id); it != t.icons.end())
        it->balloonShown = shown && !body.empty();
    return TRUE;
}

void DropWindowNotifyIcons(HWND owner)
{
    std::vector<UINT> gone;
    {
        auto& t = NotifyIconIcons();
        std::lock_guard<std::mutex> guard(t.lock);
        for (auto it = t.icons.begin(); it != t.icons.end();) {
            if (it->owner == owner) {
                gone.push_back(it->id);
                it = t.icons.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (UINT id : gone)
        display::CurrentDisplay().TrayIconGone(HandleToDword(owner), id);
}

void NotifyIconClicked(
    std::uint32_t ownerId, unsigned id, display::MouseButton button, bool down, bool twice)
{
    HWND owner = DwordToHandle<HWND>(ownerId);
    UINT message = 0;
    {
        auto& t = NotifyIconIcons();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = FindIcon(t.icons, owner, id);
        if (it == t.icons.end())
            return;
        message = it->callbackMessage;
    }
    if (message)
        PostMessage(owner, message, id, static_cast<LPARAM>(MouseMessageOf(button, down, twice)));
}

} // namespace glimmora::user

namespace glimmora::automation {

std::vector<NotifyIconRecord> NotifyIcons()
{
    std::vector<NotifyIconRecord> out;
    auto& t = user::NotifyIconIcons();
    std::lock_guard<std::mutex> guard(t.lock);
    for (const auto& i : t.icons)
        out.push_back({ i.owner, i.id, i.callbackMessage, i.tip, i.image.width, i.image.height,
            i.shown, i.balloons, i.balloonShown });
    return out;
}

bool ClickNotifyIcon(HWND owner, UINT id, bool right, bool twice)
{
    {
        auto& t = user::NotifyIconIcons();
        std::lock_guard<std::mutex> guard(t.lock);
        if (user::FindIcon(t.icons, owner, id) == t.icons.end())
            return false;
    }
    const auto button = right ? display::MouseButton::Right : display::MouseButton::Left;
    const std::uint32_t ownerId = HandleToDword(owner);
    user::NotifyIconClicked(ownerId, id, button, true, false);
    user::NotifyIconClicked(ownerId, id, button, false, false);
    if (twice) {
        user::NotifyIconClicked(ownerId, id, button, true, true);
        user::NotifyIconClicked(ownerId, id, button, false, false);
    }
    return true;
}

} // namespace glimmora::automation
